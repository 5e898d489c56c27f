// The heads-up display: its layout read from the screens script, and its
// drawing checked on the pixels of an offscreen context.

#include "PlayFixture.h"

#include "game/content/Error.h"
#include "game/content/StartText.h"
#include "game/play/HUD_p.h"

#include "rbgl/RBGLColor.h"
#include "rbgl/RBGLContext.h"
#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLPicture.h"
#include "rbgl/RBGLView.h"

#include "core/UniversalExtension.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

using PlayTest::PlayFixture;
namespace HUD = Veltane::HUD;

// Wraps the layout in a whole screens document. The menu record comes first, so the loader has to
// find "game" by its name and not by its place.
fw::Ref<fw::XmlDocument> Doc(const std::string& hud) {
  auto doc = fw::New<fw::XmlDocument>();
  doc->LoadXml("<screens><screen><name>menu</name></screen><screen><name>game</name><hud>" + hud +
               "</hud></screen></screens>");
  return doc;
}

class HudLayout : public PlayFixture {};

TEST_F(HudLayout, CoordinatesFromTheEdgesTable) {
  // The size matters for the negative coordinates below, which are measured from the far edge to
  // the picture's own far edge.
  WritePicture("interface/wide.png", 150, 12, 0xFFFFFF);
  HUD::LoadFrom(Doc(R"(<weapon-pickup-position x="-40" y="-25"/>
      <bug-pickup-position x="0" y="0"/>
      <ammo-bar path="interface/wide.png" x="-20" y="-30"/>
      <health-bar path="interface/wide.png" x="12" y="-1"/>
      <boss-name-position x="-200.9" y="-50"/>
      <points-text-position x="-0.5" y="abc"/>)"));
  // A negative value counts back from 800 or 600, less the picture's size if there is one: the
  // weapon is at 800 - 40 = 760, the ammunition bar at 800 - 20 - 150 = 630 and 600 - 30 - 12 =
  // 558. The boss name is cut to an integer first, so -200.9 becomes -200 and then 600, while the
  // points text keeps its fraction at 799.5. Text that is no number reads as 0.
  struct Case {
    const char* name;
    double got, want;
  } cases[] = {
      {"WeaponX", HUD::WeaponX, 760},   {"WeaponY", HUD::WeaponY, 575},
      {"BugX", HUD::BugX, 0},           {"BugY", HUD::BugY, 0},
      {"ammoBarX", HUD::ammoBarX, 630}, {"ammoBarY", HUD::ammoBarY, 558},
      {"healthBarX", HUD::healthBarX, 12}, {"healthBarY", HUD::healthBarY, 587},
      {"bossNameX", static_cast<double>(HUD::bossNameX), 600}, {"bossNameY", HUD::bossNameY, 550},
      {"pointsTextX", HUD::pointsTextX, 799.5}, {"pointsTextY", HUD::pointsTextY, 0},
      {"HealthX (missing)", HUD::HealthX, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.name;
  EXPECT_EQ(HUD::ammoBar->Width(), 150);
  EXPECT_FALSE(HUD::unlimitedAmmoBar);

  HUD::LoadFrom(Doc(R"(<boss-name-position x="12.9"/>)"));
  EXPECT_EQ(HUD::bossNameX, 12);
  // Cutting comes before the test for a negative value: -0.5 becomes 0 and stays at the left edge,
  // where the other order would give 799 or 800.
  HUD::LoadFrom(Doc(R"(<boss-name-position x="-0.5"/>)"));
  EXPECT_EQ(HUD::bossNameX, 0);
  // Beyond the integers: held at their limits, not cast out of range.
  HUD::LoadFrom(Doc(R"(<boss-name-position x="1e308"/>)"));
  EXPECT_EQ(HUD::bossNameX, INT64_MAX);
  HUD::LoadFrom(Doc(R"(<boss-name-position x="-1e308"/>)"));
  // The value is held at the lower limit first and only then moved by the width of 800, which
  // cannot overflow.
  EXPECT_EQ(HUD::bossNameX, INT64_MIN + 800);
}

TEST_F(HudLayout, FlagsTable) {
  struct Case {
    const char* value;
    bool flag;
  } cases[] = {{"no", false}, {"0", false}, {"", false}, {"OFF", false}, {"False", false},
               {"yes", true}, {"1", true},  {"x", true}, {"2.5", true}};
  // The off words count in any case and so does an empty value; whatever else is written, even "x"
  // or "2.5", switches the flag on.
  for (const Case& c : cases) {
    HUD::LoadFrom(Doc(std::string("<ammo-bar rtl=\"") + c.value + "\"/><health-bar flipx=\"" + c.value +
                      "\" flipy=\"" + c.value + "\" rtl=\"" + c.value + "\"/><boss-health rtl=\"" + c.value +
                      "\"/><boss-name-position centered=\"" + c.value + "\"/>"));
    for (bool got : {HUD::ammoBarRTL, HUD::healthBarFlipX, HUD::HealthBarFlipY, HUD::healthBarRTL, HUD::bossBarRTL,
                     HUD::bossNameCentered})
      EXPECT_EQ(got, c.flag) << "\"" << c.value << "\"";
  }
  // The last row left all the flags on, so this shows that a layout without the attributes sets
  // them back and does not keep old values.
  HUD::LoadFrom(Doc(""));
  EXPECT_FALSE(HUD::ammoBarRTL);
  EXPECT_FALSE(HUD::bossNameCentered);
}

TEST_F(HudLayout, LoadErrors) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
    const char* message;
    bool rootCause;
  } cases[] = {
      {"missing", nullptr, "Couldn't locate scripts/screens.xml file", false},
      {"broken", "<screens><screen>", "Couldn't parse scripts/screens.xml file", true},
      {"no game record", "<screens><screen><name>menu</name></screen></screens>",
       "\"game\" not found in scripts/screens.xml file", false},
      {"placed from the edge without its picture",
       "<screens><screen><name>game</name><hud><boss-panel path=\"none.png\" x=\"-5\"/></hud></screen></screens>",
       "Couldn't parse scripts/screens.xml file", true},
  };
  for (const Case& c : cases) {
    // Set-up has already written a good file, which would otherwise be found by the "missing"
    // case.
    std::filesystem::remove(root + "/scripts/screens.xml");
    if (c.file) WriteFile("scripts/screens.xml", c.file);
    try {
      HUD::Load();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Veltane::Error& e) {
      EXPECT_EQ(e.Type(), Veltane::Error::ErrorType::HUD) << c.name;
      EXPECT_EQ(e.Message, c.message) << c.name;
      // A root cause is expected where another exception was caught and wrapped: for the broken
      // XML, and for x="-5", which needs the width of a picture that could not be loaded. The
      // other two errors are raised directly.
      EXPECT_EQ(e.RootCausePtr() != nullptr, c.rootCause) << c.name;
    }
  }
}

// ------------------------------------------------------------------ drawing

using RGBA = std::array<int, 4>;

class HudDrawing : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    context = RBGL::RBGLContext::Create(800, 600);
  }
  void TearDown() override {
    context = nullptr;
    PlayFixture::TearDown();
  }
  // Draws through a view, as the play screen does, onto black.
  void Paint(const std::function<void(const fw::Ref<RBGL::RBGLGraphics>&)>& draw) {
    auto view = fw::New<RBGL::RBGLView>(800, 600);
    view->Paint = draw;
    // Clearing works on whatever target is bound, so the context's own has to be bound before the
    // clear and the drawing.
    context->Graphics()->Bind();
    glClearColor(0, 0, 0, 1);
    RBGL::RBGLContext::Clear();
    view->DrawInto(context->Graphics(), 0, 0);
  }
  // Full health is fixed at 100, so health reads as a percentage. A fullAmmo of 0 stands for an
  // unlimited weapon, and the defaults leave the boss out.
  void DrawHud(double ammo, double fullAmmo, double health, const std::string& boss = "", double bossHealth = 0,
               double bossFull = 0, double bossOpacity = 1.0, int64_t points = 0, int64_t captures = 0) {
    Paint([&](const fw::Ref<RBGL::RBGLGraphics>& g) {
      HUD::Draw(g, Veltane::LoadPicture("weapons/icon.png"), ammo, fullAmmo, health, 100.0, boss, bossHealth, bossFull,
                bossOpacity, points, captures);
    });
  }
  RGBA Pixel(int x, int y) {
    const RBGL::RBGLColor c = context->Graphics()->Pixel(x, y);
    return {c.Red(), c.Green(), c.Blue(), c.Alpha()};
  }
  // The frame as a picture, y = 0 the top row.
  fw::Ref<fw::Picture> Frame() { return context->Graphics()->GetPicture(0, 0, 800, 600)->ToPicture(); }
  // Compares red, green and blue only; alpha is ignored. The tolerance allows for rounding in
  // blending.
  static bool Near(const RGBA& got, const RGBA& want, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(got[static_cast<size_t>(i)] - want[static_cast<size_t>(i)]) > tolerance) return false;
    return true;
  }
  // The rightmost white pixel in the band of rows, within [x0, x1); -1 for none.
  int RightmostWhite(int x0, int x1, int y0, int y1) {
    // The frame is read back once and then searched as a picture, which avoids a separate read
    // from the context for each pixel.
    const fw::Ref<fw::Picture> frame = Frame();
    int best = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const fw::Color c = frame->Pixel(x, y);
        // All three channels must be bright. The full health bar is pure green and reaches into
        // the rows searched for text, so a test of overall brightness would find the bar too.
        if (c.Red() > 150 && c.Green() > 150 && c.Blue() > 150) best = std::max(best, x);
      }
    return best;
  }
  fw::Ref<RBGL::RBGLContext> context;
};

