/*
 * Manages the context's image slots: sizing them, reporting their size, blitting them or the
 * framebuffer onto the current target, and loading PNGs compiled into the program. set_image_size
 * and load_png hold every slot together to max_image_pixels by counting the pixels of all the
 * other slots. Both flush pending anti-aliased fills before they change an image. The built-ins
 * first offer size changes and blits to the draw-call cache, where blit_box bounds the pixels a
 * blit may touch and the replay functions rebuild the calls from recorded arguments. gfx_loadimg
 * instead makes the cache go live.
 */
#include "jsfx/gfx/builtins/image.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "jsfx/builtins_embedded.h"
#include "jsfx/convert.h"
#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/image/blit.h"
#include "jsfx/gfx/cache/call_boxes.h"
#include "jsfx/gfx/cache/recording.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/gfx_coords.h"
#include "jsfx/gfx/image/png_loader.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

bool valid_slot(int32_t slot) { return slot >= 0 && slot < GfxContext::image_count; }

// Pixels the images of every slot but `except` hold.
int64_t pixels_besides(const GfxContext& gfx, int32_t except) {
    int64_t total = 0;
    for (int32_t i = 0; i < GfxContext::image_count; ++i) {
        if (i != except && gfx.images[i]) {
            // The product is taken in 64 bits, so several large images can be summed without
            // overflow.
            total += int64_t{gfx.images[i]->width()} * gfx.images[i]->height();
        }
    }
    return total;
}

bool fits_budget(const GfxContext& gfx, int32_t slot, int64_t w, int64_t h) {
    // The slot's own current image is left out of the count, because the new size replaces it.
    return pixels_besides(gfx, slot) + w * h <= max_image_pixels;
}

int32_t image_side(double v) { return saturate_to_int32(v); }

// Makes the slot's image w by h pixels (a new one when the slot is empty).
Bitmap& sized_image(GfxContext& gfx, int32_t slot, int32_t w, int32_t h, bool& changed) {
    std::unique_ptr<Bitmap>& image = gfx.images[slot];
    if (image) {
        changed = image->resize(w, h);
    } else {
        // A new image has four channels per pixel.
        image = std::make_unique<MemBitmap>(w, h, 4);
        changed = true;
    }
    return *image;
}

}  // namespace

double set_image_size(GfxContext& gfx, int32_t slot, double w, double h) {
    gfx.flush_hq();
    if (!valid_slot(slot)) return 0;
    // The existing image is reported to the cache as drawn on before its size can change.
    if (gfx.images[slot]) gfx.cache.count_drawing(gfx.images[slot].get());
    int32_t width = image_side(w), height = image_side(h);
    if (width < 1 || height < 1) {
        // A side below 1 empties the image: 0 by 5 becomes 0 by 0.
        width = height = 0;
    } else {
        width = std::min(width, max_image_side);
        height = std::min(height, max_image_side);
    }
    // A refused size returns 0 and leaves the slot as it was.
    if (!fits_budget(gfx, slot, width, height)) return 0;
    bool changed = false;
    sized_image(gfx, slot, width, height, changed);
    return changed ? 1 : 0;
}

void get_image_size(const GfxContext& gfx, int32_t slot, double& w, double& h) {
    // The sizes are zeroed first, so an invalid or empty slot reports 0 by 0.
    w = h = 0;
    if (!valid_slot(slot) || !gfx.images[slot]) return;
    w = gfx.images[slot]->width();
    h = gfx.images[slot]->height();
}

