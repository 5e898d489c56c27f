#include "sprites/private_pair_pass.h"

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteCollider.h"
#include "sprites/RBGLSpriteView.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>

namespace RBGLSprites {

namespace {

// How many pairs ahead Ask fetches: far enough that the memory has come by
// the time the pair is asked, near enough that it is still in the cache.
constexpr std::size_t kAhead = 8;

int BitsFor(std::size_t count) noexcept {
  return count <= 1 ? 0 : std::bit_width(count - 1);
}

void Fetch(const void* p) noexcept { __builtin_prefetch(p, 0, 3); }

// Set on the main thread only. Below a thousand members the sweep takes a
// few tens of microseconds, about what waking a parked thread costs; the
// exact tests of a few thousand pairs take a few hundred.
private_pair_pass::Sharing sharing{1000, 4000};

// The fields of a sprite that the pass reads: its placement, group, view,
// shape and Collision event, which stand together at its start, up to the
// end of Collision. A sprite need not start on a cache line, so they may
// reach into a fourth.
void FetchSprite(const RBGLSprite* sprite) noexcept {
  const auto* at = reinterpret_cast<const char*>(sprite);
  const auto* last = reinterpret_cast<const char*>(&sprite->Collision + 1) - 1;
  for (const char* line = at; line < last; line += 64) Fetch(line);
  Fetch(last);
}

}  // namespace

private_pair_pass::~private_pair_pass() { End(); }

void private_pair_pass::private_set_sharing(Sharing to) noexcept { sharing = to; }

private_pair_pass::Sharing private_pair_pass::private_sharing() noexcept { return sharing; }

void private_pair_pass::Begin(const RBGLSpriteView* view, const std::vector<fw::Ref<RBGLSprite>>& list,
                              std::size_t stepped) {
  End();
  ++placed_shapes_.step;
  view_ = view;
  scroll_x_ = view->ScrollX;
  scroll_y_ = view->ScrollY;
  placed_shapes_.members.clear();
  placed_shapes_.sprites.clear();
  placed_shapes_.shapes.clear();
  placed_shapes_.inverses.clear();
  placed_shapes_.placed.clear();
  placed_shapes_.group_of.clear();
  placed_shapes_.group_keys.clear();
  placed_shapes_.pool.clear();
  placed_shapes_.pooled_at.clear();
  placed_shapes_.unshaped.clear();
  sweep_.edges.clear();
  pair_list_.keys.clear();
  pair_list_.spare.clear();

  for (auto k = static_cast<int64_t>(stepped) - 1; k >= 0; --k) {
    // The sprites of the list lie anywhere in memory: the walk fetches the
    // fields it reads a few sprites ahead, and their shapes a few nearer.
    if (k >= static_cast<int64_t>(kAhead)) FetchSprite(list[static_cast<std::size_t>(k) - kAhead].get());
    if (k >= static_cast<int64_t>(kAhead / 2)) {
      const RBGLSprite& next = *list[static_cast<std::size_t>(k) - kAhead / 2];
      if (const RBGLSpriteCollider* shape = next.private_collider_.get()) {
        const auto* at = reinterpret_cast<const char*>(shape);
        for (std::size_t line = 0; line < sizeof(RBGLSpriteCollider); line += 64) Fetch(at + line);
      }
    }
    const fw::Ref<RBGLSprite>& s = list[static_cast<std::size_t>(k)];
    const int64_t group = s->Group();
    if (group == 0 || s->private_view_peek() != view) continue;
    const int64_t key = std::max<int64_t>(-1, group);
    auto g = static_cast<uint32_t>(std::find(placed_shapes_.group_keys.begin(), placed_shapes_.group_keys.end(), key) -
                                   placed_shapes_.group_keys.begin());
    if (g == placed_shapes_.group_keys.size()) placed_shapes_.group_keys.push_back(key);
    const auto member = static_cast<uint32_t>(placed_shapes_.members.size());
    placed_shapes_.members.push_back(s);
    placed_shapes_.sprites.push_back(s.get());
    placed_shapes_.group_of.push_back(g);
    Placed& placed = placed_shapes_.placed.emplace_back();
    Shape& placedShape = placed_shapes_.shapes.emplace_back();
    Inverse& inverse = placed_shapes_.inverses.emplace_back();
    placed.version = s->private_shape_version_;
    const fw::Ref<RBGLSpriteCollider>& shape = s->private_collider_;
    if (!shape) {
      placed_shapes_.unshaped.push_back(member);
      continue;
    }
    placed.shaped = true;
    s->private_update_collider();
    const RBGLSpriteCollider::private_placement& p = shape->private_place();
    std::copy(std::begin(p.map), std::end(p.map), std::begin(placedShape.map));
    std::copy(std::begin(p.inverse), std::end(p.inverse), std::begin(inverse.map));
    const double fields[7] = {s->OffsetX(), s->OffsetY(), s->Orientation, s->ScaleX, s->ScaleY, s->X, s->Y};
    std::copy(std::begin(fields), std::end(fields), std::begin(placed.fields));
    const private_box_2d& b = p.bounds;
    // Bounds with a not-a-number meet nothing.
    if (!p.valid || !(b.left <= b.right && b.top <= b.bottom)) continue;
    sweep_.edges.push_back({b, member});
    const std::vector<private_box_2d>& boxes = shape->private_boxes_;
    placedShape.count = static_cast<uint32_t>(boxes.size());
    const auto& traced = shape->private_traced_;
    const private_box_2d& bounding = shape->private_bounding_box_;
    const bool whole =
        traced && traced->size() == boxes.size() + 1 && std::memcmp(&traced->back(), &bounding, sizeof bounding) == 0;
    if (const private_box_2d* sorted = whole ? LargestFirst(traced) : nullptr) {
      placedShape.boxes = sorted;
    } else if (whole) {
      // In traced order; held, so that a handler that gives the sprite a
      // new shape frees no boxes the worker may still read.
      placed_shapes_.held_traces.push_back(traced);
      placedShape.boxes = traced->data();
    } else {
      // Pointed at once the pool has stopped growing.
      placed_shapes_.pooled_at.push_back(member);
      placed_shapes_.pooled_at.push_back(placed_shapes_.pool.size());
      placed_shapes_.pool.insert(placed_shapes_.pool.end(), boxes.begin(), boxes.end());
      placed_shapes_.pool.push_back(bounding);
    }
  }
  for (std::size_t k = 0; k < placed_shapes_.pooled_at.size(); k += 2) {
    // Largest first, as traced lists are.
    Shape& shape = placed_shapes_.shapes[placed_shapes_.pooled_at[k]];
    const std::size_t at = placed_shapes_.pooled_at[k + 1], count = shape.count;
    if (count <= kSortedMost) LargestFirst(placed_shapes_.pool.data() + at, count);
    shape.boxes = placed_shapes_.pool.data() + at;
  }

  pair_list_.group_bits = BitsFor(placed_shapes_.group_keys.size());
  pair_list_.member_bits = BitsFor(placed_shapes_.members.size());
  pair_list_.packed = 1 + 2 * pair_list_.group_bits + 2 * pair_list_.member_bits <= 64;
  Sweep();
  // A sprite without a shape is asked of every pair its groups allow; a
  // pair of two such is added once, from its first.
  for (const uint32_t u : placed_shapes_.unshaped) {
    for (uint32_t m = 0; m < placed_shapes_.members.size(); ++m) {
      if (m == u || (m < u && !placed_shapes_.placed[m].shaped)) continue;
      Add(u, m);
    }
  }
  Order();
  Decide();
}

namespace {

double Area(const private_box_2d& b) noexcept {
  const double area = (b.right - b.left) * (b.bottom - b.top);
  // Not a number counts as none, so that the order is a strict one.
  return area > 0 ? area : 0;
}

}  // namespace

// Puts a few boxes in order of area, largest first, equal ones as they
// stood.
void private_pair_pass::LargestFirst(private_box_2d* boxes, std::size_t count) noexcept {
  for (std::size_t i = 1; i < count; ++i) {
    const private_box_2d b = boxes[i];
    const double area = Area(b);
    std::size_t j = i;
    for (; j > 0 && Area(boxes[j - 1]) < area; --j) boxes[j] = boxes[j - 1];
    boxes[j] = b;
  }
}

// The traced list's boxes largest first, then its bounding box: from its
// slot, made there when the slot is free or held another list in an earlier
// step; else the traced list itself.
const private_box_2d* private_pair_pass::LargestFirst(const std::shared_ptr<const std::vector<private_box_2d>>& trace) {
  const std::size_t count = trace->size() - 1;
  if (count > kSortedMost) return nullptr;
  if (placed_shapes_.sorted_slots.empty()) {
    placed_shapes_.sorted_slots.resize(kSortedSlots);
    placed_shapes_.sorted_boxes.resize(kSortedSlots * (kSortedMost + 1));
  }
  const auto address = reinterpret_cast<std::uintptr_t>(trace.get());
  const std::size_t slot = (address >> 4 ^ address >> 12) % kSortedSlots;
  SortedSlot& s = placed_shapes_.sorted_slots[slot];
  private_box_2d* const boxes = placed_shapes_.sorted_boxes.data() + slot * (kSortedMost + 1);
  if (s.trace != trace) {
    if (s.step == placed_shapes_.step) return nullptr;
    s.trace = trace;
    std::copy(trace->begin(), trace->end(), boxes);
    LargestFirst(boxes, count);
  }
  s.step = placed_shapes_.step;
  return boxes;
}

// Whether the group rule tests the pair; if so, it is kept in asking order.
// Members of one group stand in the walk's order, so that the later of two
// is the one with the larger index.
inline void private_pair_pass::Add(uint32_t a, uint32_t b, std::vector<uint64_t>& keys) {
  const uint32_t ga = placed_shapes_.group_of[a], gb = placed_shapes_.group_of[b];
  const bool shared = ga == gb;
  if (shared && placed_shapes_.group_keys[ga] != -1) return;
  const bool aFirst = !shared ? ga > gb : a > b;
  const uint32_t first = aFirst ? a : b, second = aFirst ? b : a;
  const uint32_t g1 = aFirst ? ga : gb, g2 = aFirst ? gb : ga;
  const uint64_t unshared = !shared;
  if (pair_list_.packed) {
    keys.push_back(unshared << (2 * pair_list_.group_bits + 2 * pair_list_.member_bits) |
                   uint64_t{g1} << (pair_list_.group_bits + 2 * pair_list_.member_bits) |
                   uint64_t{g2} << (2 * pair_list_.member_bits) | uint64_t{first} << pair_list_.member_bits | second);
  } else {
    pair_list_.spare.push_back({static_cast<uint32_t>(unshared), g1, g2, first, second});
  }
}

// The pairs whose placed bounds meet: the bounds are cut into strips
// along y about as high as a shape, each member entered in every strip its
// bounds reach, and each strip swept along x; a pair is found in the strip
// where the lower of its two tops lies, so once. Packed, a sweep over the
// whole field met about twenty times as many shapes along x as meet in y;
// a strip keeps that near three. The sweep reads the bounds from compact
// rows and keeps a candidate without a branch on the outcome, which no
// predictor guesses. Members of one positive group are never a pair and
// are left out here already.
void private_pair_pass::Sweep() {
  const std::size_t n = sweep_.edges.size();
  if (n < 2) return;
  SortEdges();
  double top = sweep_.edges[0].bounds.top, bottom = sweep_.edges[0].bounds.bottom, heights = 0;
  for (const Edge& e : sweep_.edges) {
    top = std::min(top, e.bounds.top);
    bottom = std::max(bottom, e.bounds.bottom);
    heights += e.bounds.bottom - e.bounds.top;
  }
  // One strip where the heights or the extent are not finite numbers.
  const double height = std::max(heights / static_cast<double>(n), 1.0);
  const double span = bottom - top;
  std::size_t strips = 1;
  if (std::isfinite(span) && std::isfinite(height)) {
    const auto most = static_cast<double>(std::min<std::size_t>(n, 4096));
    strips = static_cast<std::size_t>(std::clamp(std::ceil(span / height), 1.0, most));
  }
  const double perStrip = static_cast<double>(strips) / std::max(span, 1.0);
  const auto stripOf = [&](double y) {
    if (strips == 1) return 0u;
    const double at = std::floor((y - top) * perStrip);
    return static_cast<uint32_t>(std::clamp(at, 0.0, static_cast<double>(strips - 1)));
  };
  // Entries per strip, then each strip's entries in order of left edge.
  sweep_.counts.assign(strips + 1, 0u);
  sweep_.firsts.resize(n), sweep_.lasts.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    sweep_.firsts[i] = stripOf(sweep_.edges[i].bounds.top);
    sweep_.lasts[i] = stripOf(sweep_.edges[i].bounds.bottom);
    for (uint32_t s = sweep_.firsts[i]; s <= sweep_.lasts[i]; ++s) ++sweep_.counts[s + 1];
  }
  for (std::size_t s = 0; s < strips; ++s) sweep_.counts[s + 1] += sweep_.counts[s];
  const std::size_t entries = sweep_.counts[strips];
  sweep_.lefts.resize(entries), sweep_.rights.resize(entries), sweep_.tops.resize(entries),
      sweep_.bottoms.resize(entries);
  sweep_.classes.resize(entries), sweep_.owners.resize(entries), sweep_.home.resize(entries);
  sweep_.starts.assign(sweep_.counts.begin(), sweep_.counts.end());
  for (std::size_t i = 0; i < n; ++i) {
    const private_box_2d& b = sweep_.edges[i].bounds;
    const uint32_t m = sweep_.edges[i].member;
    const uint32_t own =
        placed_shapes_.group_keys[placed_shapes_.group_of[m]] == -1 ? UINT32_MAX : placed_shapes_.group_of[m];
    for (uint32_t s = sweep_.firsts[i]; s <= sweep_.lasts[i]; ++s) {
      const uint32_t at = sweep_.starts[s]++;
      sweep_.lefts[at] = b.left;
      sweep_.rights[at] = b.right;
      sweep_.tops[at] = b.top;
      sweep_.bottoms[at] = b.bottom;
      sweep_.classes[at] = own;
      sweep_.owners[at] = m;
      // Whether the member's top lies in this strip.
      sweep_.home[at] = sweep_.firsts[i] == s;
    }
  }
  sweep_.found.resize(n);
  sweep_.strips = strips;
  sweep_.next_strip.store(0, std::memory_order_relaxed);
  // The worker takes strips as the caller does, into buffers of its own,
  // unless the caller has taken them all before it wakes. Only where the
  // last pass had pairs enough to share their tests: a crowd spread out
  // finds about one pair a member, its sweep is short, and waking the
  // worker and joining its keys cost it more than the worker saved.
  bool shared = false;
  if (shared_.may_share && pair_list_.packed && strips > 1 && n >= sharing.members &&
      pair_list_.last >= sharing.pairs) {
    shared_.found.resize(n);
    shared_.keys.clear();
    shared_.error = nullptr;
    if (!shared_.worker) shared_.worker = std::make_unique<private_pass_worker>();
    shared = shared_.worker->Post(sweep_job_);
  }
  try {
    SweepStrips(sweep_.found, pair_list_.keys);
  } catch (...) {
    if (shared) shared_.worker->Finish();
    throw;
  }
  if (shared && shared_.worker->Finish()) {
    if (shared_.error) std::rethrow_exception(shared_.error);
    // The order of the keys is Order's to make.
    pair_list_.keys.insert(pair_list_.keys.end(), shared_.keys.begin(), shared_.keys.end());
  }
}

