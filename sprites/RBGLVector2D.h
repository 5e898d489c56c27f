#pragma once
// The sprite engine's two-dimensional vector: two Doubles and a small
// algebra. Forms that return a vector make a new one and leave their
// operands alone; the in-place forms change this vector. Nothing checks for
// division by zero: a zero divisor gives IEEE infinities or NaN. A missing
// vector argument raises NilObjectException (Equals answers False instead).
//
// Angles are radians; Orientation 0 points along +Y and grows the way Normal
// turns, so the direction of angle a is (-sin a, cos a).

#include "framework/base/Ref.h"

namespace RBGLSprites {

class RBGLVector2D {
 public:
  using Vector = fw::Ref<RBGLVector2D>;

  RBGLVector2D() noexcept = default;
  RBGLVector2D(double x, double y) noexcept : X(x), Y(y) {}
  explicit RBGLVector2D(const Vector& v);
  virtual ~RBGLVector2D() = default;

  double X = 0.0;
  double Y = 0.0;

  virtual void Add(const Vector& v);
  virtual void Copy(const Vector& v);
  [[nodiscard]] virtual double Cross(const Vector& v) const;
  virtual void DivideBy(double s);
  virtual void DivideBy(const Vector& v);
  [[nodiscard]] virtual Vector DividedBy(double s) const;
  [[nodiscard]] virtual Vector DividedBy(const Vector& v) const;
  [[nodiscard]] virtual double Dot(const Vector& v) const;
  // Both components within the tolerance (strictly); False for nil.
  [[nodiscard]] virtual bool Equals(const Vector& v, double tolerance) const;
  [[nodiscard]] virtual Vector Minus(const Vector& v) const;
  virtual void MultiplyBy(double s);
  virtual void MultiplyBy(const Vector& v);
  [[nodiscard]] virtual Vector Normal() const;
  virtual void Normalize();
  [[nodiscard]] virtual Vector Normalized() const;
  [[nodiscard]] virtual Vector Plus(const Vector& v) const;
  virtual void Set(double x, double y);
  virtual void Subtract(const Vector& v);
  [[nodiscard]] virtual Vector Times(double s) const;
  [[nodiscard]] virtual Vector Times(const Vector& v) const;
  [[nodiscard]] virtual Vector UnitNormal() const;

  [[nodiscard]] virtual double Length() const;
  // Rescales to the new length; a negative one turns the vector round.
  virtual void SetLength(double length);
  [[nodiscard]] virtual double LenSquared() const;
  // For X > 0 the reading is atan2(-X, Y), in (-pi, 0), so that every
  // direction reads back the angle the setter turns into it.
  [[nodiscard]] virtual double Orientation() const;
  virtual void SetOrientation(double radians);
};

// The operator forms, with the vector on the left. The product of two
// vectors is the dot product; the component-wise product is Times.
[[nodiscard]] RBGLVector2D::Vector operator+(const RBGLVector2D::Vector& a, const RBGLVector2D::Vector& b);
[[nodiscard]] RBGLVector2D::Vector operator-(const RBGLVector2D::Vector& a, const RBGLVector2D::Vector& b);
[[nodiscard]] RBGLVector2D::Vector operator*(const RBGLVector2D::Vector& a, double s);
[[nodiscard]] double operator*(const RBGLVector2D::Vector& a, const RBGLVector2D::Vector& b);
[[nodiscard]] RBGLVector2D::Vector operator/(const RBGLVector2D::Vector& a, double s);
[[nodiscard]] RBGLVector2D::Vector operator/(const RBGLVector2D::Vector& a, const RBGLVector2D::Vector& b);
// The cross product.
[[nodiscard]] double operator^(const RBGLVector2D::Vector& a, const RBGLVector2D::Vector& b);

}  // namespace RBGLSprites
