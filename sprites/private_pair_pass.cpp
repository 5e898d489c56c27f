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
  view_ = view;
  scroll_x_ = view->ScrollX;
  scroll_y_ = view->ScrollY;
  placed_shapes_.Clear();
  sweep_.edges.clear();
  PlaceMembers(list, stepped);
  placed_shapes_.PointPooled();
  pair_list_.Clear(placed_shapes_.group_keys.size(), placed_shapes_.members.size());
  Sweep();
  AddUnshaped();
  pair_list_.Order(sweep_.counts);
  Decide();
}

void private_pair_pass::PlaceMembers(const std::vector<fw::Ref<RBGLSprite>>& list, std::size_t stepped) {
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
    if (group == 0 || s->private_view_peek() != view_) continue;
    placed_shapes_.Place(s, std::max<int64_t>(-1, group), sweep_.edges);
  }
}

void private_pair_pass::PlacedShapes::Clear() noexcept {
  ++step;
  members.clear();
  sprites.clear();
  shapes.clear();
  inverses.clear();
  placed.clear();
  group_of.clear();
  group_keys.clear();
  pool.clear();
  pooled_at.clear();
  unshaped.clear();
}

void private_pair_pass::PlacedShapes::Place(const fw::Ref<RBGLSprite>& s, int64_t key, std::vector<Edge>& edges) {
  auto g = static_cast<uint32_t>(std::find(group_keys.begin(), group_keys.end(), key) - group_keys.begin());
  if (g == group_keys.size()) group_keys.push_back(key);
  const auto member = static_cast<uint32_t>(members.size());
  members.push_back(s);
  sprites.push_back(s.get());
  group_of.push_back(g);
  Placed& placement = placed.emplace_back();
  Shape& placedShape = shapes.emplace_back();
  Inverse& inverse = inverses.emplace_back();
  placement.version = s->private_shape_version_;
  const fw::Ref<RBGLSpriteCollider>& shape = s->private_collider_;
  if (!shape) {
    unshaped.push_back(member);
    return;
  }
  placement.shaped = true;
  s->private_update_collider();
  const RBGLSpriteCollider::private_placement& p = shape->private_place();
  std::copy(std::begin(p.map), std::end(p.map), std::begin(placedShape.map));
  std::copy(std::begin(p.inverse), std::end(p.inverse), std::begin(inverse.map));
  const double fields[7] = {s->OffsetX(), s->OffsetY(), s->Orientation, s->ScaleX, s->ScaleY, s->X, s->Y};
  std::copy(std::begin(fields), std::end(fields), std::begin(placement.fields));
  const private_box_2d& b = p.bounds;
  // Bounds with a not-a-number meet nothing.
  if (!p.valid || !(b.left <= b.right && b.top <= b.bottom)) return;
  edges.push_back({b, member});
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
    held_traces.push_back(traced);
    placedShape.boxes = traced->data();
  } else {
    // Pointed at once the pool has stopped growing.
    pooled_at.push_back(member);
    pooled_at.push_back(pool.size());
    pool.insert(pool.end(), boxes.begin(), boxes.end());
    pool.push_back(bounding);
  }
}

void private_pair_pass::PlacedShapes::PointPooled() noexcept {
  for (std::size_t k = 0; k < pooled_at.size(); k += 2) {
    // Largest first, as traced lists are.
    Shape& shape = shapes[pooled_at[k]];
    const std::size_t at = pooled_at[k + 1], count = shape.count;
    if (count <= kSortedMost) LargestFirst(pool.data() + at, count);
    shape.boxes = pool.data() + at;
  }
}

void private_pair_pass::PlacedShapes::Release() noexcept {
  held_traces.clear();
  members.clear();
  sprites.clear();
}

