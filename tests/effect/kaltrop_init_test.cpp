// @init, @slider and @block of the envelope shaper.
#include <gtest/gtest.h>

#include <cmath>

#include "effect/kaltrop_signals.h"
#include "effect/script_ops.h"

namespace jsfx {
namespace {

using test::KaltropRig;
using test::KaltropSettings;

// Reads one cell of the program's script memory through script::cell; the tests address cells as a
// region base taken from the program plus an element number.
double cell(Kaltrop_Program& p, double index) { return script::cell(p, index); }

// The expected look-ahead, hold and block lengths are 2 ms, 12 ms and 1 ms of the rate in samples.
// For example, 48000 gives 96, 576 and 48, and 1499 gives 3 (from 2.998) and 18 (from 17.988). At
// 512249 the look-ahead of 1024.498 still rounds to 1024.
TEST(KaltropInit, SampleRateValues) {
    const struct {
        double rate, la, hold, blk;
    } cases[] = {
        {44100, 88, 529, 44}, {48000, 96, 576, 48}, {96000, 192, 1152, 96}, {192000, 384, 2304, 192},
        {1000, 2, 12, 1},     {1499, 3, 18, 1},     {512249, 1024, 6147, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        KaltropRig rig(c.rate);
        Kaltrop_Program& p = *rig.program;
        EXPECT_EQ(p.la, c.la);
        EXPECT_EQ(p.hold, c.hold);
        EXPECT_EQ(p.blk, c.blk);
        // Exact equality means the program must evaluate the same expression bit for bit. Each
        // factor is exp(-1/(seconds·rate)); 0.02 s at 48000 is 960 samples, giving exp(-1/960).
        EXPECT_EQ(p.rel_f, std::exp(-1 / (0.02 * c.rate)));
        EXPECT_EQ(p.rel_s, std::exp(-1 / (0.3 * c.rate)));
        EXPECT_EQ(p.c_slow, 1 - std::exp(-1 / (0.03 * c.rate)));
        EXPECT_EQ(p.c_max, std::exp(-1 / (1.5 * c.rate)));
        EXPECT_EQ(p.c_att, 1 - std::exp(-1 / (0.008 * c.rate)));
        EXPECT_EQ(p.g_slow, 1 - std::exp(-1 / (0.004 * c.rate)));
        EXPECT_EQ(p.g_fast, 1 - std::exp(-1 / (0.0003 * c.rate)));
        EXPECT_EQ(p.g_att, 1 - std::exp(-1 / (0.0005 * c.rate)));
    }
}

// The delay lines hold 1024 samples each; faster rates keep the look-ahead
// (and the latency reported for it) at that length.
TEST(KaltropInit, LookAheadStopsAtTheDelayLineLength) {
    // 512250 is the first rate where 0.002·rate+0.5 floors to 1025, one past the delay-line
    // length.
    for (double rate : {512250.0, 768000.0, 1536000.0}) {
        KaltropRig rig(rate);
        EXPECT_EQ(rig.program->la, 1024) << rate;
        EXPECT_EQ(rig.program->pdc_delay, 1024) << rate;
    }
}

// The host is built by hand so pdc_delay is read right after run_init, with no block run in
// between.
TEST(KaltropInit, LatencyIsReportedBeforeTheFirstBlock) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        // The typed pointer is taken before the owning pointer goes to the host, so the Kaltrop
        // fields stay reachable.
        std::unique_ptr<Program> owned = std::make_unique<Kaltrop_Program>();
        Kaltrop_Program* p = static_cast<Kaltrop_Program*>(owned.get());
        ProgramHost host(owned, program_descriptor());
        host.set_processing(512, rate);
        host.run_init(false);
        // Latency is the 2 ms look-ahead rounded to samples: floor(96+0.5) is 96 at 48000 and
        // floor(88.2+0.5) is 88 at 44100.
        EXPECT_EQ(p->pdc_delay, std::floor(0.002 * rate + 0.5)) << rate;
        EXPECT_EQ(p->pdc_bot_ch, 0);
        EXPECT_EQ(p->pdc_top_ch, 2);
        // A new rate changes the latency at once too.
        host.set_processing(512, rate * 2);
        // The expected value reuses the old rate, so 0.004·rate is 2 ms of the doubled rate: 192
        // samples when 48000 becomes 96000.
        host.run_init(true);
        EXPECT_EQ(p->pdc_delay, std::floor(0.004 * rate + 0.5)) << rate;
    }
}

TEST(KaltropInit, ConstantsAndMemoryMap) {
    KaltropRig rig(48000);
    Kaltrop_Program& p = *rig.program;
    // ln10_20 is ln(10)/20, so exp(dB·ln10_20) is the linear gain; db_ln is its inverse,
    // 20/ln(10).
    EXPECT_EQ(p.ln10_20, 0.11512925464970229);
    EXPECT_EQ(p.db_ln, 8.685889638065035);
    // The two 1024-sample delay lines fill cells 0 to 2047. wi_mx, wi_mn, wo_mx and wo_mn start
    // 8192 apart from 4096, each using ring_n = 8000 cells, and hit_b follows at 28672 + 8192 =
    // 36864. ub_base0 is 40032 = snaps + 2·16, past the rows at snap_a 0 and snap_b 1.
    const struct {
        double value, expected;
    } values[] = {
        {p.zone_db, 12},       {p.floor_db, 48},     {p.boost_db, 24},      {p.cut_db, 90},
        {p.nparams, 10},       {p.num_fact, 7},      {p.preset_default, 100}, {p.num_snap, 100},
        {p.snap_size, 16},     {p.snap_a, 0},        {p.snap_b, 1},         {p.snap_user, 2},
        {p.num_user, 98},      {p.old_num_user, 8},  {p.ser_tag, 7102},     {p.dly_l, 0},
        {p.dly_r, 1024},       {p.dly_n, 1024},      {p.wi_mx, 4096},       {p.wi_mn, 12288},
        {p.wo_mx, 20480},      {p.wo_mn, 28672},     {p.ring_n, 8000},      {p.hit_b, 36864},
        {p.hit_n, 64},         {p.hpk, 37000},       {p.gaps, 37064},       {p.lst, 37128},
        {p.lsp, 37192},        {p.pmin, 37300},      {p.pmax, 37320},       {p.pdef, 37340},
        {p.plog, 37360},       {p.pq, 37380},        {p.touched, 37400},    {p.kn_lb, 37420},
        {p.fact, 38400},       {p.fact_nm, 38600},   {p.tip_e, 39000},      {p.tip_r, 39200},
        {p.snaps, 40000},      {p.pm_ulist, 41700},  {p.user_names, 7900000}, {p.user_name_len, 64},
        {p.gfx_ext_retina, 1}, {p.ub_n, 98},         {p.ub_base0, 40032},   {p.ub_step0, 16},
        {p.ub_len0, 16},       {p.ub_base1, 7900000}, {p.ub_step1, 64},     {p.ub_len1, 64},
        {p.ub_len2, 0},        {p.ub_len3, 0},       {p.ub_name_seg, 1},    {p.ub_gmem, 1000},
        {p.ub_magic, 7342},
    };
    // The rows carry no names, so a failure reports the row index.
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
        EXPECT_EQ(values[i].value, values[i].expected) << "row " << i;
    // Named strings are addressed as 90000 plus their index constant.
    EXPECT_EQ(*p.get_string(90000 + Kaltrop_Program::kl_ver_string), "v1.3.1");
    EXPECT_EQ(*p.get_string(90000 + Kaltrop_Program::ub_folder_string), "Kaltrop");
}

TEST(KaltropInit, ParameterTableAndFactoryPresets) {
    KaltropRig rig(48000);
    Kaltrop_Program& p = *rig.program;
    // The last column flags the two x ratios and the release time.
    const double params[10][5] = {
        // minimum, maximum, default, step, log flag
        {0, 2, 1, 1, 0},       {-100, 100, 0, 0.1, 0}, {0.25, 4, 1, 0.001, 1}, {-12, 12, 0, 0.01, 0},
        {-100, 100, 0, 0.1, 0}, {0.25, 4, 1, 0.001, 1}, {15, 3000, 300, 0.1, 1}, {-24, 24, 0, 0.1, 0},
        {0, 2, 0, 1, 0},       {-24, 24, 0, 0.1, 0},
    };
    // Tables are indexed by slider number, base + 1 through base + 10.
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(cell(p, p.pmin + n), params[n - 1][0]);
        EXPECT_EQ(cell(p, p.pmax + n), params[n - 1][1]);
        EXPECT_EQ(cell(p, p.pdef + n), params[n - 1][2]);
        EXPECT_EQ(cell(p, p.pq + n), params[n - 1][3]);
        EXPECT_EQ(cell(p, p.plog + n), params[n - 1][4]);
    }

