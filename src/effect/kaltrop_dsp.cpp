// @slider, @block and @sample: the envelope shaper's signal path.
//
// @sample computes every value of the plain reading, operation by operation,
// so its output and every variable it stores are bit for bit those of the
// step-by-step version kept with the tests. What makes it fast:
// - a logarithm or exponential whose argument did not change is reused (a
//   hit's peak changes only at onsets, a held level not at all);
// - the mode and the attack switch are fixed per block (one compiled form
//   each);
// - the flush rule for stored results (non-finite values and magnitudes
//   below 2^-1021 become 0, -0 becomes +0) would cost a test per result.
//   @block checks that the parameters and constants lie in ranges where,
//   as long as the input is ordinary audio (magnitudes from 1e-200 to the
//   input limit) and the look-ahead holds only what such input left there,
//   every result is finite and either 0 or far above 2^-1021, apart from the
//   gains that decay toward 0 and a few results that can be -0. Only those
//   are tested. Other frames, and the frames that read what they left in
//   the look-ahead, take the exact form, which tests every result.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/convert.h"

namespace jsfx {

using script::cell;
using script::flush;
using script::max;
using script::min;
using script::truth;

namespace {

// Input samples that are not finite or absurdly large (a broken upstream
// plug-in, not audio) are taken as silence, so that they can neither reach
// the output nor leave the detector stuck for minutes after them.
constexpr double input_limit = 1e5;

// The fast form's input: magnitudes from this floor up to the input limit.
constexpr double ordinary_floor = 1e-200;
// Parameters the fast form accepts: 0 or magnitudes in [range_low, range_high].
constexpr double range_low = 1e-30;
constexpr double range_high = 1e30;

constexpr double level_offset = 1e-12;  // keeps ln() of a silent level finite

double sanitized(double x) { return std::fabs(x) < input_limit ? x : 0.0; }
// The fast forms' input test, a magnitude in [ordinary_floor, input_limit).
// Magnitudes of doubles order like their bit patterns (NaN above infinity),
// so one unsigned comparison decides it.
uint64_t above_floor(double x) {
    return (std::bit_cast<uint64_t>(x) & 0x7fffffffffffffffu) - std::bit_cast<uint64_t>(ordinary_floor);
}
constexpr uint64_t ordinary_span = std::bit_cast<uint64_t>(input_limit) - std::bit_cast<uint64_t>(ordinary_floor);
bool ordinary(double a, double b) { return std::max(above_floor(a), above_floor(b)) < ordinary_span; }

// exp(db * ln10_20) for a gain in dB that differs from 0 dB, else exactly 1.
double gain_factor(double db, double ln10_20) { return std::fabs(db) < 1e-5 ? 1 : flush(std::exp(db * ln10_20)); }

bool in_range(double x) { return std::fabs(x) >= range_low && std::fabs(x) <= range_high; }
bool zero_or_in_range(double x) { return x == 0 || in_range(x); }
bool factor(double x) { return x >= 1e-20 && x <= 1; }
bool whole(double x, double limit) { return x >= 0 && x <= limit && x == std::floor(x); }

// How a computed result is stored.
template <bool Exact>
struct Store;

// The plain rule, for every result.
template <>
struct Store<true> {
    static double any(double x) { return flush(x); }
    static double signed_zero(double x) { return flush(x); }
    static double small(double x) { return flush(x); }
};

// The fast forms' rule. `any`: the result is finite and either +0 or far
// above 2^-1021. `signed_zero`: the same, but it may be -0, which stores as
// +0. `small`: finite, but it may be tiny.
template <>
struct Store<false> {
    static double any(double x) { return x; }
    static double signed_zero(double x) { return x + 0.0; }
    static double small(double x) {
        // A branch, not a select: these values are rarely tiny, and the
        // test then stays off the path from one frame's gain to the next.
        if (__builtin_expect(std::fabs(x) < script::flush_limit, 0)) return 0.0;
        return x;
    }
};

// A peak follower with hold: a level at or above it is taken at once and
// held for `hold` frames; then it decays by `factor` per frame.
template <bool Exact>
[[gnu::always_inline]] inline double follow(double level, double& value, double& counter, double hold,
                                            double factor) {
    if (level >= value) {
        value = level;
        counter = hold;
    } else if (counter > 0) {
        counter = Store<Exact>::any(counter - 1);
    } else {
        value = Store<Exact>::any(value * factor);
    }
    return value;
}

const double init_ln10_20 = flush(std::log(10.0) / 20);
const double init_db_ln = flush(20 / std::log(10.0));

}  // namespace

void Kaltrop_Program::on_slider() { report_latency(); }

void Kaltrop_Program::on_block() {
    mode = flush(std::floor(slider[0] + 0.5));
    punch = flush(slider[1] * 0.01);
    kd = flush(1 / max(0.25, slider[2]));
    sus = flush(slider[3]);
    amt = flush(slider[4] * 0.01);
    kr = flush(1 / max(0.25, slider[5]));
    t60 = flush(max(15, slider[6]) * 0.001 * srate);
    og = gain_factor(slider[7], ln10_20);
    ig = gain_factor(slider[9], ln10_20);
    prepare_sample_path();
}

void Kaltrop_Program::prepare_sample_path() {
    scale_input_ = std::fabs(ig - 1) >= 1e-5;
    scale_output_ = std::fabs(og - 1) >= 1e-5;
    punch_on_ = std::fabs(punch) >= 1e-5;
    gain_mode_ = script::equal(mode, 0) ? 0 : script::equal(mode, 1) ? 1 : 2;
    sustain_gain_ = -2 * amt;
    tail_decay_ = -zone_db * (kd - 1);
    if (db_ln != cached_db_ln_ || ln10_20 != cached_ln10_20_) {
        cached_db_ln_ = db_ln;
        cached_ln10_20_ = ln10_20;
        e_log_ = es2_log_ = ea_log_ = {no_key, 0};
        pk_key_ = gl_gg_ = no_key;
    }

    // The fast forms' ranges: smoothing factors that cannot make a level
    // tiny, the memory map and counters of @init, parameters that are 0 or
    // far from both ends of the double range.
    const bool constants =
        db_ln == init_db_ln && ln10_20 == init_ln10_20 && zone_db == 12 && floor_db == 48 && boost_db == 24 &&
        cut_db == 90 && factor(rel_f) && factor(rel_s) && factor(c_slow) && factor(c_att) && factor(c_max) &&
        factor(g_slow) && factor(g_fast) && factor(g_att) && whole(hold, 1e9) && whole(blk, 1e9) && blk >= 1 &&
        dly_l == 0 && dly_r == dly_n && dly_n == 1024 && whole(la, dly_n) && whole(dpos, dly_n - 1) &&
        whole(bfill, 1e9) && (armed == 0 || armed == 1) && pk > 0;
    const bool parameters = in_range(ig) && in_range(og) && in_range(kd) && in_range(kr) && in_range(t60) &&
                            zero_or_in_range(punch) && zero_or_in_range(sus) && zero_or_in_range(amt);
    fast_ready_ = constants && parameters;
    if (!fast_ready_) {
        body_ = &Kaltrop_Program::exact_frame;
        return;
    }
    static constexpr SampleBody bodies[3][2] = {
        {&Kaltrop_Program::fast_frame<0, false>, &Kaltrop_Program::fast_frame<0, true>},
        {&Kaltrop_Program::fast_frame<1, false>, &Kaltrop_Program::fast_frame<1, true>},
        {&Kaltrop_Program::fast_frame<2, false>, &Kaltrop_Program::fast_frame<2, true>},
    };
    body_ = bodies[gain_mode_][punch_on_ ? 1 : 0];
}

double Kaltrop_Program::level_db(LevelDb& cache, double level) {
    if (level != cache.level) {
        cache.level = level;
        cache.db = db_ln * std::log(level + level_offset);
    }
    return cache.db;
}

void Kaltrop_Program::on_sample() { (this->*body_)(); }

void Kaltrop_Program::exact_frame() {
    const double s0 = spl[0];
    const double s1 = spl[1];
    shape_sample<true, -1, false>(sanitized(s0), sanitized(s1));
    // What this frame left in the look-ahead is read again la frames later.
    // A fast form may resume once everything such a frame wrote has left.
    if (fast_ready_ && ordinary(s0, s1) && exact_ahead_ > 0)
        --exact_ahead_;
    else
        exact_ahead_ = std::max(0, to_int(la));
}

template <int Mode, bool Punch>
void Kaltrop_Program::fast_frame() {
    const double s0 = spl[0];
    const double s1 = spl[1];
    if (ordinary(s0, s1) & (exact_ahead_ == 0))
        shape_sample<false, Mode, Punch>(s0, s1);
    else
        exact_frame();
}

template <bool Exact, int Mode, bool Punch>
[[gnu::always_inline]] inline void Kaltrop_Program::shape_sample(double s0, double s1) {
    using S = Store<Exact>;
    const int gain_mode = Exact ? gain_mode_ : Mode;
    const bool punch_active = Exact ? punch_on_ : Punch;

    // Input gain and level.
    if (scale_input_) {
        s0 = S::any(s0 * ig);
        s1 = S::any(s1 * ig);
    }
    const double level = S::any(max(std::fabs(s0), std::fabs(s1)));
    v = level;

    // Look-ahead delay: the samples that leave it now, then this frame's in
    // their place. Nothing else reads these cells, so this happens first.
    double d0 = s0;
    double d1 = s1;
    if (Exact ? truth(la) : la != 0) {
        double* left;
        double* right;
        if constexpr (Exact) {
            left = &cell(*this, dly_l + dpos);
            right = &cell(*this, dly_r + dpos);
        } else {
            left = memory + static_cast<int>(dpos);
            right = left + 1024;
        }
        d0 = *left;
        d1 = *right;
        *left = s0;
        *right = s1;
        dpos = S::any(dpos + 1);
        if (dpos >= la) dpos = 0;
    }
    x0 = d0;
    x1 = d1;

    // Fast and slow peak followers with hold, average, running maximum.
    const double env = follow<Exact>(level, e, hc, hold, rel_f);
    const double slow = follow<Exact>(level, es2, hc2, hold, rel_s);
    const double average = S::any(sl + (env - sl) * c_slow);
    sl = average;
    const double running_max = S::any(max(mxl * c_max, env));
    mxl = running_max;

    // Onset detection and the hit's peak.
    const double ratio = S::any(env / (average + 1e-12));
    jump = ratio;
    if ((Exact ? truth(armed) : armed != 0) && ratio > 2 && env > 0.001 && env > 0.0316 * running_max) {
        pk = env;
        t0 = ns;
        armed = 0;
        cell(*this, hit_b + script::mod(hit_w, hit_n)) = flush(std::floor((ns + la) / blk));
        hit_w = S::any(hit_w + 1);
    }
    if ((Exact ? !truth(armed) : armed == 0) && ratio < 1.26) armed = 1;
    if (env > pk) pk = env;

    // Attack envelope: rises with 8 ms smoothing, falls at once.
    const double attack_env = env >= ea ? S::any(ea + (env - ea) * c_att) : env;
    ea = attack_env;

    // Levels in dB. The three levels often coincide; each logarithm is taken once.
    const double env_db_raw = level_db(e_log_, env);
    const double env_db = S::any(env_db_raw);
    e_db = env_db;
    if (pk != pk_key_) {
        pk_key_ = pk;
        pk_log_ = db_ln * std::log(pk);
    }
    const double drop = S::any(min(0, env_db - pk_log_));
    dd = drop;
    const double tail_drop = S::any(min(0, zone_db + drop));
    dr = tail_drop;

    // Gain computer.
    double gain = 0;
    const bool hit_seen = t0 >= 0;
    if (gain_mode == 0) {
        const double slow_db = slow == env ? env_db_raw : level_db(es2_log_, slow);
        gain = S::signed_zero(max(-60, min(boost_db, sustain_gain_ * (env_db - slow_db))));
    } else if (gain_mode == 1) {
        if (!Exact && (tail_drop == 0 || kr == 1)) {
            // Inside the body, or at Release Scale x1, the gain is a zero of
            // either sign, which stores as +0. Elsewhere it is no zero.
        } else if (kr < 1) {
            gain = S::any(min(boost_db, min(-tail_drop, floor_db) * (1 - kr)));
        } else {
            gain = S::any(max(-cut_db, (kr - 1) * tail_drop));
        }
    } else if (hit_seen) {
        const double target_db = S::signed_zero(-60 * (ns - t0) / t60);
        tt = target_db;
        if (target_db - drop > 0)
            gain = S::any(min(boost_db, target_db - max(drop, -floor_db)));
        else
            gain = S::any(max(-cut_db, target_db - drop));
    }

    // Body shaping: Decay paces the first zone_db dB, Sustain lifts what follows.
    if (hit_seen) {
        if (!Exact && drop <= -zone_db) {
            // Below the body the smooth step has reached 1: its term is sus
            // and the decay term a per-block constant, the same values the
            // full expression gives there.
            u = 1;
            gain = gain + sus + tail_decay_;
        } else {
            const double body = S::signed_zero(min(1, -drop / zone_db));
            u = body;
            gain = S::any(gain + (3 - 2 * body) * (body * body) * sus + max(drop, -zone_db) * (kd - 1));
        }
        gain = S::any(max(-cut_db, min(boost_db, gain)));
    }
    if (env < 3e-5 && gain > 0) gain = S::any(gain * max(0, (env_db + 110) / 20));
    g = gain;

    // Smoothing: 4 ms away from 0 dB, 0.3 ms back toward it.
    const double smoothed = gs;
    gs = S::small(smoothed + (gain - smoothed) * (std::fabs(gain) >= std::fabs(smoothed) ? g_slow : g_fast));

    // Attack punch.
    double punch_db = 0;
    // Once the level falls, the attack envelope equals it and the punch is 0.
    if (punch_active && (Exact || attack_env != env)) {
        const double attack_db = attack_env == env ? env_db_raw : level_db(ea_log_, attack_env);
        punch_db = S::signed_zero(max(-24, min(12, punch * (env_db - attack_db))));
    }
    at = punch_db;
    ga = S::small(ga + (punch_db - ga) * g_att);

    // Apply the total gain.
    const double total = Exact ? flush(gs + ga) : gs + ga;
    if (std::fabs(total) < 1e-5) {
        gg = S::small(total);
        s0 = d0;
        s1 = d1;
    } else {
        gg = total;
        if (total != gl_gg_) {
            gl_gg_ = total;
            gl_value_ = S::any(std::exp(total * ln10_20));
        }
        gl = gl_value_;
        s0 = S::any(d0 * gl_value_);
        s1 = S::any(d1 * gl_value_);
    }

    // Display capture: per display block the extremes of the input and output mid values.
    const double in_mid = S::any((d0 + d1) / 2);
    const double out_mid = S::any((s0 + s1) / 2);
    xm = in_mid;
    ym = out_mid;
    if (Exact ? !truth(bfill) : bfill == 0) {
        imn = imx = in_mid;
        omn = omx = out_mid;
    } else {
        imn = min(imn, in_mid);
        imx = max(imx, in_mid);
        omn = min(omn, out_mid);
        omx = max(omx, out_mid);
    }
    bfill = S::any(bfill + 1);
    if (bfill >= blk) {
        rb = script::mod(bc, ring_n);
        cell(*this, wi_mx + rb) = imx;
        cell(*this, wi_mn + rb) = imn;
        cell(*this, wo_mx + rb) = omx;
        cell(*this, wo_mn + rb) = omn;
        bc = S::any(bc + 1);
        bfill = 0;
    }
    ns = S::any(ns + 1);

    // Output gain.
    if (scale_output_) {
        s0 = S::any(s0 * og);
        s1 = S::any(s1 * og);
    }
    spl[0] = s0;
    spl[1] = s1;

    if constexpr (!Exact) {
        // The next frame's logarithms, taken now so that their latency
        // overlaps the end of this frame: while the level stays below the
        // followers, the next levels are exactly these.
        if (hc <= 0) level_db(e_log_, env * rel_f);
        if (Mode == 0 && hc2 <= 0) level_db(es2_log_, slow * rel_s);
        if (Punch && hc > 0 && attack_env != env) level_db(ea_log_, attack_env + (env - attack_env) * c_att);
    }
}

}  // namespace jsfx
