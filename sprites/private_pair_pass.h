#pragma once
// The collision pass of a view's frame step, minus its events: which pairs
// of the view's sprites are asked, and in which order, and the shapes they
// are asked with.
//
// Begin places every member's shape once and keeps the placement, with the
// shape's boxes, in compact arrays in member order; pairs are then found
// among the placed bounds, put in asking order, and each pair's exact test
// is run on the placed shapes in one tight loop. Packed, each sprite meets
// about ten others, so the pass asks many more pairs than it has members,
// and the second sprite of a pair is mostly one the cache no longer holds:
// Ask fetches the sprites of the pairs a few places ahead.
//
// A sprite's own CollidingWith (overridden or not, it is always what is
// called) answers a pair with that kept answer through Meet, which holds
// only for the pair being asked and only while neither sprite has moved,
// turned, been scaled or been given a new shape since Begin, nor the view
// scrolled: a handler of an earlier pair may have done any of these, and
// then the sprite is placed again as outside the pass. Main thread only;
// buffers are kept from step to step, so a step allocates nothing once they
// have grown.
//
// A large pass shares its pure work with a second thread of its own: half
// the sweep's strips, and the exact tests, which the worker runs ahead of
// the walk while the calling thread asks the pairs; a pair the worker has
// not reached yet is tested by the caller. The worker reads only the
// pass's own arrays (placements, pairs and copies of the boxes), never a
// sprite, so nothing a handler does can reach it, and it is stopped before
// the pass ends, however the walk ends.

#include "sprites/RBGLSprites.h"

#include "sprites/private_pass_worker.h"