TEST_F(HudDrawing, TintRunsFromRedThroughYellowToGreen) {
  struct Case {
    double f;
    int r, g;
  } cases[] = {{0, 255, 0}, {0.25, 255, 127}, {0.5, 255, 255}, {0.75, 127, 255}, {1, 0, 255}};
  // Green rises over the first half and red falls over the second, with fractions cut: at 0.25
  // green is 255 * 0.5 = 127.5, giving 127.
  for (const Case& c : cases) {
    const RBGL::RBGLColor tint = HUD::GetTint(c.f);
    EXPECT_EQ(tint.Red(), c.r) << c.f;
    EXPECT_EQ(tint.Green(), c.g) << c.f;
    EXPECT_EQ(tint.Blue(), 0) << c.f;
    EXPECT_EQ(tint.Alpha(), 255) << c.f;
  }
}

// The layout of the fixture: ammunition bar 100 x 10 at (80, 560); health
// bar 101 x 10 at (120, 10); boss panel 200 x 40 at (200, 480); boss bar
// 180 x 10 at (210, 520).
TEST_F(HudDrawing, AmmunitionBarTable) {
  struct Case {
    const char* name;
    double ammo, full;
    bool rtl;
    int x;
    RGBA want;
  } cases[] = {
      {"a quarter, from the left", 7.5, 30, false, 90, {255, 127, 0, 255}},
      {"a quarter ends there", 7.5, 30, false, 110, {0, 0, 0, 255}},
      {"full and green", 30, 30, false, 175, {0, 255, 0, 255}},
      {"empty shows nothing", 0, 30, false, 82, {0, 0, 0, 255}},
      {"a quarter from the right end", 7.5, 30, true, 170, {255, 127, 0, 255}},
      {"and not at the left", 7.5, 30, true, 90, {0, 0, 0, 255}},
      {"unlimited: the whole picture, white", 3, 0, false, 175, {255, 255, 255, 255}},
  };
  // 7.5 of 30 rounds is a quarter, so 25 of the 100 pixels are lit: 80 to 104 from the left, or
  // 155 to 179 from the right. The colour is the tint for 0.25. Row 565 runs through the middle of
  // the bar.
  for (const Case& c : cases) {
    // The layout is global state and is changed in place here without a reload. The fixture's
    // TearDown resets it.
    HUD::ammoBarRTL = c.rtl;
    DrawHud(c.ammo, c.full, 100);
    EXPECT_TRUE(Near(Pixel(c.x, 565), c.want)) << c.name;
  }
}