void blit_image(GfxContext& gfx, Program& p, int argc, double* const* args) {
    Bitmap* target = gfx.dest_bitmap(p, true);
    if (!target) return;
    const double source_number = *args[0];
    // This test rejects NaN and any value at or below -2; a value between -2 and 0, such as -1,
    // selects the framebuffer.
    if (!(source_number > -2)) return;
    const bool from_framebuffer = source_number < 0;
    Bitmap* source = &gfx.framebuffer;
    if (!from_framebuffer) {
        const int32_t slot = saturate_to_int32(source_number);
        if (!valid_slot(slot) || !gfx.images[slot]) return;
        source = gfx.images[slot].get();
    }
    // Pending anti-aliased fills are flushed before any pixel is read or written, so the blit sees
    // them.
    gfx.flush_hq();

    auto arg = [&](int i, double fallback) { return argc > i ? *args[i] : fallback; };
    const double scale = arg(1, 1), rotation = arg(2, 0);
    const double srcx = arg(3, 0), srcy = arg(4, 0);
    const double srcw = arg(5, source->width()), srch = arg(6, source->height());
    const double destx = arg(7, p.gfx_x), desty = arg(8, p.gfx_y);
    // By default the destination size is the source rectangle scaled: a 100 by 50 source at scale
    // 2 lands as 200 by 100.
    const double destw = arg(9, scale * srcw), desth = arg(10, scale * srch);
    const double rotxoffs = arg(11, 0), rotyoffs = arg(12, 0);
    const bool source_rect = argc >= 4;

    gfx.touch_bitmap(target, p);
    const std::optional<int32_t> dx = trunc_coord(destx), dy = trunc_coord(desty);
    const std::optional<int32_t> dw = trunc_coord(destw), dh = trunc_coord(desth);
    // If any destination value cannot be truncated to a coordinate, nothing is drawn, although the
    // target was already touched.
    if (!dx || !dy || !dw || !dh) return;

    // An image copied onto itself from an overlapping rectangle reads a
    // copy of that rectangle, so no pixel is read after it was written.
    if (target == source && source_rect &&
        !(destx > srcx + srcw || srcx > destx + destw || desty > srcy + srch || srcy > desty + desth)) {
        if (!gfx.blit_temp) gfx.blit_temp = std::make_unique<MemBitmap>(0, 0, 4);
        // The temporary bitmap is as large as the whole source, so the copied rectangle keeps its
        // coordinates once it replaces the source.
        gfx.blit_temp->resize(source->width(), source->height());
        const std::optional<int32_t> cx = trunc_coord(srcx), cy = trunc_coord(srcy);
        const std::optional<int32_t> cw = trunc_coord(srcw), ch = trunc_coord(srch);
        if (cx && cy && cw && ch) {
            scaled_blit(*gfx.blit_temp, *source, *cx, *cy, *cw, *ch, to_float(srcx), to_float(srcy), to_float(srcw),
                        to_float(srch), 1.0f, blend_mode::copy);
        }
        source = gfx.blit_temp.get();
    }

    const int mode = GfxContext::blit_mode(p, from_framebuffer);
    const float opacity = GfxContext::current_opacity(p);
    if (std::fabs(rotation) > min_blit_rotation) {
        rotated_blit(*target, *source, *dx, *dy, *dw, *dh, to_float(srcx), to_float(srcy), to_float(srcw),
                     to_float(srch), to_float(rotation), true, opacity, mode, to_float(rotxoffs), to_float(rotyoffs));
    } else {
        scaled_blit(*target, *source, *dx, *dy, *dw, *dh, to_float(srcx), to_float(srcy), to_float(srcw),
                    to_float(srch), opacity, mode);
    }
}

double load_png(GfxContext& gfx, int32_t slot, const uint8_t* data, int64_t size) {
    gfx.flush_hq();
    if (!valid_slot(slot) || size <= 0 || !data || static_cast<uint64_t>(size) > max_png_bytes) return -1;
    const std::optional<DecodedImage> png =
        decode_png(data, static_cast<size_t>(size), max_image_pixels - pixels_besides(gfx, slot));
    if (!png) return -1;
    bool changed = false;
    Bitmap& image = sized_image(gfx, slot, png->width, png->height, changed);
    // If the resize did not reach the PNG's size, the load fails with -1.
    if (image.width() != png->width || image.height() != png->height) return -1;
    gfx.cache.count_drawing(&image);
    for (int32_t y = 0; y < png->height; ++y) {
        // The decoded pixels are packed at width per row and are copied row by row into the
        // image's rows.
        std::copy_n(png->pixels.data() + static_cast<size_t>(y) * png->width, png->width, image.row(y));
    }
    return slot;
}

