#pragma once
// A plain, step-by-step @sample of the envelope shaper, kept as the yardstick
// for the program's optimised one: every step computes every value afresh and
// stores it in the script variable it names, in the documented order.
#include <cmath>

#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"

namespace jsfx::test {

// Samples at or beyond this magnitude, and non-finite ones, are taken as 0
// before anything else sees them (the product's guard against broken input).
inline constexpr double reference_input_limit = 1e5;

inline void reference_sample(Kaltrop_Program& p) {
    using script::cell;
    using script::flush;
    using script::max;
    using script::min;
    using script::truth;

    double& spl0 = p.spl[0];
    double& spl1 = p.spl[1];
    if (!(std::fabs(spl0) < reference_input_limit)) spl0 = 0;
    if (!(std::fabs(spl1) < reference_input_limit)) spl1 = 0;

    // 1. Input gain.
    if (std::fabs(p.ig - 1) >= 1e-5) {
        spl0 = flush(spl0 * p.ig);
        spl1 = flush(spl1 * p.ig);
    }
    // 2. Level.
    p.v = flush(max(std::fabs(spl0), std::fabs(spl1)));
    // 3, 4. Fast and slow followers with hold.
    auto follow = [&p](double& level, double& counter, double factor) {
        if (p.v >= level) {
            level = p.v;
            counter = p.hold;
        } else if (counter > 0) {
            counter = flush(counter - 1);
        } else {
            level = flush(level * factor);
        }
    };
    follow(p.e, p.hc, p.rel_f);
    follow(p.es2, p.hc2, p.rel_s);
    // 5, 6. Average and running maximum.
    p.sl = flush(p.sl + (p.e - p.sl) * p.c_slow);
    p.mxl = flush(max(p.mxl * p.c_max, p.e));
    // 7. Onset ratio.
    p.jump = flush(p.e / (p.sl + 1e-12));
    // 8. Onset.
    if (truth(p.armed) && p.jump > 2 && p.e > 0.001 && p.e > 0.0316 * p.mxl) {
        p.pk = p.e;
        p.t0 = p.ns;
        p.armed = 0;
        cell(p, p.hit_b + script::mod(p.hit_w, p.hit_n)) = flush(std::floor((p.ns + p.la) / p.blk));
        p.hit_w = flush(p.hit_w + 1);
    }
    // 9. Re-arm.
    if (!truth(p.armed) && p.jump < 1.26) p.armed = 1;
    // 10. Peak.
    if (p.e > p.pk) p.pk = p.e;
    // 11. Attack envelope.
    if (p.e >= p.ea)
        p.ea = flush(p.ea + (p.e - p.ea) * p.c_att);
    else
        p.ea = p.e;
    // 12. Decibel values.
    p.e_db = flush(p.db_ln * std::log(p.e + 1e-12));
    p.dd = flush(min(0, p.e_db - p.db_ln * std::log(p.pk)));
    p.dr = flush(min(0, p.zone_db + p.dd));
    // 13. Gain computer.
    p.g = 0;
    if (script::equal(p.mode, 0)) {
        p.g = flush(max(-60, min(p.boost_db, -2 * p.amt * (p.e_db - p.db_ln * std::log(p.es2 + 1e-12)))));
    } else if (script::equal(p.mode, 1)) {
        if (p.kr < 1)
            p.g = flush(min(p.boost_db, min(-p.dr, p.floor_db) * (1 - p.kr)));
        else
            p.g = flush(max(-p.cut_db, (p.kr - 1) * p.dr));
    } else if (p.t0 >= 0) {
        p.tt = flush(-60 * (p.ns - p.t0) / p.t60);
        if (p.tt - p.dd > 0)
            p.g = flush(min(p.boost_db, p.tt - max(p.dd, -p.floor_db)));
        else
            p.g = flush(max(-p.cut_db, p.tt - p.dd));
    }
    // 14. Body shaping.
    if (p.t0 >= 0) {
        p.u = flush(min(1, -p.dd / p.zone_db));
        p.g = flush(p.g + (3 - 2 * p.u) * (p.u * p.u) * p.sus + max(p.dd, -p.zone_db) * (p.kd - 1));
        p.g = flush(max(-p.cut_db, min(p.boost_db, p.g)));
    }
    // 15. Low-level fade.
    if (p.e < 3e-5 && p.g > 0) p.g = flush(p.g * max(0, (p.e_db + 110) / 20));
    // 16. Gain smoothing.
    if (std::fabs(p.g) >= std::fabs(p.gs))
        p.gs = flush(p.gs + (p.g - p.gs) * p.g_slow);
    else
        p.gs = flush(p.gs + (p.g - p.gs) * p.g_fast);
    // 17. Attack punch.
    if (std::fabs(p.punch) < 1e-5)
        p.at = 0;
    else
        p.at = flush(max(-24, min(12, p.punch * (p.e_db - p.db_ln * std::log(p.ea + 1e-12)))));
    p.ga = flush(p.ga + (p.at - p.ga) * p.g_att);
    // 18. Look-ahead.
    if (truth(p.la)) {
        p.x0 = cell(p, p.dly_l + p.dpos);
        p.x1 = cell(p, p.dly_r + p.dpos);
        cell(p, p.dly_l + p.dpos) = spl0;
        cell(p, p.dly_r + p.dpos) = spl1;
        p.dpos = flush(p.dpos + 1);
        if (p.dpos >= p.la) p.dpos = 0;
    } else {
        p.x0 = spl0;
        p.x1 = spl1;
    }
    // 19. Apply.
    p.gg = flush(p.gs + p.ga);
    if (std::fabs(p.gg) < 1e-5) {
        spl0 = p.x0;
        spl1 = p.x1;
    } else {
        p.gl = flush(std::exp(p.gg * p.ln10_20));
        spl0 = flush(p.x0 * p.gl);
        spl1 = flush(p.x1 * p.gl);
    }
    // 20. Display capture.
    p.xm = flush((p.x0 + p.x1) / 2);
    p.ym = flush((spl0 + spl1) / 2);
    if (!truth(p.bfill)) {
        p.imn = p.imx = p.xm;
        p.omn = p.omx = p.ym;
    } else {
        p.imn = min(p.imn, p.xm);
        p.imx = max(p.imx, p.xm);
        p.omn = min(p.omn, p.ym);
        p.omx = max(p.omx, p.ym);
    }
    p.bfill = flush(p.bfill + 1);
    if (p.bfill >= p.blk) {
        p.rb = script::mod(p.bc, p.ring_n);
        cell(p, p.wi_mx + p.rb) = p.imx;
        cell(p, p.wi_mn + p.rb) = p.imn;
        cell(p, p.wo_mx + p.rb) = p.omx;
        cell(p, p.wo_mn + p.rb) = p.omn;
        p.bc = flush(p.bc + 1);
        p.bfill = 0;
    }
    // 21. Sample counter.
    p.ns = flush(p.ns + 1);
    // 22. Output gain.
    if (std::fabs(p.og - 1) >= 1e-5) {
        spl0 = flush(spl0 * p.og);
        spl1 = flush(spl1 * p.og);
    }
}

}  // namespace jsfx::test
