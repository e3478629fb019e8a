#include "jsfx/gfx/cache/recording.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "jsfx/convert.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/image.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/builtins/hq.h"
#include "jsfx/gfx/hq/shapes.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

// The read marker that opens the hash of a pixel read: the bits of -1.0.
constexpr uint64_t pixel_read_marker = 0xbff0000000000000ull;
constexpr double shape_margin = 2;
constexpr double rect_margin = 1;
constexpr double hq_margin = 3;
constexpr double text_margin = 4;

using ArgcBuiltin = double (*)(Program&, int, double* const*);

// The built-in that replays a kind drawn by a plain call, or null.
ArgcBuiltin plain_builtin(DrawKind kind) {
    switch (kind) {
    case DrawKind::rect: return gfx_rect;
    case DrawKind::line: return gfx_line;
    case DrawKind::lineto: return gfx_lineto;
    case DrawKind::circle: return gfx_circle;
    case DrawKind::arc: return gfx_arc;
    case DrawKind::triangle: return gfx_triangle;
    case DrawKind::roundrect: return gfx_roundrect;
    case DrawKind::gradrect: return gfx_gradrect;
    case DrawKind::hq_line: return gfx_hq_line;
    case DrawKind::hq_arc: return gfx_hq_arc;
    case DrawKind::hq_rrect: return gfx_hq_rrect;
    case DrawKind::hq_disc: return gfx_hq_disc;
    default: return nullptr;
    }
}

// min and max that let a NaN through, so a NaN coordinate reaches box_around.
double min_nan(double a, double b) { return std::isnan(a) || std::isnan(b) ? a + b : std::min(a, b); }
double max_nan(double a, double b) { return std::isnan(a) || std::isnan(b) ? a + b : std::max(a, b); }

// The box around a list of x, y pairs (and one more y value when given),
// or empty for none.
PixelBox box_of_pairs(const double* xy, size_t pairs, double margin, std::optional<double> extra_y = std::nullopt) {
    if (pairs == 0) return {};
    double x_lo = xy[0], x_hi = xy[0], y_lo = xy[1], y_hi = xy[1];
    for (size_t i = 1; i < pairs; ++i) {
        x_lo = min_nan(x_lo, xy[2 * i]), x_hi = max_nan(x_hi, xy[2 * i]);
        y_lo = min_nan(y_lo, xy[2 * i + 1]), y_hi = max_nan(y_hi, xy[2 * i + 1]);
    }
    if (extra_y) y_lo = min_nan(y_lo, *extra_y), y_hi = max_nan(y_hi, *extra_y);
    return box_around(x_lo, y_lo, x_hi, y_hi, margin);
}

// The bitmap a number names by the target rule: the framebuffer between -2
// and 0, an image slot that holds an image, else null.
const Bitmap* bitmap_named(const GfxContext& gfx, double number) {
    if (!(number > -2)) return nullptr;
    if (number < 0) return &gfx.framebuffer;
    const int32_t slot = saturate_to_int32(number);
    return slot < GfxContext::image_count ? gfx.images[slot].get() : nullptr;
}

PixelBox blit_box(const GfxContext& gfx, CacheRecord& record, const DrawCall& c) {
    const size_t n = c.args.size();
    if (std::fabs(c.arg(2)) > min_blit_rotation) {
        record.rotated_blit = true;
        return {};
    }
    const Bitmap* source = bitmap_named(gfx, c.arg(0));
    double sw = source ? source->width() : 0, sh = source ? source->height() : 0;
    const double scale = n > 1 ? c.args[1] : 1;
    if (n > 5) sw = c.args[5];
    if (n > 6) sh = c.args[6];
    const double dx = n > 7 ? c.args[7] : c.state.x, dy = n > 8 ? c.args[8] : c.state.y;
    const double w = n > 9 ? c.args[9] : sw * scale, h = n > 10 ? c.args[10] : scale * sh;
    return box_around(dx, dy, dx + w, dy + h, shape_margin);
}

void hash_call(CacheRecord& record, const DrawCall& c, uint64_t font_generation) {
    uint64_t h = record.hash;
    h = hash_step(h, static_cast<uint64_t>(c.kind));
    h = hash_step(h, static_cast<int64_t>(c.args.size()));
    for (const double v : c.args) h = hash_step(h, v);
    for (const char byte : c.text) h = hash_step(h, uint64_t{static_cast<uint8_t>(byte)});
    h = hash_step(h, static_cast<int64_t>(c.text.size()));
    for (const double v : c.points) h = hash_step(h, v);
    const GfxState& s = c.state;
    for (const double v : {s.r, s.g, s.b, s.a, s.a2, s.mode, s.dest, s.x, s.y, s.texth}) h = hash_step(h, v);
    h = hash_step(h, int64_t{s.font_index});
    h = hash_step(h, font_generation);
    record.hash = h;
}

