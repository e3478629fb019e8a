#pragma once
// Drawing state of one editor: the framebuffer that @gfx draws into and the
// view shows, image and font slots, the input the view collects, the pending
// anti-aliased fill and the draw-call cache's state.
//
// One context lives as long as the plug-in instance (not as long as an open
// editor), so closing and reopening the editor keeps the picture, images,
// fonts and gfx variables. Everything here runs on the editor's thread;
// nothing is locked.
//
// The view drives each frame: begin_frame, the program's on_gfx, end_frame,
// then it reads the framebuffer (and looks for changed pixels only when
// framebuffer_cleared is set). The framebuffer is cleared lazily: only the
// first drawing call into it in a frame clears it to gfx_clear, so a frame
// that draws nothing keeps the previous picture.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/cache/draw_cache.h"
#include "jsfx/gfx/raster/style.h"
#include "jsfx/gfx/text/font_slot.h"
#include "jsfx/gfx/hq/accumulator.h"
#include "jsfx/gfx/hq/shapes.h"
#include "jsfx/gfx/hq/kept_batches.h"
#include "jsfx/gfx/hq/recipe.h"
#include "jsfx/program.h"

namespace jsfx {

class FontLibrary;
class Program;

// Whether a frame is recorded before it is drawn, so that a repeat of the
// last recorded frame leaves the framebuffer as it is: for frames likely to
// repeat the last one (a view's idle frames). Recording runs only where the
// cache may (gfx_hq on, the cache not turned off); a frame that repeats
// nothing draws at its end.
enum class FrameReuse { no, when_repeated };

class GfxContext {
public:
    using MenuCallback = std::function<int32_t(const char* text, int32_t x, int32_t y)>;

    static constexpr int image_count = 1024;
    static constexpr int font_count = 128;
    static constexpr size_t max_typed_chars = 256;

    explicit GfxContext(CacheSetting cache_setting = CacheSetting::from_environment);
    ~GfxContext();
    GfxContext(const GfxContext&) = delete;
    GfxContext& operator=(const GfxContext&) = delete;

    // --- Frame protocol and input, called by the view -------------------

    // Starts a frame of width by height pixels at the given scale (1, or the
    // display's whole-number backing scale when gfx_ext_retina is above 0).
    void begin_frame(Program& program, int32_t width, int32_t height, double scale,
                     FrameReuse reuse = FrameReuse::no);
    // Composites the pending anti-aliased fill. A cache bracket the frame
    // left open draws what it skipped and is dropped; a recorded frame draws
    // unless it repeated the last one (defined with the cache's recording,
    // in cache/frame_end.cpp).
    void end_frame();
    // The draw-call cache may run this frame (its brackets, a frame's
    // record): gfx_hq was on when the frame began and the cache is not off.
    bool cache_may_run() const { return hq_on && !cache.disabled; }
    // The last frame repeated the last recorded one call for call: nothing
    // was drawn, and the framebuffer holds its picture.
    bool frame_reused() const { return frame_reused_; }

    uint32_t* framebuffer_bits() { return framebuffer.bits(); }
    int32_t framebuffer_width() const { return framebuffer.width(); }
    int32_t framebuffer_height() const { return framebuffer.height(); }
    int32_t framebuffer_row_span() const { return framebuffer.row_span(); }

    // Queues a typed character; the queue keeps the 256 most recent.
    void push_char(int32_t code);
    void set_key_down(int32_t code, bool down);
    void set_window_state(bool first, bool second, bool third);

    // --- Rules shared by the drawing built-ins --------------------------