// --- How the draw-call cache records and replays these calls ---------------

namespace {

// Where a blit lands: at (a7, a8), else the pen, a9 by a10, else the source
// rectangle (a5 by a6, else the whole source) scaled by a1. No box for a
// rotated blit.
std::optional<PixelBox> blit_box(const BoxInput& in) {
    const CallView& c = in.call;
    const size_t n = c.args.size();
    // A rotated blit has no box, matching the point where blit_image switches to rotated_blit.
    if (std::fabs(c.arg(2)) > min_blit_rotation) return std::nullopt;
    const Bitmap* source = in.gfx.bitmap_named(c.arg(0));
    double sw = source ? source->width() : 0, sh = source ? source->height() : 0;
    const double scale = n > 1 ? c.args[1] : 1;
    if (n > 5) sw = c.args[5];
    if (n > 6) sh = c.args[6];
    // Without recorded destination arguments, the pen position recorded with the call is used.
    const double dx = n > 7 ? c.args[7] : c.state().x, dy = n > 8 ? c.args[8] : c.state().y;
    const double w = n > 9 ? c.args[9] : sw * scale, h = n > 10 ? c.args[10] : scale * sh;
    return box_around(dx, dy, dx + w, dy + h, box_margin::shape);
}

void replay_blit(GfxContext& gfx, Program& p, const CallView& c) {
    // Replay needs at least three arguments, as gfx_blit itself does.
    if (c.args.size() <= 2) return;
    const ReplayArgs args(c.args);
    blit_image(gfx, p, args.count(), args.pointers());
}

void replay_image_size(GfxContext& gfx, Program&, const CallView& c) {
    if (c.args.size() <= 2) return;
    set_image_size(gfx, saturate_to_int32(c.args[0]), c.args[1], c.args[2]);
}

constexpr DrawCallType blit_call{DrawKind::blit, CallRole::copies_bitmap, blit_box, replay_blit};
constexpr DrawCallType image_size_call{DrawKind::setimgdim, CallRole::sizes_image, nullptr, replay_image_size};

}  // namespace

double gfx_setimgdim(Program& p, double* img, double* w, double* h) {
    if (!p.gfx) return 0;
    double* const args[] = {img, w, h};
    // A recorded size change returns 0, even when the resize would have returned 1.
    if (p.gfx->cache.record && cache_record_call(*p.gfx, p, image_size_call, 3, args)) return 0;
    return set_image_size(*p.gfx, saturate_to_int32(*img), *w, *h);
}

double gfx_getimgdim(Program& p, double* img, double* w, double* h) {
    // img is read before w and h are written, so the returned value is unchanged even if img
    // points to the same variable as w or h.
    const double result = *img;
    if (!p.gfx) {
        *w = *h = 0;
        return result;
    }
    double width, height;
    get_image_size(*p.gfx, saturate_to_int32(result), width, height);
    *w = width;
    *h = height;
    return result;
}

double gfx_blit(Program& p, int argc, double* const* args) {
    if (!p.gfx) return 0;
    const double result = argc >= 3 ? *args[0] : 0;
    if (p.gfx->cache.record && cache_record_call(*p.gfx, p, blit_call, argc, args)) return result;
    // The argument count is checked only after recording, so calls with too few arguments are
    // still offered to the cache.
    if (argc < 3) return 0;
    blit_image(*p.gfx, p, argc, args);
    return result;
}

double gfx_loadimg(Program& p, double* img, double* file) {
    if (!p.gfx) return -1;
    // A loaded image is not a drawing call the cache could replay.
    cache_go_live(*p.gfx, p, "gfx_loadimg", Keepable::no);
    const int32_t slot = saturate_to_int32(*img);
    const EmbeddedFile* found = find_embedded_file(p, *file);
    if (!found) return -1;
    return load_png(*p.gfx, slot, found->file_data, found->file_size);
}

}  // namespace jsfx