// The two extra steps of a blit's hash: how often its source was drawn into
// (0 when that happened in this record) and its size.
void hash_blit_source(GfxContext& gfx, CacheRecord& record, double source_number) {
    const Bitmap* source = bitmap_named(gfx, source_number);
    const bool drawn_here = record.drawn_images.count(saturate_to_int32(source_number)) != 0;
    const uint64_t count = drawn_here || !source ? 0 : gfx.cache.drawing_count(source);
    record.hash = hash_step(record.hash, count);
    if (source) {
        const uint64_t size = (static_cast<uint64_t>(static_cast<uint32_t>(source->width())) << 32) |
                              static_cast<uint32_t>(source->height());
        record.hash = hash_step(record.hash, size);
    }
}

bool draws_into_framebuffer(double dest) { return dest > -2 && dest < 0; }

// The hash step of a bitmap's size and pixels, two pixels a step.
uint64_t content_hash(uint64_t h, const Bitmap& bitmap) {
    const int32_t w = bitmap.width(), rows = bitmap.height();
    h = hash_step(h, (static_cast<uint64_t>(static_cast<uint32_t>(w)) << 32) | static_cast<uint32_t>(rows));
    for (int32_t y = 0; y < rows; ++y) {
        const uint32_t* row = bitmap.row(y);
        int32_t x = 0;
        for (; x + 1 < w; x += 2) h = hash_step(h, (static_cast<uint64_t>(row[x + 1]) << 32) | row[x]);
        if (x < w) h = hash_step(h, uint64_t{row[x]});
    }
    return h;
}

// An image slot the record draws into or resizes. The first time, the
// image's pixels join the hash: what the record's calls leave in an image
// depends on what was there before, and a blit of it or a read from it no
// longer hashes the image's draw count.
void note_drawn_image(GfxContext& gfx, CacheRecord& record, int32_t slot) {
    if (!record.drawn_images.insert(slot).second) return;
    const Bitmap* image = slot >= 0 && slot < GfxContext::image_count ? gfx.images[slot].get() : nullptr;
    record.hash = image ? content_hash(record.hash, *image) : hash_step(record.hash, uint64_t{0});
}

// Past the byte limit a record goes live, may not be kept, and stops storing.
void overflow(GfxContext& gfx, Program& program) {
    cache_go_live(gfx, program, "too much drawing to record", Keepable::no);
    CacheRecord& record = *gfx.cache.record;
    record.overflowed = true;
    record.calls = {};
    record.boxes = {};
    record.box_calls = {};
    record.reads = {};
    record.text_box = -1;
    record.stored_bytes = 0;
}

}  // namespace

GfxState snapshot_gfx_state(const GfxContext& gfx, const Program& p) {
    return {p.gfx_r, p.gfx_g,    p.gfx_b, p.gfx_a, p.gfx_a2, p.gfx_mode, p.gfx_dest,
            p.gfx_x, p.gfx_y, p.gfx_texth, gfx.current_font_index};
}

void restore_gfx_state(GfxContext& gfx, Program& p, const GfxState& s) {
    p.gfx_r = s.r, p.gfx_g = s.g, p.gfx_b = s.b, p.gfx_a = s.a, p.gfx_a2 = s.a2;
    p.gfx_mode = s.mode, p.gfx_dest = s.dest, p.gfx_x = s.x, p.gfx_y = s.y, p.gfx_texth = s.texth;
    gfx.current_font_index = s.font_index;
}

PixelBox call_box(GfxContext& gfx, CacheRecord& record, const DrawCall& c) {
    auto a = [&c](size_t i) { return c.arg(i); };
    const size_t n = c.args.size();
    switch (c.kind) {
    case DrawKind::rect:
    case DrawKind::gradrect: {
        const double x = std::floor(a(0)), y = std::floor(a(1));
        return box_around(x, y, x + std::floor(a(2)), y + std::floor(a(3)), rect_margin);
    }
    case DrawKind::line: return box_around(a(0), a(1), a(2), a(3), shape_margin);
    case DrawKind::lineto: return box_around(c.state.x, c.state.y, a(0), a(1), shape_margin);
    case DrawKind::circle:
    case DrawKind::arc:
    case DrawKind::hq_disc: return box_around(a(0) - a(2), a(1) - a(2), a(0) + a(2), a(1) + a(2), shape_margin);
    case DrawKind::triangle: return box_of_pairs(c.args.data(), n / 2, shape_margin);
    case DrawKind::roundrect:
    case DrawKind::hq_rrect: return box_around(a(0), a(1), a(0) + a(2), a(1) + a(3), shape_margin);
    case DrawKind::drawstr:
    case DrawKind::drawnumber: return box_around(c.state.x, c.state.y, c.state.x, c.state.y, 0);
    case DrawKind::blit: return blit_box(gfx, record, c);
    case DrawKind::hq_line:
        return box_around(a(0), a(1), a(2), a(3), n >= 5 ? hq_margin + a(4) / 2 : hq_margin);
    case DrawKind::hq_arc:
        return box_around(a(0) - a(2), a(1) - a(2), a(0) + a(2), a(1) + a(2), n >= 6 ? hq_margin + a(5) / 2 : hq_margin);
    case DrawKind::hq_area:
        return box_of_pairs(c.points.data(), c.points.size() / 2, std::fabs(a(4)) + hq_margin, a(3));
    case DrawKind::setimgdim:
    case DrawKind::getpixel: return {};
    }
    return {};
}

