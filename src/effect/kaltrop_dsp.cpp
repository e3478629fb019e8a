// @slider, @block and @sample: the envelope shaper's signal path.
//
// @sample computes every value of the plain reading, operation by operation,
// so its output and every variable it stores are bit for bit those of the
// step-by-step version kept with the tests. What makes it fast:
// - a logarithm or exponential whose argument did not change is reused (a
//   hit's peak changes only at onsets, a held level not at all), and the
//   logarithms of the next frame's levels are taken a frame ahead, off the
//   path from the level to the output;
// - Sustain mode's gain is decided without the slow follower's logarithm
//   when a cheap bound of it already puts the gain at a limit;
// - the C library's logarithm and exponential are called without their
//   error-reporting wrappers;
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
#include <dlfcn.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/convert.h"
#include "jsfx/shared_cell.h"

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
// The fast forms' input test: both magnitudes in [ordinary_floor,
// input_limit). `level` receives the larger one, the script's max of the
// two; the smaller is taken the other way round, so that a NaN on either
// side fails one of the two comparisons. Without a branch: which channel is
// the louder is a coin toss on noise.
bool ordinary(double s0, double s1, double& level) {
    const double a0 = std::fabs(s0);
    const double a1 = std::fabs(s1);
#if defined(__SSE2__)
    // maxsd and minsd give a > b ? a : b and a < b ? a : b, the script's max and min.
    level = _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a0), _mm_set_sd(a1)));
    const double smaller = _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a1), _mm_set_sd(a0)));
#else
    level = max(a0, a1);
    const double smaller = min(a1, a0);
#endif
    return level < input_limit && smaller >= ordinary_floor;
}

// A lower bound of db_ln * ln(level + 1e-12), within 0.53 dB, for levels
// from 0 to 1e30. The bits of a positive double y, read as an integer and
// scaled by 2^-52, are e + 1023 + (m - 1) for y = m 2^e, 1 <= m < 2; as ln
// is concave, m - 1 <= log2(m), so that value less 1023 is at most log2(y).
// In dB: bits * (2^-52 * 20 log10(2)) - 1023 * 20 log10(2). The roundings of
// that and of the logarithm's own result stay below 1e-11 dB; 1e-6 dB more
// is taken off.
constexpr double db_per_bit = 0x1p-52 * 6.020599913279624;  // 20 log10(2) per octave
constexpr double db_of_bias = 1023 * 6.020599913279624 + 1e-6;

double level_db_floor(double level) {
    const double y = level + level_offset;
    return static_cast<double>(std::bit_cast<int64_t>(y)) * db_per_bit - db_of_bias;
}

// The value, kept out of the compiler's pairing of the two channels into one
// vector register: the output path uses them one by one, and the pairs cost
// more shuffles than they save.
inline double scalar(double x) {
#if defined(__x86_64__)
    asm("" : "+x"(x));
#endif
    return x;
}

// glibc's log and exp are wrappers that set errno around one computation,
// which glibc also exports, for programs built before its version 2.31, as
// __log_finite and __exp_finite. No argument here makes the wrappers report
// anything, so the computation alone gives the same bits for less work, and
// @sample takes two or three of them per frame. Without those entries (another
// C library), log and exp themselves; KALTROP_PUBLIC_MATH builds that form
// for the tests that check it gives the same bits.
using MathFunction = double (*)(double);

MathFunction glibc_core(const char* name, MathFunction fallback) {
#if defined(KALTROP_PUBLIC_MATH)
    (void)name;
    return fallback;
#endif
    void* libm = dlopen("libm.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!libm) return fallback;
    void* core = dlvsym(libm, name, "GLIBC_2.15");
    dlclose(libm);
    return core ? reinterpret_cast<MathFunction>(core) : fallback;
}

const MathFunction fast_log = glibc_core("__log_finite", [](double x) { return std::log(x); });
const MathFunction fast_exp = glibc_core("__exp_finite", [](double x) { return std::exp(x); });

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

// The constants @init sets, as the fast forms take them.
constexpr double fast_ln10_20 = 0.11512925464970229;  // ln(10) / 20
constexpr double fast_db_ln = 8.685889638065035;      // 20 / ln(10)
constexpr double fast_zone_db = 12;
constexpr double fast_floor_db = 48;
constexpr double fast_boost_db = 24;
constexpr double fast_cut_db = 90;

}  // namespace