    // Cell 0 of a factory row is the flag, set to 1. Cells 1 to 10 hold the slider defaults, and
    // cells 11 to 15 of the 16-cell row stay 0.
    const double defaults[11] = {1, 1, 0, 1, 0, 0, 1, 300, 0, 0, 0};
    // Entries left value-initialised have slider 0 and are skipped. Row 6 sets mode 2 and a 120 ms
    // release.
    const struct {
        int slider;
        double value;
    } changes[7][2] = {
        {}, {{2, 30}, {6, 0.5}}, {{3, 0.7}, {6, 0.6}}, {{4, 3}, {6, 2}}, {{2, 50}}, {{2, -40}}, {{1, 2}, {7, 120}},
    };
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        double expected[16] = {};
        for (int i = 0; i <= 10; ++i) expected[i] = defaults[i];
        for (const auto& c : changes[row])
            if (c.slider) expected[c.slider] = c.value;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(cell(p, p.fact + 16 * row + i), expected[i]) << "cell " << i;
        // Each factory name is a literal id, 10000 + row.
        EXPECT_EQ(cell(p, p.fact_nm + row), 10000 + row);
    }
}

TEST(KaltropInit, HelpTipsAndKnobLabels) {
    KaltropRig rig(48000);
    Kaltrop_Program& p = *rig.program;
    // Zone k gets literal 10008 + 2k in tip_e and the next id in tip_r, so the two tables
    // interleave from 10008 to 10043.
    const int zones[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 120, 130, 131, 132, 133, 134, 135, 137};
    for (int k = 0; k < 18; ++k) {
        EXPECT_EQ(cell(p, p.tip_e + zones[k]), 10008 + 2 * k) << zones[k];
        EXPECT_EQ(cell(p, p.tip_r + zones[k]), 10009 + 2 * k) << zones[k];
    }
    // A zone missing from the list keeps 0.
    EXPECT_EQ(cell(p, p.tip_e + 9), 0);
    EXPECT_EQ(cell(p, p.tip_r + 136), 0);
    // The knob labels continue the literal ids right after the tips.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(cell(p, p.kn_lb + k), 10044 + k);
}

