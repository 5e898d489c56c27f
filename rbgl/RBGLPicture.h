#pragma once
// The library's picture: pixel data in one of five GL pixel formats,
// uploaded as a texture the first time the picture is bound in a context,
// one texture per context. The data's sides are powers of two: a picture of
// other sizes is padded (it fills the top left) or stretched.
//
// Converting a framework picture (From) gives the same textures for the same
// framework picture: the first conversion is the original, later ones are
// light copies that share its data and textures. Only an original deletes
// textures; a texture of a context that is not current is queued until that
// context is next bound. Main thread only.
//
// Raw data, a read-back and a picture made with a constructor keep their data
// for the picture's life. A conversion (From) and its mask keep instead a
// snapshot of the framework picture that shares its pixels, and make the data
// again for each upload, dropping it after: the framework picture's pixels
// are then held once in memory besides the textures. Once data has been made
// from them, the snapshot and the framework picture let go of colours that
// their file's bytes can give again (fw::Picture::ReleasePixels): a picture
// read from a file is then held in memory as its texture, its mask and those
// bytes. The data is the picture as it was converted, whatever is later done
// to the framework picture.

#include "rbgl/RBGLRecords.h"

#include "framework/graphics/LiveCount.h"
#include "framework/graphics/Picture.h"
#include "framework/base/Ref.h"
#include "framework/base/Variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace RBGL {

class RBGLCache;
class RBGLContext;
class RBGLGraphics;
class RBGLOptions;

// A placement in the plane, as GL's model-view matrix holds one:
// (u, v) goes to (a u + c v + tx, b u + d v + ty), in single precision as GL
// computes it.
struct RBGLPlacement {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // What glTranslatef(x, y), glRotatef(degrees) about z and glScalef(sx, sy)
  // make of the identity, in that order.
  [[nodiscard]] static RBGLPlacement Of(float x, float y, float degrees, float sx, float sy) noexcept;
  [[nodiscard]] RBGLPlacement Then(const RBGLPlacement& inner) const noexcept;
  [[nodiscard]] bool MovesOnly() const noexcept;
  void Apply(float u, float v, float& x, float& y) const noexcept {
    x = a * u + c * v + tx;
    y = b * u + d * v + ty;
  }
};

// The options of one picture draw, read once from a call's option list
// (or set directly by a caller that draws every frame, so that nothing is
// built or parsed per draw). A size left empty is the picture's own.
struct private_draw_options {
  std::optional<double> dest_width;
  std::optional<double> dest_height;
  double source_x = 0.0;
  double source_y = 0.0;
  std::optional<double> source_width;
  std::optional<double> source_height;
  double orientation = 0.0;
  // Tinted by the target's fore colour (RBGLGraphics only).
  bool blend = false;
  // The smaller of the x and y scales the caller's transform puts on the
  // quad (a sprite's own scale); 1 for an untransformed target.
  double transform_scale = 1.0;
  // The caller's own placement of the quad (a sprite's position, turn and
  // scale), applied to its corners here instead of through GL's matrix. A
  // matrix change ends the renderer's batch; quads placed this way one after
  // another on one picture reach it as a single draw.
  const RBGLPlacement* placement = nullptr;
};

// GL filter constants.
enum class RBGLScalingMode : uint32_t { Nearest = 0x2600, Linear = 0x2601 };
// GL wrap constants.
enum class RBGLWrapMode : uint32_t { Clamp = 0x2900, Repeat = 0x2901 };

struct private_texture_tag;

class RBGLPicture final : public fw::Object, public std::enable_shared_from_this<RBGLPicture> {
 public:
  static constexpr uint32_t kAlpha = 0x1906;
  static constexpr uint32_t kRGB = 0x1907;
  static constexpr uint32_t kRGBA = 0x1908;
  static constexpr uint32_t kLuminance = 0x1909;
  static constexpr uint32_t kLuminanceAlpha = 0x190A;

