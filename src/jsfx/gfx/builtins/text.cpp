/*
 * Implements the text built-ins and their draw-call cache rows. gfx_setfont turns slot number,
 * face, size and style letters into a slot definition, and redefines the slot only when one of
 * them changed; define_font first takes the cache live and advances the font generation.
 * gfx_drawstr and gfx_drawnumber either hand the call to cache_record_call or draw at the pen
 * through render_text, then call cache_fix_text_box. gfx_measurestr shares draw_text's path in
 * measure mode. The two call rows bound a recorded call from where the pen started to where it
 * ended plus a line, and replay it with the recorded text or arguments.
 */
#include "jsfx/gfx/builtins/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "jsfx/convert.h"
#include "jsfx/gfx/text/builtin_font.h"
#include "jsfx/gfx/cache/call_boxes.h"
#include "jsfx/gfx/cache/recording.h"
#include "jsfx/gfx/text/font_library.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/gfx_coords.h"
#include "jsfx/gfx/text/text_render.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

// Face names longer than this are cut to their first 127 bytes.
constexpr size_t max_face_length = 127;
// Upper bound of gfx_drawnumber's decimals; requests of 40 decimals draw 16.
constexpr int max_number_digits = 16;
// format_number keeps at most this many characters; to_chars reports failure when its 512-byte
// buffer is too small, which yields an empty string.
constexpr size_t max_number_length = 511;

// Index -1 marks the built-in font, and gfx_texth becomes its cell height; selecting it counts as
// success.
double select_builtin_font(Program& p) {
    p.gfx->current_font_index = -1;
    p.gfx_texth = builtin_font::cell;
    return 1;
}

// Bits of one style letter of gfx_setfont's flags (either case), else 0.
uint32_t style_letter_bits(uint8_t byte) {
    // Lower-case letters are folded to upper case, so 'b' and 'B' give the same bits; 'Y' is
    // vertical text read bottom up.
    switch (byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte) {
    case 'B': return font_slot_flags::bold;
    case 'I': return font_slot_flags::italic;
    case 'U': return font_slot_flags::underline;
    case 'R': return font_flags::blur;
    case 'V': return font_flags::invert;
    case 'M': return font_flags::mono;
    case 'S': return font_flags::shadow;
    case 'O': return font_flags::outline;
    case 'Z': return font_flags::vertical;
    case 'Y': return font_flags::vertical | font_flags::bottom_up;
    default: return 0;
    }
}

// The flag word of a flags number: its bytes, lowest first, read as letters
// ('BI' is 66 * 256 + 73); above 0 only, and 2^32 - 1 or more holds none.
uint32_t style_flags(double flags) {
    // The negated test also sends NaN to 0.
    if (!(flags > 0)) return 0;
    // Saturates before the cast, so 1e12 reads as 2^32 - 1, whose four bytes of 255 are no letter.
    uint32_t rest = flags >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(flags);
    uint32_t word = 0;
    // Reads the lowest byte first and stops when no higher byte remains: 16969 gives 73 ('I',
    // italic), then 66 ('B', bold).
    for (;;) {
        word |= style_letter_bits(static_cast<uint8_t>(rest & 255));
        if (rest <= 255) break;
        rest >>= 8;
    }
    return word;
}

void define_font(Program& p, FontSlot& slot, std::string face, int32_t size, uint32_t flags) {
    GfxContext& gfx = *p.gfx;
    // Calls recorded so far must draw with the font they were made with.
    cache_go_live(gfx, p, "font defined", Keepable::yes);
    // Records hashed after this differ from ones made with the old definition.
    ++gfx.cache.font_generation;
    slot.face = std::move(face);
    slot.size = size;
    slot.flags = flags;
    // The cached font and the font library are made once and reused by later definitions.
    if (!slot.font) slot.font = std::make_unique<CachedFont>();
    if (!gfx.font_library) gfx.font_library = std::make_shared<FontLibrary>();
    std::unique_ptr<FontFace> system_font =
        FontFace::create(*gfx.font_library, slot.face, size, flags & font_slot_flags::bold,
                         flags & font_slot_flags::italic, flags & font_slot_flags::underline);
    // Height 0 marks a slot whose system font could not be made, which set_font reports as 0; a
    // size of 0 or below still gives a line of 1.
    slot.height = system_font ? std::max(size, 1) : 0;
    // Bold, italic and underline went into the face itself, so the cached font gets the remaining
    // effect flags and takes ownership of the face.
    slot.font->set_face(std::move(system_font), (flags & ~font_slot_flags::styles) | font_flags::owns_face);
}

// n with the given number of decimals, independent of the process locale.
std::string format_number(double n, int decimals) {
    char text[max_number_length + 1];
    // Formats with fixed decimals without consulting the locale, so the decimal point is always
    // '.'.
    const auto [end, error] = std::to_chars(text, text + sizeof text, n, std::chars_format::fixed, decimals);
    if (error != std::errc()) return {};
    return std::string(text, std::min<size_t>(static_cast<size_t>(end - text), max_number_length));
}

}  // namespace

