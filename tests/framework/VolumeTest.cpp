// The volume of a path: measured from the nearest folder that exists, and
// replaceable by tests.

#include "framework/files/Volume.h"

#include <gtest/gtest.h>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(VolumeTest, APathNotMadeYetLiesOnItsNearestFoldersVolume) {
  const auto root = fw::Volume::SpaceFor("/");
  ASSERT_TRUE(root);
  EXPECT_GT(root->FreeBytes, 0);
  EXPECT_FALSE(root->DisplayName.empty());
  // None of these folders is expected to exist, so the answer has to come from / itself.
  const auto deeper = fw::Volume::SpaceFor("/veltane-never-made/a/b");
  ASSERT_TRUE(deeper);
  EXPECT_EQ(deeper->DisplayName, root->DisplayName);
  EXPECT_FALSE(fw::Volume::SpaceFor(""));

  fw::Volume::SetProvider([](const std::string& path) -> std::optional<fw::Volume::Space> {
    return fw::Volume::Space{int64_t(path.size()), "Test"};
  });
  // The four characters of "/abc" come back as FreeBytes, so the provider was handed the path.
  EXPECT_EQ(fw::Volume::SpaceFor("/abc")->FreeBytes, 4);
  // The provider belongs to the class, not to this test, so later calls would still get "Test"
  // without this.
  fw::Volume::SetProvider(nullptr);
  EXPECT_EQ(fw::Volume::SpaceFor("/")->DisplayName, root->DisplayName);
}

}  // namespace