void Kaltrop_Program::on_slider() { report_latency(); }

// The editor writes the sliders from its own thread.
void Kaltrop_Program::on_block() {
    mode = flush(std::floor(load_shared(slider[0]) + 0.5));
    punch = flush(load_shared(slider[1]) * 0.01);
    kd = flush(1 / max(0.25, load_shared(slider[2])));
    sus = flush(load_shared(slider[3]));
    amt = flush(load_shared(slider[4]) * 0.01);
    kr = flush(1 / max(0.25, load_shared(slider[5])));
    t60 = flush(max(15, load_shared(slider[6])) * 0.001 * srate);
    og = gain_factor(load_shared(slider[7]), ln10_20);
    ig = gain_factor(load_shared(slider[9]), ln10_20);
    prepare_sample_path();
}

void Kaltrop_Program::prepare_sample_path() {
    scale_input_ = std::fabs(ig - 1) >= 1e-5;
    scale_output_ = std::fabs(og - 1) >= 1e-5;
    punch_on_ = std::fabs(punch) >= 1e-5;
    gain_mode_ = script::equal(mode, 0) ? 0 : script::equal(mode, 1) ? 1 : 2;
    sustain_gain_ = -2 * amt;
    sustain_zero_ = sustain_gain_ == 0;
    sustain_reach_ = -std::fabs(sustain_gain_);
    sustain_limit_ = sustain_gain_ < 0 ? fast_boost_db : 60;
    sustain_clamp_ = sustain_gain_ < 0 ? fast_boost_db : -60;
    scale_neutral_ = kr == 1;
    body_neutral_ = sus == 0 && kd == 1;
    tail_decay_ = -zone_db * (kd - 1);
    scale_lift_ = 1 - kr;
    scale_cut_ = kr - 1;
    decay_slope_ = kd - 1;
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
        db_ln == fast_db_ln && ln10_20 == fast_ln10_20 && zone_db == fast_zone_db && floor_db == fast_floor_db &&
        boost_db == fast_boost_db && cut_db == fast_cut_db && factor(rel_f) && factor(rel_s) && factor(c_slow) &&
        factor(c_att) && factor(c_max) && factor(g_slow) && factor(g_fast) && factor(g_att) && whole(hold, 1e9) &&
        whole(blk, 1e9) && blk >= 1 && dly_l == 0 && dly_r == dly_n && dly_n == 1024 && whole(la, dly_n) &&
        la >= 1 && whole(dpos, dly_n - 1) && whole(bfill, 1e9) && (armed == 0 || armed == 1) && pk > 0;
    const bool parameters = in_range(ig) && in_range(og) && in_range(kd) && in_range(kr) && in_range(t60) &&
                            zero_or_in_range(punch) && zero_or_in_range(sus) && zero_or_in_range(amt);
    fast_ready_ = constants && parameters;
    static constexpr SampleBody bodies[3][2] = {
        {&Kaltrop_Program::fast_frame<0, false>, &Kaltrop_Program::fast_frame<0, true>},
        {&Kaltrop_Program::fast_frame<1, false>, &Kaltrop_Program::fast_frame<1, true>},
        {&Kaltrop_Program::fast_frame<2, false>, &Kaltrop_Program::fast_frame<2, true>},
    };
    fast_body_ = fast_ready_ ? bodies[gain_mode_][punch_on_ ? 1 : 0] : &Kaltrop_Program::exact_frame;
    body_ = exact_ahead_ > 0 ? &Kaltrop_Program::exact_frame : fast_body_;
}

