/*
 * Checks a cache whose keys are framework objects. Each instance holds values of its own, while
 * the key count and UnCache span all instances. A sweep drops keys that nothing else references,
 * and the tests run the application loop until the count shows it. Counts are compared with one
 * read at the start of the test, because entries from elsewhere may already be there.
 */
#include "rbgl/RBGLCache.h"
#include "rbgl/RBGLPicture.h"

#include "framework/system/Application.h"
#include "framework/base/Dictionary.h"

#include <gtest/gtest.h>

namespace {

using RBGL::RBGLCache;

fw::Ref<fw::Object> Key() { return fw::New<fw::Dictionary>(); }

TEST(RBGLCache, InstancesHaveSlotsOfTheirOwn) {
  auto a = fw::New<RBGLCache>();
  auto b = fw::New<RBGLCache>();
  EXPECT_EQ(b->Id(), a->Id() + 1);
  const int64_t before = RBGLCache::Count();
  auto key = Key();
  a->Cache(key, 1);
  b->Cache(key, 2);
  EXPECT_EQ(RBGLCache::Count(), before + 1);
  EXPECT_TRUE(a->Lookup(key) == fw::Variant(1));
  EXPECT_TRUE(b->Lookup(key) == fw::Variant(2));

  // Caching nil leaves the stored value in place; it does not remove it.
  a->Cache(key, nullptr);
  EXPECT_TRUE(a->Lookup(key) == fw::Variant(1));

  auto onlyB = Key();
  b->Cache(onlyB, 3);
  EXPECT_TRUE(a->Lookup(onlyB).IsNil());
  EXPECT_FALSE(a->HasKey(onlyB));
  EXPECT_TRUE(b->HasKey(onlyB));

  // Clear empties only a's slots. The count stays at two, key and onlyB, because b still has a
  // value for both.
  a->Clear();
  EXPECT_TRUE(a->Lookup(key).IsNil());
  EXPECT_TRUE(b->Lookup(key) == fw::Variant(2));
  EXPECT_EQ(RBGLCache::Count(), before + 2);

  RBGLCache::UnCache(key);
  EXPECT_TRUE(b->Lookup(key).IsNil());
  EXPECT_EQ(RBGLCache::Count(), before + 1);
}

TEST(RBGLCache, SweepDropsKeysOnlyTheCacheHolds) {
  auto cache = fw::New<RBGLCache>();
  const int64_t before = RBGLCache::Count();
  auto kept = Key();
  cache->Cache(kept, "kept");
  // The temporary key loses its last outside reference when this statement ends.
  cache->Cache(Key(), "dropped");
  cache->Cache(Key(), "dropped too");
  EXPECT_EQ(RBGLCache::Count(), before + 3);
  EXPECT_TRUE(fw::Application::RunUntil([&] { return RBGLCache::Count() == before + 1; }, 5000));
  EXPECT_TRUE(cache->Lookup(kept) == fw::Variant("kept"));
  // A key cached during a sweep waits for the next one, which the next
  // Cache call after the sweep starts; it keeps what is referenced elsewhere.
  EXPECT_TRUE(fw::Application::RunUntil(
      [&] { return cache->ThreadState() == fw::Thread::ThreadStates::NotRunning; }, 5000));
  cache->Cache(Key(), "another");
  EXPECT_TRUE(fw::Application::RunUntil([&] { return RBGLCache::Count() == before + 1; }, 5000));
  EXPECT_TRUE(cache->Lookup(kept) == fw::Variant("kept"));
}

TEST(RBGLCache, PictureObjectsOfOneFrameworkPictureShareAnEntry) {
  auto cache = fw::New<RBGLCache>();
  auto source = fw::New<fw::Picture>(4, 4);
  auto first = RBGL::RBGLPicture::From(source);
  auto second = RBGL::RBGLPicture::From(source);
  // The entry belongs to the framework picture, so second and source itself both find it.
  cache->Cache(first, "boxes");
  EXPECT_TRUE(cache->Lookup(second) == fw::Variant("boxes"));
  EXPECT_TRUE(cache->Lookup(source) == fw::Variant("boxes"));
  EXPECT_TRUE(cache->HasKey(second));

  // A picture object without a framework picture is its own key.
  auto raw = fw::New<RBGL::RBGLPicture>(std::string(64, '\0'), 4, 4);
  cache->Cache(raw, 5);
  EXPECT_TRUE(cache->Lookup(raw) == fw::Variant(5));
}

}  // namespace