TEST_F(HudDrawing, HealthBarShowsWholePixelsMirroredOrFromTheRight) {
  struct Case {
    const char* name;
    bool flipX, rtl;
    int x;
    RGBA want;
  } cases[] = {
      {"50 of 101 pixels, yellow", false, false, 169, {255, 255, 0, 255}},
      {"cut, not rounded", false, false, 171, {0, 0, 0, 255}},
      {"mirrored still starts at the left", true, false, 121, {255, 255, 0, 255}},
      {"mirrored, not beyond", true, false, 175, {0, 0, 0, 255}},
      {"from the right", false, true, 215, {255, 255, 0, 255}},
      {"from the right, not at the left", false, true, 125, {0, 0, 0, 255}},
      {"mirrored from the right", true, true, 215, {255, 255, 0, 255}},
  };
  // Half of 101 pixels is 50.5, cut to 50, so the lit part is 120 to 169 from the left or 171 to
  // 220 from the right. Mirroring turns the picture but must not move the part that is lit.
  for (const Case& c : cases) {
    HUD::healthBarFlipX = c.flipX;
    HUD::healthBarRTL = c.rtl;
    DrawHud(0, 0, 50);
    EXPECT_TRUE(Near(Pixel(c.x, 15), c.want)) << c.name;
  }
}