double Kaltrop_Program::level_db(LevelDb& cache, double level) {
    if (level != cache.level) next_level_db(cache, level);
    return cache.db;
}

// Sustain mode's gain, max(-60, min(24, -2 amt (e_db - slow_db))), where
// slow_db = db_ln ln(es2 + 1e-12), decided without the logarithm when a
// lower bound of slow_db already puts the product beyond a limit: for
// amt > 0 at or above +24 dB, for amt < 0 at or below -60 dB. With
// q = -2|amt| and D = e_db - bound >= e_db - slow_db, q D <= q (e_db -
// slow_db), and rounding keeps that order; so q D at or above 24 (amt > 0)
// or 60 (amt < 0) puts the gain at its limit.
bool Kaltrop_Program::sustain_clamped(double env_db, double slow, double& gain) const {
    if (sustain_reach_ * (env_db - level_db_floor(slow)) < sustain_limit_) return false;
    gain = sustain_clamp_;
    return true;
}

// Multiplication commutes exactly, so the logarithm may come first: then
// nothing of the frame waits in a register across the call for it.
void Kaltrop_Program::next_level_db(LevelDb& cache, double level) {
    cache.level = level;
    cache.db = fast_log(level + level_offset) * db_ln;
}

void Kaltrop_Program::on_sample() { body_(*this); }

void Kaltrop_Program::exact_frame(Kaltrop_Program& p) {
    const double s0 = p.spl[0];
    const double s1 = p.spl[1];
    p.shape_sample<true, -1, false>(sanitized(s0), sanitized(s1), 0);
    // What this frame left in the look-ahead is read again la frames later.
    // The fast form resumes once everything such a frame wrote has left.
    double level;
    if (p.fast_ready_ && ordinary(s0, s1, level) && p.exact_ahead_ > 0) {
        if (--p.exact_ahead_ == 0) p.body_ = p.fast_body_;
    } else {
        p.exact_ahead_ = std::max(0, to_int(p.la));
        p.body_ = &exact_frame;
    }
}

template <int Mode, bool Punch>
void Kaltrop_Program::fast_frame(Kaltrop_Program& p) {
    const double s0 = p.spl[0];
    const double s1 = p.spl[1];
    double level;
    if (ordinary(s0, s1, level)) [[likely]]
        p.shape_sample<false, Mode, Punch>(s0, s1, level);
    else
        exact_frame(p);
}

// What one frame carries from step to step.
struct Kaltrop_Program::Frame {
    double s0, s1;                             // the input, after the input gain
    double level;                              // the larger of their magnitudes
    double env = 0, slow = 0, attack_env = 0;  // the followers after this frame
    double env_db_raw = 0, env_db = 0;         // the fast follower in dB, before and after storing
    double drop = 0, tail_drop = 0;            // depth below the hit's peak, and beyond its body
    double gain = 0;                           // the gain computer's result in dB
};

namespace {

// The constants @init sets, as the exact form reads them and as the fast
// forms, which run only with those values, have them.
struct Limits {
    double zone, boost, cut, depth, to_db, to_factor;
};

template <bool Exact>
Limits limits_of(const Kaltrop_Program& p) {
    if constexpr (Exact)
        return {p.zone_db, p.boost_db, p.cut_db, p.floor_db, p.db_ln, p.ln10_20};
    else
        return {fast_zone_db, fast_boost_db, fast_cut_db, fast_floor_db, fast_db_ln, fast_ln10_20};
}

}  // namespace

