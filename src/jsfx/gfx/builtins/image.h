#pragma once
// Image built-ins of @gfx: image slots 0..1023 of the gfx context, sized
// by gfx_setimgdim or loaded from PNG files compiled into the program by
// gfx_loadimg, drawn into by setting gfx_dest to the slot, and copied onto
// the current target with scaling and rotation by gfx_blit.
//
// Image sides are at most 8192 pixels, and all images of one context
// together hold at most max_image_pixels pixels; a request beyond that is
// refused and leaves the slot as it was.
#include <cstddef>
#include <cstdint>

namespace jsfx {

class GfxContext;
class Program;

inline constexpr int64_t max_image_pixels = int64_t{1} << 27;
// gfx_blit turns its copy when the rotation is larger than this, in radians.
inline constexpr double min_blit_rotation = 1e-9;

// (img, w, h): makes or resizes image slot img. Returns 1 when the slot was
// made or its size changed, else 0; 0 without a context.
double gfx_setimgdim(Program& p, double* img, double* w, double* h);
// (img, w, h): writes the slot's size into w and h (0 and 0 for an empty or
// invalid slot). Returns the value of img.
double gfx_getimgdim(Program& p, double* img, double* w, double* h);
// (source, scale, rotation [, srcx, srcy, srcw, srch [, destx, desty [, destw,
// desth [, rotxoffs, rotyoffs]]]]): copies image slot source (the framebuffer
// below 0) onto the current target at the pen, scaled and turned by
// rotation radians. Returns the value of source; 0 without a context or with
// fewer than three arguments.
double gfx_blit(Program& p, int argc, double* const* args);
// (img, file): decodes the PNG compiled into the program that file names
// (by id, or by the base name of the string it names) into slot img.
// Returns the slot, or -1.
double gfx_loadimg(Program& p, double* img, double* file);

// The context's side of the built-ins above.
double set_image_size(GfxContext& gfx, int32_t slot, double w, double h);
void get_image_size(const GfxContext& gfx, int32_t slot, double& w, double& h);
void blit_image(GfxContext& gfx, Program& p, int argc, double* const* args);
double load_png(GfxContext& gfx, int32_t slot, const uint8_t* data, int64_t size);

}  // namespace jsfx