void private_pair_pass::SweepOnWorker() noexcept {
  try {
    SweepStrips(shared_.found, shared_.keys);
  } catch (...) {
    shared_.error = std::current_exception();
  }
}

void private_pair_pass::SweepStrips(std::vector<uint32_t>& foundRows, std::vector<uint64_t>& keys) {
  // Read through plain pointers: the stores to found would otherwise make
  // the compiler load every row's address again at each step.
  const double* const lefts = sweep_.lefts.data();
  const double* const rights = sweep_.rights.data();
  const double* const tops = sweep_.tops.data();
  const double* const bottoms = sweep_.bottoms.data();
  const uint32_t* const classes = sweep_.classes.data();
  const uint32_t* const home = sweep_.home.data();
  const uint32_t* const owners = sweep_.owners.data();
  uint32_t* const found = foundRows.data();
  for (std::size_t s; (s = sweep_.next_strip.fetch_add(1, std::memory_order_relaxed)) < sweep_.strips;) {
    const std::size_t end = sweep_.counts[s + 1];
    for (std::size_t i = sweep_.counts[s]; i < end; ++i) {
      const double right = rights[i], up = tops[i], down = bottoms[i];
      const uint32_t own = classes[i], mine = home[i];
      std::size_t met = 0;
      for (std::size_t j = i + 1; j < end && lefts[j] <= right; ++j) {
        found[met] = static_cast<uint32_t>(j);
        met += static_cast<std::size_t>((up <= bottoms[j]) & (tops[j] <= down) &
                                        ((classes[j] != own) | (own == UINT32_MAX)) & (mine | home[j]));
      }
      for (std::size_t k = 0; k < met; ++k) Add(owners[i], owners[found[k]], keys);
    }
  }
}