TEST(KaltropInit, FirstRunSetsUpTheEditorAndTheUserNames) {
    KaltropRig rig(48000);
    Kaltrop_Program& p = *rig.program;
    EXPECT_EQ(p.kl_ui_init, 1);
    EXPECT_EQ(p.ab_active, 0);
    // Factory codes are 100 + row, so 100 is factory row 0.
    EXPECT_EQ(p.preset_current, 100);
    EXPECT_EQ(p.dblk_id, -1);
    EXPECT_EQ(p.dblk_time, -1);
    EXPECT_EQ(p.help_on, 1);
    EXPECT_EQ(p.help_lang, 0);
    EXPECT_EQ(p.names_ready, 1);
    EXPECT_EQ(p.name_saved_slot, -1);
    EXPECT_EQ(p.name_edit_slot, -1);
}

// A repeated @init keeps what the editor and the user set up but restarts
// the signal path: silent delay lines and a detector that saw no hit.
TEST(KaltropInit, RepeatedInitKeepsEditorStateAndRestartsTheSignalPath) {
    KaltropRig rig(48000);
    Kaltrop_Program& p = *rig.program;
    // A drum loop makes hit_w and ns nonzero, so their reset below shows something. The values
    // planted after it stand for editor and user state.
    rig.run(test::drum_loop(48000, 0.6));
    ASSERT_GT(p.hit_w, 0);
    ASSERT_GT(p.ns, 0);
    script::cell(p, p.snaps + 17) = 0.75;
    script::cell(p, p.user_names + 64 * 3) = 'K';
    script::cell(p, p.hit_b) = 123;
    p.ab_active = 1;
    p.preset_current = 3;
    p.help_on = 0;
    p.help_lang = 1;
    p.name_saved_slot = 5;

    // A new rate makes the second @init recompute rate-based values.
    rig.host->set_processing(256, 96000);
    rig.host->run_init(true);
    EXPECT_EQ(cell(p, p.snaps + 17), 0.75);
    EXPECT_EQ(cell(p, p.user_names + 64 * 3), 'K');
    EXPECT_EQ(cell(p, p.hit_b), 123);
    EXPECT_EQ(p.ab_active, 1);
    EXPECT_EQ(p.preset_current, 3);
    EXPECT_EQ(p.help_on, 0);
    EXPECT_EQ(p.help_lang, 1);
    EXPECT_EQ(p.name_saved_slot, 5);

    // Cells 0 to 2047 are both delay lines: dly_l at 0 and dly_r at 1024, 1024 cells each.
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(p.memory[i], 0) << i;
    EXPECT_EQ(p.t0, -1);
    EXPECT_EQ(p.armed, 1);
    EXPECT_EQ(p.pk, 1e-9);
    EXPECT_EQ(p.mxl, 1e-9);
    for (double v : {p.dpos, p.e, p.es2, p.sl, p.hc, p.hc2, p.ea, p.gs, p.ga, p.ns, p.hit_w, p.bc, p.bfill})
        EXPECT_EQ(v, 0);
    // The look-ahead follows the new rate: 2 ms of 96000 is 192.
    EXPECT_EQ(p.la, 192);
}