    // Sets the gfx variables to their start values; runs once, at the first frame.
    void init_gfx_variables(Program& program);
    // Counts a drawing call into the bitmap and performs the frame's
    // deferred clear when the bitmap is the framebuffer. Every built-in that
    // draws calls it on its target just before drawing. A call that writes
    // one word into every pixel without reading any (`overwrites_all`) makes
    // the clear needless, and it is skipped.
    void touch_bitmap(Bitmap* bitmap, Program& program, bool overwrites_all = false) {
        if (!bitmap) return;
        cache.count_drawing(bitmap);
        if (bitmap == &framebuffer && !framebuffer_cleared) first_framebuffer_drawing(program, overwrites_all);
    }
    // The drawing style of the script's variables, through `cache`: converted
    // only when a variable changed since the cache's last call.
    static const DrawStyle& cached_style(const Program& program, DrawStyleCache& cache) {
        const DrawStyleInputs inputs{program.gfx_r, program.gfx_g, program.gfx_b,
                                     program.gfx_a2, program.gfx_a, program.gfx_mode};
        if (!cache.matches(inputs)) {
            cache.store(inputs, {current_color(program), current_opacity(program), current_blend_mode(program)});
        }
        return cache.style();
    }
    // The bitmap gfx_dest names: the framebuffer below 0 (and above -2), an
    // image slot 0..1023 that holds an image, else null. A drawing call gets
    // the cache's one-pixel sink instead while a cache record runs that is
    // not live, and in place of the framebuffer while a restored region
    // replays its image drawing.
    Bitmap* dest_bitmap(Program& program, bool drawing) {
        const double dest = program.gfx_dest;
        if (!(dest > -2)) return nullptr;
        if (dest >= 0) return image_dest(dest, drawing);
        if (drawing) {
            if (Bitmap* sink = cache.drawing_sink(true)) return sink;
        }
        return &framebuffer;
    }
    // The bitmap a number names by the same rule, never the cache's sink:
    // the framebuffer between -2 and 0, an image slot that holds an image,
    // else null.
    const Bitmap* bitmap_named(double number) const;
    // The drawing colour gfx_r, gfx_g, gfx_b with gfx_a2 as alpha, each
    // truncated to 0..255.
    static uint32_t current_color(const Program& program);
    // The opacity every drawing call hands on: gfx_a as a float, unclamped.
    static float current_opacity(const Program& program);
    // Blend mode 0..5 from gfx_mode.
    static int current_blend_mode(const Program& program);
    // Mode word of a blit: the blend mode, source alpha unless gfx_mode has
    // bit 2 or the source is the framebuffer, bilinear unless it has bit 4.
    static int blit_mode(const Program& program, bool source_is_framebuffer);
    // The selected slot's font, or null for the built-in 8 by 8 font.
    CachedFont* current_font() const;
    // The selected slot's line height, or 0 for the built-in font.
    int32_t current_font_height() const;
    // Composites the pending anti-aliased fill into its target. Every other
    // operation on a bitmap calls it first, so the picture keeps the order
    // of the calls.
    void flush_hq() {
        if (hq_pending()) flush_hq_batch();
    }
    // An anti-aliased batch waits to be composited.
    bool hq_pending() const { return hq.holds_coverage() || !hq_recipe.empty(); }
    // The one entry of every anti-aliased fill: the shape's coverage joins
    // the pending batch when target, colour, opacity and blend mode are the
    // batch's, else the batch is composited first. A null target or a shape
    // that draws nothing does nothing at all. The batch waits as its recipe,
    // so that a batch an earlier frame drew composites the coverage kept
    // from it.
    void hq_fill(Program& program, Bitmap* target, std::span<const HqContour> shape);
    // hq_fill of a shape the caller knows draws: it has a contour and no
    // NaN coordinate, as a builder makes it from numbers that are not NaN
    // (the stroke of a line, for one). Skips the scan for NaN.
    void hq_fill_drawable(Program& program, Bitmap& target, std::span<const HqContour> shape);
    // hq_fill of a line stroke whose end points are not NaN.
    void hq_stroke(Program& program, Bitmap& target, const HqStroke& stroke);

    // The clear colour of a gfx_clear value: red from its low byte, green
    // from the middle byte, blue from the third, alpha 0.
    static uint32_t clear_color(double gfx_clear);

