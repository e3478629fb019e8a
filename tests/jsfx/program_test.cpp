/*
 * Tests cover Program and the script number conversions: how doubles become indices, integers,
 * string ids, cell indices and floats, including NaN, infinities and out-of-range values. Further
 * tests check how the memory size is clamped, the fields a new program starts with, how string ids
 * map to slots, literals, named and temporary strings, and how built-in variables are found by
 * name. A two-thread test checks that the change mask loses no bit.
 */
#include "jsfx/program.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <atomic>
#include <chrono>
#include <thread>

#include "jsfx/convert.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

using test::TestProgram;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(NumberConversion, TableOfRules) {
    struct Case {
        double v;
        int32_t index, integer, string_id;
    };
    // For example, 2.9999 gives 3 as index but 2 as integer, so to_int truncates where the others
    // round. 1023.5 splits index 1023 from string id 1024. NaN maps to 0, and infinities or huge
    // values saturate to the int32 limits.
    const Case cases[] = {
        {0.0, 0, 0, 0},
        {2.9999, 3, 2, 3},
        {-2.5, -2, -2, -2},
        {-1.4, -1, -1, 0},
        {0.49, 0, 0, 0},
        {1023.4, 1023, 1023, 1023},
        {1023.5, 1023, 1023, 1024},
        {nan, 0, 0, 0},
        {inf, INT32_MAX, INT32_MAX, INT32_MAX},
        {-inf, INT32_MIN, INT32_MIN, INT32_MIN},
        {1e300, INT32_MAX, INT32_MAX, INT32_MAX},
        {-1e300, INT32_MIN, INT32_MIN, INT32_MIN},
        {2147483646.9999, INT32_MAX, 2147483646, INT32_MAX},
        {-2147483648.0, -2147483647, INT32_MIN, -2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(to_index(c.v), c.index);
        EXPECT_EQ(to_int(c.v), c.integer);
        EXPECT_EQ(to_string_id(c.v), c.string_id);
    }
}

TEST(NumberConversion, CellIndexBias) {
    struct Case {
        double v;
        uint32_t cell;
    };
    // 0.99999 reaches cell 1 while 1048575.5 stays at 1048575. Negatives, NaN and -inf give 0, and
    // values past the range saturate to UINT32_MAX.
    const Case cases[] = {{0.99999, 1}, {-3, 0}, {nan, 0}, {-inf, 0}, {inf, UINT32_MAX}, {1e300, UINT32_MAX},
                          {4294967294.0, 4294967294u}, {1048575.5, 1048575}};
    for (const Case& c : cases) EXPECT_EQ(to_cell_index(c.v), c.cell) << c.v;
}

TEST(NumberConversion, NarrowingToFloatRoundsLikeIeeeWithoutOverflow) {
    constexpr float finf = std::numeric_limits<float>::infinity();
    struct Case {
        double v;
        float expected;
    };
    // Values below the midpoint between FLT_MAX and the next power of two round down to FLT_MAX,
    // while the midpoint and above become infinity. 1e-50 is below the smallest float and becomes
    // 0.
    const Case cases[] = {
        {1.5, 1.5f},          {FLT_MAX, FLT_MAX},        {0x1.fffffefp127, FLT_MAX}, {0x1.ffffffp127, finf},
        {1e300, finf},        {-1e300, -finf},           {inf, finf},                {-0x1.fffffefp127, -FLT_MAX},
        {1e-50, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(to_float(c.v), c.expected) << c.v;
    EXPECT_TRUE(std::isnan(to_float(nan)));
}

TEST(ProgramConstruction, MemorySizeIsClampedToTheAllowedRange) {
    struct Case {
        uint32_t requested, expected;
    };
    // A request of 0 or one above 33554432 falls back to 8388608; any other value, down to 1, is
    // kept.
    const Case cases[] = {{0, 8388608}, {1, 1}, {33554432, 33554432}, {33554433, 8388608}, {4096, 4096}};
    for (const Case& c : cases) {
        TestProgram p(c.requested);
        EXPECT_EQ(p.memory_size, c.expected);
        // Both ends of the mapping are usable and start at zero.
        EXPECT_EQ(p.memory[0], 0.0);
        EXPECT_EQ(p.memory[p.memory_size - 1], 0.0);
        p.memory[p.memory_size - 1] = 5;
    }
}

TEST(ProgramConstruction, FieldsStartAsAHostExpects) {
    TestProgram p;
    EXPECT_EQ(p.tempo, 120);
    EXPECT_EQ(p.play_state, 1);
    EXPECT_EQ(p.ts_num, 4);
    EXPECT_EQ(p.ts_denom, 4);
    EXPECT_EQ(p.srate, 0);
    EXPECT_EQ(p.slider_var(256), 0);
    EXPECT_EQ(p.string_slots.size(), 1024u);
    EXPECT_EQ(p.temp_strings.size(), 2u);
    ASSERT_EQ(p.named_string_names.size(), 2u);
    EXPECT_EQ(p.named_string_names[1], "second");
    EXPECT_EQ(p.literals[2], std::string("a\0b", 3));
    ASSERT_TRUE(p.clock);
    EXPECT_GT(p.clock(), 0.0);
}

TEST(ProgramStrings, IdsNameTheirRanges) {
    TestProgram p;
    *p.get_writable_string(1023) = "last slot";
    *p.get_writable_string(0) = "slot zero";
    p.named_strings[1] = "named";
    p.temp_strings[0] = "temp";
    struct Case {
        double id;
        const char* text;  // null: names nothing
    };
    // Ids round like to_string_id: 1023.4 names slot 1023, 1023.5 goes past the last slot, and NaN
    // reads slot 0. 10000 and 10001 read literals, 90000 upward reads named strings and 190000
    // upward reads temporaries; ids past each range, and the gap at 5000, name nothing.
    const Case cases[] = {
        {1023.4, "last slot"}, {1023.5, nullptr}, {-1.4, "slot zero"}, {-1.5, nullptr}, {nan, "slot zero"},
        {10000, "hello"},      {10001, ""},       {10003, nullptr},    {90001, "named"}, {90002, nullptr},
        {190000, "temp"},      {190002, nullptr}, {5000, nullptr},     {inf, nullptr},   {-inf, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string* s = p.get_string(c.id);
        if (!c.text) {
            EXPECT_EQ(s, nullptr);
        } else {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(*s, c.text);
        }
    }
}

TEST(ProgramStrings, SlotsAppearOnFirstWriteOnly) {
    TestProgram p;
    // Reading an unwritten slot returns an empty string while string_slots[7] stays null. Only
    // get_writable_string creates the slot, and later reads return that same object.
    ASSERT_NE(p.get_string(7), nullptr);
    EXPECT_TRUE(p.get_string(7)->empty());
    EXPECT_EQ(p.string_slots[7], nullptr);
    std::string* w = p.get_writable_string(7);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(p.string_slots[7], nullptr);
    EXPECT_EQ(p.get_string(7), w);
}

TEST(ProgramStrings, LiteralsAndUnknownIdsAreNotWritable) {
    TestProgram p;
    // Literals, ids outside every range, and ids past the named and temporary lists all give null.
    for (double id : {10000.0, 10001.0, 1024.0, 9999.0, -2.0, 90002.0, 190002.0, 1e300})
        EXPECT_EQ(p.get_writable_string(id), nullptr) << id;
    EXPECT_NE(p.get_writable_string(90000), nullptr);
    EXPECT_NE(p.get_writable_string(190001), nullptr);
}

TEST(ProgramVariables, FindsBuiltInsByName) {
    TestProgram p;
    struct Case {
        const char* name;
        double* expected;
    };
    // Lookups are case-sensitive. For splN, the number may follow spaces and a plus sign, may have
    // leading zeros and may carry trailing text, but must be 0 to 63. sliderN is 1-based up to
    // 256, and numbers too large for an integer are rejected rather than wrapped into range.
    const Case cases[] = {
        {"srate", &p.srate},
        {"mouse_hwheel", &p.mouse_hwheel},
        {"gfx_hq_keys", &p.gfx_hq_keys},
        {"spl0", &p.spl[0]},
        {"spl63", &p.spl[63]},
        {"spl007", &p.spl[7]},
        {"spl5x", &p.spl[5]},
        {"spl +3", &p.spl[3]},
        {"spl64", nullptr},
        {"spl-1", nullptr},
        {"spl", nullptr},
        {"splx", nullptr},
        {"spl99999999999999999999999", nullptr},
        {"spl-99999999999999999999999", nullptr},
        {"slider0", nullptr},
        {"slider1", &p.slider[0]},
        {"slider256", &p.slider[255]},
        {"slider257", nullptr},
        {"slider18446744073709551617", nullptr},
        {"Srate", nullptr},
        {"a", &p.a},
        {"nothing", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(p.find_variable(c.name), c.expected) << c.name;
}

TEST(ProgramVariables, SliderIndexOfAddress) {
    TestProgram p;
    // Returns the 1-based slider number for an address inside slider, and 0 for any other
    // variable.
    EXPECT_EQ(p.slider_index_of(&p.slider[0]), 1);
    EXPECT_EQ(p.slider_index_of(&p.slider[255]), 256);
    EXPECT_EQ(p.slider_index_of(&p.spl[0]), 0);
    EXPECT_EQ(p.slider_index_of(&p.a), 0);
}

TEST(ProgramMasks, TwoThreadsSettingAndTakingBitsLoseNone) {
    // The script thread sets a bit and waits until the shell thread has taken
    // it; a lost bit would leave the setter waiting past its deadline.
    TestProgram p;
    std::atomic<bool> seen[256];
    for (auto& s : seen) s = false;
    std::atomic<bool> stop{false};
    std::thread taker([&] {
        while (!stop) {
            for (int w = 0; w < 4; ++w) {
                uint64_t bits = p.change_mask[w].exchange(0);
                // exchange(0) takes and empties the word in one step, so a bit set concurrently
                // lands in this read or the next. The loop marks each set bit, clearing the lowest
                // one per pass.
                for (; bits; bits &= bits - 1) seen[w * 64 + __builtin_ctzll(bits)] = true;
            }
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int lost = 0;
    for (int i = 0; std::chrono::steady_clock::now() < end && lost == 0; ++i) {
        // Stepping by 37 modulo 256 visits all 256 bits, since 37 and 256 share no factor.
        const int b = (i * 37) % 256;
        // seen is cleared before the bit is set, so only this round's take counts.
        seen[b] = false;
        p.change_mask[b / 64].fetch_or(uint64_t{1} << (b % 64));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!seen[b])
            if (std::chrono::steady_clock::now() > deadline) { ++lost; break; }
    }
    stop = true;
    taker.join();
    EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace jsfx
