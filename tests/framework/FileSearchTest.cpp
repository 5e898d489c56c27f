#include "framework/FileSearch.h"

#include "framework/Exceptions.h"
#include "framework/FolderItem.h"

#include <gtest/gtest.h>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

TEST(FileSearch, BlankQueryMakesNoSearch) {
  for (const char* text : {"", "  \t "}) {
    fw::FileSearch search(text);
    EXPECT_FALSE(search.IsValid());
    EXPECT_FALSE(search.Execute());
    EXPECT_FALSE(search.IsGatheringComplete());
  }
}

// Linux keeps no metadata index: a search runs, is over at once and finds
// nothing, in a scope or without one.
TEST(FileSearch, SearchCompletesWithAnEmptyAnswer) {
  fw::FileSearch search("name == \"*.txt\"");
  ASSERT_TRUE(search.IsValid());
  search.SetSearchScope({fw::FolderItem::TemporaryFile()->Parent()});
  EXPECT_FALSE(search.IsGatheringComplete());
  EXPECT_TRUE(search.Execute());
  EXPECT_TRUE(search.IsGatheringComplete());
  search.Stop();
  EXPECT_EQ(search.ResultCount(), 0);
  EXPECT_THROW((void)search.ResultPathAt(0), fw::OutOfBoundsException);
}

}  // namespace
