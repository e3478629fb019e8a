// @slider, @block and @sample: the envelope shaper's signal path.
//
// @sample computes every value of the plain reading, operation by operation,
// so its output and every variable it stores are bit for bit those of the
// step-by-step version kept with the tests. What makes it fast:
// - a logarithm or exponential whose argument did not change is reused (a
//   hit's peak changes only at onsets, a held level not at all);
// - the fast forms run a stage over a run of frames before the next stage:
//   the detector needs no logarithm, and the levels' logarithms and the
//   gains' exponentials of different frames do not wait for each other, so
//   that their calls overlap; each stage keeps its part of the state in
//   registers for the run;
// - Sustain mode's gain is decided without the slow follower's logarithm
//   when a cheap bound of it already puts the gain at a limit; likewise, in
//   Scale mode, the frames of a run in which nothing rose take no level in
//   dB once a bound puts them so far below the hit's peak that the gain
//   stays at its constant;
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
#include <cstring>
#include <dlfcn.h>
#include <emmintrin.h>
#include <type_traits>

#include "effect/kaltrop_memory.h"
#include "effect/kaltrop_params.h"
#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/convert.h"
#include "jsfx/shared_cell.h"

namespace jsfx {

using script::cell;
using script::flush;
using script::truth;

namespace {

// The script's min and max, a < b ? a : b and a > b ? a : b, which minsd
// and maxsd give exactly (NaN and zeros of either sign included), without
// the compare and branch the compiler often makes of them.
#if defined(__x86_64__)
inline double min(double a, double b) {
    asm("minsd %1, %0" : "+x"(a) : "xm"(b));
    return a;
}
inline double max(double a, double b) {
    asm("maxsd %1, %0" : "+x"(a) : "xm"(b));
    return a;
}
#else
using script::max;
using script::min;
#endif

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
// side fails one of the two comparisons. Without a branch (min and max are
// single instructions): which channel is the louder is a coin toss on noise.
bool ordinary(double s0, double s1, double& level) {
    const double a0 = std::fabs(s0);
    const double a1 = std::fabs(s1);
    level = max(a0, a1);
    const double smaller = min(a1, a0);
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

// The floor above lies at most 0.5184 dB (log2(m) - (m - 1) at m = 1/ln 2,
// in dB) and the roundings below the value; this much above the floor lies
// above the value, the roundings of the sum included, by at least 0.01 dB.
constexpr double level_db_span = 0.53;

// A level at or below which level_db_floor(level) + level_db_span, computed
// as there, lies below `db`; -1 when there is none. That bound grows with the
// level, rounding and all, so the test at the returned level covers every
// level below it.
double level_below(double db) {
    const auto below = [db](double level) { return level_db_floor(level) + level_db_span < db; };
    const double bits = (db - level_db_span + db_of_bias) / db_per_bit;
    if (!(bits > 0)) return -1;
    const double highest = static_cast<double>(std::bit_cast<int64_t>(range_high));
    double level = std::bit_cast<double>(static_cast<int64_t>(std::min(bits, highest))) - level_offset;
    while (level > 0 && !below(level)) level -= level * 0x1p-30;
    return level > 0 ? level : -1;
}

// Below this level a boost fades out, reaching 0 at fade_floor_db.
constexpr double fade_level = 3e-5;
constexpr double fade_floor_db = 110;
const double fade_floor_level = level_below(-fade_floor_db);

// A level in dB below every bound the gain computer tests (finite, so that
// products with it stay finite): it stands for a level whose exact value no
// result of its frame depends on.
constexpr double beyond_floor_db = -1e300;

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
// held for `hold` frames; then it decays by `factor` per frame, which is
// what most frames do (the expectations keep that path straight).
template <bool Exact>
[[gnu::always_inline]] inline double follow(double level, double& value, double& counter, double hold,
                                            double factor) {
    if (level >= value) [[unlikely]] {
        value = level;
        counter = hold;
    } else if (counter > 0) [[unlikely]] {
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

// The most frames a fast form runs through each stage before the next:
// enough for the calls of one stage to overlap, few enough that the run's
// frames stay in the first-level cache.
constexpr int32_t fast_run = 64;

}  // namespace

void Kaltrop_Program::on_slider() { report_latency(); }

// The editor writes the sliders from its own thread.
void Kaltrop_Program::on_block() {
    const auto slider_value = [this](kaltrop::Param n) { return load_shared(slider[kaltrop::slider_index(n)]); };
    mode = flush(std::floor(slider_value(kaltrop::release_mode_param) + 0.5));
    punch = flush(slider_value(kaltrop::attack_param) * 0.01);
    kd = flush(1 / max(0.25, slider_value(kaltrop::decay_param)));
    sus = flush(slider_value(kaltrop::sustain_param));
    amt = flush(slider_value(kaltrop::release_sustain_param) * 0.01);
    kr = flush(1 / max(0.25, slider_value(kaltrop::release_scale_param)));
    t60 = flush(max(15, slider_value(kaltrop::release_time_param)) * 0.001 * srate);
    og = gain_factor(slider_value(kaltrop::output_gain_param), ln10_20);
    ig = gain_factor(slider_value(kaltrop::input_gain_param), ln10_20);
    prepare_sample_path();
}

void Kaltrop_Program::prepare_sample_path() {
    scale_input_ = std::fabs(ig - 1) >= 1e-5;
    scale_output_ = std::fabs(og - 1) >= 1e-5;
    punch_on_ = std::fabs(punch) >= 1e-5;
    gain_mode_ = script::equal(mode, kaltrop::sustain_release) ? kaltrop::sustain_release
                 : script::equal(mode, kaltrop::scale_release) ? kaltrop::scale_release
                                                                : kaltrop::time_release;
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
    look_ahead_ = to_int(la);
    scale_floor_ = gain_mode_ == kaltrop::scale_release;
    const double floor_key[] = {kr, sus, kd, zone_db};
    if (scale_floor_ && !std::equal(std::begin(floor_key), std::end(floor_key), std::begin(scale_floor_key_))) {
        std::copy(std::begin(floor_key), std::end(floor_key), std::begin(scale_floor_key_));
        find_scale_floor();
    }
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
        whole(blk, 1e9) && blk >= 1 && dly_l == kaltrop::memory::left_delay &&
        dly_r == kaltrop::memory::right_delay && dly_n == kaltrop::memory::delay_line_length && whole(la, dly_n) &&
        la >= 1 && whole(dpos, dly_n - 1) && whole(bfill, 1e9) && (armed == 0 || armed == 1) && pk > 0;
    const bool parameters = in_range(ig) && in_range(og) && in_range(kd) && in_range(kr) && in_range(t60) &&
                            zero_or_in_range(punch) && zero_or_in_range(sus) && zero_or_in_range(amt);
    static constexpr FastFrames forms[3][2] = {
        {&Kaltrop_Program::fast_frames<kaltrop::sustain_release, false>,
         &Kaltrop_Program::fast_frames<kaltrop::sustain_release, true>},
        {&Kaltrop_Program::fast_frames<kaltrop::scale_release, false>,
         &Kaltrop_Program::fast_frames<kaltrop::scale_release, true>},
        {&Kaltrop_Program::fast_frames<kaltrop::time_release, false>,
         &Kaltrop_Program::fast_frames<kaltrop::time_release, true>},
    };
    // Scale mode at Release Scale x1, Decay x1 and Sustain 0 dB without
    // Attack gives 0 dB in every frame: the levels in dB then matter only for
    // the variables the last frame leaves.
    const bool neutral = gain_mode_ == kaltrop::scale_release && !punch_on_ && scale_neutral_ && body_neutral_;
    fast_frames_ = !(constants && parameters) ? nullptr
                   : neutral ? &Kaltrop_Program::fast_frames<kaltrop::scale_release, false, true>
                             : forms[gain_mode_][punch_on_ ? 1 : 0];
}

// Multiplication commutes exactly, so the logarithm may come first: then
// nothing of the frame waits in a register across the call for it.
double Kaltrop_Program::level_db(LevelDb& cache, double level) const {
    if (level != cache.level) {
        cache.level = level;
        cache.db = fast_log(level + level_offset) * db_ln;
    }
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

// The state @sample carries from frame to frame and the values of its last
// frame, one part per stage, as the fast forms keep them while a stage runs:
// the program's own names, so that each stage reads the same on either.
// `copy` takes the part from the program or gives it back.
struct Kaltrop_Program::DetectState {
    double e, hc, es2, hc2, sl, mxl, jump, pk, t0, ns, ea, v;
    bool armed;  // the fast forms' armed is 0 or 1
    // The fast forms' own: a frame of the run raised the attack envelope (as
    // every rise of the fast follower does) or took an onset. Without, the
    // fast follower falls or holds through the run, the attack envelope is
    // the fast follower and the hit's peak stays.
    bool stirred;
    // The per-block constants the detector reads, as locals: the frames'
    // stores cannot make the compiler read them again.
    double hold, rel_f, rel_s, c_att, c_slow, c_max;
    void take_constants(const Kaltrop_Program& p) {
        hold = p.hold, rel_f = p.rel_f, rel_s = p.rel_s, c_att = p.c_att, c_slow = p.c_slow, c_max = p.c_max;
    }
    template <class From, class To>
    [[gnu::always_inline]] static void copy(const From& from, To& to) {
        to.e = from.e, to.hc = from.hc, to.es2 = from.es2, to.hc2 = from.hc2, to.sl = from.sl;
        to.mxl = from.mxl, to.jump = from.jump, to.armed = from.armed, to.pk = from.pk, to.t0 = from.t0;
        to.ns = from.ns, to.ea = from.ea, to.v = from.v;
    }
};

struct Kaltrop_Program::LevelState {
    double e_db, dd, dr, at;
    LevelDb e_log_, es2_log_, ea_log_;
    double pk_key_, pk_log_;
    template <class From, class To>
    [[gnu::always_inline]] static void copy(const From& from, To& to) {
        to.e_db = from.e_db, to.dd = from.dd, to.dr = from.dr, to.at = from.at;
        // Field by field: a copy of the whole pair keeps it in one vector
        // register, which costs shuffles at every use.
        to.e_log_.level = scalar(from.e_log_.level), to.e_log_.db = scalar(from.e_log_.db);
        to.es2_log_.level = scalar(from.es2_log_.level), to.es2_log_.db = scalar(from.es2_log_.db);
        to.ea_log_.level = scalar(from.ea_log_.level), to.ea_log_.db = scalar(from.ea_log_.db);
        to.pk_key_ = from.pk_key_, to.pk_log_ = from.pk_log_;
    }
};

struct Kaltrop_Program::CurveState {
    double g, tt, u, gs, ga, gg;
    template <class From, class To>
    [[gnu::always_inline]] static void copy(const From& from, To& to) {
        to.g = from.g, to.tt = from.tt, to.u = from.u, to.gs = from.gs, to.ga = from.ga, to.gg = from.gg;
    }
};

struct Kaltrop_Program::OutputState {
    int32_t dpos;  // a whole number below the delay lines' length in the fast forms
    double x0, x1, xm, ym, rb, bfill, imn, imx, omn, omx;
    template <class From, class To>
    [[gnu::always_inline]] static void copy(const From& from, To& to) {
        to.dpos = static_cast<decltype(to.dpos)>(from.dpos), to.x0 = from.x0, to.x1 = from.x1, to.xm = from.xm, to.ym = from.ym, to.rb = from.rb;
        to.bfill = from.bfill, to.imn = from.imn, to.imx = from.imx, to.omn = from.omn, to.omx = from.omx;
    }
};

namespace {

// Calls f with std::integral_constant<int, value> for a value in 0..Count - 1.
template <int Count, class F>
[[gnu::always_inline]] inline void with_constant(int value, F&& f) {
    [&]<int... I>(std::integer_sequence<int, I...>) {
        (void)((value == I ? (f(std::integral_constant<int, I>{}), true) : false) || ...);
    }(std::make_integer_sequence<int, Count>{});
}

// Runs `stage` over frames 0..n-1 on a copy of the program's part State.
template <class State, class Program, class Stage>
[[gnu::always_inline]] inline void run_stage(Program& p, int32_t from, int32_t n, Stage stage) {
    State s;
    State::copy(p, s);
    for (int32_t i = from; i < n; ++i) stage(s, i);
    State::copy(s, p);
}

}  // namespace

// What one frame carries from stage to stage.
struct Kaltrop_Program::Frame {
    double s0, s1;               // the input, after the input gain
    double level;                // the larger of their magnitudes
    double env, slow, attack_env;  // the followers after this frame
    double peak, t0, ns;         // the hit's peak and start as this frame left them; this frame's number
    double env_db_raw, env_db;   // the fast follower in dB, before and after storing (the exact form's)
    double release_db;           // Sustain mode's gain in dB
    double punch_db;             // the attack punch in dB
    double drop, tail_drop;      // depth below the hit's peak, and beyond its body
    double total;                // the total gain in dB, as gg holds it
    double factor;               // its gain factor, while the total is outside +-1e-5 dB
};

namespace {

// The fast follower in dB before storing: in the fast forms, as stored.
template <bool Exact, class F>
double raw_env_db(const F& f) {
    return Exact ? f.env_db_raw : f.env_db;
}

}  // namespace

void Kaltrop_Program::on_sample() {
    // Adding -0 leaves every input as it is, the sign of a zero too.
    run_frames({&spl[0], &spl[1], &spl[0], &spl[1], 1, -0.0});
}

// The program host's typed sample loop takes this block loop.
static_assert(RunsStereoFrames<Kaltrop_Program>);

void Kaltrop_Program::run_frames(const StereoFrames& io) {
    for (int32_t i = 0; i < io.length;) {
        if (fast_frames_ && exact_ahead_ == 0) {
            const int32_t done = fast_frames_(*this, io, i);
            i += done;
            if (done > 0) continue;
        }
        // A frame the fast form does not take.
        exact_frame(io.in0[i] + io.offset, io.in1[i] + io.offset, io.out0[i], io.out1[i]);
        ++i;
    }
}

void Kaltrop_Program::exact_frame(double s0, double s1, double& out0, double& out1) {
    Frame f{};
    f.s0 = sanitized(s0);
    f.s1 = sanitized(s1);
    detect<true, -1>(*this, f);
    level_gains<true, -1, false>(*this, f);
    gain_curve<true, -1, curve_per_frame>(*this, f);
    apply_gain(*this, f);
    look_ahead_output(*this, f, spl[0], spl[1]);
    out0 = spl[0];
    out1 = spl[1];
    // What this frame left in the look-ahead is read again la frames later.
    // The fast form resumes once everything such a frame wrote has left.
    double level;
    if (fast_frames_ && ordinary(s0, s1, level) && exact_ahead_ > 0)
        --exact_ahead_;
    else
        exact_ahead_ = std::max(0, to_int(la));
}

// Up to fast_run frames from `from` on, stage by stage, until the first
// frame whose input is not ordinary audio; returns how many it ran. The
// neutral form (see prepare_sample_path) takes the levels in dB of the last
// frame only and smooths a gain of 0 dB in the others.
template <int Mode, bool Punch, bool Neutral>
int32_t Kaltrop_Program::fast_frames(Kaltrop_Program& p, const StereoFrames& io, int32_t from) {
    Frame frames[fast_run];
    const int32_t length = std::min(fast_run, io.length - from);
    DetectState d;
    DetectState::copy(p, d);
    d.take_constants(p);
    d.stirred = false;
    // Locals, so that the frames' stores cannot make the compiler read them again.
    const double* in0 = io.in0 + from;
    const double* in1 = io.in1 + from;
    const double offset = io.offset;
    int32_t n = 0;
    // One loop with the input gain and one without, instead of a test per frame.
    const auto detect = [&](auto scale_input) {
        for (; n < length; ++n) {
            Frame& f = frames[n];
            f.s0 = in0[n] + offset;
            f.s1 = in1[n] + offset;
            if (!ordinary(f.s0, f.s1, f.level)) break;
            if constexpr (scale_input) {
                f.s0 *= p.ig;
                f.s1 *= p.ig;
                f.level = max(std::fabs(f.s0), std::fabs(f.s1));
            }
            p.detect<false, Mode>(d, f);
        }
    };
    if (p.scale_input_)
        detect(std::true_type{});
    else
        detect(std::false_type{});
    DetectState::copy(d, p);
    const int32_t last = n - 1;
    {
        LevelState s;
        LevelState::copy(p, s);
        QuietStretches quiet{{{n, n}, {n, n}}};  // frames that take no level in dB
        if constexpr (Mode == kaltrop::scale_release && !Neutral) {
            if (p.scale_floor_ && !d.stirred && last > 0) {
                const int side = frames[0].t0 >= 0 ? 1 : 0;
                p.peak_db<false>(s, frames[0].peak);
                quiet = beyond_scale_floor(frames, last, level_below(s.pk_log_ + p.scale_floor_drop_[side]),
                                           p.scale_floor_fades_[side]);
            }
        }
        int32_t i = Neutral ? std::max(last, 0) : 0;
        for (const Stretch& stretch : quiet) {
            for (; i < stretch.from; ++i) p.level_gains<false, Mode, Punch>(s, frames[i]);
            for (; i < stretch.to; ++i) {
                Frame& f = frames[i];
                f.env_db = f.drop = f.tail_drop = beyond_floor_db;
                f.punch_db = 0;
            }
        }
        for (; i < n; ++i) p.level_gains<false, Mode, Punch>(s, frames[i]);
        LevelState::copy(s, p);
    }
    // One loop for each setting of the curve's switches, instead of their
    // tests in every frame; the other modes read only the body's.
    const auto curve = [&](auto switches) {
        constexpr int Curve = decltype(switches)::value;
        if constexpr (Mode == kaltrop::scale_release || (Curve & ~curve_body_neutral) == 0) {
            run_stage<CurveState>(p, 0, n, [&](CurveState& s, int32_t i) {
                if (!Neutral || i == last) {
                    p.gain_curve<false, Mode, Curve>(s, frames[i]);
                } else {
                    frames[i].punch_db = 0;
                    p.smooth_gain<false>(s, frames[i], 0.0);
                }
            });
        }
    };
    const int switches = p.curve_switches();
    with_constant<curve_switch_settings>(Mode == kaltrop::scale_release ? switches : switches & curve_body_neutral,
                                         curve);
    p.fast_gain_factors(frames, n);
    double* out0 = io.out0 + from;
    double* out1 = io.out1 + from;
    double last0 = 0, last1 = 0;
    // The output stage goes a display block at a time: only the first frame
    // of a stretch may open a display block and only its last may close one.
    // One loop with the output gain and one without, instead of a test per frame.
    // Each frame's two channels go through it as one pair: the delayed
    // samples [left, right] times the factor, the mid values [in, out] and
    // their extremes [imn, omn] and [imx, omx] (minpd and maxpd are minsd
    // and maxsd lane by lane, so min and max themselves; the mids are halved
    // by 0.5, which is exact like the division by 2).
    const auto output = [&](auto scale_output) __attribute__((always_inline)) {
        OutputState s;
        OutputState::copy(p, s);
        const auto line_length = static_cast<int32_t>(kaltrop::memory::delay_line_length);
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d output_gain = _mm_set1_pd(p.og);
        __m128d delayed = _mm_setzero_pd(), mids = _mm_setzero_pd(), out = _mm_setzero_pd();
        // Locals, which close_display_block cannot reach.
        int32_t position = s.dpos;
        const int32_t look_ahead = p.look_ahead_;
        // Frame i through the look-ahead cell `left` and its right-hand twin.
        const auto emit = [&](int32_t i, double* left) __attribute__((always_inline)) {
            const Frame& f = frames[i];
            double* right = left + line_length;
            delayed = _mm_loadh_pd(_mm_load_sd(left), right);
            const __m128d input = _mm_loadu_pd(&f.s0);
            _mm_store_sd(left, input);
            _mm_storeh_pd(right, input);
            const __m128d gained = _mm_mul_pd(delayed, _mm_set1_pd(f.factor));
            mids = _mm_mul_pd(_mm_add_pd(_mm_unpacklo_pd(delayed, gained), _mm_unpackhi_pd(delayed, gained)), half);
            out = scale_output ? _mm_mul_pd(gained, output_gain) : gained;
            _mm_store_sd(out0 + i, out);
            _mm_storeh_pd(out1 + i, out);
        };
        // Frames from..to-1 in runs up to the end of the look-ahead, where
        // the position wraps to 0, as it does at once from a position at or
        // beyond that end; `widen` after each frame.
        const auto emit_frames = [&](int32_t from, int32_t to, auto widen) __attribute__((always_inline)) {
            while (from < to) {
                const int32_t count = std::min(to - from, std::max(1, look_ahead - position));
                double* cells = p.memory + position;
                for (int32_t j = 0; j < count; ++j) {
                    emit(from + j, cells + j);
                    widen();
                }
                position += count;
                if (position >= look_ahead) position = 0;
                from += count;
            }
        };
        for (int32_t i = 0; i < n;) {
            // bfill and blk are whole numbers, so the count is exact.
            const auto stretch = static_cast<int32_t>(std::min<double>(n - i, std::max(1.0, p.blk - s.bfill)));
            emit_frames(i, i + 1, [] {});
            __m128d lowest = mids, highest = mids;
            if (s.bfill != 0) {
                lowest = _mm_min_pd(_mm_setr_pd(s.imn, s.omn), mids);
                highest = _mm_max_pd(_mm_setr_pd(s.imx, s.omx), mids);
            }
            emit_frames(i + 1, i + stretch, [&] {
                lowest = _mm_min_pd(lowest, mids);
                highest = _mm_max_pd(highest, mids);
            });
            s.imn = _mm_cvtsd_f64(lowest);
            s.omn = _mm_cvtsd_f64(_mm_unpackhi_pd(lowest, lowest));
            s.imx = _mm_cvtsd_f64(highest);
            s.omx = _mm_cvtsd_f64(_mm_unpackhi_pd(highest, highest));
            s.x0 = _mm_cvtsd_f64(delayed);
            s.x1 = _mm_cvtsd_f64(_mm_unpackhi_pd(delayed, delayed));
            s.xm = _mm_cvtsd_f64(mids);
            s.ym = _mm_cvtsd_f64(_mm_unpackhi_pd(mids, mids));
            s.bfill += stretch;
            if (s.bfill >= p.blk) p.close_display_block<false>(s);
            i += stretch;
        }
        s.dpos = position;
        last0 = _mm_cvtsd_f64(out);
        last1 = _mm_cvtsd_f64(_mm_unpackhi_pd(out, out));
        OutputState::copy(s, p);
    };
    if (p.scale_output_)
        output(std::true_type{});
    else
        output(std::false_type{});
    if (n > 0) {
        p.spl[0] = last0;
        p.spl[1] = last1;
    }
    return n;
}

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

// Stage 1, the detector: input gain, followers, onset; the frame's number,
// which only Time mode's gain reads.
template <bool Exact, int Mode, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::detect(S& s, Frame& f) {
    take_input<Exact>(s, f);
    follow_envelopes<Exact>(s, f);
    detect_onset<Exact>(s, f);
    f.t0 = s.t0;
    if (Exact || Mode == kaltrop::time_release) f.ns = s.ns;
    s.ns = Store<Exact>::any(s.ns + 1);
}

// Stage 2, the levels in dB and what follows from them alone.
template <bool Exact, int Mode, bool Punch, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::level_gains(S& s, Frame& f) const {
    level_in_db<Exact>(s, f);
    sustain_mode_gain<Exact, Mode>(s, f);
    attack_punch<Exact, Punch>(s, f);
    depth_below_peak<Exact>(s, f);
}

// Stage 3, the gain curve.
template <bool Exact, int Mode, int Curve, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::gain_curve(S& s, Frame& f) const {
    double gain;  // the gain computer's result in dB
    release_gain<Exact, Mode, Curve>(s, f, gain);
    shape_body<Exact, Curve>(s, f, gain);
    smooth_gain<Exact>(s, f, gain);
}

// Input gain and level (the fast forms take them in their input loop).
template <bool Exact, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::take_input(S& s, Frame& f) const {
    using St = Store<Exact>;
    if (Exact && scale_input_) {
        f.s0 = St::any(f.s0 * ig);
        f.s1 = St::any(f.s1 * ig);
    }
    if (Exact) f.level = St::any(max(std::fabs(f.s0), std::fabs(f.s1)));
    s.v = f.level;
}

// Fast and slow peak followers with hold, and the attack envelope, which
// rises with 8 ms smoothing and falls at once.
template <bool Exact, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::follow_envelopes(S& s, Frame& f) const {
    f.env = follow<Exact>(f.level, s.e, s.hc, s.hold, s.rel_f);
    f.slow = follow<Exact>(f.level, s.es2, s.hc2, s.hold, s.rel_s);
    // It rises only while the level does. It never lies above the fast
    // follower, so every rise of that takes this branch too.
    if (f.env >= s.ea) [[unlikely]] {
        f.attack_env = Store<Exact>::any(s.ea + (f.env - s.ea) * s.c_att);
        if constexpr (!Exact) s.stirred = true;
    } else {
        f.attack_env = f.env;
    }
    s.ea = f.attack_env;
}

// Onset: the fast follower's average and running maximum, the onset ratio,
// a hit stamped in the hit ring, re-arming, and the hit's peak.
template <bool Exact, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::detect_onset(S& s, Frame& f) {
    using St = Store<Exact>;
    const double average = St::any(s.sl + (f.env - s.sl) * s.c_slow);
    s.sl = average;
    const double running_max = St::any(max(s.mxl * s.c_max, f.env));
    s.mxl = running_max;
    const double ratio = St::any(f.env / (average + 1e-12));
    s.jump = ratio;
    if (ratio > 2 && (Exact ? truth(s.armed) : s.armed) && f.env > 0.001 && f.env > 0.0316 * running_max)
        [[unlikely]] {
        s.pk = f.env;
        s.t0 = s.ns;
        s.armed = 0;
        if constexpr (!Exact) s.stirred = true;
        store_shared(cell(*this, hit_b + script::mod(hit_w, hit_n)), flush(std::floor((s.ns + la) / blk)));
        store_shared(hit_w, St::any(hit_w + 1));
    }
    // The fast forms' armed is 0 or 1, so arming an armed detector changes nothing.
    if constexpr (Exact) {
        if (!truth(s.armed) && ratio < 1.26) s.armed = 1;
    } else {
        s.armed |= ratio < 1.26;
    }
    if (f.env > s.pk) s.pk = f.env;
    f.peak = s.pk;
}

// The level in dB. It and the other logarithms of the levels alone, Sustain
// mode's and the attack punch's, are taken once per level: the three levels
// often coincide.
template <bool Exact, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::level_in_db(S& s, Frame& f) const {
    // The fast forms store every level in dB as it is: they keep one copy.
    const double env_db = level_db(s.e_log_, f.env);
    if constexpr (Exact) f.env_db_raw = env_db;
    f.env_db = Store<Exact>::any(env_db);
    s.e_db = f.env_db;
}

// Sustain mode's gain, from the distance between the fast and the slow follower.
template <bool Exact, int Mode, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::sustain_mode_gain(S& s, Frame& f) const {
    if ((Exact ? gain_mode_ : Mode) != kaltrop::sustain_release) return;
    double gain = 0;
    if (!Exact && sustain_zero_) {
        // Release Sustain 0 %: the product is a zero of either sign, which stores as +0.
    } else if (!Exact && sustain_clamped(f.env_db, f.slow, gain)) {
        // Far enough from the slow follower the gain sits at a limit,
        // whatever the slow follower's exact level.
    } else {
        const double slow_db = f.slow == f.env ? raw_env_db<Exact>(f) : level_db(s.es2_log_, f.slow);
        gain = Store<Exact>::signed_zero(
            max(-60, min(limits_of<Exact>(*this).boost, sustain_gain_ * (f.env_db - slow_db))));
    }
    f.release_db = gain;
}

// The attack punch. Once the level falls, the attack envelope equals it and
// the punch is 0.
template <bool Exact, bool Punch, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::attack_punch(S& s, Frame& f) const {
    double punch_db = 0;
    if ((Exact ? punch_on_ : Punch) && (Exact || f.attack_env != f.env)) {
        const double attack_db = f.attack_env == f.env ? raw_env_db<Exact>(f) : level_db(s.ea_log_, f.attack_env);
        punch_db = Store<Exact>::signed_zero(max(-24, min(12, punch * (f.env_db - attack_db))));
    }
    f.punch_db = punch_db;
    s.at = punch_db;
}

// Depth below the hit's peak, and beyond its body.
template <bool Exact, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::depth_below_peak(S& s, Frame& f) const {
    using St = Store<Exact>;
    peak_db<Exact>(s, f.peak);
    f.drop = St::any(min(0, f.env_db - s.pk_log_));
    s.dd = f.drop;
    f.tail_drop = St::any(min(0, limits_of<Exact>(*this).zone + f.drop));
    s.dr = f.tail_drop;
}

// The hit's peak in dB, kept with the peak: it changes only at onsets.
template <bool Exact, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::peak_db(S& s, double peak) const {
    if (peak != s.pk_key_) [[unlikely]] {
        s.pk_key_ = peak;
        s.pk_log_ = limits_of<Exact>(*this).to_db * fast_log(peak);
    }
}

// Scale mode's gain computer and body shaping, as a fast form runs them,
// for a depth `drop` below the hit's peak below the body (drop <= -zone_db),
// before a hit was seen (t0 < 0) or after.
double Kaltrop_Program::scale_tail_gain(double drop, double t0) const {
    Frame f{};
    f.drop = drop;
    f.tail_drop = min(0, fast_zone_db + drop);
    f.t0 = t0;
    CurveState s{};
    double gain;
    release_gain<false, kaltrop::scale_release, curve_per_frame>(s, f, gain);
    shape_body<false, curve_per_frame>(s, f, gain);
    return gain;
}

// Far enough below the hit's peak, Scale mode's gain is a constant: with
// kr < 1 once min(-tail_drop, depth) reaches depth or the boost (the
// body's lift included) reaches its limit, with kr > 1 once the cut does,
// at kr = 1 below the body. Each step from the drop to that gain (the
// minimum with 0, the products and sums, rounded, the limits) grows or
// falls with the drop, so once the steps give the constant at a drop T,
// they give it at every drop below T: T is found by bisection on the steps
// themselves.
void Kaltrop_Program::find_scale_floor() {
    constexpr double deepest = -1e6;  // the search's lower end, deeper than any drop below a peak
    for (int side = 0; side < 2; ++side) {
        const double t0 = side == 1 ? 0 : -1;
        const double far = scale_tail_gain(beyond_floor_db, t0);
        const auto flat = [&](double drop) {
            return std::bit_cast<uint64_t>(scale_tail_gain(drop, t0)) == std::bit_cast<uint64_t>(far);
        };
        double low = deepest, high = -fast_zone_db;
        if (flat(high)) {
            low = high;
        } else if (!flat(low)) {
            low = -std::numeric_limits<double>::infinity();
        } else {
            for (int step = 0; step < 64 && high - low > 1e-9; ++step) {
                const double middle = low + (high - low) / 2;
                (flat(middle) ? low : high) = middle;
            }
        }
        scale_floor_drop_[side] = low;
        scale_floor_fades_[side] = far > 0;
    }
}

// In a run that nothing stirred (see DetectState) the frames before the last
// (whose e_db, dd and dr stay) that lie at or below `quiet` and whose other
// results need no level in dB form up to two stretches (above and below the
// fade of a boost), which then take none.
// `quiet` is level_below(pk_log + T) for the drop T of find_scale_floor: a
// level at or below it has env_db <= level_db_floor + span - 0.01 < pk_log +
// T - 0.01 before rounding, so drop <= T once rounded, where the gain is the
// constant that beyond_floor_db gives too, and shape_body takes its branch
// below the body for both. The punch is 0 (the attack envelope is the
// level). The fade of a positive constant reads env_db only below
// fade_level; at or below fade_floor_level its factor is 0, as with
// beyond_floor_db.
Kaltrop_Program::QuietStretches Kaltrop_Program::beyond_scale_floor(const Frame* frames, int32_t last,
                                                                    double quiet, bool fades) {
    // The fast follower does not rise in the run: the frames at or below a
    // level follow those above it.
    const auto first_at_or_below = [&](int32_t begin, double level) {
        return static_cast<int32_t>(
            std::partition_point(frames + begin, frames + last, [level](const Frame& f) { return !(f.env <= level); }) -
            frames);
    };
    if (!fades) return {{{first_at_or_below(0, quiet), last}, {last, last}}};
    Stretch loud{0, 0};
    if (quiet >= fade_level) {
        loud.from = first_at_or_below(0, quiet);
        const auto above_fade = [](const Frame& f) { return f.env >= fade_level; };
        loud.to = static_cast<int32_t>(std::partition_point(frames + loud.from, frames + last, above_fade) - frames);
    }
    return {{loud, {first_at_or_below(loud.to, std::min(quiet, fade_floor_level)), last}}};
}

int Kaltrop_Program::curve_switches() const {
    return (scale_neutral_ ? curve_scale_neutral : 0) + (kr < 1 ? curve_lift : 0) +
           (body_neutral_ ? curve_body_neutral : 0);
}

// Release modes Scale and Time (Sustain mode's gain is already taken).
template <bool Exact, int Mode, int Curve, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::release_gain(S& s, const Frame& f, double& gain) const {
    using St = Store<Exact>;
    const Limits c = limits_of<Exact>(*this);
    const int gain_mode = Exact ? gain_mode_ : Mode;
    gain = gain_mode == kaltrop::sustain_release ? f.release_db : 0;
    if (gain_mode == kaltrop::scale_release) {
        const bool neutral = Curve == curve_per_frame ? scale_neutral_ : (Curve & curve_scale_neutral) != 0;
        const bool lift = Curve == curve_per_frame ? kr < 1 : (Curve & curve_lift) != 0;
        if (!Exact && (f.tail_drop == 0 || neutral)) {
            // Inside the body, or at Release Scale x1, the gain is a zero of
            // either sign, which stores as +0. Elsewhere it is no zero.
        } else if (lift) {
            gain = St::any(min(c.boost, min(-f.tail_drop, c.depth) * (Exact ? 1 - kr : scale_lift_)));
        } else {
            gain = St::any(max(-c.cut, (Exact ? kr - 1 : scale_cut_) * f.tail_drop));
        }
    } else if (gain_mode != kaltrop::sustain_release && f.t0 >= 0) {
        const double target_db = St::signed_zero(-60 * (f.ns - f.t0) / t60);
        s.tt = target_db;
        if (target_db - f.drop > 0)
            gain = St::any(min(c.boost, target_db - max(f.drop, -c.depth)));
        else
            gain = St::any(max(-c.cut, target_db - f.drop));
    }
}

// Body shaping, once a hit was seen: Decay paces the first zone_db dB,
// Sustain lifts what follows. At Decay x1 and Sustain 0 dB both terms are
// zeros that leave the gain as it is, and the gain computer's result
// already lies within the limits.
template <bool Exact, int Curve, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::shape_body(S& s, const Frame& f, double& gain) const {
    using St = Store<Exact>;
    if (f.t0 < 0) return;
    const Limits c = limits_of<Exact>(*this);
    if (!Exact && (Curve == curve_per_frame ? body_neutral_ : (Curve & curve_body_neutral) != 0)) {
        s.u = f.drop <= -c.zone ? 1 : St::signed_zero(min(1, -f.drop / c.zone));
    } else if (!Exact && f.drop <= -c.zone) {
        // Below the body the smooth step has reached 1: its term is sus
        // and the decay term a per-block constant, the same values the
        // full expression gives there.
        s.u = 1;
        gain = St::any(max(-c.cut, min(c.boost, gain + sus + tail_decay_)));
    } else {
        const double body = St::signed_zero(min(1, -f.drop / c.zone));
        s.u = body;
        const double slope = Exact ? kd - 1 : decay_slope_;
        gain = St::any(gain + (3 - 2 * body) * (body * body) * sus + max(f.drop, -c.zone) * slope);
        gain = St::any(max(-c.cut, min(c.boost, gain)));
    }
}

// The low-level fade of a boost, then smoothing: 4 ms away from 0 dB,
// 0.3 ms back toward it; the attack gain with 0.5 ms.
template <bool Exact, class S>
[[gnu::always_inline]] inline void Kaltrop_Program::smooth_gain(S& s, Frame& f, double gain) const {
    using St = Store<Exact>;
    if (f.env < fade_level && gain > 0) gain = St::any(gain * max(0, (f.env_db + fade_floor_db) / 20));
    s.g = gain;
    const double smoothed = s.gs;
    s.gs = St::small(smoothed + (gain - smoothed) * (std::fabs(gain) >= std::fabs(smoothed) ? g_slow : g_fast));
    s.ga = St::small(s.ga + (f.punch_db - s.ga) * g_att);
    const double total = Exact ? flush(s.gs + s.ga) : s.gs + s.ga;
    s.gg = std::fabs(total) < 1e-5 ? St::small(total) : total;
    f.total = s.gg;
}

// Stage 4 of the exact form: gl = exp(gg * ln10_20) when the total gain is
// outside +-1e-5 dB; the last value is kept with its gain and reused while
// the gain stays the same.
template <class S>
[[gnu::always_inline]] inline void Kaltrop_Program::apply_gain(S& s, Frame& f) const {
    const double total = f.total;
    if (std::fabs(total) < 1e-5) return;
    if (total != s.gl_gg_) {
        s.gl_gg_ = total;
        s.gl_value_ = Store<true>::any(fast_exp(total * limits_of<true>(*this).to_factor));
    }
    s.gl = s.gl_value_;
    f.factor = s.gl_value_;
}

// Stage 4 over a run, as apply_gain, with 1 as the factor of a total inside
// +-1e-5 dB (the output stage multiplies by it all the same, which leaves
// finite samples as they are). The totals, the kept one and the factors go
// as bits through integer registers, which survive the calls that clobber
// every floating-point one. The magnitude test is the same on the bits, NaN
// included; the totals of the fast forms are finite and, where they reach
// the key, no zeros, so two of them are equal exactly when their bits are.
void Kaltrop_Program::fast_gain_factors(Frame* frames, int32_t n) {
    // The magnitude test with the sign bit shifted out.
    constexpr uint64_t unity_below = std::bit_cast<uint64_t>(1e-5) << 1;
    constexpr uint64_t unity = std::bit_cast<uint64_t>(1.0);
    uint64_t key = std::bit_cast<uint64_t>(gl_gg_);
    uint64_t value = std::bit_cast<uint64_t>(gl_value_);
    bool taken = false;  // gl is the last value taken, if any
    for (int32_t i = 0; i < n; ++i) {
        uint64_t total;
        std::memcpy(&total, &frames[i].total, sizeof total);
        uint64_t factor = unity;
        if (total << 1 >= unity_below) {
            if (total != key) {
                key = total;
                value = std::bit_cast<uint64_t>(fast_exp(std::bit_cast<double>(total) * fast_ln10_20));
            }
            factor = value;
            taken = true;
        }
        std::memcpy(&frames[i].factor, &factor, sizeof factor);
    }
    gl_gg_ = std::bit_cast<double>(key);
    gl_value_ = std::bit_cast<double>(value);
    if (taken) gl = gl_value_;
}

// Stage 5 of the exact form, the look-ahead output: the delayed input times
// the gain factor, the display capture and the output gain. (The fast forms
// have an output stage of their own.)
template <class S>
[[gnu::always_inline]] inline void Kaltrop_Program::look_ahead_output(S& s, const Frame& f, double& out0,
                                                                      double& out1) {
    using St = Store<true>;
    double left, right, in_mid, out_mid;
    delayed_output(s, f, left, right, in_mid, out_mid);
    capture_display(s, in_mid, out_mid);
    if (scale_output_) {
        left = St::any(left * og);
        right = St::any(right * og);
    }
    out0 = left;
    out1 = right;
}

// The delayed input times the gain factor, and the mid values of both.
template <class S>
[[gnu::always_inline]] inline void Kaltrop_Program::delayed_output(S& s, const Frame& f, double& left,
                                                                   double& right, double& in_mid,
                                                                   double& out_mid) {
    using St = Store<true>;
    exchange_look_ahead(s, f);
    const double delayed0 = s.x0;
    const double delayed1 = scalar(s.x1);
    left = delayed0;
    right = delayed1;
    if (std::fabs(f.total) >= 1e-5) {
        left = St::any(left * f.factor);
        right = St::any(right * f.factor);
    }
    in_mid = St::any((delayed0 + delayed1) / 2);
    out_mid = St::any((left + right) / 2);
}

// Look-ahead delay: the samples that leave it now, then this frame's in
// their place. Nothing else reads these cells.
template <class S>
[[gnu::always_inline]] inline void Kaltrop_Program::exchange_look_ahead(S& s, const Frame& f) {
    double d0 = f.s0;
    double d1 = f.s1;
    if (truth(la)) {
        double& left = cell(*this, dly_l + s.dpos);
        double& right = cell(*this, dly_r + s.dpos);
        d0 = left;
        d1 = right;
        left = f.s0;
        right = f.s1;
        const double next = flush(s.dpos + 1);
        s.dpos = next >= la ? 0.0 : next;
    }
    s.x0 = d0;
    s.x1 = d1;
}

// Per display block the extremes of the input and output mid values. The
// editor reads the rings and their counter from its own thread.
template <class S>
[[gnu::always_inline]] inline void Kaltrop_Program::capture_display(S& s, double in_mid, double out_mid) {
    s.xm = in_mid;
    s.ym = out_mid;
    if (!truth(s.bfill)) {
        s.imn = s.imx = in_mid;
        s.omn = s.omx = out_mid;
    } else {
        s.imn = min(s.imn, in_mid);
        s.imx = max(s.imx, in_mid);
        s.omn = min(s.omn, out_mid);
        s.omx = max(s.omx, out_mid);
    }
    s.bfill = Store<true>::any(s.bfill + 1);
    if (s.bfill >= blk) [[unlikely]]
        close_display_block<true>(s);
}

template <bool Exact, class S>
void Kaltrop_Program::close_display_block(S& s) {
    s.rb = script::mod(bc, ring_n);
    store_shared(cell(*this, wi_mx + s.rb), s.imx);
    store_shared(cell(*this, wi_mn + s.rb), s.imn);
    store_shared(cell(*this, wo_mx + s.rb), s.omx);
    store_shared(cell(*this, wo_mn + s.rb), s.omn);
    store_shared(bc, Store<Exact>::any(bc + 1));
    s.bfill = 0;
}

}  // namespace jsfx
