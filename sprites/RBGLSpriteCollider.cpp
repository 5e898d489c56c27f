#include "sprites/RBGLSpriteCollider.h"

#include "rbgl/RBGLGraphics.h"
#include "rbgl/RBGLMatrixScope.h"
#include "rbgl/RBGLPicture.h"

#include "framework/base/Exceptions.h"
#include "framework/graphics/Graphics.h"

#include <GL/gl.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace RBGLSprites {

namespace {

constexpr double kFar = 99999999.0;

// The placement as a 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty
// (the elements 0, 1, 4, 5, 12 and 13 of the GL matrix). The collision tests
// run on these instead of 4 x 4 matrices: they are built for every pair of
// every frame.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  void Apply(double& x, double& y) const noexcept {
    const double nx = a * x + c * y + tx;
    y = b * x + d * y + ty;
    x = nx;
  }
  // This map after other: (this * other).
  [[nodiscard]] Affine Times(const Affine& o) const noexcept {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
  }
  // False when the map has no inverse that is made of finite numbers.
  [[nodiscard]] bool Invert(Affine& out) const noexcept {
    const double det = a * d - b * c;
    if (!(det != 0.0) || !std::isfinite(det)) return false;
    out.a = d / det;
    out.b = -b / det;
    out.c = -c / det;
    out.d = a / det;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return std::isfinite(out.a) && std::isfinite(out.b) && std::isfinite(out.c) && std::isfinite(out.d) &&
           std::isfinite(out.tx) && std::isfinite(out.ty);
  }
  [[nodiscard]] bool Finite() const noexcept {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(tx) &&
           std::isfinite(ty);
  }
};

Affine FromArray(const double (&e)[6]) noexcept {
  Affine m;
  m.a = e[0], m.b = e[1], m.c = e[2], m.d = e[3], m.tx = e[4], m.ty = e[5];
  return m;
}

void ToArray(const Affine& m, double (&e)[6]) noexcept {
  e[0] = m.a, e[1] = m.b, e[2] = m.c, e[3] = m.d, e[4] = m.tx, e[5] = m.ty;
}

// Position and rotation after scale and offset; the offset is added
// before scaling. cs and sn are the cosine and sine of the orientation.
Affine Placement(const RBGLSpriteCollider& s, double x, double y, double cs, double sn) noexcept {
  const double ux = s.OffsetX * s.ScaleX, uy = s.OffsetY * s.ScaleY;
  Affine m;
  m.a = cs * s.ScaleX;
  m.b = sn * s.ScaleX;
  m.c = -sn * s.ScaleY;
  m.d = cs * s.ScaleY;
  m.tx = x + cs * ux - sn * uy;
  m.ty = y + sn * ux + cs * uy;
  return m;
}

Affine Placement(const RBGLSpriteCollider& s, double x, double y) noexcept {
  return Placement(s, x, y, std::cos(s.Orientation), std::sin(s.Orientation));
}

// The least and greatest of the four corners as placed, each the first of
// equal ones (as std::min and std::max of a list take them). Inlined: the
// collision pass takes about ten of these for every pair it asks.
[[gnu::always_inline]] inline private_box_2d Hull(const private_box_2d& box, const Affine& m) noexcept {
  // The corners (left, top), (right, top), (left, bottom), (right, bottom),
  // each a x + c y + tx and b x + d y + ty as Apply works it out; the
  // products that corners share are taken once.
  const double al = m.a * box.left, ar = m.a * box.right, ct = m.c * box.top, cb = m.c * box.bottom;
  const double bl = m.b * box.left, br = m.b * box.right, dt = m.d * box.top, db = m.d * box.bottom;
  const double xs[4] = {al + ct + m.tx, ar + ct + m.tx, al + cb + m.tx, ar + cb + m.tx};
  const double ys[4] = {bl + dt + m.ty, br + dt + m.ty, bl + db + m.ty, br + db + m.ty};
  // Written as choices, which become the processor's own least and
  // greatest (that keep the first of equal ones) instead of branches.
  const auto least = [](double sofar, double v) { return v < sofar ? v : sofar; };
  const auto most = [](double sofar, double v) { return sofar < v ? v : sofar; };
  return {least(least(least(xs[0], xs[1]), xs[2]), xs[3]), least(least(least(ys[0], ys[1]), ys[2]), ys[3]),
          most(most(most(xs[0], xs[1]), xs[2]), xs[3]), most(most(most(ys[0], ys[1]), ys[2]), ys[3])};
}

