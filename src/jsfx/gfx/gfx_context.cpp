/*
 * Implements the GfxContext members that run per frame or per call: the view's frame start and
 * input, the lazy clear of the framebuffer, the mapping of gfx variables to bitmaps, colours and
 * blend modes, and the trace lines of drawing calls. begin_frame runs before the script's drawing
 * and settles size, scale and per-frame variables; touch_bitmap then reaches
 * first_framebuffer_drawing at the first drawing into the framebuffer. The conversions are static
 * and read only the Program's variables.
 */
#include "jsfx/gfx/gfx_context.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "jsfx/convert.h"
#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

// 0..255 from a 0..1 colour value: times 255, truncated, clamped; NaN gives 0.
int color_channel(double v) {
    const double x = v * 255.0;
    if (!(x > 0.0)) return 0;
    if (x >= 255.0) return 255;
    return static_cast<int>(x);
}

void append_format(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first vsnprintf consumes args, so the second call needs its own copy of the list.
    va_list again;
    va_copy(again, args);
    // Measures the formatted length first; a zero or negative result (empty output or an encoding
    // error) appends nothing.
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const size_t old = out.size();
        // One byte more for the terminating NUL that vsnprintf writes; the next resize drops it
        // again.
        out.resize(old + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + old, static_cast<size_t>(n) + 1, format, again);
        out.resize(old + static_cast<size_t>(n));
    }
    va_end(again);
}

}  // namespace

GfxContext::GfxContext(CacheSetting cache_setting) : cache(cache_setting) {}

GfxContext::~GfxContext() = default;

void GfxContext::begin_frame(Program& program, int32_t width, int32_t height, double scale, FrameReuse reuse) {
    // Composites the batch still pending from the last frame before the framebuffer may be resized
    // under it.
    flush_hq();
    hq_on = program.gfx_hq > 0.5;
    // The view passes a whole-number backing scale; anything that is not a
    // finite number counts as 1 so the view never scales by it.
    if (!std::isfinite(scale)) scale = 1;
    ui_scale = scale > 0 ? scale : 1;
    // Runs once per context, so reopening the editor keeps the script's variables.
    if (!vars_initialised) init_gfx_variables(program);

    // A side below 1 leaves no pixels at all. gfx_w and gfx_h give the size
    // the framebuffer really has, also when a size is refused as too large.
    if (width < 1 || height < 1) width = height = 0;
    const bool resized = framebuffer.width() != width || framebuffer.height() != height;
    // A resized framebuffer is already freshly filled, so the frame counts as cleared and the lazy
    // clear does not run again.
    if (resized) framebuffer.resize(width, height);  // every pixel 0

    if (program.gfx_ext_retina > 0) program.gfx_ext_retina = scale;
    program.gfx_w = framebuffer.width();
    program.gfx_h = framebuffer.height();
    if (resized && program.gfx_clear > -1) clear_framebuffer(program);
    framebuffer_cleared = resized;
    frame_from_scratch_ = false;
    program.gfx_dest = -1;
    program.gfx_a = 1;
    program.gfx_a2 = 1;
    const bool font_selected = current_font_index >= 0 && current_font_index < font_count;
    program.gfx_texth = font_selected && fonts[current_font_index].height >= 1 ? fonts[current_font_index].height : 8;
    // A record already attached is not replaced, so at most one runs.
    if (reuse == FrameReuse::when_repeated && cache_may_run() && !cache.record) start_frame_record(program);
}

void GfxContext::push_char(int32_t code) {
    while (typed_chars.size() >= max_typed_chars) typed_chars.pop_front();
    typed_chars.push_back(code);
}

void GfxContext::set_key_down(int32_t code, bool down) {
    if (down) {
        keys_down.insert(code);
    } else {
        keys_down.erase(code);
    }
}

void GfxContext::set_window_state(bool first, bool second, bool third) {
    // Bit 0 is always set; for example first alone gives 1 + 2 = 3, all three give 15.
    window_state = 1 + 2 * first + 4 * second + 8 * third;
}

void GfxContext::init_gfx_variables(Program& program) {
    program.gfx_r = program.gfx_g = program.gfx_b = 1;
    program.gfx_a = program.gfx_a2 = 1;
    program.gfx_mode = 0;
    program.gfx_texth = 0;
    program.gfx_dest = -1;
    program.mouse_cap = program.mouse_wheel = program.mouse_hwheel = 0;
    typed_chars.clear();
    keys_down.clear();
    vars_initialised = true;
}

