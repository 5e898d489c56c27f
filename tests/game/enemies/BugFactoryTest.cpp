/*
 * A bug element becomes a factory that hands out bugs on a timetable. The first GetBug call at or
 * after the start time sets NextSpawn, to the time asked plus a random period; a call at or after
 * NextSpawn releases a bug, lowers a positive count and sets the next release. The time is passed
 * in by the caller, so the tests can jump about in it. The kind must be in the loaded script
 * before a factory is made, which is why the script is loaded in SetUp. Further tests check where
 * a released bug is placed and how it attacks.
 */
#include "EnemiesFixture.h"

#include "game/content/Error.h"
#include "game/enemies/BugFactory.h"

#include "framework/files/Xml.h"

namespace EnemiesTest {
namespace {

using Veltane::Bug;
using Veltane::BugFactory;
using Pattern = Veltane::Bug::AttackPattern;

class BugFactoryTest : public EnemiesFixture {
 protected:
  // The walker is written out by hand so that a crawling sequence is all it has. That makes it the
  // kind that cannot fly, which the placement test relies on.
  void SetUp() override {
    EnemiesFixture::SetUp();
    LoadScript(Kind("ant", "fly") + Kind("beetle", "crawl") +
               R"(<bug><name>walker</name><attack-pattern>crawl</attack-pattern>
                   <sequence name="crawling" loop="true" duration="0.2"><frame file="bugs/a.png"/></sequence>
                 </bug>)");
  }

  fw::Ref<BugFactory> Make(const std::string& attributes) {
    auto doc = fw::New<fw::XmlDocument>();
    doc->LoadXml("<bug " + attributes + "/>");
    return fw::New<BugFactory>(doc->DocumentElement());
  }