template <bool Exact, int Mode, bool Punch>
[[gnu::always_inline]] inline void Kaltrop_Program::shape_sample(double s0, double s1, double input_level) {
    Frame f{s0, s1, input_level};
    // Detector.
    take_input<Exact>(f);
    exchange_look_ahead<Exact>(f);
    follow_envelopes<Exact>(f);
    level_in_db<Exact>(f);
    sustain_release<Exact, Mode>(f);
    attack_punch<Exact, Punch>(f);
    if constexpr (!Exact) prefetch_level_logs<Mode, Punch>(f);
    detect_onset<Exact>();
    depth_below_peak<Exact>(f);
    // Gain curve.
    release_gain<Exact, Mode>(f);
    shape_body<Exact>(f);
    smooth_gain<Exact>(f);
    // The gain factor. The fast forms keep nothing of the frame in registers
    // across the call: what follows reads the variables again.
    apply_gain<Exact>(limits_of<Exact>(*this).to_factor);
    if constexpr (!Exact) asm volatile("" ::: "memory");
    look_ahead_output<Exact>();
}

// Input gain and level (the fast forms have the level of the input).
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::take_input(Frame& f) {
    using S = Store<Exact>;
    if (scale_input_) {
        f.s0 = S::any(f.s0 * ig);
        f.s1 = S::any(f.s1 * ig);
    }
    if (Exact || scale_input_) f.level = S::any(max(std::fabs(f.s0), std::fabs(f.s1)));
    v = f.level;
}

// Look-ahead delay: the samples that leave it now, then this frame's in
// their place. Nothing else reads these cells, so this happens first.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::exchange_look_ahead(const Frame& f) {
    double d0 = f.s0;
    double d1 = f.s1;
    if (Exact ? truth(la) : true) {  // the fast forms' la is at least 1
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
        *left = f.s0;
        *right = f.s1;
        const double next = Store<Exact>::any(dpos + 1);
        dpos = next >= la ? 0.0 : next;
    }
    x0 = d0;
    x1 = d1;
}

// Fast and slow peak followers with hold, and the attack envelope, which
// rises with 8 ms smoothing and falls at once.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::follow_envelopes(Frame& f) {
    f.env = follow<Exact>(f.level, e, hc, hold, rel_f);
    f.slow = follow<Exact>(f.level, es2, hc2, hold, rel_s);
    f.attack_env = f.env >= ea ? Store<Exact>::any(ea + (f.env - ea) * c_att) : f.env;
    ea = f.attack_env;
}

// The level in dB. It and the other logarithms of the levels alone, Sustain
// mode's and the attack punch's, are taken once per level: the three levels
// often coincide.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::level_in_db(Frame& f) {
    f.env_db_raw = level_db(e_log_, f.env);
    f.env_db = Store<Exact>::any(f.env_db_raw);
    e_db = f.env_db;
}

// Sustain mode's gain, from the distance between the fast and the slow follower.
template <bool Exact, int Mode>
[[gnu::always_inline]] inline void Kaltrop_Program::sustain_release(const Frame& f) {
    if ((Exact ? gain_mode_ : Mode) != 0) return;
    double gain = 0;
    if constexpr (!Exact) slow_db_taken_ = false;
    if (!Exact && sustain_zero_) {
        // Release Sustain 0 %: the product is a zero of either sign, which stores as +0.
    } else if (!Exact && sustain_clamped(f.env_db, f.slow, gain)) {
        // Far enough from the slow follower the gain sits at a limit,
        // whatever the slow follower's exact level.
    } else {
        if constexpr (!Exact) slow_db_taken_ = true;
        const double slow_db = f.slow == f.env ? f.env_db_raw : level_db(es2_log_, f.slow);
        gain = Store<Exact>::signed_zero(
            max(-60, min(limits_of<Exact>(*this).boost, sustain_gain_ * (f.env_db - slow_db))));
    }
    g = gain;  // the gain computer's result; body shaping follows below
}

// The attack punch. Once the level falls, the attack envelope equals it and
// the punch is 0.
template <bool Exact, bool Punch>
[[gnu::always_inline]] inline void Kaltrop_Program::attack_punch(const Frame& f) {
    double punch_db = 0;
    if ((Exact ? punch_on_ : Punch) && (Exact || f.attack_env != f.env)) {
        const double attack_db = f.attack_env == f.env ? f.env_db_raw : level_db(ea_log_, f.attack_env);
        punch_db = Store<Exact>::signed_zero(max(-24, min(12, punch * (f.env_db - attack_db))));
    }
    at = punch_db;
}