void GfxContext::first_framebuffer_drawing(const Program& program, bool overwrites_all) {
    if (program.gfx_clear > -1 && !overwrites_all) clear_framebuffer(program);
    framebuffer_cleared = true;
    // With gfx_clear at -1 or below and no overwrite, the frame draws over the previous picture,
    // so its result depends on more than its calls.
    frame_from_scratch_ = program.gfx_clear > -1 || overwrites_all;
}

const Bitmap* GfxContext::bitmap_named(double number) const {
    // Rejects NaN as well as -2 and below, since NaN fails every comparison.
    if (!(number > -2)) return nullptr;
    if (number < 0) return &framebuffer;
    const int32_t slot = saturate_to_int32(number);
    // The number is 0 or above here, so the saturated slot is never negative; huge values saturate
    // past image_count and give null.
    return slot < image_count ? images[slot].get() : nullptr;
}

Bitmap* GfxContext::image_dest(double dest, bool drawing) {
    const int32_t slot = saturate_to_int32(dest);
    if (slot >= image_count || !images[slot]) return nullptr;
    if (drawing) {
        // Passes false where dest_bitmap passes true for the framebuffer; the sink itself is
        // chosen by the cache.
        if (Bitmap* sink = cache.drawing_sink(false)) return sink;
    }
    return images[slot].get();
}

uint32_t GfxContext::current_color(const Program& program) {
    return make_pixel(color_channel(program.gfx_a2), color_channel(program.gfx_r), color_channel(program.gfx_g),
                      color_channel(program.gfx_b));
}

float GfxContext::current_opacity(const Program& program) { return to_opacity(program.gfx_a); }

int GfxContext::current_blend_mode(const Program& program) {
    const int32_t m = saturate_to_int32(program.gfx_mode);
    const int32_t n = (m >> 4) & 15;
    // Bits 4..7 choose modes 1..5; any other value there falls back to bit 0. gfx_mode 0x21 gives
    // 2, 0x61 gives 6, out of range, so 1.
    return n >= 1 && n <= 5 ? n : m & 1;
}

int GfxContext::blit_mode(const Program& program, bool source_is_framebuffer) {
    const int32_t m = saturate_to_int32(program.gfx_mode);
    int mode = current_blend_mode(program);
    if (!(m & 2) && !source_is_framebuffer) mode |= blend_mode::use_source_alpha;
    if (!(m & 4)) mode |= blend_mode::bilinear;
    return mode;
}

CachedFont* GfxContext::current_font() const {
    if (current_font_index < 0 || current_font_index >= font_count) return nullptr;
    const FontSlot& slot = fonts[current_font_index];
    return slot.height != 0 ? slot.font.get() : nullptr;
}

int32_t GfxContext::current_font_height() const {
    if (current_font_index < 0 || current_font_index >= font_count) return 0;
    return fonts[current_font_index].height;
}

uint32_t GfxContext::clear_color(double gfx_clear) {
    const uint32_t c = static_cast<uint32_t>(saturate_to_int32(gfx_clear));
    // Swaps the low and third bytes and drops the top byte: 0x123456 gives 0x563412.
    return ((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255);
}

void GfxContext::clear_framebuffer(const Program& program) {
    clear_bitmap(framebuffer, clear_color(program.gfx_clear));
}

std::string GfxContext::format_gfx_call(const char* name, int argc, double* const* args, const Program& program) {
    std::string line;
    append_format(line, "%s(", name);
    // Arguments use %.17g so each double is printed to full precision; the state after them uses
    // the shorter %g.
    for (int i = 0; i < argc; ++i) append_format(line, "%s%.17g", i == 0 ? "" : ", ", *args[i]);
    append_format(line, ") rgba=%g,%g,%g,%g mode=%g dest=%g x=%g y=%g\n", program.gfx_r, program.gfx_g,
                  program.gfx_b, program.gfx_a, program.gfx_mode, program.gfx_dest, program.gfx_x, program.gfx_y);
    return line;
}

void GfxContext::write_gfx_call(const char* name, int argc, double* const* args, const Program& program) {
    std::fputs(format_gfx_call(name, argc, args, program).c_str(), stderr);
}

void GfxContext::trace_gfx_text_call(const std::string* text, int argc, double* const* args,
                                     const Program& program) {
    // The check sits here rather than in the caller, unlike trace_gfx_call.
    if (!gfx_trace()) return;
    std::string line;
    append_format(line, "gfx_drawstr '%s' ", text ? text->c_str() : "?");
    line += format_gfx_call("", argc, args, program);
    std::fputs(line.c_str(), stderr);
}

}  // namespace jsfx