    // Trace of a drawing call on standard error while JSFX_GFX_TRACE is set:
    // name(arg, arg) rgba=r,g,b,a mode=m dest=d x=x y=y
    // Every drawing call passes here, so the check of JSFX_GFX_TRACE is inline.
    static void trace_gfx_call(const char* name, int argc, double* const* args, const Program& program) {
        if (gfx_trace()) write_gfx_call(name, argc, args, program);
    }
    // gfx_drawstr's trace: "gfx_drawstr 'text' " (or '?' for a missing
    // text), then the common line with an empty name.
    static void trace_gfx_text_call(const std::string* text, int argc, double* const* args,
                                    const Program& program);
    // The trace line without the check of JSFX_GFX_TRACE.
    static std::string format_gfx_call(const char* name, int argc, double* const* args, const Program& program);
    // JSFX_GFX_TRACE is set; read once per process.
    static bool gfx_trace() {
        static const bool enabled = std::getenv("JSFX_GFX_TRACE") != nullptr;
        return enabled;
    }

    // --- Fields ----------------------------------------------------------

    MenuCallback menu_callback;
    // The draw-call cache: its running record, kept entries, and the
    // drawing counts and font generation its hashes read.
    DrawCache cache;
    MemBitmap framebuffer{0, 0, 4};
    std::unique_ptr<MemBitmap> blit_temp;
    bool framebuffer_cleared = false;
    bool vars_initialised = false;
    std::array<std::unique_ptr<Bitmap>, image_count> images;
    std::array<FontSlot, font_count> fonts;
    int32_t current_font_index = -1;
    // The installed fonts that font slots are made from, loaded at the first
    // font definition.
    std::shared_ptr<FontLibrary> font_library;
    std::deque<int32_t> typed_chars;
    std::vector<std::string> dropped_files;
    std::set<int32_t> keys_down;
    int32_t window_state = 7;
    bool hq_on = false;
    double ui_scale = 1;
    HqAccumulator hq;
    // The pending batch's fills as their recipe, not yet in hq, while hq
    // holds nothing of the batch.
    HqRecipe hq_recipe;
    // Where the recipe's fills are built when they are added: a fill that
    // joins the batch may still be in hq_shape.
    HqShapeBuffer hq_recipe_shape;
    // Batches of recent frames with their coverage.
    HqKeptBatches hq_batches;
    // Where a batch's coverage is copied before it is kept.
    HqKeptCoverage hq_kept_scratch;
    // Where the anti-aliased built-ins build their shapes, reused call after call.
    HqShapeBuffer hq_shape;
    Bitmap* hq_target = nullptr;
    uint32_t hq_color = 0;
    float hq_alpha = 0;
    int32_t hq_mode = 0;
    // The style of the last anti-aliased fill and the variables it came from.
    DrawStyleCache hq_style;
    // The style of the last exact line.
    DrawStyleCache line_style;

private:
    // trace_gfx_call's line, written without the check.
    static void write_gfx_call(const char* name, int argc, double* const* args, const Program& program);
    void clear_framebuffer(const Program& program);
    // flush_hq's composite of a pending batch.
    void flush_hq_batch();
    // The steps every anti-aliased fill shares: the pending batch is
    // composited unless target and style are its own, then the fill joins it.
    void join_hq_batch(Program& program, Bitmap& target);
    // Adds the recipe's fills to hq, and then drops the recipe.
    void add_recipe();
    // Adds the recipe's fills to hq.
    void build_recipe();
    // A fill joins the recipe, or hq once hq holds part of the batch.
    template <class AddToRecipe, class Build>
    void join_recipe(int32_t width, int32_t height, AddToRecipe&& add_to_recipe, Build&& build);
    // dest_bitmap of an image slot (gfx_dest 0 or above).
    Bitmap* image_dest(double dest, bool drawing);
    // touch_bitmap's deferred clear.
    void first_framebuffer_drawing(const Program& program, bool overwrites_all);
    void start_frame_record(Program& program);
    void end_frame_record();

    bool frame_reused_ = false;
    // This frame's first drawing into the framebuffer cleared it or wrote
    // every pixel: its picture comes from its calls alone.
    bool frame_from_scratch_ = false;
};

}  // namespace jsfx