bool cache_record_call(GfxContext& gfx, Program& program, DrawKind kind, int argc, double* const* args,
                       const std::string* text, const std::vector<double>* points) {
    if (!gfx.cache.record) return false;
    const double first = argc >= 1 ? *args[0] : 0;
    if (kind == DrawKind::blit && argc >= 1 && draws_into_framebuffer(first)) {
        cache_go_live(gfx, program, "blit from the framebuffer", Keepable::no);
    }
    if (kind == DrawKind::setimgdim && argc >= 1) {
        // A skipped call replayed later must find the image as it was.
        const int32_t slot = saturate_to_int32(first);
        if (gfx.cache.record->drawn_images.count(slot) != 0) {
            cache_go_live(gfx, program, "image resized after drawing into it", Keepable::yes);
        } else if (gfx.cache.record->blitted_images.count(slot) != 0) {
            cache_go_live(gfx, program, "image resized after a blit from it", Keepable::yes);
        }
    }
    CacheRecord& record = *gfx.cache.record;
    ++record.call_count;
    if (record.overflowed) return false;

    DrawCall call;
    call.kind = kind;
    call.args.reserve(static_cast<size_t>(std::max(argc, 0)));
    for (int i = 0; i < argc; ++i) call.args.push_back(*args[i]);
    if (text) call.text = *text;
    if (points) call.points = *points;
    call.state = snapshot_gfx_state(gfx, program);
    if (record.stored_bytes + call.bytes() > max_record_bytes) {
        overflow(gfx, program);
        return false;
    }

    hash_call(record, call, gfx.cache.font_generation);
    if (kind == DrawKind::blit && argc >= 1) {
        hash_blit_source(gfx, record, first);
        if (first >= 0) record.blitted_images.insert(saturate_to_int32(first));
    }

    if (kind == DrawKind::setimgdim) {
        note_drawn_image(gfx, record, saturate_to_int32(first));
    } else if (program.gfx_dest >= 0) {
        note_drawn_image(gfx, record, saturate_to_int32(program.gfx_dest));
    }
    if (kind != DrawKind::setimgdim && draws_into_framebuffer(program.gfx_dest)) {
        if (kind == DrawKind::drawstr || kind == DrawKind::drawnumber) {
            record.text_box = static_cast<int32_t>(record.boxes.size());
        }
        record.boxes.push_back(call_box(gfx, record, call));
        record.box_calls.push_back(record.calls.size());
    }
    record.stored_bytes += call.bytes();
    record.calls.push_back(std::move(call));

    const bool handled = !record.live && kind != DrawKind::drawstr && kind != DrawKind::drawnumber &&
                         kind != DrawKind::setimgdim;
    if (handled && kind == DrawKind::lineto && argc >= 2) {
        program.gfx_x = *args[0];
        program.gfx_y = *args[1];
    }
    return handled;
}

void cache_go_live(GfxContext& gfx, Program& program, const char* reason, Keepable keepable) {
    if (!gfx.cache.record) return;
    CacheRecord& record = *gfx.cache.record;
    const bool uncacheable = keepable == Keepable::no;
    if (DrawCache::trace_on() && (uncacheable || !record.live)) {
        DrawCache::trace("cache %d: live (%s)\n", record.cache_id, reason);
    }
    if (uncacheable) record.uncacheable = true;
    if (record.live) return;

    std::unique_ptr<CacheRecord> detached = std::move(gfx.cache.record);
    gfx.flush_hq();
    const GfxState saved = snapshot_gfx_state(gfx, program);
    for (const DrawCall& call : detached->calls) cache_replay_call(gfx, program, call);
    restore_gfx_state(gfx, program, saved);
    detached->live = true;
    gfx.cache.record = std::move(detached);
}