// The edges in order of left edge: a radix sort of the left edges as
// numbers whose order as integers is their order as doubles, eleven bits a
// pass, leaving out the passes over digits that every edge shares.
void private_pair_pass::SortEdges() {
  const std::size_t n = sweep_.edges.size();
  sweep_.sort_keys.resize(n), sweep_.sort_rows.resize(n), sweep_.sort_keys_spare.resize(n),
      sweep_.sort_rows_spare.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto bits = std::bit_cast<uint64_t>(sweep_.edges[i].bounds.left);
    sweep_.sort_keys[i] = bits >> 63 ? ~bits : bits | uint64_t{1} << 63;
    sweep_.sort_rows[i] = static_cast<uint32_t>(i);
  }
  constexpr int kDigit = 11;
  const uint64_t mask = (uint64_t{1} << kDigit) - 1;
  sweep_.counts.resize(std::size_t{1} << kDigit);
  for (int shift = 0; shift < 64; shift += kDigit) {
    std::fill(sweep_.counts.begin(), sweep_.counts.end(), 0u);
    for (const uint64_t key : sweep_.sort_keys) ++sweep_.counts[key >> shift & mask];
    if (sweep_.counts[sweep_.sort_keys[0] >> shift & mask] == n) continue;
    uint32_t at = 0;
    for (uint32_t& c : sweep_.counts) {
      const uint32_t here = c;
      c = at;
      at += here;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t to = sweep_.counts[sweep_.sort_keys[i] >> shift & mask]++;
      sweep_.sort_keys_spare[to] = sweep_.sort_keys[i];
      sweep_.sort_rows_spare[to] = sweep_.sort_rows[i];
    }
    sweep_.sort_keys.swap(sweep_.sort_keys_spare);
    sweep_.sort_rows.swap(sweep_.sort_rows_spare);
  }
  sweep_.sorted_edges.resize(n);
  for (std::size_t i = 0; i < n; ++i) sweep_.sorted_edges[i] = sweep_.edges[sweep_.sort_rows[i]];
  sweep_.edges.swap(sweep_.sorted_edges);
}

