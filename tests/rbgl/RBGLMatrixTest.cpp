/*
 * Checks 4 x 4 matrix arithmetic against results worked out by hand. Elements are stored column by
 * column, with the position in 12 to 14, and the right-hand factor of a product acts on a point
 * first. Each test builds its matrices from the identity or from zeros, then compares single
 * elements or sends a point through ExpectPoint.
 */
#include "tests/rbgl/RBGLTestPeers.h"
#include "rbgl/RBGLMatrix.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

using RBGL::RBGLMatrix;

// The coordinates are taken by value because Transform overwrites its arguments with the result.
void ExpectPoint(const RBGLMatrix& m, double x, double y, double z, double ex, double ey, double ez) {
  m.Transform(x, y, z);
  EXPECT_NEAR(x, ex, 1e-12);
  EXPECT_NEAR(y, ey, 1e-12);
  EXPECT_NEAR(z, ez, 1e-12);
}

TEST(RBGLMatrix, IdentityAndElements) {
  RBGLMatrix id(true);
  EXPECT_EQ(id.Determinant(), 1.0);
  const RBGLMatrix inv = id.Inverse();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(inv.Element(i), id.Element(i)) << i;
  ExpectPoint(id, 3, -4, 5, 3, -4, 5);

  RBGLMatrix m(true);
  m.SetElement(7, 2.5);
  // The index is row + 4 x column: 3 + 4 x 1 = 7.
  EXPECT_EQ(m.Element(3, 1), 2.5);
  EXPECT_EQ(m.Element(4, 0), m.Element(4));
  EXPECT_THROW((void)m.Element(0, 4), fw::OutOfBoundsException);
  EXPECT_THROW((void)m.Element(16), fw::OutOfBoundsException);
  EXPECT_THROW((void)m.Element(-1), fw::OutOfBoundsException);
  EXPECT_THROW(m.SetElement(3, 4, 1.0), fw::OutOfBoundsException);
  EXPECT_EQ(m.Element(7), 2.5);
}

TEST(RBGLMatrix, TransformBuildingBlocks) {
  RBGLMatrix p(true);
  p.SetPosition(5, 6, 7);
  ExpectPoint(p, 0, 0, 0, 5, 6, 7);

  RBGLMatrix s(true);
  s.SetScale(2, 3, 4);
  ExpectPoint(s, 1, 1, 1, 2, 3, 4);

  RBGLMatrix r(true);
  r.SetPosition(1, 2, 3);
  // Setting the rotation keeps the position: (1, 0, 0) turns to (0, 1, 0), then moves to (1, 3,
  // 3).
  r.SetRotateAboutAxis(0, 0, 1, std::numbers::pi / 2);
  EXPECT_EQ(r.Element(12), 1);
  EXPECT_EQ(r.Element(14), 3);
  ExpectPoint(r, 1, 0, 0, 1, 3, 3);

  RBGLMatrix w(true);
  // Transform does not divide by the last element.
  w.SetElement(15, 2);
  ExpectPoint(w, 1, 2, 3, 1, 2, 3);
}

TEST(RBGLMatrix, ProductsInverseAndCopies) {
  RBGLMatrix t(true), s(true);
  t.SetPosition(5, 0, 0);
  s.SetScale(2, 2, 2);
  // Scaling first gives 1 x 2 + 5 = 7; moving first gives (1 + 5) x 2 = 12.
  ExpectPoint(t * s, 1, 0, 0, 7, 0, 0);
  ExpectPoint(s * t, 1, 0, 0, 12, 0, 0);
  ExpectPoint(t.Times(s), 1, 0, 0, 7, 0, 0);

  RBGLMatrix sq = s * s;
  EXPECT_EQ(sq.Element(0), 4);

  RBGLMatrix rot(true);
  rot.SetRotateAboutAxis(0, 0, 1, 0.3);
  RBGLMatrix m = t * s * rot;
  const RBGLMatrix round = m * m.Inverse();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(round.Element(i), (i % 5 == 0) ? 1.0 : 0.0, 1e-12) << i;
  EXPECT_NEAR(m.Determinant(), 8.0, 1e-12);

  RBGLMatrix zero(false);
  EXPECT_EQ(zero.Determinant(), 0.0);
  // A singular matrix gives NaN in each element instead of throwing.
  const RBGLMatrix zi = zero.Inverse();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isnan(zi.Element(i))) << i;

  RBGLMatrix copy(t);
  copy.SetElement(12, 99);
  EXPECT_EQ(t.Element(12), 5);
  RBGLMatrix other(true);
  other.Copy(t);
  EXPECT_EQ(other.Element(12), 5);
  EXPECT_NE(other.Handle(), t.Handle());
  EXPECT_EQ(RBGL::RBGLMatrixTestPeer::private_determinant_3x3(m, 4, 0), 0.0);
}

}  // namespace
