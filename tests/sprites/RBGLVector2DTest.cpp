/*
 * Checks the vector's arithmetic, angles, comparison and failure cases against worked values. Some
 * methods return a new vector and leave their operands alone, while others change the vector they
 * are called on; one table drives both through lambdas that hand back the result. Vectors are
 * handled through references, so null operands are part of what is tested.
 */
#include "sprites/RBGLVector2D.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using RBGLSprites::RBGLVector2D;
using Vec = fw::Ref<RBGLVector2D>;

Vec V(double x, double y) { return fw::New<RBGLVector2D>(x, y); }

// In-place calls end with "return v", so the loop below can read them like the rest. Times and
// DividedBy work component by component when given a vector: (1, 2) by (3, 4) is (3, 8). A
// negative length turns the vector round: (3, 4) set to -5 is scaled by -1.
TEST(RBGLVector2D, AlgebraByTable) {
  struct Case {
    std::string name;
    std::function<Vec()> make;
    double x;
    double y;
  } cases[] = {
      {"Plus", [] { return V(1, 2)->Plus(V(3, 5)); }, 4, 7},
      {"Minus", [] { return V(1, 2)->Minus(V(3, 5)); }, -2, -3},
      {"Times scalar", [] { return V(1, 2)->Times(3.0); }, 3, 6},
      {"Times vector", [] { return V(1, 2)->Times(V(3, 4)); }, 3, 8},
      {"DividedBy scalar", [] { return V(3, 6)->DividedBy(3.0); }, 1, 2},
      {"DividedBy vector", [] { return V(3, 8)->DividedBy(V(3, 4)); }, 1, 2},
      {"Normal", [] { return V(3, 4)->Normal(); }, -4, 3},
      // 3 x (1/5) is not 0.6 in doubles: the reciprocal is taken once.
      {"Normalized", [] { return V(3, 4)->Normalized(); }, 0.6000000000000001, 0.8},
      {"UnitNormal", [] { return V(3, 4)->UnitNormal(); }, -0.8, 0.6000000000000001},
      {"operator+", [] { return V(1, 2) + V(1, 1); }, 2, 3},
      {"operator-", [] { return V(1, 2) - V(1, 1); }, 0, 1},
      {"operator*", [] { return V(1, 2) * 2.0; }, 2, 4},
      {"operator/", [] { return V(2, 4) / 2.0; }, 1, 2},
      {"operator/ vector", [] { return V(2, 4) / V(2, 2); }, 1, 2},
      {"Length 10", [] { auto v = V(3, 4); v->SetLength(10); return v; }, 6, 8},
      {"Length -5", [] { auto v = V(3, 4); v->SetLength(-5); return v; }, -3, -4},
      {"Orientation pi/2", [] { auto v = V(3, 4); v->SetOrientation(std::numbers::pi / 2); return v; },
       -5, 5 * std::cos(std::numbers::pi / 2)},
      {"Add", [] { auto v = V(1, 2); v->Add(V(1, 1)); return v; }, 2, 3},
      {"Subtract", [] { auto v = V(1, 2); v->Subtract(V(1, 1)); return v; }, 0, 1},
      {"MultiplyBy", [] { auto v = V(1, 2); v->MultiplyBy(V(2, 3)); return v; }, 2, 6},
      {"DivideBy", [] { auto v = V(4, 6); v->DivideBy(2.0); return v; }, 2, 3},
      {"Copy", [] { auto v = V(1, 2); v->Copy(V(7, 8)); return v; }, 7, 8},
      {"Normalize", [] { auto v = V(3, 4); v->Normalize(); return v; }, 0.6000000000000001, 0.8},
  };
  // Comparison is exact, so a formula rearranged to round differently fails here even if it is
  // mathematically equal.
  for (const Case& c : cases) {
    Vec v = c.make();
    EXPECT_EQ(v->X, c.x) << c.name;
    EXPECT_EQ(v->Y, c.y) << c.name;
  }
}