// The shared cache of traced boxes. The key is the picture's pixel identity
// held weakly (its control block, so an address used again by a later
// picture is a different key) and the threshold; an entry whose picture has
// gone is dropped.
struct TraceKey {
  std::weak_ptr<fw::Object> picture;
  int64_t threshold = 0;
};

struct TraceKeyLess {
  bool operator()(const TraceKey& a, const TraceKey& b) const noexcept {
    if (a.picture.owner_before(b.picture)) return true;
    if (b.picture.owner_before(a.picture)) return false;
    return a.threshold < b.threshold;
  }
};

using TraceList = std::shared_ptr<const std::vector<private_box_2d>>;

struct TraceCache {
  std::map<TraceKey, TraceList, TraceKeyLess> entries;
  std::size_t pruneAt = 64;
  int64_t traced = 0;

  void Prune() {
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->first.picture.expired())
        it = entries.erase(it);
      else
        ++it;
    }
    pruneAt = std::max<std::size_t>(64, entries.size() * 2);
  }
};

TraceCache& Traces() {
  static TraceCache* cache = new TraceCache();
  return *cache;
}

// The exact shape test works on x and y side by side, two lanes of one
// register where the processor has them. Each lane does the operations of
// the one-lane form in the same order, so the answers are the same to the
// last bit: products and sums rounded one by one (never fused), least and
// greatest as the choices written below, comparisons that fail where a
// number is not one.
#if defined(__SSE2__)
using Lanes = __m128d;
[[gnu::always_inline]] inline Lanes Both(double v) noexcept { return _mm_set1_pd(v); }
[[gnu::always_inline]] inline Lanes Of(double x, double y) noexcept { return _mm_set_pd(y, x); }
[[gnu::always_inline]] inline Lanes Load(const double* xy) noexcept { return _mm_loadu_pd(xy); }
[[gnu::always_inline]] inline Lanes Add(Lanes p, Lanes q) noexcept { return _mm_add_pd(p, q); }
[[gnu::always_inline]] inline Lanes Mul(Lanes p, Lanes q) noexcept { return _mm_mul_pd(p, q); }
// v < sofar ? v : sofar, and sofar < v ? v : sofar.
[[gnu::always_inline]] inline Lanes Least(Lanes sofar, Lanes v) noexcept { return _mm_min_pd(v, sofar); }
[[gnu::always_inline]] inline Lanes Most(Lanes sofar, Lanes v) noexcept { return _mm_max_pd(v, sofar); }
// Whether p <= q in both lanes.
[[gnu::always_inline]] inline bool NotAbove(Lanes p, Lanes q) noexcept {
  return _mm_movemask_pd(_mm_cmple_pd(p, q)) == 3;
}
#else
struct Lanes {
  double x, y;
};
inline Lanes Both(double v) noexcept { return {v, v}; }
inline Lanes Of(double x, double y) noexcept { return {x, y}; }
inline Lanes Load(const double* xy) noexcept { return {xy[0], xy[1]}; }
inline Lanes Add(Lanes p, Lanes q) noexcept { return {p.x + q.x, p.y + q.y}; }
inline Lanes Mul(Lanes p, Lanes q) noexcept { return {p.x * q.x, p.y * q.y}; }
inline Lanes Least(Lanes sofar, Lanes v) noexcept {
  return {v.x < sofar.x ? v.x : sofar.x, v.y < sofar.y ? v.y : sofar.y};
}
inline Lanes Most(Lanes sofar, Lanes v) noexcept {
  return {sofar.x < v.x ? v.x : sofar.x, sofar.y < v.y ? v.y : sofar.y};
}
inline bool NotAbove(Lanes p, Lanes q) noexcept { return (p.x <= q.x) & (p.y <= q.y); }
#endif