  // From a framework picture in the given format (GL_ALPHA, GL_RGB, GL_RGBA,
  // GL_LUMINANCE or GL_LUMINANCE_ALPHA; any other raises RBGLException
  // "Unsupported image format"). A nil picture raises NilObjectException.
  RBGLPicture(const fw::Ref<fw::Picture>& picture, int64_t format);
  RBGLPicture(const fw::Ref<fw::Picture>& picture, int64_t format, const RBGLPictureOptions& options);
  // The format chosen from the picture: GL_RGBA with transparency, else GL_RGB.
  RBGLPicture(const fw::Ref<fw::Picture>& picture, const RBGLPictureOptions& options);
  // From raw pixels, top row first: with power-of-two sides and at least
  // width x height bytes, RGBA (4 bytes a pixel), RGB (3) or alpha (1) by
  // the data's length; otherwise a picture without data.
  RBGLPicture(const std::string& data, int64_t width, int64_t height);
  // The same, taking the bytes over without a copy (a large map is then
  // held once while it loads).
  RBGLPicture(std::vector<uint8_t>&& data, int64_t width, int64_t height);
  // The same, the bytes kept packed and unpacked only while a texture is
  // made of them: for a large map, mostly empty, that waits for its first
  // use (a bitmap font's glyphs).
  [[nodiscard]] static fw::Ref<RBGLPicture> Packed(std::vector<uint8_t>&& data, int64_t width, int64_t height);
  ~RBGLPicture() override;
  RBGLPicture(const RBGLPicture&) = delete;
  RBGLPicture& operator=(const RBGLPicture&) = delete;
  // Pictures alive now, and the GL textures they hold in all contexts (the
  // long-game benchmark's read-out).
  [[nodiscard]] static int64_t Live() noexcept { return fw::LiveCount<RBGLPicture>::Now(); }
  [[nodiscard]] static int64_t LiveTextures() noexcept { return fw::LiveCount<private_texture_tag>::Now(); }
  // Counts a texture made or released for a picture.
  static void private_count_textures(int64_t n) noexcept { fw::LiveCount<private_texture_tag>::Add(n); }

  // Read back from a rectangle of a context's framebuffer (x, y: GL window
  // coordinates, origin at the bottom left), top row first. A nil context
  // raises NilObjectException; sides below 1 or above 16384
  // OutOfBoundsException.
  [[nodiscard]] static fw::Ref<RBGLPicture> FromContext(const fw::Ref<RBGLContext>& context, int64_t x,
                                                        int64_t y, int64_t width, int64_t height,
                                                        const RBGLPictureOptions& options);
  // The conversion from a framework picture, through the class's cache.
  [[nodiscard]] static fw::Ref<RBGLPicture> From(const fw::Ref<fw::Picture>& picture);
  // The conversion to a framework picture: the picture converted in while
  // it lives, else one rebuilt from the data once and kept.
  [[nodiscard]] fw::Ref<fw::Picture> ToPicture();

  // Pad, mipmaps, clamp, linear filters.
  [[nodiscard]] static RBGLPictureOptions DefaultOptions() noexcept;

  // Binds this picture's texture for the current context, making it on the
  // first bind there; nothing without a current context. A picture without
  // data raises NilObjectException.
  void Bind();

  // Draws the picture as one quad with its top-left corner at (x, y).
  // Options by position: none or 1 "Orientation"; 2 or 3 "DestWidth",
  // "DestHeight", "Orientation"; 4 or more "DestWidth", "DestHeight",
  // "SourceX", "SourceY", "SourceWidth", "SourceHeight", "Orientation".
  // The texture is modulated by the colour the caller bound.
  void DrawInto(const fw::Ref<RBGLGraphics>& graphics, double x, double y,
                const std::vector<fw::Variant>& options = {});
  // Fills the rectangle with copies of the picture at its own size;
  // options "OffsetX", "OffsetY".
  void TileInto(const fw::Ref<RBGLGraphics>& graphics, double x, double y, double width, double height,
                const std::vector<fw::Variant>& options = {});

  // The transparency as a GL_ALPHA picture of the same sizes, made once.
  // Without create, nil for a picture without alpha.
  [[nodiscard]] fw::Ref<RBGLPicture> Mask(bool create = true);
  // -1 for nil; 0 when both share one pixel buffer (or neither has one);
  // else 1.
  [[nodiscard]] int Compare(const fw::Ref<RBGLPicture>& other) const noexcept;
  // The picture this one is a copy of, or itself.
  [[nodiscard]] fw::Ref<RBGLPicture> Original();
  // The pixels it draws, the same for an original and its copies (which
  // draw from one texture): what tells a drawing that the next picture is
  // another, without a reference to count.
  [[nodiscard]] const void* private_pixels_key() const noexcept { return data_.get(); }
  // The address of the pixel data, as Data() gives it; NilObjectException
  // without data.
  [[nodiscard]] const void* Handle() const;
  // Pixel access through the conversion to a framework picture.
  [[nodiscard]] fw::Ref<fw::Picture> RGBSurface();