// Largest key first: a radix sort over the bits the keys use, a digit of
// up to eleven or fourteen bits a pass, each pass stable and counting from
// the top digit down.
void private_pair_pass::Order() {
  if (!pair_list_.packed) {
    std::sort(pair_list_.spare.begin(), pair_list_.spare.end(), [](const SparePair& a, const SparePair& b) {
      return std::tie(a.unshared, a.first_group, a.second_group, a.first, a.second) >
             std::tie(b.unshared, b.first_group, b.second_group, b.first, b.second);
    });
    return;
  }
  const int bits = 1 + 2 * pair_list_.group_bits + 2 * pair_list_.member_bits;
  // As few passes as digits of up to fourteen bits allow, the bits shared
  // out evenly: each pass moves every key once more, while the counts of a
  // digit that wide still fit the cache (4000 members take two passes in
  // place of three). Only for many keys: clearing and summing that many
  // counts costs about what moving a few thousand keys does.
  const int widest = pair_list_.keys.size() >= std::size_t{1} << 13 ? 14 : 11;
  const int digits = (bits + widest - 1) / widest;
  const int width = (bits + digits - 1) / digits;
  const std::size_t values = std::size_t{1} << width;
  const uint64_t mask = values - 1;
  pair_list_.scratch.resize(pair_list_.keys.size());
  // Every digit's counts in one read of the keys.
  sweep_.counts.assign(static_cast<std::size_t>(digits) * values, 0u);
  for (const uint64_t key : pair_list_.keys)
    for (int digit = 0; digit < digits; ++digit)
      ++sweep_.counts[static_cast<std::size_t>(digit) * values + (key >> (digit * width) & mask)];
  for (int digit = 0; digit < digits; ++digit) {
    uint32_t* const counts = sweep_.counts.data() + static_cast<std::size_t>(digit) * values;
    uint32_t at = 0;
    for (std::size_t d = values; d-- > 0;) {
      const uint32_t c = counts[d];
      counts[d] = at;
      at += c;
    }
    const int shift = digit * width;
    for (const uint64_t key : pair_list_.keys) pair_list_.scratch[counts[key >> shift & mask]++] = key;
    pair_list_.keys.swap(pair_list_.scratch);
  }
}

