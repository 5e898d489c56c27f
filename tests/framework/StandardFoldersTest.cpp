#include "framework/files/StandardFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

TEST(SpecialFolder, FollowsTheXdgBaseDirectories) {
  EXPECT_EQ(fw::SpecialFolder::ApplicationData()->NativePath(), Env("XDG_DATA_HOME"));
  EXPECT_EQ(fw::SpecialFolder::Preferences()->NativePath(), Env("XDG_CONFIG_HOME"));
  EXPECT_EQ(fw::SpecialFolder::UserHome()->NativePath(), Env("HOME"));
  EXPECT_EQ(fw::SpecialFolder::Home()->NativePath(),
            fw::SpecialFolder::UserHome()->Parent()->NativePath());
  EXPECT_EQ(fw::SpecialFolder::Documents()->Parent()->NativePath(), Env("HOME"));

  // A relative value is no base directory: the default below HOME applies.
  std::string saved = Env("XDG_DATA_HOME");
  ::setenv("XDG_DATA_HOME", "relative/share", 1);
  EXPECT_EQ(fw::SpecialFolder::ApplicationData()->NativePath(), Env("HOME") + "/.local/share");
  ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(SpecialFolder, TemporaryIsAFolderOnlyTheUserCanEnter) {
  auto tmp = fw::SpecialFolder::Temporary();
  ASSERT_FALSE(tmp.IsNil());
  EXPECT_EQ(tmp->NativePath(), Env("XDG_CACHE_HOME") + "/tmp");
  EXPECT_TRUE(tmp->IsFolder());
  EXPECT_EQ(tmp->Permissions(), 0700);
  // A folder opened to others' eyes is closed again before use; one that
  // others may write to is not used at all, and stays as it is.
  tmp->SetPermissions(0755);
  EXPECT_EQ(fw::SpecialFolder::Temporary()->Permissions(), 0700);
  tmp->SetPermissions(0777);
  EXPECT_TRUE(fw::SpecialFolder::Temporary().IsNil());
  EXPECT_EQ(tmp->Permissions(), 0777);
  tmp->SetPermissions(0700);
  EXPECT_FALSE(fw::SpecialFolder::Temporary().IsNil());
}

}  // namespace
