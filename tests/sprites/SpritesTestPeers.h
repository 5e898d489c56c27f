/*
 * Stateless structs of static functions that hand their arguments to the member of the same name
 * and return what it gives, so a test sees the engine's own result and not a second copy of the
 * logic. Some read one object through a const reference; others reach what a class keeps for all
 * its objects, such as the list of timers or the sharing mode. What the setters change outlasts
 * the test that calls them, so each test has to put it back.
 */
#pragma once
// The tests' way to the sprite engine's own members (those named
// private_...): each class names its peer a friend, and the peer forwards,
// so the members stay out of the classes' public interface.

#include "sprites/RBGLSprite.h"
#include "sprites/RBGLSpriteCollider.h"
#include "sprites/RBGLSpriteSurface.h"
#include "sprites/RBGLSpriteView.h"
#include "sprites/SpritePage.h"
#include "sprites/private_pair_pass.h"
#include "sprites/private_sprite_timer.h"

#include "rbgl/RBGLMatrix.h"
#include "rbgl/RBGLPicture.h"

#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace RBGLSprites {

struct RBGLSpriteTestPeer {
  [[nodiscard]] static fw::Ref<RBGLSpriteCollider> private_collider(const RBGLSprite& sprite) {
    return sprite.private_collider();
  }
  [[nodiscard]] static bool private_is_colliding(const RBGLSprite& sprite) { return sprite.private_is_colliding(); }
  [[nodiscard]] static fw::Ref<RBGL::RBGLPicture> private_image(const RBGLSprite& sprite) {
    return sprite.private_image();
  }
};

struct RBGLSpriteViewTestPeer {
  [[nodiscard]] static bool private_is_main_view(const RBGLSpriteView& view) { return view.private_is_main_view(); }
  static void private_insert_in_order(std::vector<fw::Ref<RBGLSprite>>& list, const fw::Ref<RBGLSprite>& sprite) {
    RBGLSpriteView::private_insert_in_order(list, sprite);
  }
  // Passes the reference on without copying. To compare the order before and after a change to the
  // view, copy the vector first.
  [[nodiscard]] static const std::vector<fw::Ref<RBGLSprite>>& private_sorted_sprites(const RBGLSpriteView& view) {
    return view.private_sorted_sprites();
  }
  [[nodiscard]] static double private_last_update(const RBGLSpriteView& view) { return view.private_last_update(); }
  // The Ref shares ownership, so holding it keeps the timer alive after its view has gone. A test
  // of what happens when a timer dies must drop it first.
  [[nodiscard]] static fw::Ref<private_sprite_timer> private_timer(const RBGLSpriteView& view) {
    return view.private_timer();
  }
};

struct RBGLSpriteSurfaceTestPeer {
  [[nodiscard]] static bool private_running(const RBGLSpriteSurface& surface) { return surface.private_running(); }
};

struct SpritePageTestPeer {
  [[nodiscard]] static fw::Ref<fw::Picture> private_background(const SpritePage& page) {
    return page.private_background();
  }
  [[nodiscard]] static double private_background_fade(const SpritePage& page) {
    return page.private_background_fade();
  }
};

struct RBGLSpriteColliderTestPeer {
  [[nodiscard]] static const std::vector<private_box_2d>& private_boxes(const RBGLSpriteCollider& shape) {
    return shape.private_boxes();
  }
  [[nodiscard]] static RBGL::RBGLMatrix private_get_matrix(const RBGLSpriteCollider& shape) {
    return shape.private_get_matrix();
  }
  // The result comes back in the caller's own x and y; pass copies if the first point is still
  // needed.
  static void private_transform_point(double& x, double& y, const RBGL::RBGLMatrix& m) noexcept {
    RBGLSpriteCollider::private_transform_point(x, y, m);
  }
  [[nodiscard]] static const RBGLSpriteCollider::private_placement& private_place(const RBGLSpriteCollider& shape) {
    return shape.private_place();
  }
  [[nodiscard]] static std::vector<private_box_2d> private_trace(const fw::Picture& picture, int64_t threshold) {
    return RBGLSpriteCollider::private_trace(picture, threshold);
  }
  // Counted for the class, not for one shape, so earlier tests in the process may have moved it.
  // Compare readings taken before and after.
  [[nodiscard]] static int64_t private_trace_count() noexcept { return RBGLSpriteCollider::private_trace_count(); }
  [[nodiscard]] static int64_t private_cache_count() { return RBGLSpriteCollider::private_cache_count(); }
  // The two shapes are not given alike: A comes with its inverse matrix, B with its forward one,
  // so swapping them means swapping the kind of matrix too. The vectors go on as pointer and
  // length and must stay unchanged during the call.
  [[nodiscard]] static bool private_shapes_meet(const double (&inverseA)[6], const private_box_2d& boundingA,
                                                const std::vector<private_box_2d>& boxesA, const double (&mapB)[6],
                                                const private_box_2d& boundingB,
                                                const std::vector<private_box_2d>& boxesB) {
    return RBGLSpriteCollider::private_shapes_meet(inverseA, boundingA, boxesA.data(), boxesA.size(), mapB, boundingB,
                                                   boxesB.data(), boxesB.size());
  }
};

struct private_sprite_timerTestPeer {
  [[nodiscard]] static double private_period(const private_sprite_timer& clock) { return clock.private_period(); }
  [[nodiscard]] static double private_last_update(const private_sprite_timer& clock) {
    return clock.private_last_update();
  }
  // Nil when no timer holds the running role, as after the last one has died, so check it before
  // use.
  [[nodiscard]] static fw::Ref<private_sprite_timer> private_running_timer() {
    return private_sprite_timer::private_running_timer();
  }
  [[nodiscard]] static std::vector<fw::Ref<private_sprite_timer>> private_timers() {
    return private_sprite_timer::private_timers();
  }
  // The wait is called with microseconds in place of a real sleep, and nullptr ends the
  // replacement. One that captures a fixture must be taken out before the fixture dies.
  static void private_set_wait(private_sprite_timer::Wait wait) { private_sprite_timer::private_set_wait(std::move(wait)); }
  static void private_set_stepped_by_hand(bool on) { private_sprite_timer::private_set_stepped_by_hand(on); }
  // One call is one firing and never waits. With views of FrameSpeed 0 and 2.0 just run, the first
  // call steps only the former; once two ticks have passed, the next steps both.
  static void private_step_by_hand() { private_sprite_timer::private_step_by_hand(); }
  [[nodiscard]] static uint64_t private_firings() noexcept { return private_sprite_timer::private_firings(); }
};

struct private_pair_passTestPeer {
  // Holds for the later passes of other tests too; read private_sharing first and set that value
  // again at the end.
  static void private_set_sharing(private_pair_pass::Sharing sharing) noexcept {
    private_pair_pass::private_set_sharing(sharing);
  }
  [[nodiscard]] static private_pair_pass::Sharing private_sharing() noexcept {
    return private_pair_pass::private_sharing();
  }
};

}  // namespace RBGLSprites