// Every pair's exact test on the shapes as placed, in one tight loop: the
// tests are independent of one another, so the processor works on several
// at once, where between the events of the pairs it can overlap none.
// Asked, a pair then only checks that neither sprite changed since. A
// large pass leaves the loop to the worker, which runs ahead of the walk.
void private_pair_pass::Decide() {
  const std::size_t count = PairCount();
  pair_list_.last = count;
  pair_list_.answers.resize(count);
  pair_list_.pairs.resize(count);
  for (std::size_t k = 0; k < count; ++k) pair_list_.pairs[k] = PairAt(k);
  if (shared_.may_share && pair_list_.packed && count >= sharing.pairs) {
    std::fill(pair_list_.answers.begin(), pair_list_.answers.end(), kPending);
    shared_.stop_deciding.store(false, std::memory_order_relaxed);
    if (!shared_.worker) shared_.worker = std::make_unique<private_pass_worker>();
    shared_.deciding = shared_.worker->Post(decide_job_);
    if (shared_.deciding) return;
  }
  Decide(false);
}

void private_pair_pass::DecideOnWorker() noexcept {
  try {
    Decide(true);
  } catch (...) {
    // The pairs left are tested as they are asked.
  }
}

void private_pair_pass::Decide(bool shared) {
  const std::size_t count = pair_list_.pairs.size();
  const std::pair<uint32_t, uint32_t>* const pairs = pair_list_.pairs.data();
  const Shape* const shapes = placed_shapes_.shapes.data();
  const Inverse* const inverses = placed_shapes_.inverses.data();
  uint8_t* const answers = pair_list_.answers.data();
  for (std::size_t k = 0; k < count; ++k) {
    if (shared && k % 64 == 0 && shared_.stop_deciding.load(std::memory_order_relaxed)) return;
    if (k + kAhead < count) {
      const auto [a, b] = pairs[k + kAhead];
      Fetch(&shapes[b]);
      Fetch(&shapes[a]);
      Fetch(&inverses[a]);
    }
    const auto [a, b] = pairs[k];
    const Shape& sa = shapes[a];
    const Shape& sb = shapes[b];
    uint8_t answer = kUnknown;
    // Both placed: the pair came from the sweep, so their bounds meet.
    if (sa.boxes && sb.boxes)
      answer = RBGLSpriteCollider::private_shapes_meet(inverses[a].map, sa.boxes[sa.count], sa.boxes, sa.count, sb.map,
                                                       sb.boxes[sb.count], sb.boxes, sb.count)
                   ? kMeeting
                   : kApart;
    std::atomic_ref<uint8_t>(answers[k]).store(answer, std::memory_order_release);
  }
}

