/*
 * Does 4 x 4 transform arithmetic on a heap buffer of 16 doubles that each matrix owns alone.
 * Indexed access passes through one range check, while the arithmetic and set-up methods address
 * the buffer directly. A product copies both operands into plain structs, multiplies those and
 * copies the result into a new matrix. The buffer stays the same from construction to destruction,
 * so a pointer from Handle survives assignment.
 */
#include "rbgl/RBGLMatrix.h"

#include "framework/base/Exceptions.h"

#include <cmath>
#include <cstring>

namespace RBGL {

namespace {

// Returns a reference, so one check serves both reading and assignment.
double& At(double* e, int64_t i) {
  if (i < 0 || i > 15) throw fw::OutOfBoundsException();
  return e[i];
}

}  // namespace

RBGLMatrix::RBGLMatrix(bool identity) : data_(new double[16]()) {
  if (identity) data_[0] = data_[5] = data_[10] = data_[15] = 1.0;
}

// The buffer can start uninitialised because Copy fills all 16 elements.
RBGLMatrix::RBGLMatrix(const RBGLMatrix& other) : data_(new double[16]) { Copy(other); }

RBGLMatrix& RBGLMatrix::operator=(const RBGLMatrix& other) {
  Copy(other);
  return *this;
}

RBGLMatrix::~RBGLMatrix() = default;

void RBGLMatrix::Copy(const RBGLMatrix& other) noexcept {
  // memcpy is undefined on overlapping ranges, so self-assignment must skip it.
  if (&other != this) std::memcpy(data_.get(), other.data_.get(), 16 * sizeof(double));
}

double RBGLMatrix::Element(int64_t index) const { return At(data_.get(), index); }
void RBGLMatrix::SetElement(int64_t index, double value) { At(data_.get(), index) = value; }
double RBGLMatrix::Element(int64_t row, int64_t column) const {
  // Element(5, 0) reads index 5, the same element as Element(1, 1).
  return At(data_.get(), row + 4 * column);
}
void RBGLMatrix::SetElement(int64_t row, int64_t column, double value) {
  At(data_.get(), row + 4 * column) = value;
}

private_scalar_matrix_data RBGLMatrix::Scalars() const noexcept {
  private_scalar_matrix_data s;
  // Relies on the struct being exactly m0 to m15 in storage order, as Times does when copying
  // back.
  std::memcpy(static_cast<void*>(&s), data_.get(), sizeof s);
  return s;
}

private_scalar_matrix_data RBGLMatrix::private_multiply(const private_scalar_matrix_data& a,
                                                        const private_scalar_matrix_data& b) noexcept {
  // R(r, c) = sum over k of A(r, k) B(k, c), with M(r, c) at r + 4c.
  private_scalar_matrix_data r;
  r.m0 = a.m0 * b.m0 + a.m4 * b.m1 + a.m8 * b.m2 + a.m12 * b.m3;
  r.m1 = a.m1 * b.m0 + a.m5 * b.m1 + a.m9 * b.m2 + a.m13 * b.m3;
  r.m2 = a.m2 * b.m0 + a.m6 * b.m1 + a.m10 * b.m2 + a.m14 * b.m3;
  r.m3 = a.m3 * b.m0 + a.m7 * b.m1 + a.m11 * b.m2 + a.m15 * b.m3;
  r.m4 = a.m0 * b.m4 + a.m4 * b.m5 + a.m8 * b.m6 + a.m12 * b.m7;
  r.m5 = a.m1 * b.m4 + a.m5 * b.m5 + a.m9 * b.m6 + a.m13 * b.m7;
  r.m6 = a.m2 * b.m4 + a.m6 * b.m5 + a.m10 * b.m6 + a.m14 * b.m7;
  r.m7 = a.m3 * b.m4 + a.m7 * b.m5 + a.m11 * b.m6 + a.m15 * b.m7;
  r.m8 = a.m0 * b.m8 + a.m4 * b.m9 + a.m8 * b.m10 + a.m12 * b.m11;
  r.m9 = a.m1 * b.m8 + a.m5 * b.m9 + a.m9 * b.m10 + a.m13 * b.m11;
  r.m10 = a.m2 * b.m8 + a.m6 * b.m9 + a.m10 * b.m10 + a.m14 * b.m11;
  r.m11 = a.m3 * b.m8 + a.m7 * b.m9 + a.m11 * b.m10 + a.m15 * b.m11;
  // If a scales by 2 and b moves x by 5, m12 = 2 * 5 + 0 + 0 + 0 = 10: b's translation is scaled
  // too.
  r.m12 = a.m0 * b.m12 + a.m4 * b.m13 + a.m8 * b.m14 + a.m12 * b.m15;
  r.m13 = a.m1 * b.m12 + a.m5 * b.m13 + a.m9 * b.m14 + a.m13 * b.m15;
  r.m14 = a.m2 * b.m12 + a.m6 * b.m13 + a.m10 * b.m14 + a.m14 * b.m15;
  r.m15 = a.m3 * b.m12 + a.m7 * b.m13 + a.m11 * b.m14 + a.m15 * b.m15;
  return r;
}

RBGLMatrix RBGLMatrix::Times(const RBGLMatrix& other) const {
  const private_scalar_matrix_data r = private_multiply(Scalars(), other.Scalars());
  RBGLMatrix out(false);
  std::memcpy(out.data_.get(), &r, sizeof r);
  return out;
}

// Sums the 24 signed products that take one element from each row and column. t(0, 5, 10, 15) is
// the main diagonal and is added; t(1, 4, 10, 15) differs by one swap and is subtracted.
double RBGLMatrix::Determinant() const noexcept {
  const double* e = data_.get();
  auto t = [e](int a, int b, int c, int d) { return e[a] * e[b] * e[c] * e[d]; };
  double d = 0;
  d += t(1, 4, 11, 14);
  d -= t(1, 4, 10, 15);
  d -= t(2, 4, 11, 13);
  d += t(2, 4, 9, 15);
  d += t(3, 4, 10, 13);
  d -= t(3, 4, 9, 14);
  d -= t(0, 5, 11, 14);
  d += t(0, 5, 10, 15);
  d += t(2, 5, 11, 12);
  d -= t(3, 5, 10, 12);
  d += t(0, 6, 11, 13);
  d -= t(0, 6, 9, 15);
  d -= t(1, 6, 11, 12);
  d += t(3, 6, 9, 12);
  d -= t(0, 7, 10, 13);
  d += t(0, 7, 9, 14);
  d += t(1, 7, 10, 12);
  d -= t(2, 7, 9, 12);
  d -= t(2, 5, 8, 15);
  d += t(3, 5, 8, 14);
  d += t(1, 6, 8, 15);
  d -= t(3, 6, 8, 13);
  d -= t(1, 7, 8, 14);
  d += t(2, 7, 8, 13);
  return d;
}

double RBGLMatrix::private_determinant_3x3(int64_t row, int64_t column) const noexcept {
  double n[3][3] = {};
  if (row >= 0 && row <= 3 && column >= 0 && column <= 3) {
    int a = 0;
    for (int r = 0; r < 4; ++r) {
      if (r == row) continue;
      int b = 0;
      for (int c = 0; c < 4; ++c) {
        if (c == column) continue;
        // a and b count only kept rows and columns. Without row 1 and column 2, n[1][2] comes from
        // r = 2, c = 3, index 14.
        n[a][b++] = data_[r + 4 * c];
      }
      ++a;
    }
  } else {
    return 0.0;
  }
  return n[0][0] * n[1][1] * n[2][2] + n[0][1] * n[1][2] * n[2][0] + n[0][2] * n[1][0] * n[2][1] -
         n[0][0] * n[1][2] * n[2][1] - n[0][1] * n[1][0] * n[2][2] - n[0][2] * n[1][1] * n[2][0];
}

RBGLMatrix RBGLMatrix::Inverse() const {
  const double d = Determinant();
  RBGLMatrix out(false);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double minor = private_determinant_3x3(i, j);
      // Index 4 * i + j is row j, column i, which gives the transpose the adjugate needs. The
      // minor without row 0 and column 1 lands at index 1 (row 1, column 0), divided by -d because
      // 0 + 1 is odd.
      out.data_[4 * i + j] = ((i + j) % 2 == 0) ? minor / d : minor / (-d);
    }
  return out;
}

