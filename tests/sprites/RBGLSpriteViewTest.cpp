/*
 * Drives a sprite view through whole steps on a clock the tests set themselves, and compares what
 * happened with a log that the view's handlers and the sprites share. A step raises the view's
 * NextFrame, then runs its timers, then updates the sprites, then tests pairs for collisions.
 * Recorder sprites answer the overlap question from a table of names, but which pairs are asked,
 * and in what order, is still the view's doing. Detached sprites stay in the view's list until a
 * step drops them, so many tests call Update(0) only to bring the list up to date.
 */
#include "tests/sprites/SpritesTestPeers.h"
#include "sprites/RBGLSpriteView.h"

#include "sprites/RBGLSprite.h"

#include "framework/base/Exceptions.h"
#include "framework/system/Keyboard.h"
#include "framework/graphics/Picture.h"
#include "framework/base/System.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace RBGLSprites;
using Log = std::vector<std::string>;

// A sprite that writes its step, its collision tests and its collisions to
// a shared log. Which pairs overlap is decided by the test, by name.
class Recorder final : public RBGLSprite {
 public:
  // The log and the overlap table are held by reference and must outlive the sprite. The handler
  // casts its partner to Recorder, so sprites that are to collide in these tests should come from
  // Add.
  Recorder(std::string name, Log& log, std::set<std::pair<std::string, std::string>>& overlaps)
      : name(std::move(name)), log_(log), overlaps_(overlaps) {
    Collision = [this](const fw::Ref<RBGLSprite>& other) {
      log_.push_back("collided " + this->name + "," + other.Cast<Recorder>()->name);
    };
  }
  void Update(double dt) override {
    log_.push_back("update " + name);
    RBGLSprite::Update(dt);
  }
  // The base class is not asked, so shapes have no say in the answer. The call is logged before
  // the view check, so that even a question about a detached sprite would show up. Looking the
  // pair up both ways round lets a test enter it once.
  bool CollidingWith(const fw::Ref<RBGLSprite>& other) override {
    const std::string them = other.Cast<Recorder>()->name;
    log_.push_back("test " + name + "," + them);
    if (!View() || View() != other->View()) return false;
    return overlaps_.contains({name, them}) || overlaps_.contains({them, name});
  }
  std::string name;

 private:
  Log& log_;
  std::set<std::pair<std::string, std::string>>& overlaps_;
};

class SpriteViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock counts in microseconds, while steps and RunTime are in seconds.
    fw::System::SetClock([this] { return now; });
    fw::Keyboard::ResetState();
    view->Collision = [this](const fw::Ref<RBGLSprite>& a, const fw::Ref<RBGLSprite>& b) {
      log.push_back("view collision " + a.Cast<Recorder>()->name + "," + b.Cast<Recorder>()->name);
    };
  }
  void TearDown() override {
    // The clock function refers to this fixture, so it has to be taken out before the fixture
    // goes. Keys are reset too, as simulated ones would otherwise still be down in the next test.
    fw::System::SetClock(nullptr);
    fw::Keyboard::ResetState();
  }

  // Attach puts the sprite at the end of the list; its priority only counts from the next step's
  // sort.
  fw::Ref<Recorder> Add(const std::string& name, double priority = 0, int64_t group = 0) {
    auto s = fw::New<Recorder>(name, log, overlaps);
    s->Priority = priority;
    s->SetGroup(group);
    view->Attach(s);
    return s;
  }
  // Reads the list as it stands, so between steps it can show sprites not yet sorted or already
  // detached.
  [[nodiscard]] std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (const auto& s : RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*view)) names.push_back(s.Cast<Recorder>()->name);
    return names;
  }
  // Searching from position 0 only matches at the start of a line, so "collided" does not pick up
  // "view collision" lines.
  [[nodiscard]] Log Only(const std::string& prefix) const {
    Log out;
    for (const auto& line : log)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  double now = 5'000'000.0;
  Log log;
  std::set<std::pair<std::string, std::string>> overlaps;
  // Declared last and so destroyed first: the sprites it holds refer to the log and the overlap
  // table above.
  fw::Ref<RBGLSpriteView> view = fw::New<RBGLSpriteView>(800, 600);
};