TEST_F(HudDrawing, BossPanelFadesButItsBarDoesNot) {
  // The white panel at half opacity over black gives about 127. The panel covers rows 480 to 519
  // and the bar starts at 520, so each sample sees one of them alone, and the bar keeps its full
  // green.
  DrawHud(0, 0, 100, "Queen", 10, 10, 0.5);
  EXPECT_TRUE(Near(Pixel(205, 485), {127, 127, 127, 255}, 4));
  EXPECT_TRUE(Near(Pixel(215, 525), {0, 255, 0, 255}));

  // An empty name means no boss: neither panel nor bar is drawn, although the health given is
  // full.
  DrawHud(0, 0, 100, "", 10, 10, 1.0);
  EXPECT_TRUE(Near(Pixel(205, 485), {0, 0, 0, 255}));
  EXPECT_TRUE(Near(Pixel(215, 525), {0, 0, 0, 255}));

  // No full health to measure against, or health below 0: an empty bar.
  DrawHud(0, 0, 100, "Queen", 10, 0, 1.0);
  EXPECT_TRUE(Near(Pixel(215, 525), {0, 0, 0, 255}));
  DrawHud(0, 0, 100, "Queen", -3, 10, 1.0);
  EXPECT_TRUE(Near(Pixel(215, 525), {0, 0, 0, 255}));
}

TEST_F(HudDrawing, CountsUseThousandsSeparatorsAndCapturesAreRightAligned) {
  const std::string grouped = UniversalExtension::Int2StrTVX(1234567, true);
  EXPECT_EQ(grouped, "1,234,567");
  double groupedWidth = 0, plainWidth = 0, capturesWidth = 0;
  DrawHud(0, 0, 100, "", 0, 0, 1, 1234567, 0);
  // The widths are measured with the font, size and weight the counts are expected to have, as the
  // position of the last digit is worked out from them.
  Paint([&](const fw::Ref<RBGL::RBGLGraphics>& g) {
    g->SetTextFont(Veltane::TextFontFamily());
    g->SetTextSize(13);
    g->SetBold(true);
    groupedWidth = g->StringWidth(grouped);
    plainWidth = g->StringWidth("1234567");
    capturesWidth = g->StringWidth("12");
  });
  // If both forms were equally wide, the position checked below could not tell whether the
  // separators were drawn.
  ASSERT_GT(groupedWidth, plainWidth);
  DrawHud(0, 0, 100, "", 0, 0, 1, 1234567, 12);
  const int right = RightmostWhite(0, 400, 15, 34);
  // The points text starts at x = 20 in the fixture's layout, so its last white pixel lies one
  // grouped width further right.
  EXPECT_NEAR(right, 20 + groupedWidth, 3);
  // The captures count ends 20 pixels from the right edge.
  EXPECT_NEAR(RightmostWhite(400, 800, 15, 34), 780, 3);
  (void)capturesWidth;
}

TEST_F(HudDrawing, AMissingPictureDrawsNothingAndIsLoggedOnce) {
  std::vector<std::string> log;
  // Installed before the layout is loaded, so that a line is counted whether it is written on
  // loading or on drawing.
  fw::System::SetDebugLogSink([&](std::string_view line) { log.emplace_back(line); });
  HUD::private_Reset();
  HUD::LoadFrom(Doc(R"(<ammo-bar path="interface/none.png" x="80" y="560"/>)"));
  ASSERT_FALSE(HUD::ammoBar);
  DrawHud(10, 30, 100);
  // The second frame is the point of the test: a message written on every draw would be counted
  // twice.
  DrawHud(10, 30, 100);
  // The sink refers to a local vector and must not outlive it.
  fw::System::SetDebugLogSink({});
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("ammo-bar") != std::string::npos; }),
            1);
  EXPECT_TRUE(Near(Pixel(85, 565), {0, 0, 0, 255}));
}