// A box as its least corner (left, top) and greatest (right, bottom).
struct Box2 {
  Lanes least, most;
};
// A map as its columns (a, b) and (c, d) and its shift (tx, ty).
struct Map2 {
  Lanes ab, cd, t;
};

[[gnu::always_inline]] inline Box2 LoadBox(const private_box_2d& b) noexcept {
  static_assert(sizeof(private_box_2d) == 4 * sizeof(double));
  return {Load(&b.left), Load(&b.right)};
}

Map2 ToMap2(const Affine& m) noexcept { return {Of(m.a, m.b), Of(m.c, m.d), Of(m.tx, m.ty)}; }

// Hull: the corners (left, top), (right, top), (left, bottom), (right,
// bottom) as (a x + c y) + t, the least and the greatest.
[[gnu::always_inline]] inline Box2 Hull2(const Box2& box, const Map2& m) noexcept {
#if defined(__SSE2__)
  const Lanes left = _mm_unpacklo_pd(box.least, box.least), top = _mm_unpackhi_pd(box.least, box.least);
  const Lanes right = _mm_unpacklo_pd(box.most, box.most), bottom = _mm_unpackhi_pd(box.most, box.most);
#else
  const Lanes left = Both(box.least.x), top = Both(box.least.y), right = Both(box.most.x), bottom = Both(box.most.y);
#endif
  const Lanes l = Mul(m.ab, left), r = Mul(m.ab, right), t = Mul(m.cd, top), b = Mul(m.cd, bottom);
  const Lanes c0 = Add(Add(l, t), m.t), c1 = Add(Add(r, t), m.t), c2 = Add(Add(l, b), m.t), c3 = Add(Add(r, b), m.t);
  return {Least(Least(Least(c0, c1), c2), c3), Most(Most(Most(c0, c1), c2), c3)};
}

// Meet: a.left <= b.right, a.top <= b.bottom, b.left <= a.right and
// b.top <= a.bottom.
[[gnu::always_inline]] inline bool Meet2(const Box2& a, const Box2& b) noexcept {
  return NotAbove(a.least, b.most) & NotAbove(b.least, a.most);
}

// Clipped: the greater least corner (std::max(a, c) takes c only when a <
// c) and the lesser greatest one.
[[gnu::always_inline]] inline Box2 Clipped2(const Box2& a, const Box2& c) noexcept {
#if defined(__SSE2__)
  return {_mm_max_pd(c.least, a.least), _mm_min_pd(c.most, a.most)};
#else
  return {Lanes{a.least.x < c.least.x ? c.least.x : a.least.x, a.least.y < c.least.y ? c.least.y : a.least.y},
          Lanes{c.most.x < a.most.x ? c.most.x : a.most.x, c.most.y < a.most.y ? c.most.y : a.most.y}};
#endif
}


}  // namespace

RBGLSpriteCollider::RBGLSpriteCollider() { Clear(); }

void RBGLSpriteCollider::Clear() {
  private_placement_.known = false;
  private_traced_.reset();
  private_boxes_.clear();
  private_bounding_box_ = {kFar, kFar, -kFar, -kFar};
}

void RBGLSpriteCollider::AddBox(double x, double y, double width, double height) {
  const private_box_2d box{x, y, x + width, y + height};
  private_placement_.known = false;
  private_traced_.reset();
  private_boxes_.push_back(box);
  private_extend_bounding_box(box);
}

void RBGLSpriteCollider::private_extend_bounding_box(const private_box_2d& b) noexcept {
  private_bounding_box_.left = std::min(private_bounding_box_.left, b.left);
  private_bounding_box_.top = std::min(private_bounding_box_.top, b.top);
  private_bounding_box_.right = std::max(private_bounding_box_.right, b.right);
  private_bounding_box_.bottom = std::max(private_bounding_box_.bottom, b.bottom);
}

fw::Ref<fw::Picture> RBGLSpriteCollider::private_get_traceable(const fw::Ref<fw::Picture>& p) {
  // A grey picture (a mask read from a file) drawn into 32 bits has its
  // level in red and green alike: read as it is. The copy, filled white and
  // then drawn over, cost the start-up far more than the trace itself.
  if (p->Depth() >= 32 || (p->Depth() == 8 && !p->HasMask())) return p;
  auto copy = fw::New<fw::Picture>(p->Width(), p->Height(), 32);
  copy->Graphics()->DrawPicture(p, 0, 0);
  return copy;
}

