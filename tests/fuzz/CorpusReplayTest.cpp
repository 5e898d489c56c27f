// Every input of the fuzz corpus (seeds and the reproducers of mended
// faults) through the entries the fuzz targets call: an input that once
// crashed, hung or broke a promise must now pass.

#include "FuzzEntries.h"

#include "game/combat/Levels.h"
#include "game/combat/Powerups.h"
#include "game/combat/Weapons.h"
#include "game/enemies/Bugs.h"
#include "game/play/Screens.h"
#include "game/screens/VeltaneScreen.h"
#include "rbgl/RBGLCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class CorpusReplay : public ::testing::TestWithParam<veltanefuzz::Entry> {};

TEST_P(CorpusReplay, EveryInputIsLoadedOrRefused) {
  const veltanefuzz::Entry& entry = GetParam();
  int argc = 0;
  veltanefuzz::Prepare(argc, nullptr);
  const fs::path folder = fs::path(VELTANE_FUZZ_CORPUS) / entry.name;
  ASSERT_TRUE(fs::is_directory(folder)) << "every target keeps a corpus: " << folder;
  std::vector<fs::path> inputs;
  for (const auto& file : fs::directory_iterator(folder)) {
    if (file.is_regular_file()) inputs.push_back(file.path());
  }
  std::sort(inputs.begin(), inputs.end());
  EXPECT_FALSE(inputs.empty()) << folder;
  for (const fs::path& path : inputs) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NO_THROW(entry.run(input));
  }
}

// The harness itself: the shipped scripts, run through the script entries,
// are loaded and built (a harness that refused everything would find
// nothing).
TEST(FuzzEntries, TheShippedScriptsLoadThroughTheirEntries) {
  int argc = 0;
  veltanefuzz::Prepare(argc, nullptr);
  for (const char* name : {"levels", "bugs", "weapons", "powerups", "screens"}) {
    SCOPED_TRACE(name);
    std::ifstream in(fs::path(VELTANE_FUZZ_CORPUS) / name / "seed-shipped.xml", std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(input.empty());
    veltanefuzz::Find(name)->run(input);
    EXPECT_GT(Veltane::Levels::Count(), 1);
    EXPECT_GT(Veltane::Bugs::GetList().size(), 1u);
    EXPECT_GT(Veltane::Weapons::WeaponList().size(), 1u);
    EXPECT_GT(Veltane::Powerups::PowerupList().size(), 1u);
    EXPECT_NO_THROW((void)Veltane::Screens::LoadScreen("menu"));
  }
}

// A fuzz target calls its entry a great many times without an event loop of
// its own, and the picture cache lets go of its entries only in the loop: an
// entry that kept every picture given to it would run the target out of
// memory. Many pictures through the entry, with no loop in between, leave the
// cache no fuller than one input does.
TEST(FuzzEntries, ThePictureEntryLeavesNoPictureInTheCache) {
  int argc = 0;
  veltanefuzz::Prepare(argc, nullptr);
  const veltanefuzz::Entry* entry = veltanefuzz::Find("picture");
  ASSERT_NE(entry, nullptr);
  std::ifstream in(fs::path(VELTANE_FUZZ_CORPUS) / "picture" / "seed-smear.png", std::ios::binary);
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(seed.empty());
  entry->run(seed);
  const int64_t afterOne = RBGL::RBGLCache::Count();
  for (int i = 0; i < 40; ++i) entry->run(seed);
  EXPECT_LE(RBGL::RBGLCache::Count(), afterOne);
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(veltanefuzz::Entries()),
                         [](const ::testing::TestParamInfo<veltanefuzz::Entry>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