uint8_t private_pair_pass::Test(std::size_t k) const {
  const auto [a, b] = pair_list_.pairs[k];
  const Shape& sa = placed_shapes_.shapes[a];
  const Shape& sb = placed_shapes_.shapes[b];
  if (!sa.boxes || !sb.boxes) return kUnknown;
  return RBGLSpriteCollider::private_shapes_meet(placed_shapes_.inverses[a].map, sa.boxes[sa.count], sa.boxes, sa.count,
                                                 sb.map, sb.boxes[sb.count], sb.boxes, sb.count)
             ? kMeeting
             : kApart;
}

std::pair<uint32_t, uint32_t> private_pair_pass::PairAt(std::size_t k) const noexcept {
  if (!pair_list_.packed) return {pair_list_.spare[k].first, pair_list_.spare[k].second};
  const uint64_t key = pair_list_.keys[k];
  const uint64_t mask = (uint64_t{1} << pair_list_.member_bits) - 1;
  return {static_cast<uint32_t>(key >> pair_list_.member_bits & mask), static_cast<uint32_t>(key & mask)};
}

std::pair<const fw::Ref<RBGLSprite>*, const fw::Ref<RBGLSprite>*> private_pair_pass::Ask(std::size_t k) noexcept {
  // The sprites' fields a few pairs ahead, and once they have come, their
  // Collision handlers nearer. The first sprite stays the same for several
  // pairs, and is fetched only when it changes.
  const std::size_t count = pair_list_.pairs.size();
  const std::pair<uint32_t, uint32_t>* const pairs = pair_list_.pairs.data();
  if (k + 2 * kAhead < count) {
    const auto [a, b] = pairs[k + 2 * kAhead];
    // What Unchanged reads of the entry.
    Fetch(&placed_shapes_.placed[b]);
    FetchSprite(placed_shapes_.sprites[b]);
    if (k == 0 || a != pairs[k + 2 * kAhead - 1].first) {
      Fetch(&placed_shapes_.placed[a]);
      FetchSprite(placed_shapes_.sprites[a]);
    }
  }
  if (k + kAhead < count) {
    const auto [a, b] = pairs[k + kAhead];
    placed_shapes_.sprites[b]->Collision.Prefetch();
    placed_shapes_.sprites[a]->Collision.Prefetch();
  }
  const auto [a, b] = pairs[k];
  first_ = placed_shapes_.sprites[a];
  second_ = placed_shapes_.sprites[b];
  first_member_ = a;
  second_member_ = b;
  asked_ = k;
  return {&placed_shapes_.members[a], &placed_shapes_.members[b]};
}