TEST(KaltropBlock, SlidersBecomeBlockParameters) {
    // Mode rounds to the nearest value (0.49 gives 0; 1.5 and 2.4 give 2), and punch and amt are
    // percent/100. kd and kr are 1 over decay and release scale clamped to 0.25..4, so 0.1 gives
    // 4. t60 is release ms·48 clamped to 15..3000, so 120 gives 5760 and 3 gives 720. Gains are
    // exp(dB·ln10_20), but 0.000009 dB gives exactly 1.
    const struct {
        KaltropSettings s;
        double mode, punch, kd, sus, amt, kr, t60, og, ig;
    } cases[] = {
        {{}, 1, 0, 1, 0, 0, 1, 14400, 1, 1},
        {{"", 0.49, 50, 2, -3, -50, 0.5, 120, 6, 0, -6}, 0, 0.5, 0.5, -3, -0.5, 2, 5760, std::exp(6 * 0.11512925464970229),
         std::exp(-6 * 0.11512925464970229)},
        {{"", 1.5, -100, 0.1, 12, 100, 0.01, 3, 0.000009, 0, -0.000009}, 2, -1, 4, 12, 1, 4, 720, 1, 1},
        {{"", 2.4, 0, 4, 0, 0, 4, 3000, 0.00001, 0, 24}, 2, 0, 0.25, 0, 0, 0.25, 144000,
         std::exp(0.00001 * 0.11512925464970229), std::exp(24 * 0.11512925464970229)},
    };
    for (const auto& c : cases) {
        KaltropRig rig(48000, c.s);
        // One silent sample runs the block code before the values are read.
        rig.run(test::StereoSignal{{0.0}, {0.0}});
        const Kaltrop_Program& p = *rig.program;
        SCOPED_TRACE(c.s.mode);
        EXPECT_EQ(p.mode, c.mode);
        EXPECT_EQ(p.punch, c.punch);
        EXPECT_EQ(p.kd, c.kd);
        EXPECT_EQ(p.sus, c.sus);
        EXPECT_EQ(p.amt, c.amt);
        EXPECT_EQ(p.kr, c.kr);
        // A tolerant compare is used because the product need not match 120·48000/1000 bit for
        // bit.
        EXPECT_DOUBLE_EQ(p.t60, c.t60);
        EXPECT_EQ(p.og, c.og);
        EXPECT_EQ(p.ig, c.ig);
    }
}

}  // namespace
}  // namespace jsfx
