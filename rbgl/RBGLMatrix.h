#pragma once
// A 4 x 4 matrix of Doubles in GL's own column-major order, so that Handle
// can go straight to glLoadMatrixd: storage index k holds row k mod 4,
// column k div 4; 12, 13 and 14 are the translation. Points are column
// vectors, so (A x B) maps a point through B first. Copies are deep.

#include "rbgl/RBGLRecords.h"

#include <cstdint>
#include <memory>

namespace RBGL {

class RBGLMatrix final {
 public:
  // identity: the identity matrix; otherwise all elements 0.
  explicit RBGLMatrix(bool identity);
  RBGLMatrix(const RBGLMatrix& other);
  RBGLMatrix& operator=(const RBGLMatrix& other);
  ~RBGLMatrix();

  // Overwrites this matrix's elements with other's.
  void Copy(const RBGLMatrix& other) noexcept;

  // Element at storage index 0 ... 15, or at row + 4 x column (only the
  // combined index is checked); OutOfBoundsException outside 0 ... 15.
  [[nodiscard]] double Element(int64_t index) const;
  void SetElement(int64_t index, double value);
  [[nodiscard]] double Element(int64_t row, int64_t column) const;
  void SetElement(int64_t row, int64_t column, double value);

  [[nodiscard]] double Determinant() const noexcept;
  // Adjugate over determinant; a singular matrix gives IEEE infinities and
  // not-a-numbers, no error.
  [[nodiscard]] RBGLMatrix Inverse() const;
  [[nodiscard]] RBGLMatrix Times(const RBGLMatrix& other) const;
  [[nodiscard]] RBGLMatrix operator*(const RBGLMatrix& other) const { return Times(other); }

  // Set-up of a transform on a fresh identity; each writes only its elements.
  void SetPosition(double x, double y, double z) noexcept;
  void SetScale(double x, double y, double z) noexcept;
  // Rotation by angle (radians) about the axis (not normalised), through
  // the quaternion of the half angle; writes the 3 x 3 block and element 15.
  void SetRotateAboutAxis(double x, double y, double z, double angle) noexcept;

  // Replaces the point by its image, treated as affine (no divide by w).
  void Transform(double& x, double& y, double& z) const noexcept;

  // The 16 elements, valid while the matrix lives.
  [[nodiscard]] const double* Handle() const noexcept { return data_.get(); }

 private:
  // The tests check the minors.
  friend struct RBGLMatrixTestPeer;

  // The 3 x 3 minor without that row and column; 0 outside 0 ... 3.
  [[nodiscard]] double private_determinant_3x3(int64_t row, int64_t column) const noexcept;
  [[nodiscard]] static private_scalar_matrix_data private_multiply(const private_scalar_matrix_data& a,
                                                                   const private_scalar_matrix_data& b) noexcept;

  [[nodiscard]] private_scalar_matrix_data Scalars() const noexcept;
  std::unique_ptr<double[]> data_;
};

}  // namespace RBGL