std::vector<private_box_2d> RBGLSpriteCollider::private_trace(const fw::Picture& picture, int64_t threshold) {
  const int w = picture.Width(), h = picture.Height();
  std::vector<private_box_2d> list;
  double minLeft = w, maxRight = 0;
  const int bpp = picture.BytesPerPixel();
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = picture.ScanLine(y);
    int start = -1;
    for (int x = 0; x <= w; ++x) {
      bool solid = false;
      if (x < w) {
        const uint8_t* px = row + static_cast<std::ptrdiff_t>(x) * bpp;
        solid = px[0] < threshold || (bpp > 1 && px[1] < threshold);
      }
      if (solid && start < 0) {
        start = x;
      } else if (!solid && start >= 0) {
        list.push_back({static_cast<double>(start), static_cast<double>(y), static_cast<double>(x),
                        static_cast<double>(y + 1)});
        minLeft = std::min(minLeft, static_cast<double>(start));
        maxRight = std::max(maxRight, static_cast<double>(x));
        start = -1;
      }
    }
  }
  // Stacks of identical runs on consecutive rows collapse into the box of
  // their top row; the walk from the end lets a stack grow upwards.
  for (std::size_t n = list.size(); n-- > 1;) {
    const private_box_2d cur = list[n];
    for (std::size_t k = n; k-- > 0;) {
      private_box_2d& above = list[k];
      if (above.bottom == cur.top && above.left == cur.left && above.right == cur.right) {
        above.bottom = cur.bottom;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(n));
        break;
      }
    }
  }
  private_box_2d bounds{static_cast<double>(w), 0, 0, 0};
  if (!list.empty()) {
    double bottom = list.front().bottom;
    for (const private_box_2d& b : list) bottom = std::max(bottom, b.bottom);
    bounds = {minLeft, list.front().top, maxRight, bottom};
  }
  list.push_back(bounds);
  return list;
}

void RBGLSpriteCollider::AddBitmap(const fw::Ref<RBGL::RBGLPicture>& picture, int64_t threshold) {
  if (picture.IsNil()) throw fw::NilObjectException();
  TraceCache& cache = Traces();
  const fw::Ref<RBGL::RBGLPicture> original = picture->Original();
  const TraceKey key{std::weak_ptr<fw::Object>(original.Shared()), threshold};
  TraceList list;
  auto found = cache.entries.find(key);
  if (found != cache.entries.end()) {
    list = found->second;
  } else {
    fw::Ref<fw::Picture> source = private_get_traceable(picture->ToPicture());
    list = std::make_shared<const std::vector<private_box_2d>>(private_trace(*source, threshold));
    ++cache.traced;
    if (cache.entries.size() >= cache.pruneAt) cache.Prune();
    cache.entries.emplace(key, list);
  }
  // The shape changes only after the cache holds the entry.
  private_placement_.known = false;
  const bool first = private_boxes_.empty() && private_bounding_box_.left == kFar && private_bounding_box_.top == kFar &&
                     private_bounding_box_.right == -kFar && private_bounding_box_.bottom == -kFar;
  private_traced_ = first ? list : nullptr;
  private_boxes_.insert(private_boxes_.end(), list->begin(), list->end() - 1);
  private_extend_bounding_box(list->back());
}

int64_t RBGLSpriteCollider::private_trace_count() noexcept { return Traces().traced; }

int64_t RBGLSpriteCollider::private_cache_count() {
  Traces().Prune();
  return static_cast<int64_t>(Traces().entries.size());
}

RBGL::RBGLMatrix RBGLSpriteCollider::private_get_matrix() const { return private_get_matrix(X, Y); }

RBGL::RBGLMatrix RBGLSpriteCollider::private_get_matrix(double x, double y) const {
  const Affine a = Placement(*this, x, y);
  RBGL::RBGLMatrix m(true);
  m.SetElement(0, a.a);
  m.SetElement(1, a.b);
  m.SetElement(4, a.c);
  m.SetElement(5, a.d);
  m.SetElement(12, a.tx);
  m.SetElement(13, a.ty);
  return m;
}