  [[nodiscard]] int64_t Width() const noexcept { return width_; }
  [[nodiscard]] int64_t Height() const noexcept { return height_; }
  [[nodiscard]] int64_t ActualWidth() const noexcept { return actual_width_; }
  [[nodiscard]] int64_t ActualHeight() const noexcept { return actual_height_; }
  [[nodiscard]] int64_t Depth() const noexcept { return 8 * bytes_per_pixel_; }
  [[nodiscard]] int64_t Format() const noexcept { return format_; }
  // Whether a framework picture carries transparency in a mask of its own:
  // a 32-bit picture whose mask has at least one pixel that is not black
  // (not the all-opaque mask a picture would be given on asking).
  [[nodiscard]] static bool PictureHasOwnMask(const fw::Ref<fw::Picture>& picture);
  [[nodiscard]] bool HasMask() const noexcept;
  [[nodiscard]] bool HasPicture() const noexcept;
  [[nodiscard]] int64_t Transparent() const noexcept { return one_bit_transparency_ ? 1 : 0; }
  [[nodiscard]] bool Padded() const noexcept { return padded_; }
  [[nodiscard]] bool Mipmapped() const noexcept { return mipmapped_; }
  // The texels, left, top, right, bottom, that a quad of the whole picture
  // drawn now at that scale (its smaller side's) may show: the ones that
  // are not clear and one more all round for the filter. Nothing when any
  // texel may show: clear texels leave a trace under the GL state in force,
  // smaller levels would be sampled, or which texels are clear is unknown.
  [[nodiscard]] std::optional<std::array<uint32_t, 4>> ShownBox(double scale) const;

  // The pixel data (empty without data) and the texture names by context.
  // Data that is made for each upload is made on asking and then kept.
  [[nodiscard]] const std::vector<uint8_t>& Data() const;
  [[nodiscard]] const std::unordered_map<uint64_t, uint32_t>& TexturesByContext() const noexcept {
    return *ids_by_context_;
  }
 private:
  // The drawing target draws through the typed path.
  friend class RBGLGraphics;
  // The tests check the rules of the pixel import.
  friend struct RBGLPictureTestPeer;
  // Whether the data is held as it is drawn (not made for each texture).
  [[nodiscard]] bool private_keeps_data() const noexcept;

  // DrawInto with options already read; the colour is the caller's.
  void private_draw_into(RBGLGraphics& graphics, double x, double y, const private_draw_options& options);
  // The option list of DrawInto read as DrawInto reads it.
  [[nodiscard]] static private_draw_options private_read_draw_options(const std::vector<fw::Variant>& options);
  // The sizes, source rectangle and turn an option set gives (Blend aside).
  [[nodiscard]] static private_draw_options private_draw_options_of(const RBGLOptions& o);
  // The class's conversion cache (nil until the first conversion).
  [[nodiscard]] static fw::Ref<RBGLCache> private_cache();
  // Pixel import.
  [[nodiscard]] static fw::Ref<fw::Picture> private_sanitise_picture(const fw::Ref<fw::Picture>& picture,
                                                                     bool stretch);
  [[nodiscard]] static fw::Ref<fw::Picture> private_clone_picture(const fw::Ref<fw::Picture>& picture);
  // The GL data of a picture: padded straight from it where that can be
  // done, else from its sanitised copy.
  [[nodiscard]] static std::vector<uint8_t> MakeData(const fw::Ref<fw::Picture>& picture, bool stretch,
                                                     uint32_t format);

  struct Uninitialised {};
  // The pixel data, shared by an original and its copies (RBGLPicture.cpp).
  struct Pixels;
  explicit RBGLPicture(Uninitialised) noexcept;
  // With shareSource the data is made for each upload from a snapshot of the
  // picture, else once now.
  void InitChoosingFormat(const fw::Ref<fw::Picture>& picture, const RBGLPictureOptions& options, bool shareSource);
  void InitFromPicture(const fw::Ref<fw::Picture>& picture, int64_t format, const RBGLPictureOptions& options,
                       bool shareSource = false);
  void ApplyOptions(const RBGLPictureOptions& options) noexcept;
  void AdoptRawData(std::shared_ptr<Pixels> data, uint32_t format);
  void private_get_picture_from_data(fw::Ref<fw::Picture>& picture, fw::Ref<fw::Picture>& mask) const;
  void private_copy(const fw::Ref<RBGLPicture>& other);
  void DrawQuad(double x, double y, double destWidth, double destHeight, double sourceX, double sourceY,
                double sourceWidth, double sourceHeight, double orientation, double transformScale = 1.0,
                const RBGLPlacement* placement = nullptr);

