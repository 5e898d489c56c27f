/*
 * Implements the vector algebra on plain doubles. In-place forms overwrite X and Y, the others
 * allocate a result, and the operators at the end forward to the named methods. Length underlies
 * normalizing, rescaling and turning.
 */
#include "sprites/RBGLVector2D.h"

#include <cmath>
#include <numbers>

namespace RBGLSprites {

using Vector = RBGLVector2D::Vector;

RBGLVector2D::RBGLVector2D(const Vector& v) : X(v->X), Y(v->Y) {}

// The argument may be this same vector, here and in the other in-place forms: each component reads
// only its own counterpart.
void RBGLVector2D::Add(const Vector& v) {
  const RBGLVector2D& o = *v;
  X = X + o.X;
  Y = Y + o.Y;
}

void RBGLVector2D::Copy(const Vector& v) {
  const RBGLVector2D& o = *v;
  X = o.X;
  Y = o.Y;
}

// Positive when v lies on the side Normal turns to: (0, 1) with (-1, 0) gives 1.
double RBGLVector2D::Cross(const Vector& v) const { return X * v->Y - Y * v->X; }

void RBGLVector2D::DivideBy(double s) {
  X = X / s;
  Y = Y / s;
}

void RBGLVector2D::DivideBy(const Vector& v) {
  const RBGLVector2D& o = *v;
  X = X / o.X;
  Y = Y / o.Y;
}

Vector RBGLVector2D::DividedBy(double s) const { return fw::New<RBGLVector2D>(X / s, Y / s); }

Vector RBGLVector2D::DividedBy(const Vector& v) const { return fw::New<RBGLVector2D>(X / v->X, Y / v->Y); }

double RBGLVector2D::Dot(const Vector& v) const { return X * v->X + Y * v->Y; }

// The strict comparison makes a tolerance of 0 fail even for identical vectors; a NaN component
// fails too.
bool RBGLVector2D::Equals(const Vector& v, double tolerance) const {
  if (!v) return false;
  return std::abs(X - v->X) < tolerance && std::abs(Y - v->Y) < tolerance;
}

Vector RBGLVector2D::Minus(const Vector& v) const { return fw::New<RBGLVector2D>(X - v->X, Y - v->Y); }

void RBGLVector2D::MultiplyBy(double s) {
  X = X * s;
  Y = Y * s;
}

void RBGLVector2D::MultiplyBy(const Vector& v) {
  const RBGLVector2D& o = *v;
  X = X * o.X;
  Y = Y * o.Y;
}

Vector RBGLVector2D::Normal() const { return fw::New<RBGLVector2D>(-Y, X); }

// A zero vector ends as NaN in both components, since k is infinite and 0 times infinity is NaN.
void RBGLVector2D::Normalize() {
  const double k = 1.0 / Length();
  X = X * k;
  Y = Y * k;
}

Vector RBGLVector2D::Normalized() const {
  const double k = 1.0 / Length();
  return fw::New<RBGLVector2D>(X * k, Y * k);
}

Vector RBGLVector2D::Plus(const Vector& v) const { return fw::New<RBGLVector2D>(X + v->X, Y + v->Y); }

void RBGLVector2D::Set(double x, double y) {
  X = x;
  Y = y;
}

void RBGLVector2D::Subtract(const Vector& v) {
  const RBGLVector2D& o = *v;
  X = X - o.X;
  Y = Y - o.Y;
}

Vector RBGLVector2D::Times(double s) const { return fw::New<RBGLVector2D>(X * s, Y * s); }

Vector RBGLVector2D::Times(const Vector& v) const { return fw::New<RBGLVector2D>(X * v->X, Y * v->Y); }

Vector RBGLVector2D::UnitNormal() const {
  const double k = 1.0 / Length();
  return fw::New<RBGLVector2D>(-(Y * k), X * k);
}

double RBGLVector2D::Length() const { return std::sqrt(X * X + Y * Y); }

// Scales the present direction, so a zero vector has none to keep and becomes NaN.
void RBGLVector2D::SetLength(double length) {
  const double k = length / Length();
  X = X * k;
  Y = Y * k;
}

double RBGLVector2D::LenSquared() const { return X * X + Y * Y; }

double RBGLVector2D::Orientation() const {
  // On the Y axis atan2 would see -0.0 for X = 0 and read -pi when Y is negative; this branch
  // gives pi.
  if (X == 0.0) return Y >= 0.0 ? 0.0 : std::numbers::pi;
  return std::atan2(-X, Y);
}

void RBGLVector2D::SetOrientation(double radians) {
  // Taken before X changes, because Length reads both components. (3, 4) turned to pi/2 has length
  // 5 and becomes about (-5, 0).
  const double length = Length();
  X = -(std::sin(radians) * length);
  Y = length * std::cos(radians);
}

Vector operator+(const Vector& a, const Vector& b) { return a->Plus(b); }
Vector operator-(const Vector& a, const Vector& b) { return a->Minus(b); }
Vector operator*(const Vector& a, double s) { return a->Times(s); }
double operator*(const Vector& a, const Vector& b) { return a->Dot(b); }
Vector operator/(const Vector& a, double s) { return a->DividedBy(s); }
Vector operator/(const Vector& a, const Vector& b) { return a->DividedBy(b); }
// ^ binds more loosely than + and ==, so a ^ b + c means a ^ (b + c); parenthesize the product.
double operator^(const Vector& a, const Vector& b) { return a->Cross(b); }

}  // namespace RBGLSprites