TEST_F(SpriteViewTest, NewViewDefaults) {
  EXPECT_EQ(view->FrameSpeed, 2.0);
  EXPECT_EQ(view->FrameRate(), 30);
  EXPECT_EQ(view->TileWidth, 64);
  EXPECT_EQ(view->TileHeight, 64);
  EXPECT_EQ(view->ScrollX, 0.0);
  EXPECT_EQ(view->RunTime, 0.0);
  EXPECT_EQ(view->SpriteCount(), 0);
  EXPECT_FALSE(view->Running());
  EXPECT_TRUE(view->Surface().IsNil());
  EXPECT_FALSE(RBGLSprites::RBGLSpriteViewTestPeer::private_is_main_view(*view));
}

// The speed is 60 / rate, and 0 for a rate of 0 or less. Reading back cuts off the fraction: 60 /
// (60 / 29) comes out just under 29 and gives 28.
TEST_F(SpriteViewTest, FrameRateAndFrameSpeed) {
  struct Case {
    int64_t rate;
    double speed;
    int64_t readBack;
  } cases[] = {{30, 2.0, 30}, {0, 0.0, 0}, {-5, 0.0, 0}, {29, 60.0 / 29.0, 28}, {60, 1.0, 60}};
  for (const Case& c : cases) {
    view->SetFrameRate(c.rate);
    EXPECT_EQ(view->FrameSpeed, c.speed) << c.rate;
    EXPECT_EQ(view->FrameRate(), c.readBack) << c.rate;
  }
}

TEST_F(SpriteViewTest, ReSortIsByPriorityAndStable) {
  Add("A", 1);
  Add("B", 0);
  Add("C", 1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"A", "B", "C"}));
  view->Update(0);
  EXPECT_EQ(Order(), (std::vector<std::string>{"B", "A", "C"}));
  view->Update(0);
  EXPECT_EQ(Order(), (std::vector<std::string>{"B", "A", "C"}));
  // The first in the list is B by now. Raising it to 5 moves it behind A and C, which tie at 1 and
  // keep their order.
  RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*view)[0]->Priority = 5;
  view->Update(0);
  EXPECT_EQ(Order(), (std::vector<std::string>{"A", "C", "B"}));
}

TEST_F(SpriteViewTest, InsertInOrderPutsTiesAfter) {
  std::vector<fw::Ref<RBGLSprite>> list;
  // The list has to be in order before each insertion: 5, then 1 5, then 1 3 5, then 1 1 3 5, and
  // so on.
  for (double p : {5.0, 1.0, 3.0, 1.0, 9.0, 3.0, 0.0}) {
    auto s = fw::New<RBGLSprite>();
    s->Priority = p;
    RBGLSprites::RBGLSpriteViewTestPeer::private_insert_in_order(list, s);
  }
  std::vector<double> priorities;
  for (const auto& s : list) priorities.push_back(s->Priority);
  EXPECT_EQ(priorities, (std::vector<double>{0, 1, 1, 3, 3, 5, 9}));
}

TEST_F(SpriteViewTest, RemoveAndClearDetachAtOnceAndDropAtTheNextStep) {
  auto a = Add("A");
  auto b = Add("B");
  Add("C");
  view->Remove(a);
  EXPECT_TRUE(a->View().IsNil());
  // The sprite has lost its view but is still counted until the next step drops it.
  EXPECT_EQ(view->SpriteCount(), 3);
  view->Update(0);
  EXPECT_EQ(view->SpriteCount(), 2);
  // Removing nil throws, while attaching nil further down is ignored.
  EXPECT_THROW(view->Remove(nullptr), fw::NilObjectException);
  auto other = fw::New<RBGLSpriteView>(10, 10);
  // The sprite belongs to another view, so this does nothing.
  other->Remove(b);
  EXPECT_EQ(b->View(), view);
  view->Attach(nullptr);
  view->Attach(b);
  EXPECT_EQ(view->SpriteCount(), 2);
  view->Clear();
  EXPECT_EQ(view->SpriteCount(), 2);
  EXPECT_TRUE(b->View().IsNil());
  view->Update(0);
  EXPECT_EQ(view->SpriteCount(), 0);
}