void RBGLSpriteCollider::private_transform_point(double& x, double& y, const RBGL::RBGLMatrix& m) noexcept {
  const double* e = m.Handle();
  const double nx = e[0] * x + e[4] * y + e[12];
  y = e[1] * x + e[5] * y + e[13];
  x = nx;
}

private_box_2d RBGLSpriteCollider::private_get_aa_bounding_box(const private_box_2d& b,
                                                               const RBGL::RBGLMatrix& m) noexcept {
  const double* e = m.Handle();
  Affine a;
  a.a = e[0], a.b = e[1], a.c = e[4], a.d = e[5], a.tx = e[12], a.ty = e[13];
  return Hull(b, a);
}

bool RBGLSpriteCollider::private_boxes_overlap(const private_box_2d& a, const private_box_2d& b) noexcept {
  // Written as what must hold, so that a not-a-number never counts as a hit.
  return a.left <= b.right && a.top <= b.bottom && b.left <= a.right && b.top <= a.bottom;
}

bool RBGLSpriteCollider::private_point_in_box(const private_box_2d& b, double x, double y) noexcept {
  return b.left <= x && b.top <= y && x <= b.right && y <= b.bottom;
}

const RBGLSpriteCollider::private_placement& RBGLSpriteCollider::private_place() const {
  private_placement& p = private_placement_;
  const double fields[7] = {OffsetX, OffsetY, Orientation, ScaleX, ScaleY, X, Y};
  // Compared as written: a field that is not a number never matches, and
  // such a placement is worked out (to nothing) each time.
  bool same = p.known;
  for (int i = 0; same && i < 7; ++i) same = p.fields[i] == fields[i];
  if (same) return p;
  std::copy(std::begin(fields), std::end(fields), std::begin(p.fields));
  p.known = true;
  // Most shapes move without turning: the cosine and sine are taken only
  // for an orientation other than the last one, told apart by its bits
  // (so that -0 is not taken for 0).
  if (std::bit_cast<uint64_t>(p.turn) != std::bit_cast<uint64_t>(Orientation)) {
    p.turn = Orientation;
    p.cosine = std::cos(Orientation);
    p.sine = std::sin(Orientation);
  }
  const Affine m = Placement(*this, X, Y, p.cosine, p.sine);
  Affine inv;
  p.valid = !private_boxes_.empty() && m.Finite() && m.Invert(inv);
  ToArray(m, p.map);
  ToArray(inv, p.inverse);
  p.bounds = p.valid ? Hull(private_bounding_box_, m) : private_box_2d{kFar, kFar, -kFar, -kFar};
  return p;
}

bool RBGLSpriteCollider::CollidingWith(const fw::Ref<RBGLSpriteCollider>& other) const {
  const RBGLSpriteCollider& B = *other;
  const private_placement& pa = private_place();
  const private_placement& pb = B.private_place();
  if (!pa.valid || !pb.valid) return false;
  // Shapes whose placed bounds do not meet are apart: most pairs of a
  // frame end here, before any exact work.
  if (!private_boxes_overlap(pa.bounds, pb.bounds)) return false;
  return private_shapes_meet(pa.inverse, private_bounding_box_, private_boxes_.data(), private_boxes_.size(), pb.map,
                             B.private_bounding_box_, B.private_boxes_.data(), B.private_boxes_.size());
}