double set_font(Program& p, int argc, double* const* args) {
    GfxContext& gfx = *p.gfx;
    if (argc < 1) return select_builtin_font(p);
    // Slot numbers start at 1: 1.7 floors to 1 and selects fonts[0]. NaN fails the range test
    // below and selects the built-in font.
    const double index = std::floor(*args[0]) - 1;
    if (!(index >= 0 && index < GfxContext::font_count)) return select_builtin_font(p);
    FontSlot& slot = gfx.fonts[static_cast<size_t>(index)];

    if (argc >= 2) {
        // With only a face given, args[2] is not read and the size is 10.
        const int32_t size = argc == 2 ? 10 : saturate_to_int32(*args[2]);
        const std::string* named = p.get_string(*args[1]);
        // A missing, empty or NUL-led name falls back to "Arial".
        std::string face = named && !named->empty() && (*named)[0] != '\0' ? named->substr(0, max_face_length)
                                                                           : std::string("Arial");
        const uint32_t flags = argc >= 4 ? style_flags(*args[3]) : 0;
        // Repeating the same definition neither takes the cache live nor bumps the font
        // generation.
        if (flags != slot.flags || size != slot.size || face != slot.face) {
            define_font(p, slot, std::move(face), size, flags);
        }
    }

    // A slot that was never defined selects the built-in font.
    if (!slot.font) return select_builtin_font(p);
    // The current font and gfx_texth are left as they were.
    if (slot.height == 0) return 0;
    gfx.current_font_index = static_cast<int32_t>(index);
    p.gfx_texth = slot.height;
    return 1;
}

double gfx_setfont(Program& p, int argc, double* const* args) {
    // Without a context the call is neither traced nor run.
    if (!p.gfx) return 0;
    GfxContext::trace_gfx_call("gfx_setfont", argc, args, p);
    return set_font(p, argc, args);
}

void draw_text(Program& p, std::string_view text, double* const* args, int argc, int mode) {
    GfxContext& gfx = *p.gfx;
    Bitmap* target = gfx.dest_bitmap(p, true);
    // An empty text leaves w and h untouched in measure mode.
    if (!target || text.empty()) return;
    if (mode == text_mode_measure) {
        // args[0] and args[1] are w and h here, since draw_string has already stepped past the
        // string id.
        if (argc < 2) return;
        const TextSize size = measure_text(gfx.current_font(), text);
        *args[0] = static_cast<double>(size.width);
        *args[1] = static_cast<double>(size.height);
        return;
    }
    gfx.flush_hq();
    TextBox box;
    // Without flags, right and bottom the text is drawn from the pen unaligned and unclipped.
    uint32_t flags = text_flags::no_clip;
    if (argc >= 3) {
        flags = static_cast<uint32_t>(saturate_to_int32(*args[0])) & render_flag_mask;
        box.right = saturate_to_int32(*args[1]);
        box.bottom = saturate_to_int32(*args[2]);
    }
    gfx.touch_bitmap(target, p);
    // A pen that floor_coord cannot place draws nothing and leaves gfx_x and gfx_y as they were.
    const std::optional<int32_t> x = floor_coord(p.gfx_x), y = floor_coord(p.gfx_y);
    if (!x || !y) return;
    box.left = *x, box.top = *y;
    // render_text moves this to the top of the last line drawn, which becomes the new gfx_y.
    int64_t last_line_top = *y;
    const int64_t end_x = render_text(*target, box, gfx.current_font(), text, GfxContext::current_color(p),
                                      GfxContext::current_opacity(p), GfxContext::current_blend_mode(p), flags,
                                      &last_line_top);
    p.gfx_x = static_cast<double>(end_x);
    p.gfx_y = static_cast<double>(last_line_top);
}

void draw_string(Program& p, double* const* args, int argc, int mode) {
    const std::string* text = p.get_string(*args[0]);
    // Shifting past the string id lets draw_text find flags, right and bottom, or w and h, at
    // index 0.
    draw_text(p, text ? std::string_view(*text) : bad_string_text, args + 1, argc - 1, mode);
}

// --- How the draw-call cache records and replays these calls ---------------