TEST_F(SpriteViewTest, SpriteMovedToAnotherViewLeavesTheOldListAtItsStep) {
  auto a = Add("A");
  auto other = fw::New<RBGLSpriteView>(10, 10);
  // Only the sprite's view changes here. The old view still lists it, but its step skips the
  // sprite and drops it.
  other->Attach(a);
  EXPECT_EQ(a->View(), other);
  EXPECT_EQ(view->SpriteCount(), 1);
  view->Update(0);
  EXPECT_TRUE(Only("update").empty());
  EXPECT_EQ(view->SpriteCount(), 0);
}

TEST_F(SpriteViewTest, DetachedAndAttachedAgainIsSteppedOnce) {
  auto a = Add("A");
  view->Remove(a);
  // The sprite is still in the list from before, so attaching must not list it a second time, or
  // it would be stepped twice.
  view->Attach(a);
  EXPECT_EQ(view->SpriteCount(), 1);
  // The same within a step, from the view's NextFrame.
  view->NextFrame = [&](double) {
    view->Remove(a);
    view->Attach(a);
  };
  view->Update(0.1);
  EXPECT_EQ(Only("update"), (Log{"update A"}));
  EXPECT_EQ(view->SpriteCount(), 1);
}

TEST_F(SpriteViewTest, StepOrderWithTimersSpritesAndCollisions) {
  Add("A", 0, 1);
  Add("B", 0, 2);
  // Entered one way round only; the Recorder finds it whichever sprite is asked.
  overlaps.insert({"A", "B"});
  view->NextFrame = [&](double dt) { log.push_back("next frame " + std::to_string(dt)); };
  view->Action = [&](const fw::Variant& tag) {
    log.push_back("timer " + tag.StringValue());
    return false;
  };
  view->SetTimer(0.1, "T1");
  view->SetTimer(0.1, "T2");
  // At 0.25 both timers of 0.1 are overdue. Each fires once, the newest first, and goes because
  // Action returns false.
  view->Update(0.25);
  // The pair is tested once, but both sprites hear of it, each with the other as partner, before
  // the view does.
  EXPECT_EQ(log, (Log{"next frame 0.250000", "timer T2", "timer T1", "update A", "update B", "test A,B",
                      "collided A,B", "collided B,A", "view collision A,B"}));
  EXPECT_EQ(view->RunTime, 0.25);
  EXPECT_EQ(view->TimerCount(), 0);
}

TEST_F(SpriteViewTest, ClearTimersInAnActionEndsTheTimerPass) {
  Log fired;
  view->Action = [&](const fw::Variant& tag) {
    fired.push_back(tag.StringValue());
    if (tag.StringValue() == "T3") {
      view->ClearTimers();
      view->SetTimer(0.5, "late");
    }
    return true;
  };
  view->SetTimer(0.1, "T1");
  view->SetTimer(0.1, "T2");
  view->SetTimer(0.1, "T3");
  view->Update(0.1);
  EXPECT_EQ(fired, (Log{"T3"}));
  EXPECT_EQ(view->TimerCount(), 1);
  // The step that set "late" did not count it down, so 0.5 - 0.4 leaves 0.1. Had it been counted,
  // it would be due now.
  view->Update(0.4);
  EXPECT_EQ(fired.size(), 1u);
  view->Update(0.1);
  EXPECT_EQ(fired.back(), "late");
}

TEST_F(SpriteViewTest, TimerCountdownDropsTheOvershoot) {
  int fired = 0;
  view->Action = [&](const fw::Variant&) { return ++fired, true; };
  view->SetTimer(0.5, 0);
  // 0.5 - 0.375 leaves 0.125, and the next step brings it to -0.25 and fires. These values are
  // exact in binary, so rounding plays no part.
  view->Update(0.375);
  view->Update(0.375);
  EXPECT_EQ(fired, 1);
  // Restarted at the full 0.5, not at 0.5 - 0.25.
  view->Update(0.375);
  EXPECT_EQ(fired, 1);
  view->Update(0.375);
  EXPECT_EQ(fired, 2);
  // A step of 0 fires only timers at or below 0.
  view->SetTimer(0.0, 1);
  // The earlier timer has just restarted at 0.5 and stays quiet, so the third firing is the new
  // timer's.
  view->Update(0.0);
  EXPECT_EQ(fired, 3);
}