bool RBGLSpriteCollider::private_shapes_meet(const double (&inverseA)[6], const private_box_2d& bbA,
                                             const private_box_2d* boxesA, std::size_t countA,
                                             const double (&mapB)[6], const private_box_2d& bbB,
                                             const private_box_2d* boxesB, std::size_t countB) {
  const Affine rel = FromArray(inverseA).Times(FromArray(mapB));
  Affine relInv;
  if (!rel.Invert(relInv)) return false;
  const Map2 toA = ToMap2(rel), toB = ToMap2(relInv);
  const Box2 boundsA = LoadBox(bbA), boundsB = LoadBox(bbB);

  const Box2 hullB = Hull2(boundsB, toA), hullA = Hull2(boundsA, toB);
  if (!(Meet2(boundsA, hullB) & Meet2(boundsB, hullA))) return false;
  const Box2 oa = Clipped2(boundsA, hullB), ob = Clipped2(boundsB, hullA);

  // The shapes meet when some box of the first and some box of the second
  // pass all six comparisons below; which such pair is found first changes
  // nothing. So the boxes are taken in the order given (the collision pass
  // gives each shape's largest first), and a box of the second is placed
  // only when a box of the first comes to it, once: shapes that meet mostly
  // stop at their first two boxes. What is known of the second's boxes
  // lies on the stack for shapes of a few boxes, else in buffers reused
  // from test to test, so that the pass over a frame's pairs allocates
  // nothing once they have grown.
  constexpr std::size_t kFew = 16;
  // Per box of the second: 0 not looked at yet, 1 may meet the first (its
  // placement in the first's frame in placed), 2 cannot.
  uint8_t fewStates[kFew];
  Box2 fewPlaced[kFew];
  thread_local std::vector<uint8_t> manyStates;
  thread_local std::vector<Box2> manyPlaced;
  uint8_t* state = fewStates;
  Box2* placed = fewPlaced;
  if (countB > kFew) {
    manyStates.assign(countB, 0), manyPlaced.resize(countB);
    state = manyStates.data(), placed = manyPlaced.data();
  } else {
    // Of a fixed size, so that it is a store or two and not a call.
    std::memset(fewStates, 0, kFew);
  }
  for (std::size_t k = 0; k < countA; ++k) {
    const Box2 a = LoadBox(boxesA[k]);
    if (!Meet2(a, oa)) continue;
    const Box2 inB = Hull2(a, toB);
    if (!Meet2(inB, ob)) continue;
    // Two placed boxes are parallelograms: no line parallel to an edge of
    // either separates them exactly when both comparisons overlap.
    for (std::size_t i = 0; i < countB; ++i) {
      const Box2 b = LoadBox(boxesB[i]);
      if (state[i] == 0) {
        state[i] = 2;
        if (!Meet2(b, ob)) continue;
        const Box2 inA = Hull2(b, toA);
        if (!Meet2(inA, oa)) continue;
        placed[i] = inA;
        state[i] = 1;
      } else if (state[i] == 2) {
        continue;
      }
      if (Meet2(a, placed[i]) & Meet2(b, inB)) return true;
    }
  }
  return false;
}

bool RBGLSpriteCollider::IntersectingPoint(double x, double y) const {
  const private_placement& p = private_place();
  if (!p.valid) return false;
  FromArray(p.inverse).Apply(x, y);
  if (!private_point_in_box(private_bounding_box_, x, y)) return false;
  for (const private_box_2d& b : private_boxes_)
    if (private_point_in_box(b, x, y)) return true;
  return false;
}

bool RBGLSpriteCollider::IntersectingRect(double left, double top, double width, double height) const {
  const private_box_2d r{left, top, left + width, top + height};
  const private_placement& p = private_place();
  if (!p.valid) return false;
  const Affine m = FromArray(p.map), inv = FromArray(p.inverse);
  const private_box_2d local = Hull(r, inv);
  if (!private_boxes_overlap(private_bounding_box_, local)) return false;
  if (!private_boxes_overlap(r, p.bounds)) return false;
  for (const private_box_2d& b : private_boxes_)
    if (private_boxes_overlap(b, local) && private_boxes_overlap(r, Hull(b, m))) return true;
  return false;
}

void RBGLSpriteCollider::DrawInto(const fw::Ref<RBGL::RBGLGraphics>& g, double x, double y) const {
  RBGL::RBGLGraphics& target = *g;
  // Bound first: binding a target loads a fresh model-view matrix, which
  // must not replace the placement loaded below.
  target.Bind();
  const RBGL::RBGLMatrix m = private_get_matrix(x, y);
  const RBGL::RBGLMatrixScope placed;
  glLoadMatrixd(m.Handle());
  for (const private_box_2d& b : private_boxes_) target.FillRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
}

}  // namespace RBGLSprites