namespace {

// The box of a text call once drawn: from where it started to where it
// ended, at least a line (gfx_texth, at least 1) down; with gfx_drawstr's
// right and bottom arguments, out to them.
PixelBox drawn_text_box(const BoxInput& in, std::optional<double> right_limit, std::optional<double> bottom_limit) {
    // Example: pen (10, 20) to end (60, 20) with gfx_texth 8 gives 10..60 by 20..28 before the
    // text margin of 4.
    const GfxState& s = in.call.state();
    const double left = min_nan(s.x, in.end_x), top = min_nan(s.y, in.end_y);
    double right = max_nan(s.x, in.end_x);
    double bottom = max_nan(s.y, in.end_y) + max_nan(1, s.texth);
    // With limits, right 100 widens the box to 100; a limit inside the drawn span does not shrink
    // it.
    if (right_limit) right = max_nan(right, *right_limit);
    if (bottom_limit) bottom = max_nan(bottom, *bottom_limit);
    return box_around(left, top, right, bottom, box_margin::text);
}

std::optional<PixelBox> string_box(const BoxInput& in) {
    const CallView& c = in.call;
    // args[2] and args[3] are right and bottom; with fewer arguments the text was drawn unclipped
    // and only its drawn span counts.
    if (c.args.size() < 4) return drawn_text_box(in, std::nullopt, std::nullopt);
    return drawn_text_box(in, c.args[2], c.args[3]);
}
std::optional<PixelBox> number_box(const BoxInput& in) { return drawn_text_box(in, std::nullopt, std::nullopt); }

// A string draws the text it had when recorded.
void replay_string(GfxContext&, Program& p, const CallView& c) {
    // Without a string id there is nothing to draw.
    if (c.args.empty()) return;
    const ReplayArgs args(c.args);
    // Draws the text kept at recording time, so a string changed since then does not alter the
    // replay; + 1 skips the string id.
    draw_text(p, c.text, args.pointers() + 1, args.count() - 1, text_mode_draw);
}

void replay_number(GfxContext&, Program& p, const CallView& c) {
    // Both n and digits must have been recorded.
    if (c.args.size() < 2) return;
    const ReplayArgs args(c.args);
    gfx_drawnumber(p, args.pointers()[0], args.pointers()[1]);
}

// Text calls run even while a record is not live, because their box is known only once the pen has
// moved.
constexpr DrawCallType drawstr_call{DrawKind::drawstr, CallRole::draws_text, string_box, replay_string};
constexpr DrawCallType drawnumber_call{DrawKind::drawnumber, CallRole::draws_text, number_box, replay_number};

}  // namespace

double gfx_measurestr(Program& p, double* str, double* w, double* h) {
    // The value is read before drawing, and is returned even when nothing is drawn.
    const double result = *str;
    if (!p.gfx) return result;
    // Same layout as gfx_drawstr's arguments, so draw_string finds w and h at index 1 and 2.
    double* const args[] = {str, w, h};
    draw_string(p, args, 3, text_mode_measure);
    return result;
}

double gfx_drawstr(Program& p, int argc, double* const* args) {
    // The string is looked up once, for the trace and for the recorded text.
    const std::string* named = argc >= 1 ? p.get_string(*args[0]) : nullptr;
    GfxContext::trace_gfx_text_call(named, argc, args, p);
    if (argc < 1) return 0;
    const double result = *args[0];
    if (!p.gfx) return result;
    if (p.gfx->cache.record) {
        const std::string_view text = named ? std::string_view(*named) : bad_string_text;
        // When the cache takes the call it is not drawn here; otherwise drawing goes on as usual.
        if (cache_record_call(*p.gfx, p, drawstr_call, argc, args, text)) return result;
    }
    draw_string(p, args, argc, text_mode_draw);
    cache_fix_text_box(*p.gfx, p);
    return result;
}

namespace {

void draw_number(Program& p, double value, double digits) {
    GfxContext& gfx = *p.gfx;
    Bitmap* target = gfx.dest_bitmap(p, true);
    if (!target) return;
    gfx.flush_hq();
    gfx.touch_bitmap(target, p);
    // Digits are clamped to 0..16, so -3 draws no decimals and 40 draws 16.
    const int decimals = std::clamp(saturate_to_int32(digits + 0.5), 0, max_number_digits);
    const std::string text = format_number(value, decimals);
    const std::optional<int32_t> x = floor_coord(p.gfx_x), y = floor_coord(p.gfx_y);
    if (!x || !y) return;
    // A zero box with no_clip draws one unaligned run; gfx_y is not moved since no line top is
    // asked for.
    const TextBox box{*x, *y, 0, 0};
    p.gfx_x = static_cast<double>(render_text(*target, box, gfx.current_font(), text, GfxContext::current_color(p),
                                              GfxContext::current_opacity(p), GfxContext::current_blend_mode(p),
                                              text_flags::no_clip, nullptr));
}

}  // namespace

double gfx_drawnumber(Program& p, double* n, double* digits) {
    const double value = *n;
    if (!p.gfx) return value;
    double* const args[] = {n, digits};
    // Recording happens only when a record runs and cache_record_call accepts the call.
    if (p.gfx->cache.record && cache_record_call(*p.gfx, p, drawnumber_call, 2, args)) return value;
    draw_number(p, value, *digits);
    cache_fix_text_box(*p.gfx, p);
    return value;
}

}  // namespace jsfx