TEST_F(SpriteViewTest, AttachDuringTheStep) {
  fw::Ref<Recorder> early;
  fw::Ref<Recorder> late;
  auto a = Add("A");
  view->NextFrame = [&](double) {
    // The view's NextFrame comes before the sprites are updated, so this one still takes part in
    // the step.
    if (!early) early = Add("early");
  };
  a->NextFrame = [&](double) {
    // By now the sprites are being updated, and one added in the middle waits for the next step.
    if (!late) late = Add("late");
  };
  view->Update(0.1);
  EXPECT_EQ(Only("update"), (Log{"update A", "update early"}));
  // Not stepped, but sorted into the list for this step's redraw.
  EXPECT_EQ(Order(), (std::vector<std::string>{"A", "early", "late"}));
}

TEST_F(SpriteViewTest, DetachDuringNextFrameSkipsEveryPass) {
  auto a = Add("A", 0, 1);
  Add("B", 0, 2);
  overlaps.insert({"A", "B"});
  // A goes before any sprite is updated, so it is neither updated nor tested, and the same step
  // drops it from the list.
  view->NextFrame = [&](double) { view->Remove(a); };
  view->Update(0.1);
  EXPECT_EQ(Only("update"), (Log{"update B"}));
  EXPECT_TRUE(Only("test").empty());
  EXPECT_EQ(Order(), (std::vector<std::string>{"B"}));
}

TEST_F(SpriteViewTest, DetachInACollisionHandler) {
  auto a = Add("A", 0, 1);
  Add("B", 0, 2);
  overlaps.insert({"A", "B"});
  // This replaces the handler from the Recorder's constructor, so "collided A,B" cannot be logged;
  // an empty result below then means that B's handler was not called either.
  a->Collision = [&](const fw::Ref<RBGLSprite>&) {
    log.push_back("A closes");
    a->Close();
  };
  view->Update(0.1);
  // B's Collision is not raised once A has gone; the view still hears of the pair.
  EXPECT_EQ(Only("collided"), Log{});
  EXPECT_EQ(Only("view collision"), (Log{"view collision A,B"}));
  EXPECT_EQ(Order(), (std::vector<std::string>{"B"}));
}

