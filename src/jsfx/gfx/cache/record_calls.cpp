/*
 * Stores drawing calls in a record's compact form and draws them again. Short argument lists sit
 * inline in the DrawCall; longer ones and all point pairs go to the shared values vector, and text
 * goes to the texts string, each found by an offset and a size. Every call keeps a snapshot of the
 * drawing state, which is put back before the call is replayed.
 */
#include "jsfx/gfx/cache/record_calls.h"

#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program.h"

namespace jsfx {

const DrawCall& store_call(CacheRecord& record, const DrawCallType& type, std::span<double* const> args,
                           std::string_view text, std::span<const HqPoint> points, const GfxState& state) {
    DrawCall& call = record.calls.emplace_back();
    call.type = &type;
    call.state = state;
    call.arg_count = static_cast<uint32_t>(args.size());
    // The pointed-to values are copied, so the stored call keeps the values they have at this
    // moment.
    if (args.size() <= inline_call_args) {
        for (size_t i = 0; i < args.size(); ++i) call.inline_args[i] = *args[i];
    } else {
        call.args_at = static_cast<uint32_t>(record.values.size());
        for (const double* v : args) record.values.push_back(*v);
    }
    if (!points.empty()) {
        // Points are stored as x then y, so the size counts values: 3 points give a size of 6.
        call.points = {static_cast<uint32_t>(record.values.size()), static_cast<uint32_t>(2 * points.size())};
        for (const HqPoint& p : points) record.values.insert(record.values.end(), {p.x, p.y});
    }
    if (!text.empty()) {
        call.text = {static_cast<uint32_t>(record.texts.size()), static_cast<uint32_t>(text.size())};
        record.texts.append(text);
    }
    return call;
}

GfxState snapshot_gfx_state(const GfxContext& gfx, const Program& p) {
    return {p.gfx_r, p.gfx_g,    p.gfx_b, p.gfx_a, p.gfx_a2, p.gfx_mode, p.gfx_dest,
            p.gfx_x, p.gfx_y, p.gfx_texth, gfx.current_font_index};
}

void restore_gfx_state(GfxContext& gfx, Program& p, const GfxState& s) {
    p.gfx_r = s.r, p.gfx_g = s.g, p.gfx_b = s.b, p.gfx_a = s.a, p.gfx_a2 = s.a2;
    p.gfx_mode = s.mode, p.gfx_dest = s.dest, p.gfx_x = s.x, p.gfx_y = s.y, p.gfx_texth = s.texth;
    gfx.current_font_index = s.font_index;
}

// The state is not put back after the replay. Callers such as draw_matched and cache_go_live save
// the state before a run of replays and restore it after.
void cache_replay_call(GfxContext& gfx, Program& program, const CacheRecord& record, const DrawCall& call) {
    restore_gfx_state(gfx, program, call.state);
    call.type->replay(gfx, program, record.view(call));
}

}  // namespace jsfx