  // Asks every tenth of a second up to the end time; the release times.
  static std::vector<double> Releases(BugFactory& factory, double end) {
    std::vector<double> times;
    // Counting in whole tenths keeps rounding from piling up, as it would if 0.1 were added again
    // and again. The end is included: 20.0 gives 201 calls.
    for (int k = 0; k <= static_cast<int>(end * 10); ++k) {
      const double t = k / 10.0;
      if (factory.GetBug(t)) times.push_back(t);
    }
    return times;
  }
};

TEST_F(BugFactoryTest, AttributesAreReadAsWholeSecondsWithTheirDefaults) {
  struct Case {
    const char* attributes;
    int64_t count;
    double from, to;
    bool fixed;
    int64_t x, y;
    double chance;
  } cases[] = {
      {R"(name="ant")", -1, 3, 4, false, 0, 0, 1.0},
      {R"(name="ant" count="2" periodFrom="5")", 2, 5, 6, false, 0, 0, 1.0},
      {R"(name="ant" periodFrom="2.7" periodTo="9.9" count="-5")", -5, 2, 9, false, 0, 0, 1.0},
      {R"(name="ant" x="120" chanceOfArrival="0.25")", -1, 3, 4, true, 120, 0, 0.25},
      {R"(name="ant" y="")", -1, 3, 4, true, 0, 0, 1.0},
      // The default end of the period stops at the largest whole number.
      {R"(name="ant" periodFrom="9223372036854775807")", -1, 9223372036854775807.0, 9223372036854775807.0, false, 0,
       0, 1.0},
  };
  // Fractions are cut off, so 2.7 reads as 2 and 9.9 as 9. Without an end the period ends one
  // second after its start, 5 giving 6. Either coordinate makes the point fixed, even an empty
  // one, and the one left out or empty is 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const fw::Ref<BugFactory> factory = Make(c.attributes);
    EXPECT_EQ(factory->Count(), c.count);
    EXPECT_EQ(factory->PeriodFrom(), c.from);
    EXPECT_EQ(factory->PeriodTo(), c.to);
    EXPECT_EQ(factory->HasXandY(), c.fixed);
    EXPECT_EQ(factory->x, c.x);
    EXPECT_EQ(factory->y, c.y);
    EXPECT_EQ(factory->ChanceOfArrival(), c.chance);
    EXPECT_EQ(factory->NextSpawn(), 0.0);
    EXPECT_TRUE(factory->Harmful());
  }
  // The start time draws even when it is given.
  draws = {0.9};
  EXPECT_EQ(Make(R"(name="ant")")->StartTime(), 2.0);
  // Queued again because the factory above has used up its draw. The empty queue checked below
  // shows that the given start time of 7.5, read as 7, took one too.
  draws = {0.9};
  EXPECT_EQ(Make(R"(name="ant" startTime="7.5")")->StartTime(), 7.0);
  EXPECT_TRUE(draws.empty());
  EXPECT_FALSE(Make(R"(name="walker")")->Harmful());
}

// The kind is looked up while the factory is built, so a wrong name shows at once and not at the
// first release. The line after Make is reached only if nothing was thrown.
TEST_F(BugFactoryTest, AnUnknownKindRaisesTheCatalogueError) {
  try {
    (void)Make(R"(name="wasp")");
    FAIL() << "no error";
  } catch (const Veltane::Error& e) {
    EXPECT_EQ(e.Type(), Veltane::Error::ErrorType::Bugs);
    EXPECT_EQ(e.Message, "\"wasp\" not found in scripts/bugs.xml file");
  }
}

TEST_F(BugFactoryTest, ACountedFactoryReleasesOnItsTimetable) {
  const fw::Ref<BugFactory> factory = Make(R"(name="ant" count="2" periodFrom="3" periodTo="4" startTime="0")");
  // This call releases nothing but starts the timetable, with a first release drawn from 3 up to,
  // but not including, 4.
  EXPECT_FALSE(factory->GetBug(0.0));
  EXPECT_GE(factory->NextSpawn(), 3.0);
  EXPECT_LT(factory->NextSpawn(), 4.0);
  const std::vector<double> times = Releases(*factory, 20.0);
  ASSERT_EQ(times.size(), 2U);
  EXPECT_GE(times[0], 3.0);
  // The factory is asked only every tenth of a second, so a release due just before 4.0 is seen at
  // 4.0; the bound of 4.1 leaves room for that.
  EXPECT_LT(times[0], 4.1);
  EXPECT_GE(times[1] - times[0], 3.0);
  EXPECT_LT(times[1] - times[0], 4.1);
  EXPECT_EQ(factory->Count(), 0);
  // With the count at 0 the call must leave the timetable alone. Had it set a new release 3 to 4
  // seconds ahead, the call at 100.0 after Increment would give nothing.
  EXPECT_FALSE(factory->GetBug(100.0));
  // A bug given back makes it release one more on the timetable last set.
  factory->Increment();
  EXPECT_EQ(factory->Count(), 1);
  EXPECT_TRUE(factory->GetBug(100.0));
  EXPECT_EQ(factory->Count(), 0);
}

TEST_F(BugFactoryTest, StartTimeAndEndlessCounts) {
  const fw::Ref<BugFactory> late = Make(R"(name="ant" startTime="5" periodFrom="1" periodTo="1")");
  EXPECT_FALSE(late->GetBug(4.9));
  EXPECT_EQ(late->NextSpawn(), 0.0) << "no schedule before the start time";
  EXPECT_FALSE(late->GetBug(5.0));
  EXPECT_EQ(late->NextSpawn(), 6.0);
  EXPECT_TRUE(late->GetBug(6.0));
  // A count of -1 stands for no limit: neither a release nor a bug given back changes it.
  EXPECT_EQ(late->Count(), -1);
  late->Increment();
  EXPECT_EQ(late->Count(), -1);

  const fw::Ref<BugFactory> odd = Make(R"(name="ant" count="-5" periodFrom="0" periodTo="0" startTime="0")");
  EXPECT_EQ(odd->Count(), -5);
  EXPECT_TRUE(odd->GetBug(0.0)) << "with no period the first call releases";
  // Any negative count is endless, and the first release turns it into -1. For the lowest 64-bit
  // value this also avoids subtracting one, which would overflow.
  EXPECT_EQ(odd->Count(), -1);
  // The extremes neither wrap on release nor on a bug given back.
  const fw::Ref<BugFactory> lowest =
      Make(R"(name="ant" count="-9223372036854775808" periodFrom="0" periodTo="0" startTime="0")");
  EXPECT_TRUE(lowest->GetBug(0.0));
  EXPECT_EQ(lowest->Count(), -1);
  const fw::Ref<BugFactory> highest = Make(R"(name="ant" count="9223372036854775807")");
  highest->Increment();
  EXPECT_EQ(highest->Count(), INT64_MAX);

  const fw::Ref<BugFactory> none = Make(R"(name="ant" count="0" startTime="0")");
  EXPECT_TRUE(Releases(*none, 20.0).empty());
  EXPECT_EQ(none->Count(), 0);

  // A late caller does not make up missed releases.
  const fw::Ref<BugFactory> endless = Make(R"(name="ant" periodFrom="1" periodTo="1" startTime="0")");
  EXPECT_FALSE(endless->GetBug(0.0));
  // Due since 1.0 but asked for at 50.0, it gives one bug and counts the next period from the
  // call: 50 + 1 = 51.
  EXPECT_TRUE(endless->GetBug(50.0));
  EXPECT_FALSE(endless->GetBug(50.5));
  EXPECT_TRUE(endless->GetBug(51.0));
}

TEST_F(BugFactoryTest, ReleasedBugsAreTiedToTheirFactoryAndPlaced) {
  const fw::Ref<BugFactory> free = Make(R"(name="ant" periodFrom="0" periodTo="0" startTime="0")");
  const fw::Ref<Bug> flier = free->GetBug(0.0);
  ASSERT_TRUE(flier);
  EXPECT_EQ(flier->Factory(), free);
  EXPECT_EQ(flier->Creator(), free->Template());
  EXPECT_EQ(flier->attack, Pattern::Fly);
  // Without a fixed point a flier starts 1000 pixels from the origin, in whatever direction was
  // drawn: the square of 1000 is 1e6.
  EXPECT_NEAR(flier->X * flier->X + flier->Y * flier->Y, 1e6, 1e-6);

  // A fixed point places a flier there and nothing more.
  const fw::Ref<BugFactory> point = Make(R"(name="ant" x="100" periodFrom="0" periodTo="0" startTime="0")");
  const fw::Ref<Bug> placed = point->GetBug(0.0);
  EXPECT_EQ(placed->X, 100.0);
  EXPECT_EQ(placed->Y, 0.0);
  EXPECT_EQ(placed->attack, Pattern::Fly);

  // A kind that crawls and flies only is placed; one that cannot fly travels.
  const fw::Ref<BugFactory> both = Make(R"(name="beetle" x="10" y="20" periodFrom="0" periodTo="0" startTime="0")");
  EXPECT_EQ(both->GetBug(0.0)->attack, Pattern::Crawl);
  const fw::Ref<BugFactory> walkers =
      Make(R"(name="walker" x="400" y="80" periodFrom="0" periodTo="0" startTime="0" chanceOfArrival="0.5")");
  const fw::Ref<Bug> traveller = walkers->GetBug(0.0);
  EXPECT_EQ(traveller->attack, Pattern::Travel);
  EXPECT_EQ(traveller->ChanceOfArrival(), 0.5);
  // The traveller gets the point's y as ty, the height it is bound for, while its x is set at
  // once.
  EXPECT_EQ(traveller->ty, 80.0);
  EXPECT_EQ(traveller->X, 400.0);
  EXPECT_EQ(traveller->Group(), 0);

  // The boss moves the point after construction.
  walkers->x += 50;
  // The point is read at each release and not copied when the factory is built: 400 + 50 = 450. A
  // period of 0 and an endless count let the same moment give another bug.
  EXPECT_EQ(walkers->GetBug(0.0)->X, 450.0);
}

}  // namespace
}  // namespace EnemiesTest