// The next frame's logarithms, taken now so that they are ready when it
// starts: while the level stays below the followers, the next levels are
// exactly these. Nothing of this frame waits in registers across the calls;
// from here on the frame reads its variables.
template <int Mode, bool Punch>
[[gnu::always_inline]] inline void Kaltrop_Program::prefetch_level_logs(const Frame& f) {
    if (hc <= 0) next_level_db(e_log_, f.env * rel_f);
    if (Mode == 0 && slow_db_taken_ && hc2 <= 0) next_level_db(es2_log_, f.slow * rel_s);
    if (Punch && hc > 0 && f.attack_env != f.env)
        next_level_db(ea_log_, f.attack_env + (f.env - f.attack_env) * c_att);
    asm volatile("" ::: "memory");
}

// Onset: the fast follower's average and running maximum, the onset ratio,
// a hit stamped in the hit ring, re-arming, and the hit's peak.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::detect_onset() {
    using S = Store<Exact>;
    const double average = S::any(sl + (e - sl) * c_slow);
    sl = average;
    const double running_max = S::any(max(mxl * c_max, e));
    mxl = running_max;
    const double ratio = S::any(e / (average + 1e-12));
    jump = ratio;
    if (ratio > 2 && (Exact ? truth(armed) : armed != 0) && e > 0.001 && e > 0.0316 * running_max) [[unlikely]] {
        pk = e;
        t0 = ns;
        armed = 0;
        store_shared(cell(*this, hit_b + script::mod(hit_w, hit_n)), flush(std::floor((ns + la) / blk)));
        store_shared(hit_w, S::any(hit_w + 1));
    }
    // The fast forms' armed is 0 or 1, so arming an armed detector changes nothing.
    if ((Exact ? !truth(armed) : true) && ratio < 1.26) armed = 1;
    if (e > pk) pk = e;
}

// Depth below the hit's peak, and beyond its body.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::depth_below_peak(Frame& f) {
    using S = Store<Exact>;
    if (pk != pk_key_) [[unlikely]] {
        pk_key_ = pk;
        pk_log_ = limits_of<Exact>(*this).to_db * fast_log(pk);
    }
    f.drop = S::any(min(0, e_db - pk_log_));
    dd = f.drop;
    f.tail_drop = S::any(min(0, limits_of<Exact>(*this).zone + f.drop));
    dr = f.tail_drop;
}

// Release modes Scale and Time (Sustain mode's gain is already in g).
template <bool Exact, int Mode>
[[gnu::always_inline]] inline void Kaltrop_Program::release_gain(Frame& f) {
    using S = Store<Exact>;
    const Limits c = limits_of<Exact>(*this);
    const int gain_mode = Exact ? gain_mode_ : Mode;
    f.gain = gain_mode == 0 ? g : 0;
    if (gain_mode == 1) {
        if (!Exact && (f.tail_drop == 0 || scale_neutral_)) {
            // Inside the body, or at Release Scale x1, the gain is a zero of
            // either sign, which stores as +0. Elsewhere it is no zero.
        } else if (kr < 1) {
            f.gain = S::any(min(c.boost, min(-f.tail_drop, c.depth) * (Exact ? 1 - kr : scale_lift_)));
        } else {
            f.gain = S::any(max(-c.cut, (Exact ? kr - 1 : scale_cut_) * f.tail_drop));
        }
    } else if (gain_mode != 0 && t0 >= 0) {
        const double target_db = S::signed_zero(-60 * (ns - t0) / t60);
        tt = target_db;
        if (target_db - f.drop > 0)
            f.gain = S::any(min(c.boost, target_db - max(f.drop, -c.depth)));
        else
            f.gain = S::any(max(-c.cut, target_db - f.drop));
    }
}