void cache_fix_text_box(GfxContext& gfx, const Program& program) {
    CacheRecord* record = gfx.cache.record.get();
    if (!record || record->text_box < 0 || record->calls.empty()) return;
    const DrawCall& c = record->calls.back();
    const double left = min_nan(c.state.x, program.gfx_x), right_end = max_nan(c.state.x, program.gfx_x);
    const double top = min_nan(c.state.y, program.gfx_y);
    double right = right_end;
    double bottom = max_nan(c.state.y, program.gfx_y) + max_nan(1, c.state.texth);
    if (c.kind == DrawKind::drawstr && c.args.size() >= 4) {
        right = max_nan(right, c.args[2]);
        bottom = max_nan(bottom, c.args[3]);
    }
    record->boxes[static_cast<size_t>(record->text_box)] = box_around(left, top, right, bottom, text_margin);
    record->text_box = -1;
}

bool cache_read_pixel(GfxContext& gfx, Program& program, double& r, double& g, double& b) {
    CacheRecord* record = gfx.cache.record.get();
    if (!record) return false;
    ++record->call_count;
    if (record->overflowed) return false;

    const double dest = program.gfx_dest;
    uint64_t h = hash_step(record->hash, pixel_read_marker);
    for (const double v : {dest, program.gfx_x, program.gfx_y}) h = hash_step(h, v);
    const int32_t slot = saturate_to_int32(dest);
    if (dest >= 0 && record->drawn_images.count(slot) == 0) {
        const Bitmap* image = slot < GfxContext::image_count ? gfx.images[slot].get() : nullptr;
        h = hash_step(h, image ? gfx.cache.drawing_count(image) : uint64_t{0});
    }
    record->hash = h;
    DrawCall read;
    read.kind = DrawKind::getpixel;
    read.state = snapshot_gfx_state(gfx, program);
    record->stored_bytes += read.bytes();
    record->calls.push_back(std::move(read));
    if (record->live) return false;

    const CacheEntry& entry = gfx.cache.entry(record->cache_id);
    bool answerable = !draws_into_framebuffer(dest);
    if (!answerable && !std::isnan(program.gfx_x) && !std::isnan(program.gfx_y)) {
        const int32_t x = saturate_to_int32(program.gfx_x), y = saturate_to_int32(program.gfx_y);
        answerable = std::any_of(entry.kept_rects.begin(), entry.kept_rects.end(), [&](const PixelBox& rect) {
            return x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
        });
    }
    const size_t k = record->reads.size();
    if (entry.kept && answerable && k < entry.kept_reads.size() && entry.kept_reads[k].hash == record->hash) {
        const PixelRead& kept = entry.kept_reads[k];
        r = kept.r, g = kept.g, b = kept.b;
        record->reads.push_back(kept);
        return true;
    }
    cache_go_live(gfx, program, "a pixel read the kept frame cannot answer", Keepable::yes);
    return false;
}

void cache_note_pixel_read(GfxContext& gfx, double r, double g, double b) {
    CacheRecord* record = gfx.cache.record.get();
    if (!record || record->overflowed) return;
    record->reads.push_back({record->hash, r, g, b});
    record->stored_bytes += sizeof(PixelRead);
}

void cache_replay_call(GfxContext& gfx, Program& program, const DrawCall& call) {
    restore_gfx_state(gfx, program, call.state);
    std::vector<double> values = call.args;
    std::vector<double*> args;
    args.reserve(values.size());
    for (double& v : values) args.push_back(&v);
    const int argc = static_cast<int>(args.size());

    if (ArgcBuiltin builtin = plain_builtin(call.kind)) {
        builtin(program, argc, args.data());
        return;
    }
    switch (call.kind) {
    case DrawKind::drawstr:
        if (argc >= 1) draw_text(program, call.text, args.data() + 1, argc - 1, text_mode_draw);
        break;
    case DrawKind::drawnumber:
        if (argc >= 2) gfx_drawnumber(program, args[0], args[1]);
        break;
    case DrawKind::blit:
        if (argc > 2) blit_image(gfx, program, argc, args.data());
        break;
    case DrawKind::setimgdim:
        if (argc > 2) set_image_size(gfx, saturate_to_int32(values[0]), values[1], values[2]);
        break;
    case DrawKind::hq_area: {
        std::vector<HqPoint> points;
        points.reserve(call.points.size() / 2);
        for (size_t i = 0; i + 1 < call.points.size(); i += 2) points.push_back({call.points[i], call.points[i + 1]});
        hq_area_fill(gfx, program, points, call.arg(3), call.arg(4));
        break;
    }
    case DrawKind::getpixel:
        // A read composites the pending fill only when it has a bitmap to read.
        if (gfx.dest_bitmap(program, false)) gfx.flush_hq();
        break;
    default: break;
    }
}

}  // namespace jsfx