#include "framework/base/Ref.h"

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace RBGLSprites {

class RBGLSprite;
class RBGLSpriteView;

class private_pair_pass {
 public:
  // Whether the pass may share its work with a second thread: not for a
  // pass nested in another's walk, which would start a thread of its own.
  explicit private_pair_pass(bool mayShare = true) noexcept { shared_.may_share = mayShare; }
  private_pair_pass(const private_pair_pass&) = delete;
  private_pair_pass& operator=(const private_pair_pass&) = delete;
  ~private_pair_pass();

  // From which size a pass shares its work: the sweep from so many placed
  // members, the exact tests from so many pairs. Below, the worker is
  // never woken, nor made.
  struct Sharing {
    std::size_t members, pairs;
  };

  // The members are the first `stepped` entries of the list with a group
  // and this view. Groups: a positive group is its own key, every negative
  // group shares one; keys stand in order of first use walking the list
  // from its end, and members are taken in that walk. A pair is asked when
  // the group rule tests it and either both placed bounds meet or one of
  // the two has no shape (a subclass may decide its collisions another
  // way). The asking order is that of a test of every pair: unlike groups
  // first (higher key, then higher second key, then later member, then
  // later second member first), then the pairs inside the shared negative
  // group.
  void Begin(const RBGLSpriteView* view, const std::vector<fw::Ref<RBGLSprite>>& list, std::size_t stepped);
  [[nodiscard]] std::size_t PairCount() const noexcept { return pair_list_.Count(); }
  // Makes pair k the one being asked: its first and its second sprite.
  [[nodiscard]] std::pair<const fw::Ref<RBGLSprite>*, const fw::Ref<RBGLSprite>*> Ask(std::size_t k) noexcept;
  // Lets go of the members; the buffers stay for the next step.
  void End() noexcept;

  // The exact test of the pair being asked, a with b, on the shapes placed
  // at Begin; nothing when a and b are not that pair, one has no placed
  // shape, or either has changed its placement or shape since.
  [[nodiscard]] std::optional<bool> Meet(const RBGLSprite& a, const RBGLSprite& b) const;

 private:
  // The tests set the sizes from which a pass shares its work.
  friend struct private_pair_passTestPeer;
  static void private_set_sharing(Sharing sharing) noexcept;
  [[nodiscard]] static Sharing private_sharing() noexcept;

  // A member's shape as placed at Begin, in three parts: the exact test
  // reads one cache line of the second sprite of a pair (its map and
  // boxes) and the inverse of the first, which changes seldom; the check
  // that a sprite is unchanged reads one line more.
  struct alignas(64) Shape {
    double map[6] = {};
    // The boxes, then their bounding box: the shape's shared trace, or a
    // copy in the pool. Nil unless the shape is placed and in the sweep.
    const private_box_2d* boxes = nullptr;
    uint32_t count = 0;
  };
  struct Inverse {
    double map[6] = {};
  };
  struct alignas(64) Placed {
    // What the placement was made from: the sprite's offsets, orientation,
    // scales and world position (the view's scroll is kept once).
    double fields[7] = {};
    uint32_t version = 0;
    // Whether the sprite had a shape at Begin.
    bool shaped = false;
  };
  // Pairs whose packed order key needs more than 64 bits.
  struct SparePair {
    uint32_t unshared, first_group, second_group, first, second;
  };
  struct SortedSlot {
    std::shared_ptr<const std::vector<private_box_2d>> trace;
    uint64_t step = 0;
  };
  // A member's placed bounds, for the sweep.
  struct Edge {
    private_box_2d bounds;
    uint32_t member;
  };
  [[nodiscard]] static bool Unchanged(const RBGLSprite& sprite, const Placed& placed) noexcept;

  // The pass's state in four parts, each with the work done on it, and the
  // pair being asked.

  // Placing: per member, in walk order, the sprite, its shape as placed at
  // Begin and its group; the pooled copies of boxes, and the traced box
  // lists kept largest first from step to step.
  struct PlacedShapes {
    std::vector<fw::Ref<RBGLSprite>> members;
    std::vector<RBGLSprite*> sprites;
    std::vector<Shape> shapes;
    std::vector<Inverse> inverses;
    std::vector<Placed> placed;
    std::vector<uint32_t> group_of;
    std::vector<int64_t> group_keys;
    std::vector<private_box_2d> pool;
    std::vector<std::size_t> pooled_at;
    std::vector<uint32_t> unshaped;
    // Traced box lists with their boxes largest first, kept from step to
    // step: the exact test mostly stops at the first two boxes it places,
    // and the largest are the likeliest to meet. A list goes into the slot
    // its address picks, with kSortedMost boxes and its bounding box; a slot
    // taken by another list this step leaves the list in its traced order.
    std::vector<SortedSlot> sorted_slots;
    std::vector<std::shared_ptr<const std::vector<private_box_2d>>> held_traces;
    std::vector<private_box_2d> sorted_boxes;
    uint64_t step = 0;

    // A new step: no members, the buffers kept.
    void Clear() noexcept;
    // Takes the sprite as the next member, of the group with this key, and
    // places its shape; its placed bounds go to edges when they can meet
    // another's.
    void Place(const fw::Ref<RBGLSprite>& sprite, int64_t groupKey, std::vector<Edge>& edges);
    // Points the pooled shapes at their boxes, once the pool has stopped
    // growing.
    void PointPooled() noexcept;
    // Nil where the list is longer than a slot holds or its slot is taken:
    // the list is then read as traced, and held in held_traces until the
    // pass ends, so that every box list the pass reads is its own or one it
    // holds.
    [[nodiscard]] const private_box_2d* LargestFirst(const std::shared_ptr<const std::vector<private_box_2d>>& trace);
    static void LargestFirst(private_box_2d* boxes, std::size_t count) noexcept;
    // Lets go of the members and the traces they hold.
    void Release() noexcept;
  };
  static constexpr std::size_t kSortedSlots = 256, kSortedMost = 16;

  // The pairs, each as one number in asking order once sorted (largest
  // first): unshared, first group, second group, first, second member;
  // read out once as first and second member; and per pair what the exact
  // test of the shapes placed at Begin answered: kUnknown where one of the
  // two has none, kPending while the worker has not come to it (the worker
  // writes them, the caller reads them, each as one atomic byte).
  struct PairList {
    std::vector<uint64_t> keys, scratch;
    std::vector<SparePair> spare;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<uint8_t> answers;
    int group_bits = 0, member_bits = 0;
    bool packed = true;
    // The last pass's pairs: crowds change little from one step to the
    // next, so it tells whether this sweep will find enough to be worth
    // sharing.
    std::size_t last = 0;

    [[nodiscard]] std::size_t Count() const noexcept { return keys.size() + spare.size(); }
    // Sizes the packed keys for so many groups and members.
    void Clear(std::size_t groups, std::size_t members) noexcept;
    // Whether the group rule tests the pair; if so, it is kept in asking
    // order, into keys (a buffer of the caller's) where packed.
    void Add(uint32_t a, uint32_t b, const PlacedShapes& shapes, std::vector<uint64_t>& keys);
    // Puts the pairs in asking order; counts is scratch for the digits.
    void Order(std::vector<uint32_t>& counts);
    // Reads the sorted pairs out as members, for the tests and the walk.
    void ReadOut();
    [[nodiscard]] std::pair<uint32_t, uint32_t> PairAt(std::size_t k) const noexcept;
    // Every pair's exact test, in order; with stop, it stops when called
    // to.
    void Decide(const PlacedShapes& shapes, const std::atomic<bool>* stop);
    // Pair k's exact test on the placed shapes.
    [[nodiscard]] uint8_t Test(std::size_t k, const PlacedShapes& shapes) const;
  };
  enum : uint8_t { kUnknown, kApart, kMeeting, kPending };

  // The sweep: the placed bounds sorted by left edge, and the strips: each
  // member's first and last, where each strip's entries start, and per
  // entry its bounds, group class, member and whether its top lies in that
  // strip; the next strip to sweep, which the worker takes from too.
  struct Sweeping {
    std::vector<Edge> edges, sorted_edges;
    std::vector<uint64_t> sort_keys, sort_keys_spare;
    std::vector<uint32_t> sort_rows, sort_rows_spare;
    std::vector<uint32_t> firsts, lasts, starts;
    std::vector<double> lefts, rights, tops, bottoms;
    std::vector<uint32_t> classes, owners, home, found;
    // Each strip's entries counted, then summed into where each strip's
    // entries begin and end (the sorts reuse it for their digit counts).
    std::vector<uint32_t> counts;
    std::size_t strips = 0;
    // On a cache line of its own: the worker and the caller both take
    // strips from it while they read the buffers above.
    alignas(64) std::atomic<std::size_t> next_strip{0};

    void SortEdges();
    // Cuts the sorted bounds into strips and enters each in the strips it
    // reaches; the first strip is then the next to sweep.
    void Lay(const PlacedShapes& shapes);
    // Sweeps the strips not taken yet, one at a time, into these buffers.
    void SweepStrips(PairList& list, const PlacedShapes& shapes, std::vector<uint32_t>& foundRows,
                     std::vector<uint64_t>& keys);
  };

  // The sharing with the worker: the worker, whether this pass may share
  // and is sharing its tests, the worker's own buffers for the strips it
  // takes and what went wrong there, and the call to stop testing.
  struct SharedWork {
    std::unique_ptr<private_pass_worker> worker;
    bool may_share = true;
    bool deciding = false;
    std::vector<uint32_t> found;
    std::vector<uint64_t> keys;
    std::exception_ptr error;
    std::atomic<bool> stop_deciding{false};

    // Hands the job to the worker, made on first use; false when it runs
    // on the caller.
    template <typename Job>
    [[nodiscard]] bool Post(Job& job);
    // Ready for the worker's share of a sweep of n placed bounds.
    void ReadyForSweep(std::size_t n);
    // Stops the worker's exact tests, if it runs them, and waits for it.
    void StopDeciding() noexcept;
  };

  // The steps of Begin.
  void PlaceMembers(const std::vector<fw::Ref<RBGLSprite>>& list, std::size_t stepped);
  void Sweep();
  void AddUnshaped();
  void Decide();
  // The worker's two jobs on this pass: its share of the sweep, and the
  // exact tests it takes while the pairs are asked.
  void SweepOnWorker() noexcept;
  void DecideOnWorker() noexcept;
  struct WorkerJob {
    private_pair_pass* pass;
    void (private_pair_pass::*step)() noexcept;
    void operator()() const noexcept { (pass->*step)(); }
  };
  WorkerJob sweep_job_{this, &private_pair_pass::SweepOnWorker};
  WorkerJob decide_job_{this, &private_pair_pass::DecideOnWorker};

  PlacedShapes placed_shapes_;
  Sweeping sweep_;
  PairList pair_list_;
  SharedWork shared_;
  const RBGLSpriteView* view_ = nullptr;
  double scroll_x_ = 0, scroll_y_ = 0;
  // The pair being asked.
  const RBGLSprite* first_ = nullptr;
  const RBGLSprite* second_ = nullptr;
  uint32_t first_member_ = 0, second_member_ = 0;
  std::size_t asked_ = 0;
};

}  // namespace RBGLSprites