void RBGLMatrix::SetPosition(double x, double y, double z) noexcept {
  data_[12] = x;
  data_[13] = y;
  data_[14] = z;
}

void RBGLMatrix::SetScale(double x, double y, double z) noexcept {
  data_[0] = x;
  data_[5] = y;
  data_[10] = z;
}

// The axis must have length 1 for the block to be a pure rotation. About (0, 0, 1) by pi / 2, s =
// c = 0.707, so e[0] = 0, e[1] = 1 and e[4] = -1: (1, 0, 0) goes to (0, 1, 0). SetScale shares
// elements 0, 5 and 10, so the later call wins there; combine the two with Times.
void RBGLMatrix::SetRotateAboutAxis(double x, double y, double z, double angle) noexcept {
  const double s = std::sin(angle / 2), c = std::cos(angle / 2);
  const double X = x * s, Y = y * s, Z = z * s;
  double* e = data_.get();
  e[0] = 1 - 2 * Y * Y - 2 * Z * Z;
  e[4] = 2 * X * Y - 2 * c * Z;
  e[8] = 2 * X * Z + 2 * c * Y;
  e[1] = 2 * X * Y + 2 * c * Z;
  e[5] = 1 - 2 * X * X - 2 * Z * Z;
  e[9] = 2 * Y * Z - 2 * c * X;
  e[2] = 2 * X * Z - 2 * c * Y;
  e[6] = 2 * Y * Z + 2 * c * X;
  e[10] = 1 - 2 * X * X - 2 * Y * Y;
  e[15] = 1;
}

void RBGLMatrix::Transform(double& x, double& y, double& z) const noexcept {
  const double* e = data_.get();
  // Each output needs all three inputs, so they are saved before x is overwritten.
  const double ix = x, iy = y, iz = z;
  x = ((e[0] * ix + e[4] * iy) + e[8] * iz) + e[12];
  y = ((e[1] * ix + e[5] * iy) + e[9] * iz) + e[13];
  z = ((e[2] * ix + e[6] * iy) + e[10] * iz) + e[14];
}

}  // namespace RBGL