// A sprite without a shape is asked of every pair its groups allow; a pair
// of two such is added once, from its first.
void private_pair_pass::AddUnshaped() {
  for (const uint32_t u : placed_shapes_.unshaped) {
    for (uint32_t m = 0; m < placed_shapes_.members.size(); ++m) {
      if (m == u || (m < u && !placed_shapes_.placed[m].shaped)) continue;
      pair_list_.Add(u, m, placed_shapes_, pair_list_.keys);
    }
  }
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
void private_pair_pass::PlacedShapes::LargestFirst(private_box_2d* boxes, std::size_t count) noexcept {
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
const private_box_2d* private_pair_pass::PlacedShapes::LargestFirst(const std::shared_ptr<const std::vector<private_box_2d>>& trace) {
  const std::size_t count = trace->size() - 1;
  if (count > kSortedMost) return nullptr;
  if (sorted_slots.empty()) {
    sorted_slots.resize(kSortedSlots);
    sorted_boxes.resize(kSortedSlots * (kSortedMost + 1));
  }
  const auto address = reinterpret_cast<std::uintptr_t>(trace.get());
  const std::size_t slot = (address >> 4 ^ address >> 12) % kSortedSlots;
  SortedSlot& s = sorted_slots[slot];
  private_box_2d* const boxes = sorted_boxes.data() + slot * (kSortedMost + 1);
  if (s.trace != trace) {
    if (s.step == step) return nullptr;
    s.trace = trace;
    std::copy(trace->begin(), trace->end(), boxes);
    LargestFirst(boxes, count);
  }
  s.step = step;
  return boxes;
}

// Members of one group stand in the walk's order, so that the later of two
// is the one with the larger index.
inline void private_pair_pass::PairList::Add(uint32_t a, uint32_t b, const PlacedShapes& shapes,
                                             std::vector<uint64_t>& into) {
  const uint32_t ga = shapes.group_of[a], gb = shapes.group_of[b];
  const bool shared = ga == gb;
  if (shared && shapes.group_keys[ga] != -1) return;
  const bool aFirst = !shared ? ga > gb : a > b;
  const uint32_t first = aFirst ? a : b, second = aFirst ? b : a;
  const uint32_t g1 = aFirst ? ga : gb, g2 = aFirst ? gb : ga;
  const uint64_t unshared = !shared;
  if (packed) {
    into.push_back(unshared << (2 * group_bits + 2 * member_bits) | uint64_t{g1} << (group_bits + 2 * member_bits) |
                   uint64_t{g2} << (2 * member_bits) | uint64_t{first} << member_bits | second);
  } else {
    spare.push_back({static_cast<uint32_t>(unshared), g1, g2, first, second});
  }
}

void private_pair_pass::PairList::Clear(std::size_t groups, std::size_t members) noexcept {
  keys.clear();
  spare.clear();
  group_bits = BitsFor(groups);
  member_bits = BitsFor(members);
  packed = 1 + 2 * group_bits + 2 * member_bits <= 64;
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
  sweep_.SortEdges();
  sweep_.Lay(placed_shapes_);
  // The worker takes strips as the caller does, into buffers of its own,
  // unless the caller has taken them all before it wakes. Only where the
  // last pass had pairs enough to share their tests: a crowd spread out
  // finds about one pair a member, its sweep is short, and waking the
  // worker and joining its keys cost it more than the worker saved.
  bool shared = false;
  if (shared_.may_share && pair_list_.packed && sweep_.strips > 1 && n >= sharing.members &&
      pair_list_.last >= sharing.pairs) {
    shared_.ReadyForSweep(n);
    shared = shared_.Post(sweep_job_);
  }
  try {
    sweep_.SweepStrips(pair_list_, placed_shapes_, sweep_.found, pair_list_.keys);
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

void private_pair_pass::Sweeping::Lay(const PlacedShapes& shapes) {
  const std::size_t n = edges.size();
  double top = edges[0].bounds.top, bottom = edges[0].bounds.bottom, heights = 0;
  for (const Edge& e : edges) {
    top = std::min(top, e.bounds.top);
    bottom = std::max(bottom, e.bounds.bottom);
    heights += e.bounds.bottom - e.bounds.top;
  }
  // One strip where the heights or the extent are not finite numbers.
  const double height = std::max(heights / static_cast<double>(n), 1.0);
  const double span = bottom - top;
  strips = 1;
  if (std::isfinite(span) && std::isfinite(height)) {
    const auto most = static_cast<double>(std::min<std::size_t>(n, 4096));
    strips = static_cast<std::size_t>(std::clamp(std::ceil(span / height), 1.0, most));
  }
  const double perStrip = static_cast<double>(strips) / std::max(span, 1.0);
  const std::size_t count = strips;
  const auto stripOf = [&](double y) {
    if (count == 1) return 0u;
    const double at = std::floor((y - top) * perStrip);
    return static_cast<uint32_t>(std::clamp(at, 0.0, static_cast<double>(count - 1)));
  };
  // Entries per strip, then each strip's entries in order of left edge.
  counts.assign(strips + 1, 0u);
  firsts.resize(n), lasts.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    firsts[i] = stripOf(edges[i].bounds.top);
    lasts[i] = stripOf(edges[i].bounds.bottom);
    for (uint32_t s = firsts[i]; s <= lasts[i]; ++s) ++counts[s + 1];
  }
  for (std::size_t s = 0; s < strips; ++s) counts[s + 1] += counts[s];
  const std::size_t entries = counts[strips];
  lefts.resize(entries), rights.resize(entries), tops.resize(entries), bottoms.resize(entries);
  classes.resize(entries), owners.resize(entries), home.resize(entries);
  starts.assign(counts.begin(), counts.end());
  for (std::size_t i = 0; i < n; ++i) {
    const private_box_2d& b = edges[i].bounds;
    const uint32_t m = edges[i].member;
    const uint32_t own = shapes.group_keys[shapes.group_of[m]] == -1 ? UINT32_MAX : shapes.group_of[m];
    for (uint32_t s = firsts[i]; s <= lasts[i]; ++s) {
      const uint32_t at = starts[s]++;
      lefts[at] = b.left;
      rights[at] = b.right;
      tops[at] = b.top;
      bottoms[at] = b.bottom;
      classes[at] = own;
      owners[at] = m;
      // Whether the member's top lies in this strip.
      home[at] = firsts[i] == s;
    }
  }
  found.resize(n);
  next_strip.store(0, std::memory_order_relaxed);
}

template <typename Job>
bool private_pair_pass::SharedWork::Post(Job& job) {
  if (!worker) worker = std::make_unique<private_pass_worker>();
  return worker->Post(job);
}

void private_pair_pass::SharedWork::ReadyForSweep(std::size_t n) {
  found.resize(n);
  keys.clear();
  error = nullptr;
}

void private_pair_pass::SweepOnWorker() noexcept {
  try {
    sweep_.SweepStrips(pair_list_, placed_shapes_, shared_.found, shared_.keys);
  } catch (...) {
    shared_.error = std::current_exception();
  }
}

void private_pair_pass::Sweeping::SweepStrips(PairList& list, const PlacedShapes& shapes,
                                              std::vector<uint32_t>& foundRows, std::vector<uint64_t>& keys) {
  // Read through plain pointers: the stores to found would otherwise make
  // the compiler load every row's address again at each step.
  const double* const lefts = this->lefts.data();
  const double* const rights = this->rights.data();
  const double* const tops = this->tops.data();
  const double* const bottoms = this->bottoms.data();
  const uint32_t* const classes = this->classes.data();
  const uint32_t* const home = this->home.data();
  const uint32_t* const owners = this->owners.data();
  uint32_t* const found = foundRows.data();
  for (std::size_t s; (s = next_strip.fetch_add(1, std::memory_order_relaxed)) < strips;) {
    const std::size_t end = counts[s + 1];
    for (std::size_t i = counts[s]; i < end; ++i) {
      const double right = rights[i], up = tops[i], down = bottoms[i];
      const uint32_t own = classes[i], mine = home[i];
      std::size_t met = 0;
      for (std::size_t j = i + 1; j < end && lefts[j] <= right; ++j) {
        found[met] = static_cast<uint32_t>(j);
        met += static_cast<std::size_t>((up <= bottoms[j]) & (tops[j] <= down) &
                                        ((classes[j] != own) | (own == UINT32_MAX)) & (mine | home[j]));
      }
      for (std::size_t k = 0; k < met; ++k) list.Add(owners[i], owners[found[k]], shapes, keys);
    }
  }
}

// The edges in order of left edge: a radix sort of the left edges as
// numbers whose order as integers is their order as doubles, eleven bits a
// pass, leaving out the passes over digits that every edge shares.
void private_pair_pass::Sweeping::SortEdges() {
  const std::size_t n = edges.size();
  sort_keys.resize(n), sort_rows.resize(n), sort_keys_spare.resize(n),
      sort_rows_spare.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto bits = std::bit_cast<uint64_t>(edges[i].bounds.left);
    sort_keys[i] = bits >> 63 ? ~bits : bits | uint64_t{1} << 63;
    sort_rows[i] = static_cast<uint32_t>(i);
  }
  constexpr int kDigit = 11;
  const uint64_t mask = (uint64_t{1} << kDigit) - 1;
  counts.resize(std::size_t{1} << kDigit);
  for (int shift = 0; shift < 64; shift += kDigit) {
    std::fill(counts.begin(), counts.end(), 0u);
    for (const uint64_t key : sort_keys) ++counts[key >> shift & mask];
    if (counts[sort_keys[0] >> shift & mask] == n) continue;
    uint32_t at = 0;
    for (uint32_t& c : counts) {
      const uint32_t here = c;
      c = at;
      at += here;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t to = counts[sort_keys[i] >> shift & mask]++;
      sort_keys_spare[to] = sort_keys[i];
      sort_rows_spare[to] = sort_rows[i];
    }
    sort_keys.swap(sort_keys_spare);
    sort_rows.swap(sort_rows_spare);
  }
  sorted_edges.resize(n);
  for (std::size_t i = 0; i < n; ++i) sorted_edges[i] = edges[sort_rows[i]];
  edges.swap(sorted_edges);
}

// Largest key first: a radix sort over the bits the keys use, a digit of
// up to eleven or fourteen bits a pass, each pass stable and counting from
// the top digit down.
void private_pair_pass::PairList::Order(std::vector<uint32_t>& counts) {
  if (!packed) {
    std::sort(spare.begin(), spare.end(), [](const SparePair& a, const SparePair& b) {
      return std::tie(a.unshared, a.first_group, a.second_group, a.first, a.second) >
             std::tie(b.unshared, b.first_group, b.second_group, b.first, b.second);
    });
    return;
  }
  const int bits = 1 + 2 * group_bits + 2 * member_bits;
  // As few passes as digits of up to fourteen bits allow, the bits shared
  // out evenly: each pass moves every key once more, while the counts of a
  // digit that wide still fit the cache (4000 members take two passes in
  // place of three). Only for many keys: clearing and summing that many
  // counts costs about what moving a few thousand keys does.
  const int widest = keys.size() >= std::size_t{1} << 13 ? 14 : 11;
  const int digits = (bits + widest - 1) / widest;
  const int width = (bits + digits - 1) / digits;
  const std::size_t values = std::size_t{1} << width;
  const uint64_t mask = values - 1;
  scratch.resize(keys.size());
  // Every digit's counts in one read of the keys.
  counts.assign(static_cast<std::size_t>(digits) * values, 0u);
  for (const uint64_t key : keys)
    for (int digit = 0; digit < digits; ++digit)
      ++counts[static_cast<std::size_t>(digit) * values + (key >> (digit * width) & mask)];
  for (int digit = 0; digit < digits; ++digit) {
    uint32_t* const digitCounts = counts.data() + static_cast<std::size_t>(digit) * values;
    uint32_t at = 0;
    for (std::size_t d = values; d-- > 0;) {
      const uint32_t c = digitCounts[d];
      digitCounts[d] = at;
      at += c;
    }
    const int shift = digit * width;
    for (const uint64_t key : keys) scratch[digitCounts[key >> shift & mask]++] = key;
    keys.swap(scratch);
  }
}

// Every pair's exact test on the shapes as placed, in one tight loop: the
// tests are independent of one another, so the processor works on several
// at once, where between the events of the pairs it can overlap none.
// Asked, a pair then only checks that neither sprite changed since. A
// large pass leaves the loop to the worker, which runs ahead of the walk.
void private_pair_pass::Decide() {
  pair_list_.ReadOut();
  if (shared_.may_share && pair_list_.packed && pair_list_.pairs.size() >= sharing.pairs) {
    std::fill(pair_list_.answers.begin(), pair_list_.answers.end(), kPending);
    shared_.stop_deciding.store(false, std::memory_order_relaxed);
    shared_.deciding = shared_.Post(decide_job_);
    if (shared_.deciding) return;
  }
  pair_list_.Decide(placed_shapes_, nullptr);
}

void private_pair_pass::DecideOnWorker() noexcept {
  try {
    pair_list_.Decide(placed_shapes_, &shared_.stop_deciding);
  } catch (...) {
    // The pairs left are tested as they are asked.
  }
}

void private_pair_pass::PairList::ReadOut() {
  const std::size_t count = Count();
  last = count;
  answers.resize(count);
  pairs.resize(count);
  for (std::size_t k = 0; k < count; ++k) pairs[k] = PairAt(k);
}

void private_pair_pass::PairList::Decide(const PlacedShapes& placed, const std::atomic<bool>* stop) {
  const std::size_t count = pairs.size();
  const std::pair<uint32_t, uint32_t>* const asked = pairs.data();
  const Shape* const shapes = placed.shapes.data();
  const Inverse* const inverses = placed.inverses.data();
  uint8_t* const decided = answers.data();
  for (std::size_t k = 0; k < count; ++k) {
    if (stop && k % 64 == 0 && stop->load(std::memory_order_relaxed)) return;
    if (k + kAhead < count) {
      const auto [a, b] = asked[k + kAhead];
      Fetch(&shapes[b]);
      Fetch(&shapes[a]);
      Fetch(&inverses[a]);
    }
    const auto [a, b] = asked[k];
    const Shape& sa = shapes[a];
    const Shape& sb = shapes[b];
    uint8_t answer = kUnknown;
    // Both placed: the pair came from the sweep, so their bounds meet.
    if (sa.boxes && sb.boxes)
      answer = RBGLSpriteCollider::private_shapes_meet(inverses[a].map, sa.boxes[sa.count], sa.boxes, sa.count, sb.map,
                                                       sb.boxes[sb.count], sb.boxes, sb.count)
                   ? kMeeting
                   : kApart;
    std::atomic_ref<uint8_t>(decided[k]).store(answer, std::memory_order_release);
  }
}

uint8_t private_pair_pass::PairList::Test(std::size_t k, const PlacedShapes& placed) const {
  const auto [a, b] = pairs[k];
  const Shape& sa = placed.shapes[a];
  const Shape& sb = placed.shapes[b];
  if (!sa.boxes || !sb.boxes) return kUnknown;
  return RBGLSpriteCollider::private_shapes_meet(placed.inverses[a].map, sa.boxes[sa.count], sa.boxes, sa.count,
                                                 sb.map, sb.boxes[sb.count], sb.boxes, sb.count)
             ? kMeeting
             : kApart;
}

std::pair<uint32_t, uint32_t> private_pair_pass::PairList::PairAt(std::size_t k) const noexcept {
  if (!packed) return {spare[k].first, spare[k].second};
  const uint64_t key = keys[k];
  const uint64_t mask = (uint64_t{1} << member_bits) - 1;
  return {static_cast<uint32_t>(key >> member_bits & mask), static_cast<uint32_t>(key & mask)};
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
  shared_.StopDeciding();
  first_ = second_ = nullptr;
  placed_shapes_.Release();
}

void private_pair_pass::SharedWork::StopDeciding() noexcept {
  if (!deciding) return;
  stop_deciding.store(true, std::memory_order_relaxed);
  worker->Finish();
  deciding = false;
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
  if (answer == kPending) answer = pair_list_.Test(asked_, placed_shapes_);
  if (answer == kUnknown) return std::nullopt;
  return answer == kMeeting;
}

}  // namespace RBGLSprites
