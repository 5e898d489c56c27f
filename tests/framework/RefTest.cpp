#include "framework/base/Ref.h"

#include <gtest/gtest.h>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

struct Base {
  virtual ~Base() = default;
  int value = 1;
};
struct Derived final : Base {
  explicit Derived(int v) { value = v; }
};
struct Other {
  virtual ~Other() = default;
};

TEST(Ref, NilDereferenceThrowsNilObjectException) {
  fw::Ref<Base> nil;
  EXPECT_TRUE(nil.IsNil());
  EXPECT_THROW((void)nil->value, fw::NilObjectException);
  EXPECT_THROW((void)*nil, fw::NilObjectException);
  EXPECT_EQ(nil, nullptr);
}

TEST(Ref, NewSharesOwnershipAndComparesByIdentity) {
  auto a = fw::New<Derived>(7);
  fw::Ref<Base> b = a;
  EXPECT_EQ(b->value, 7);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(fw::New<Derived>(7) == a);
}

TEST(Ref, CastsFollowTheObjectsClass) {
  fw::Ref<Base> b = fw::New<Derived>(3);
  EXPECT_EQ(b.As<Derived>()->value, 3);
  EXPECT_TRUE(fw::Ref<Base>(fw::New<Base>()).As<Derived>().IsNil());
  EXPECT_THROW((void)fw::Ref<Base>(fw::New<Base>()).Cast<Derived>(), fw::IllegalCastException);
  EXPECT_TRUE(fw::Ref<Base>().Cast<Derived>().IsNil());
  EXPECT_TRUE(b.As<Other>().IsNil());
}

TEST(WeakRef, GoesNilWhenTheLastOwnerLetsGo) {
  auto strong = fw::New<Base>();
  fw::WeakRef<Base> weak = strong;
  fw::WeakRef<Base> same = strong;
  EXPECT_EQ(weak.Value(), strong);
  strong.Reset();
  EXPECT_TRUE(weak.IsNil());
  EXPECT_TRUE(weak.Value().IsNil());
  EXPECT_THROW((void)weak.Value()->value, fw::NilObjectException);
  // Identity survives the object, so caches can still find the entry to drop.
  EXPECT_TRUE(weak.SameObject(same));
  EXPECT_FALSE(weak.SameObject(fw::WeakRef<Base>(fw::New<Base>())));
}

// The test for "is it this object?" takes no share, so it must still never
// take a dead object's address, or one made there since, for the object.
TEST(WeakRef, IsOnlyTheLiveObjectItRefersTo) {
  auto strong = fw::New<Base>();
  const Base* address = strong.get();
  fw::WeakRef<Base> weak = strong;
  EXPECT_TRUE(weak.Is(address));
  EXPECT_FALSE(weak.Is(fw::New<Base>().get()));
  EXPECT_FALSE(weak.Is(nullptr));
  strong.Reset();
  EXPECT_FALSE(weak.Is(address));
  // Whether or not the allocator hands out the same address again, the new
  // object is not the one referred to.
  auto again = fw::New<Base>();
  EXPECT_FALSE(weak.Is(again.get()));
  fw::WeakRef<Base> reset = again;
  reset.Reset();
  EXPECT_FALSE(reset.Is(again.get()));
  EXPECT_FALSE(fw::WeakRef<Base>().Is(nullptr));
}

}  // namespace