// Between two vectors, * is the dot product, 1*3 + 2*4 = 11, unlike Times; ^ is the signed cross
// product, 1*(-1) - 0*0 = -1.
TEST(RBGLVector2D, ScalarResults) {
  EXPECT_EQ(V(3, 4)->Length(), 5);
  EXPECT_EQ(V(3, 4)->LenSquared(), 25);
  EXPECT_EQ(V(1, 2)->Dot(V(3, 4)), 11);
  EXPECT_EQ(V(1, 2) * V(3, 4), 11);
  EXPECT_EQ(V(1, 0)->Cross(V(0, 1)), 1);
  EXPECT_EQ(V(1, 0) ^ V(0, -1), -1);
}

TEST(RBGLVector2D, NewFormsLeaveTheirOperandsAlone) {
  Vec a = V(1, 2);
  Vec b = V(3, 4);
  Vec c = a->Plus(b);
  EXPECT_NE(c.get(), a.get());
  EXPECT_EQ(a->X, 1);
  EXPECT_EQ(b->X, 3);
}

// Angles start at positive Y and grow towards negative X, so a vector of length L at angle a is
// (-L sin a, L cos a).
TEST(RBGLVector2D, OrientationReadsBackWhatTheSetterMade) {
  EXPECT_DOUBLE_EQ(V(-1, 0)->Orientation(), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(V(0, -1)->Orientation(), std::numbers::pi);
  EXPECT_EQ(V(0, 2)->Orientation(), 0);
  for (double angle : {-2.5, -1.0, -0.1, 0.3, 1.5, 3.0}) {
    Vec v = V(0, 1);
    v->SetOrientation(angle);
    EXPECT_NEAR(v->Orientation(), angle, 1e-12) << angle;
    EXPECT_NEAR(v->Length(), 1.0, 1e-12);
  }
  // With length 0 there is nothing to turn: the vector stays zero.
  Vec zero = V(0, 0);
  zero->SetOrientation(1.0);
  EXPECT_EQ(zero->X, 0);
  EXPECT_EQ(zero->Y, 0);
}

// The difference must be below the tolerance: 0.5 fails against 0.5, and with tolerance 0 even
// equal vectors differ.
TEST(RBGLVector2D, EqualsIsStrictAndNeverThrows) {
  EXPECT_FALSE(V(1, 1)->Equals(V(1.5, 1), 0.5));
  EXPECT_TRUE(V(1, 1)->Equals(V(1.5, 1), 0.6));
  EXPECT_FALSE(V(1, 1)->Equals(V(1, 1), 0.0));
  EXPECT_FALSE(V(1, 1)->Equals(nullptr, 10.0));
}

// 1/0 is infinite and 0/0 is NaN; neither raises, so callers must rule out zero divisors and zero
// lengths themselves.
TEST(RBGLVector2D, DivisionByZeroGivesIeeeResults) {
  Vec v = V(1, 0)->DividedBy(V(0, 0));
  EXPECT_TRUE(std::isinf(v->X));
  EXPECT_TRUE(std::isnan(v->Y));
  Vec z = V(0, 0)->Normalized();
  EXPECT_TRUE(std::isnan(z->X));
}

// The operand is checked before X or Y is written, so a failed call leaves no half-changed vector.
TEST(RBGLVector2D, MissingVectorRaisesAndLeavesSelfAlone) {
  Vec v = V(1, 2);
  EXPECT_THROW(v->Add(nullptr), fw::NilObjectException);
  EXPECT_THROW((void)v->Plus(nullptr), fw::NilObjectException);
  EXPECT_THROW((void)v->Dot(nullptr), fw::NilObjectException);
  EXPECT_THROW(v->MultiplyBy(Vec()), fw::NilObjectException);
  EXPECT_EQ(v->X, 1);
  EXPECT_EQ(v->Y, 2);
}

}  // namespace