  bool one_bit_transparency_ = false;
  uint32_t actual_height_ = 0;
  uint32_t actual_width_ = 0;
  int64_t bytes_per_pixel_ = 0;
  std::shared_ptr<Pixels> data_;
  uint32_t downscaling_ = 0;
  uint32_t format_ = 0;
  uint32_t height_ = 0;
  std::shared_ptr<std::unordered_map<uint64_t, uint32_t>> ids_by_context_;
  // By context, a texture of the picture alone with its rows bottom first,
  // as the framebuffer holds them: what a 1:1 opaque draw copies from.
  // Shared by the picture's copies, as its textures are.
  struct CopyTextures {
    std::unordered_map<uint64_t, uint32_t> by_context;
    uint32_t plain_draws = 0;
  };
  std::shared_ptr<CopyTextures> copies_by_context_;
  // Draws the opaque picture's rectangle pixel for pixel by copying it into
  // the framebuffer; false (nothing drawn) where a copy would not give what
  // the textured quad gives.
  bool private_copy_into_framebuffer(double x, double y, double sourceX, double sourceY, double width,
                                     double height);
  // This context's copy to draw from (a texture name), made once the
  // picture has been drawn so often enough; 0 while there is none. Binds
  // the read framebuffer and puts drawFramebuffer back as the draw one.
  [[nodiscard]] uint32_t private_framebuffer_copy(uint64_t context, uint32_t reader, uint32_t drawFramebuffer);
  // Whether the texture's outermost texels are all clear.
  [[nodiscard]] bool private_edges_clear() const noexcept;
  fw::Ref<RBGLPicture> mask_;
  bool mipmapped_ = false;
  // How a texture samples right now. A quad drawn at its own size or
  // larger looks the same without mipmaps; one drawn pixel for pixel,
  // unturned, looks the same with nearest sampling. The software renderer
  // fills either much faster.
  enum class private_sampling : uint8_t { Mipmapped, Plain, Exact };
  // A texture's sampling and clamping in one context. They belong to the
  // texture, which the picture's copies share and bind in turn without
  // binding it again, so they are kept beside its name.
  struct private_texture_state {
    private_sampling sampling = private_sampling::Plain;
    // Where the picture clamps, whether the texture clamps to its edge
    // texels (true) or to the border (false). The software renderer filters
    // the border on a path that costs it about a fifth more per pixel, yet
    // the two differ only where a sample reaches past the edge texels,
    // which `private_border_unseen` tells.
    bool edgeClamped = false;
    // Whether the texture has its smaller levels.
    bool levels = false;
  };
  std::shared_ptr<std::unordered_map<uint64_t, private_texture_state>> states_by_context_;
  // Makes, binds and fills the texture for that context: with its smaller
  // levels, or (a texture only quads are drawn from, which set their own
  // sampling) without them until a quad is drawn small enough to need them.
  void private_make_texture(uint64_t context, bool levels);
  // Gives the bound texture its smaller levels, made from its largest as a
  // texture made with them has them; false when GL refuses them.
  bool private_make_levels(private_texture_state& state) const;
  // The state of the picture's texture in that context.
  [[nodiscard]] private_texture_state& private_state(uint64_t context) const;
  // Sets the bound texture's filters for that sampling when they differ.
  void private_sample(private_texture_state& state, private_sampling sampling) const;
  // Sets the bound texture's filters for that sampling.
  void private_filters(private_sampling sampling) const;
  // Sets the bound texture's clamping when it differs.
  void private_clamp_to_edge(private_texture_state& state, bool edge) const;
  // Sets the bound texture's wrap modes: the picture's own, with clamping
  // to the edge in place of the border where the state says so.
  void private_wrap_parameters(const private_texture_state& state) const;
  // Whether samples from the border, clear black, would show no different
  // from samples of the edge texels under that sampling and the GL state.
  [[nodiscard]] bool private_border_unseen(const private_texture_state& state, bool clearLeavesNoTrace) const noexcept;
  // Cuts a quad (its corners and texture coordinates) down to the part
  // whose texels are not all clear, where clear texels draw nothing:
  // `clearLeavesNoTrace`, which holds only for pictures whose clear texels
  // are known, sampled without mipmaps. The software renderer pays for
  // every pixel a quad covers. False when nothing of it would show.
  bool private_trim(double& left, double& top, double& right, double& bottom, double& s0, double& t0, double& s1,
                    double& t1, bool clearLeavesNoTrace) const;
  // Whether a quad of that size from that part of the picture is drawn
  // pixel for pixel under the current transform.
  [[nodiscard]] bool private_drawn_exactly(double destWidth, double destHeight, double sourceWidth,
                                           double sourceHeight, double orientation, double transformScale) const;
  fw::Ref<RBGLPicture> original_;
  fw::WeakRef<fw::Picture> original_picture_;
  bool padded_ = false;
  fw::Ref<fw::Picture> picture_;
  uint32_t upscaling_ = 0;
  uint32_t width_ = 0;
  uint32_t wrapx_ = 0;
  uint32_t wrapy_ = 0;
  [[no_unique_address]] fw::LiveCount<RBGLPicture> live_;
};

}  // namespace RBGL