void private_pair_pass::End() noexcept {
  // Before any member goes: letting go of a sprite may free its shape.
  if (shared_.deciding) {
    shared_.stop_deciding.store(true, std::memory_order_relaxed);
    shared_.worker->Finish();
    shared_.deciding = false;
  }
  first_ = second_ = nullptr;
  placed_shapes_.held_traces.clear();
  placed_shapes_.members.clear();
  placed_shapes_.sprites.clear();
}

bool private_pair_pass::Unchanged(const RBGLSprite& s, const Placed& placed) noexcept {
  // What the sprite places its shape from; with the view's scroll, which
  // Meet checks, the same world position is the same place in the view.
  const double fields[7] = {s.OffsetX(), s.OffsetY(), s.Orientation, s.ScaleX, s.ScaleY, s.X, s.Y};
  if (s.private_shape_version_ != placed.version) return false;
  // Compared as written: a field that is not a number never matches.
  for (int i = 0; i < 7; ++i)
    if (!(fields[i] == placed.fields[i])) return false;
  return true;
}

std::optional<bool> private_pair_pass::Meet(const RBGLSprite& a, const RBGLSprite& b) const {
  // Asked from a's CollidingWith once both have this pass's view.
  if (&a != first_ || &b != second_) return std::nullopt;
  const Placed& pa = placed_shapes_.placed[first_member_];
  const Placed& pb = placed_shapes_.placed[second_member_];
  uint8_t answer =
      std::atomic_ref<uint8_t>(const_cast<uint8_t&>(pair_list_.answers[asked_])).load(std::memory_order_acquire);
  if (answer == kUnknown || !(view_->ScrollX == scroll_x_) || !(view_->ScrollY == scroll_y_) || !Unchanged(a, pa) ||
      !Unchanged(b, pb))
    return std::nullopt;
  // Not reached by the worker yet: the same test on the same shapes.
  if (answer == kPending) answer = Test(asked_);
  if (answer == kUnknown) return std::nullopt;
  return answer == kMeeting;
}

}  // namespace RBGLSprites