// Body shaping, once a hit was seen: Decay paces the first zone_db dB,
// Sustain lifts what follows. At Decay x1 and Sustain 0 dB both terms are
// zeros that leave the gain as it is, and the gain computer's result
// already lies within the limits.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::shape_body(Frame& f) {
    using S = Store<Exact>;
    if (t0 < 0) return;
    const Limits c = limits_of<Exact>(*this);
    if (!Exact && body_neutral_) {
        u = f.drop <= -c.zone ? 1 : S::signed_zero(min(1, -f.drop / c.zone));
    } else if (!Exact && f.drop <= -c.zone) {
        // Below the body the smooth step has reached 1: its term is sus
        // and the decay term a per-block constant, the same values the
        // full expression gives there.
        u = 1;
        f.gain = S::any(max(-c.cut, min(c.boost, f.gain + sus + tail_decay_)));
    } else {
        const double body = S::signed_zero(min(1, -f.drop / c.zone));
        u = body;
        const double slope = Exact ? kd - 1 : decay_slope_;
        f.gain = S::any(f.gain + (3 - 2 * body) * (body * body) * sus + max(f.drop, -c.zone) * slope);
        f.gain = S::any(max(-c.cut, min(c.boost, f.gain)));
    }
}

// The low-level fade of a boost, then smoothing: 4 ms away from 0 dB,
// 0.3 ms back toward it; the attack gain with 0.5 ms.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::smooth_gain(Frame& f) {
    using S = Store<Exact>;
    if (e < 3e-5 && f.gain > 0) f.gain = S::any(f.gain * max(0, (e_db + 110) / 20));
    g = f.gain;
    const double smoothed = gs;
    gs = S::small(smoothed + (f.gain - smoothed) * (std::fabs(f.gain) >= std::fabs(smoothed) ? g_slow : g_fast));
    ga = S::small(ga + (at - ga) * g_att);
    const double total = Exact ? flush(gs + ga) : gs + ga;
    gg = std::fabs(total) < 1e-5 ? S::small(total) : total;
}

// Look-ahead output: the delayed input times the gain factor, the display
// capture, the frame count and the output gain.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::look_ahead_output() {
    using S = Store<Exact>;
    const double delayed0 = x0;
    const double delayed1 = scalar(x1);
    double out0 = delayed0;
    double out1 = delayed1;
    if (std::fabs(gg) >= 1e-5) {
        out0 = S::any(out0 * gl_value_);
        out1 = S::any(out1 * gl_value_);
    }
    capture_display<Exact>(S::any((delayed0 + delayed1) / 2), S::any((out0 + out1) / 2));
    ns = S::any(ns + 1);
    if (scale_output_) {
        out0 = S::any(out0 * og);
        out1 = S::any(out1 * og);
    }
    spl[0] = out0;
    spl[1] = out1;
}

// Per display block the extremes of the input and output mid values. The
// editor reads the rings and their counter from its own thread.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::capture_display(double in_mid, double out_mid) {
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
    bfill = Store<Exact>::any(bfill + 1);
    if (bfill >= blk) [[unlikely]] {
        rb = script::mod(bc, ring_n);
        store_shared(cell(*this, wi_mx + rb), imx);
        store_shared(cell(*this, wi_mn + rb), imn);
        store_shared(cell(*this, wo_mx + rb), omx);
        store_shared(cell(*this, wo_mn + rb), omn);
        store_shared(bc, Store<Exact>::any(bc + 1));
        bfill = 0;
    }
}

// gl = exp(gg * ln10_20) when the total gain is outside +-1e-5 dB; the last
// value is kept with its gain and reused while the gain stays the same.
template <bool Exact>
[[gnu::always_inline]] inline void Kaltrop_Program::apply_gain(double to_factor) {
    const double total = gg;
    if (std::fabs(total) < 1e-5) return;
    if (total != gl_gg_) {
        gl_gg_ = total;
        gl_value_ = Store<Exact>::any(fast_exp(total * to_factor));
    }
    gl = gl_value_;
}

}  // namespace jsfx