TEST_F(SpriteViewTest, CollisionGroupsDecideWhichPairsAreTested) {
  struct Case {
    int64_t a;
    int64_t b;
    size_t tests;
  } cases[] = {{1, 1, 0}, {1, 2, 1}, {-2, -3, 1}, {-1, 5, 1}, {0, 3, 0}, {0, -1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    log.clear();
    // Clear only detaches; the step after it empties the list, so each case starts with just its
    // own two sprites.
    view->Clear();
    view->Update(0);
    Add("A", 0, c.a);
    Add("B", 0, c.b);
    view->Update(0.1);
    EXPECT_EQ(Only("test").size(), c.tests) << c.a << " " << c.b;
  }
}

TEST_F(SpriteViewTest, EveryPairOfCompatibleGroupsIsTestedOnce) {
  Add("P1", 0, 1);
  Add("N1", 0, -1);
  Add("P2", 0, 2);
  Add("N2", 0, -4);
  Add("Q1", 0, 1);
  view->Update(0.1);
  // A pair is stored as a set of two names, so the same pair asked the other way round counts as a
  // repeat and the insertion fails.
  std::set<std::set<std::string>> pairs;
  for (const std::string& line : Only("test ")) {
    // Cuts off "test " and leaves, for example, "P1,N1".
    const std::string names = line.substr(5);
    const auto comma = names.find(',');
    EXPECT_TRUE(pairs.insert({names.substr(0, comma), names.substr(comma + 1)}).second) << line;
  }
  // Ten pairs among five sprites, less the one pair of the same positive group.
  EXPECT_EQ(pairs.size(), 9u);
  EXPECT_FALSE(pairs.contains({"P1", "Q1"}));
}

// Only pairs whose placed shapes may meet are asked, but in the order a test
// of every pair takes: unlike groups first (the group used last in the list
// first, its members from the list's start), then the shared negative group;
// a sprite without a shape is asked of every pair its groups allow.
TEST_F(SpriteViewTest, PairsThatMayMeetAreAskedInTheOrderOfEveryPair) {
  // With sides of 16, squares set 4 apart overlap: A covers 0 to 16 and B covers 4 to 20.
  auto square = fw::New<fw::Picture>(16, 16);
  auto shaped = [&](const std::string& name, int64_t group, double x, double y) {
    auto s = Add(name, 0, group);
    s->SetImage(square);
    s->X = x;
    s->Y = y;
  };
  shaped("A", 1, 0, 0);
  shaped("B", 2, 4, 4);       // meets A and G
  shaped("C", -1, 200, 0);
  shaped("D", 2, 204, 4);     // meets C and E
  shaped("E", -2, 208, 8);    // meets C and D
  Add("F", 0, 1);             // no shape: asked of every pair its group allows
  shaped("G", 3, 2, 2);       // meets A and B
  shaped("H", 1, 500, 500);   // meets nothing
  // The overlap table is empty, so every test answers no; the log shows only which pairs were
  // asked.
  view->Update(0.1);
  // F is asked with B, D, C, E and G wherever they stand, but not with A or H, whose group 1 it
  // shares. H is too far off for the others and does not appear. C,E comes last as the pair within
  // the negative groups.
  EXPECT_EQ(Only("test"), (Log{"test D,C", "test D,E", "test B,G", "test B,A", "test B,F", "test D,F",
                               "test C,F", "test E,F", "test G,A", "test G,F", "test C,E"}));
}

TEST_F(SpriteViewTest, AHandlerThatDropsTheViewAndItsSpritesCannotFreeThemUnderTheStep) {
  auto a = Add("A", 0, 1);
  Add("B", 0, 2);
  overlaps.insert({"A", "B"});
  // Weak pointers show when an object is freed without keeping it alive.
  std::weak_ptr<RBGLSprite> watchA = a.Shared();
  std::weak_ptr<RBGL::RBGLView> watchView = view.Shared();
  a->NextFrame = [&](double) {
    // The last outside references go; the engine still holds both.
    a->Close();
    // This drops the test's reference to the sprite whose handler is running; the step must hold
    // its own until the handler returns.
    a = nullptr;
    view = nullptr;
    log.push_back(watchA.expired() ? "sprite freed" : "sprite alive");
  };
  // The handler sets the fixture's view to nil, so the call goes through a second reference, and
  // the view is freed once that is dropped too.
  fw::Ref<RBGLSpriteView> caller = view;
  caller->Update(0.1);
  EXPECT_EQ(Only("sprite"), (Log{"sprite alive"}));
  EXPECT_TRUE(watchA.expired());
  caller = nullptr;
  EXPECT_TRUE(watchView.expired());
}

TEST_F(SpriteViewTest, ClickToStopAndCommandQStopBeforeAnything) {
  view->NextFrame = [&](double) { log.push_back("next frame"); };
  view->SetTimer(1.0, 0);
  view->Run();
  ASSERT_TRUE(view->Running());
  view->ClickToStop = true;
  fw::Mouse::SimulateButton(true);
  view->Update(0.5);
  EXPECT_FALSE(view->Running());
  // The stop is decided before any time is counted or any event raised, so the 0.5 is not added.
  EXPECT_EQ(view->RunTime, 0.0);
  EXPECT_TRUE(log.empty());
  // ClickToStop stays on for the cases below, so a button still down would stop them all.
  fw::Mouse::SimulateButton(false);

  struct Case {
    bool command;
    bool q;
    bool stops;
  } cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
  for (const Case& c : cases) {
    fw::Keyboard::ResetState();
    fw::Keyboard::SimulateKey(fw::Keyboard::kKeyCommand, c.command);
    fw::Keyboard::SimulateKey(fw::Keyboard::kKeyQ, c.q);
    view->Run();
    log.clear();
    view->Update(0.1);
    EXPECT_EQ(view->Running(), !c.stops) << c.command << c.q;
    EXPECT_EQ(log.empty(), c.stops);
    view->Stop();
  }
  // A view whose program quits on Command-Q itself goes on.
  view->CommandQToStop = false;
  // Command and Q are still down from the last case, so only the setting keeps the view running.
  view->Run();
  view->Update(0.1);
  EXPECT_TRUE(view->Running());
  view->Stop();
}

TEST_F(SpriteViewTest, MeasuredStepCountsFromRunOrTheLastStep) {
  // Never run nor stepped: the whole clock reading.
  view->Update(-1);
  EXPECT_DOUBLE_EQ(view->RunTime, 5.0);
  now += 250'000;
  view->Update(-1);
  // A step of -1 is measured on the clock: 250,000 microseconds add 0.25 to the 5.0.
  EXPECT_DOUBLE_EQ(view->RunTime, 5.25);
  now += 1'000'000;
  // Run stamps the clock, so the idle second before it is left out: 5.25 + 0.1 gives 5.35. RunTime
  // itself carries on and is not reset.
  view->Run();
  auto timer = RBGLSprites::RBGLSpriteViewTestPeer::private_timer(*view);
  now += 100'000;
  view->Update(-1);
  EXPECT_DOUBLE_EQ(view->RunTime, 5.35);
  view->Stop();
  view->Run();
  // Running again after a stop reuses the same timer object.
  EXPECT_EQ(RBGLSprites::RBGLSpriteViewTestPeer::private_timer(*view), timer);
  EXPECT_EQ(RBGLSprites::RBGLSpriteViewTestPeer::private_last_update(*view), now);
  // An explicit step stamps the clock too.
  now += 40'000;
  view->Update(0.5);
  EXPECT_EQ(RBGLSprites::RBGLSpriteViewTestPeer::private_last_update(*view), now);
}

TEST_F(SpriteViewTest, AMeasuredStepLongerThanTheBoundPlaysAsTheBound) {
  std::vector<double> steps;
  view->NextFrame = [&](double dt) { steps.push_back(dt); };
  view->MaxTimeStep = 1.0 / 15.0;
  view->Run();
  const double start = view->RunTime;
  // A stall of two seconds, then an ordinary frame.
  now += 2'000'000;
  view->Update(-1);
  now += 20'000;
  view->Update(-1);
  // A step the caller gives is taken as it is.
  view->Update(0.5);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_DOUBLE_EQ(steps[0], 1.0 / 15.0);
  EXPECT_DOUBLE_EQ(steps[1], 0.02);
  EXPECT_DOUBLE_EQ(steps[2], 0.5);
  // RunTime grows by the steps as played, about 0.587 in all, and not by the two seconds the clock
  // moved.
  EXPECT_DOUBLE_EQ(view->RunTime - start, 1.0 / 15.0 + 0.02 + 0.5);
  // Without a bound the stall is one long step.
  view->MaxTimeStep = 0;
  now += 2'000'000;
  view->Update(-1);
  EXPECT_DOUBLE_EQ(steps.back(), 2.0);
}

TEST_F(SpriteViewTest, NewSpritePlacesAndAttaches) {
  auto picture = fw::New<fw::Picture>(8, 8);
  fw::Ref<RBGLSprite> s = view->NewSprite(picture, 10, 20);
  EXPECT_EQ(s->X, 10);
  EXPECT_EQ(s->Y, 20);
  EXPECT_EQ(s->View(), view);
  EXPECT_EQ(s->Width(), 8);
  EXPECT_EQ(RBGLSprites::RBGLSpriteViewTestPeer::private_sorted_sprites(*view).back(), s);
  // Its shape is the whole picture, from its origin.
  EXPECT_EQ(view->FindSprite(17, 27, 0, 0), s);
  EXPECT_TRUE(view->FindSprite(19, 20, 0, 0).IsNil());
  EXPECT_EQ(view->FindSprites(0, 0, 100, 100).size(), 1u);
}

// This view has no surface and keeps the backdrop itself, unlike a surface's main view, which
// passes it to the control.
TEST_F(SpriteViewTest, BackdropSettingsAreTheViewsOwn) {
  EXPECT_TRUE(view->Backdrop().IsNil());
  auto picture = fw::New<fw::Picture>(8, 8);
  view->SetBackdrop(picture);
  view->SetStretchBackdrop(true);
  EXPECT_EQ(view->Backdrop(), picture);
  EXPECT_TRUE(view->StretchBackdrop());
  view->SetBackdrop(nullptr);
  EXPECT_TRUE(view->Backdrop().IsNil());
}

}  // namespace
