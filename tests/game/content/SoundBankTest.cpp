// Sound banks: names without regard to letter case, the later element
// winning, volume factors, and playing through the sound manager.

#include "ContentFixture.h"

#include "game/content/SoundBank.h"

#include "framework/sound/Sound.h"
#include "framework/files/Xml.h"

#include <cstdlib>

namespace ContentTest {
namespace {

// Builds a sound bank from sound elements and checks what it finds by name and what it hands to
// the sound manager. Lookups need neither files nor audio, while the playing test writes a real
// sound and is skipped without a driver. What the bank plays ends up in the manager's lists, which
// the test reads back.
class SoundBankTest : public ContentFixture {
 protected:
  fw::Ref<Veltane::SoundBank> Make(const std::string& inner) {
    document = fw::New<fw::XmlDocument>();
    document->LoadXml("<weapon>" + inner + "</weapon>");
    return fw::New<Veltane::SoundBank>(document->DocumentElement()->Xql("sound"));
  }
  // Held by the fixture so that the document outlives the call to Make.
  fw::Ref<fw::XmlDocument> document;
};

TEST_F(SoundBankTest, EntriesByNameWithDefaults) {
  auto bank = Make(R"(<sound name="Fire" path="a.wav"/><sound name="hit" path="b.wav" volume="0.5"/>
                      <sound name="FIRE" path="c.wav" volume="0.25"/><sound path="d.wav"/><sound name="n" volume="x"/>)");
  // A missing volume reads as 1.0, but one that is no number reads as 0.0.
  struct Case {
    const char* name;
    bool found;
    const char* path;
    double volume;
  } cases[] = {{"fire", true, "c.wav", 0.25}, {"HIT", true, "b.wav", 0.5}, {"", true, "d.wav", 1.0},
               {"n", true, "", 0.0},          {"death", false, "", 0.0}};
  EXPECT_EQ(bank->Count(), 4);
  for (const Case& c : cases) {
    std::string path;
    double volume = -1;
    EXPECT_EQ(bank->Lookup(c.name, path, volume), c.found) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(path, c.path) << c.name;
    EXPECT_DOUBLE_EQ(volume, c.volume) << c.name;
  }
}

TEST_F(SoundBankTest, EmptyBankPlaysNothing) {
  auto bank = fw::New<Veltane::SoundBank>(fw::Ref<fw::XmlNodeList>());
  EXPECT_EQ(bank->Count(), 0);
  bank->Play("fire", true, 10.0);
}

TEST_F(SoundBankTest, PlayGoesThroughTheManagerWithItsVolume) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!fw::Sound::AudioAvailable()) GTEST_SKIP() << "no audio driver";
  WriteSound("fx/hit.wav", 3.0);
  auto bank = Make(R"(<sound name="hit" path="fx/hit.wav" volume="0.5"/><sound name="gone" path="fx/none.wav"/>)");
  Veltane::QV_SoundManager::SetSoundEffectsEnabled(true);
  bank->Play("HIT", false, 200.0);
  ASSERT_EQ(Veltane::QV_SoundManager::Sounds().size(), 1u);
  // The factor 0.5 gives a volume of 50, and x = 200 gives a pan of (200 - 400) / 4 = -50.
  EXPECT_EQ(Veltane::QV_SoundManager::Sounds().front()->Volume(), 50);
  EXPECT_EQ(Veltane::QV_SoundManager::Sounds().front()->Pan(), -50);
  bank->Play("gone", true, 0.0);
  bank->Play("unknown", true, 0.0);
  // Both calls ask for high priority, so a sound they started would be in this list.
  EXPECT_TRUE(Veltane::QV_SoundManager::HighPrioritySounds().empty());
}

}  // namespace
}  // namespace ContentTest