TEST_F(HudDrawing, LevelBannerFadesOverItsThirdSecond) {
  // Without a surface no page is shown, so the "show" event that starts level 1 is fired by hand.
  NewGame(false);
  screen->FireEvent("show");
  ASSERT_EQ(screen->Score->Level, 1);
  // Draws the overlay alone and returns the lowest channel of its whitest pixel in the middle of
  // the frame, so coloured pixels count for little and 0 means no white at all.
  auto brightest = [&] {
    Paint([&](const fw::Ref<RBGL::RBGLGraphics>& g) { screen->Event_GameOverlay(g); });
    const fw::Ref<fw::Picture> frame = Frame();
    int best = 0;
    for (int y = 200; y < 320; ++y)
      for (int x = 100; x < 700; ++x) {
        const fw::Color c = frame->Pixel(x, y);
        best = std::max(best, static_cast<int>(std::min({c.Red(), c.Green(), c.Blue()})));
      }
    return best;
  };
  struct Case {
    double t;
    int low, high;
  } cases[] = {{1.5, 245, 255}, {2.5, 115, 140}, {3.0, 0, 10}};
  for (const Case& c : cases) {
    // Moving the start of the level back sets the banner's age without stepping frames. At 1.5
    // seconds it is at full strength, at 2.5 half of its last second is gone and about 127
    // remains, and at 3 it has vanished.
    screen->levelStart = screen->RunTime - c.t;
    const int b = brightest();
    EXPECT_GE(b, c.low) << c.t;
    EXPECT_LE(b, c.high) << c.t;
  }
  // A level with a start text has no banner, also once its text is over.
  WriteScript("levels", PlayTest::Level("<start-text>Here they come</start-text><bug name=\"ant\" count=\"1\"/>") +
                            PlayTest::Level("<start-text>Again</start-text><bug name=\"ant\" count=\"1\"/>"));
  Veltane::Levels::LoadList();
  // The score already stands at level 1, so this loads the second record of the new list; that is
  // why the script has two.
  screen->LoadLevel();
  ASSERT_TRUE(screen->level->startText->Started());
  // The limit keeps a text that never finishes from hanging the test; the check after the loop
  // then fails.
  for (int i = 0; i < 100000 && !screen->level->startText->Finished(); ++i) screen->level->startText->Update(0.1);
  ASSERT_TRUE(screen->level->startText->Finished());
  // At this age the banner of an ordinary level would be at its brightest, so a dark frame shows
  // that there is none.
  screen->levelStart = screen->RunTime - 1.5;
  EXPECT_LE(brightest(), 10);
}

// The play screen drawn whole, as the game surface paints it.
TEST_F(HudDrawing, EachLevelShowsItsOwnBackdropOnceItsFadeIsOver) {
  WritePicture("backdrops/two.png", 80, 60, 0x40A040);
  // The late startTime keeps the ants away: the test steps 140 frames in all, a little over two
  // seconds.
  WriteScript("levels", "<level><backdrop>backdrops/one.png</backdrop><bug name=\"ant\" count=\"1\" startTime=\"99\"/></level>"
                        "<level><backdrop>backdrops/two.png</backdrop><bug name=\"ant\" count=\"1\" startTime=\"99\"/></level>");
  Veltane::Levels::LoadList();
  NewGame();
  auto backdropPixel = [&] {
    context->Graphics()->Bind();
    RBGL::RBGLContext::Clear();
    screen->DrawInto(context->Graphics(), 0, 0);
    return Pixel(60, 45);
  };
  // 70 frames are about 1.17 seconds, past the one-second fade of the first backdrop.
  Steps(70);
  EXPECT_TRUE(Near(backdropPixel(), {0x20, 0x30, 0x40, 255}));
  screen->LoadLevel();
  ASSERT_EQ(screen->Score->Level, 2);
  // Half a second on, the old backdrop still shows through the new one.
  Steps(30);
  // Halfway, an even mix would be near (48, 104, 64). Its green is about 56 away from either
  // backdrop, far more than the tolerance of 8.
  const RGBA half = backdropPixel();
  EXPECT_FALSE(Near(half, {0x20, 0x30, 0x40, 255}, 8));
  EXPECT_FALSE(Near(half, {0x40, 0xA0, 0x40, 255}, 8));
  // After the second of its fade only the level's own is left.
  Steps(40);
  EXPECT_TRUE(Near(backdropPixel(), {0x40, 0xA0, 0x40, 255}));
}

}  // namespace
