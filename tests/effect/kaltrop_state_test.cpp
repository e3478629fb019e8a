/*
 * Checks how the program loads and saves its state, a stream of 4-byte floats. Each table case is
 * assembled from small pieces (a header, counted entries of a row index plus 16 cells, the -7343
 * marker, counted entries of a slot plus 64 name cells), loaded into an instance that holds
 * leftovers, and the program fields, the 100 snapshot rows and the 98 user names are compared with
 * what the case lists. Further tests cover preset-code checking, the eight values a fresh program
 * writes, user presets reaching another instance through the shared bank and its files, name
 * cells, and save-load-save round trips.
 */
#include "effect/kaltrop_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "effect/kaltrop_bank_fixture.h"
#include "effect/kaltrop_presets.h"

namespace jsfx {
namespace {

using test::BankFixture;
using test::local_name;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The stream of 4-byte floats @serialize reads and writes.
std::string bytes_of(const std::vector<double>& values) {
    // Each value is narrowed to float and its four bytes are appended in the machine's own byte
    // order, so anything beyond single precision is rounded, as 0.7 is in the shared-bank test.
    std::string out;
    for (double v : values) {
        const float f = static_cast<float>(v);
        out.append(reinterpret_cast<const char*>(&f), sizeof f);
    }
    return out;
}
// Only whole floats are read back: the 106 bytes of the Truncated case give 26 values, and the 2
// stray bytes are dropped.
std::vector<double> values_of(const std::string& bytes) {
    std::vector<double> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        float f;
        std::memcpy(&f, bytes.data() + 4 * i, 4);
        out[i] = f;
    }
    return out;
}

using Cells = std::vector<double>;

// A row holding the default settings with some parameters changed.
Cells settings(std::map<int, double> changed = {}) {
    // Cell 0 is 1 in every row a case lists, while unlisted rows must read 0 or less there. Cell 2
    // is the one read back as attack, and cell 7 is the one held to 3000. Each map entry
    // overwrites the cell at that index, so settings({{2, 50}}) gives attack 50.
    Cells row = {1, 1, 0, 1, 0, 0, 1, 300, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& [i, v] : changed) row[static_cast<size_t>(i)] = v;
    return row;
}
Cells name_cells(const std::string& name) {
    // Holds one cell per character, read as unsigned char so that codes above 127 stay positive;
    // the cells past the name stay 0.
    Cells cells(64, 0.0);
    for (size_t i = 0; i < name.size(); ++i) cells[i] = static_cast<unsigned char>(name[i]);
    return cells;
}
// Appends b to a copy of a, so that a stream can be assembled piece by piece.
Cells operator+(Cells a, const Cells& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Cells repeat(double v, size_t n) { return Cells(n, v); }

struct StateCase {
    const char* name;
    std::string bytes;
    // These are the field values expected after the load. help_on and help_lang only change when
    // the stream carries them; otherwise they keep what the test set.
    double ab_active, preset_current, help_on, help_lang;
    std::map<int, Cells> rows;          // row -> its leading cells; every other row ends up empty
    std::map<int, std::string> names;  // user slot -> name; every other name ends up empty
};

// Tag, slot B, the given preset, help off, Russian.
Cells header(double preset = 104) { return {-7342, 1, preset, 0, 1}; }

std::vector<StateCase> state_cases() {
    // The NaN in cell 3 falls back to its default of 1, the 9999 in cell 7 is held to 3000, and
    // the NaN in spare cell 12 becomes 0, which is why BadCells expects settings({{7, 3000}}).
    Cells odd_row = settings({{3, nan}, {7, 9999}, {12, nan}});
    // Tag 7101 streams the A/B flag and then two 8-cell rows, which land in rows 0 and 1. Tag 7102
    // streams A/B, the preset code, ten 16-cell rows in order (the zeros fill rows 1 to 3 and 5 to
    // 9), then help and language. In Truncated, the 26 whole values stop after the second row's
    // index 0 and its cells 1 and 2, so row 0 keeps {1, 2, 0}.
    return {
        {"Empty", "", 0, 100, 0, 1, {}, {}},
        {"Fresh", bytes_of({-7342, 0, 100, 1, 0, 0, -7343, 0}), 0, 100, 1, 0, {}, {}},
        {"Oldest7101", bytes_of(Cells{7101, 1} + Cells{1, 2, 30, 0.5, 3, 10, 2, 800} + Cells{1, 0, -40, 1, 0, 0, 1, 300}),
         1, 100, 0, 1,
         {{0, {1, 2, 30, 0.5, 3, 10, 2, 800, 0, 0, 0}}, {1, {1, 0, -40, 1, 0, 0, 1, 300, 0, 0, 0}}}, {}},
        {"Old7102",
         bytes_of(Cells{7102, 1, 104} + settings({{2, 50}}) + repeat(0, 48) + settings({{4, 3}}) + repeat(0, 80) +
                  Cells{1, 0}),
         1, 104, 1, 0, {{0, settings({{2, 50}})}, {4, settings({{4, 3}})}}, {}},
        {"CurrentRowsAndNames",
         bytes_of(header(5) + Cells{3, 1} + settings({{2, 10}}) + Cells{5} + settings({{2, 20}}) + Cells{9} +
                  settings({{2, 30}}) + Cells{-7343, 2, 3} + name_cells("Kick") + Cells{7} + name_cells("Snare")),
         1, 5, 0, 1, {{1, settings({{2, 10}})}, {5, settings({{2, 20}})}, {9, settings({{2, 30}})}},
         {{3, "Kick"}, {7, "Snare"}}},
        // Cut inside the second row: the first is whole, the second keeps what was read.
        {"Truncated", bytes_of(header() + Cells{2, 1} + settings({{2, 10}}) + Cells{0, 1, 2, 5}).substr(0, 26 * 4 + 2), 1,
         104, 0, 1, {{1, settings({{2, 10}})}, {0, {1, 2, 0}}}, {}},
        // Entries with indices out of range still consume their values.
        {"BadIndices",
         bytes_of(header() + Cells{4, 150} + repeat(77, 16) + Cells{nan} + repeat(77, 16) + Cells{1} +
                  settings({{2, 10}}) + Cells{6.7} + settings({{2, 20}}) + Cells{-7343, 2, 200} + repeat(65, 64) +
                  Cells{4} + name_cells("Tom")),
         1, 104, 0, 1, {{1, settings({{2, 10}})}, {6, settings({{2, 20}})}}, {{4, "Tom"}}},
        // NaN sliders take their default, out-of-range ones their bound, spare NaNs become 0.
        {"BadCells", bytes_of(header() + Cells{1, 2} + odd_row + Cells{-7343, 1, 0} + name_cells("Ab")), 1, 104, 0, 1,
         {{2, settings({{7, 3000}})}}, {{0, "Ab"}}},
        {"HugeCounts", bytes_of(header() + Cells{1e9}), 1, 104, 0, 1, {}, {}},
        {"NormalisedFields", bytes_of({-7342, 0.7, 150, 1, 0.6, 0, -7343, 0}), 0, -1, 1, 1, {}, {}},
        {"UnknownTag", bytes_of({1234, 1, 2, 3}), 0, 100, 0, 1, {}, {}},
    };
}

class StateReadTest : public BankFixture, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateReadTest, LoadsAsSpecified) {
    const StateCase& c = GetParam();
    ProgramHost& host = (add_instance(), this->host(0));
    Kaltrop_Program& p = test::kaltrop(host);
    // Leftovers that every read replaces, and help settings only a full header replaces.
    test::put_local(p, 40, 12, "Leftover");
    // Puts a stray value at the start of the snapshot block, standing for a leftover that the load
    // has to replace.
    p.memory[static_cast<size_t>(p.snaps)] = 1;
    p.help_on = 0;
    p.help_lang = 1;
    p.preset_current = 3;
    p.name_edit_slot = 2;
    p.pm_open = 1;

    const auto start = std::chrono::steady_clock::now();
    host.load_state(c.bytes);
    // This bound catches a reader that walks a declared count rather than the bytes it has:
    // HugeCounts declares 1e9 rows and supplies none.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    EXPECT_EQ(p.ab_active, c.ab_active);
    EXPECT_EQ(p.preset_current, c.preset_current);
    EXPECT_EQ(p.help_on, c.help_on);
    EXPECT_EQ(p.help_lang, c.help_lang);
    // Every load closes the preset menu and ends name editing, whatever the bytes hold.
    EXPECT_EQ(p.pm_open, 0);
    EXPECT_EQ(p.name_edit_slot, -1);
    // All 100 rows are reached through snap_row; for listed rows, only the listed leading cells
    // are compared, in single precision.
    for (int r = 0; r < 100; ++r) {
        const double* row = p.memory + static_cast<size_t>(kaltrop::snap_row(p, r));
        const auto expected = c.rows.find(r);
        if (expected == c.rows.end()) {
            EXPECT_LE(row[0], 0) << "row " << r;
            continue;
        }
        for (size_t i = 0; i < expected->second.size(); ++i)
            EXPECT_FLOAT_EQ(row[i], expected->second[i]) << "row " << r << " cell " << i;
    }
    // Each of the 98 user slots must hold exactly the name the case gives it, or an empty name.
    for (int s = 0; s < 98; ++s) {
        const auto expected = c.names.find(s);
        EXPECT_EQ(local_name(p, s), expected == c.names.end() ? "" : expected->second) << "slot " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StateReadTest, ::testing::ValuesIn(state_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BankFixture, PresetCodesOutsideTheKnownOnesMeanNone) {
    Kaltrop_Program& p = add_instance();
    // Codes -1, 2 to 99 and 100 to 106 pass through unchanged. Every other code gives -1,
    // including NaN, 1e30 and 55.5, while 5.000001 still gives 5.
    const std::pair<double, double> cases[] = {{-1, -1}, {2, 2},   {99, 99},    {100, 100}, {106, 106},
                                               {107, -1}, {1, -1}, {0, -1},     {-2, -1},   {55.5, -1},
                                               {nan, -1}, {1e30, -1}, {5.000001, 5}};
    for (const auto& [code, expected] : cases) EXPECT_EQ(kaltrop::valid_preset_code(p, code), expected) << code;
}

TEST_F(BankFixture, FreshProgramWritesEightValues) {
    add_instance();
    // The values are the tag, A/B 0, preset 100, help on, language 0, zero rows, the -7343 marker
    // and zero names; the Fresh case reads these same eight back.
    EXPECT_EQ(values_of(host(0).save_state()), (std::vector<double>{-7342, 0, 100, 1, 0, 0, -7343, 0}));
}

TEST_F(BankFixture, UserPresetsOfAStateReachTheSharedBank) {
    add_instance();
    Kaltrop_Program& other = add_instance();
    kaltrop::bank_poll(other);
    // Row 6 and name slot 4 describe one user preset, so after the next poll the other instance
    // sees its name and its attack, and its file takes the prefix 05.
    host(0).load_state(bytes_of(header() + Cells{1, 6} + settings({{2, 0.7}}) + Cells{-7343, 1, 4} +
                                name_cells("Tom")));
    kaltrop::bank_poll(other);
    EXPECT_EQ(local_name(other, 4), "Tom");
    EXPECT_TRUE(std::filesystem::exists(folder() / "05 Tom.orpreset"));
    // Single precision: 0.7 comes back as the nearest float.
    EXPECT_EQ(test::local_attack(other, 4), static_cast<double>(0.7f));
}

TEST_F(BankFixture, NameCellsEndAtTheFirstInvalidCode) {
    Kaltrop_Program& p = add_instance();
    Cells name = name_cells("Abcd");
    // Code 300 in cell 2 ends the name there, so the later 'd' and the 'x' in the last cell are
    // cleared too, leaving slot 1 named Ab.
    name[2] = 300;
    name[63] = 'x';
    host(0).load_state(bytes_of(header() + Cells{1, 3} + settings() + Cells{-7343, 1, 1} + name));
    const double* cells = p.memory + static_cast<size_t>(p.user_names + 64);
    EXPECT_EQ(cells[0], 'A');
    EXPECT_EQ(cells[1], 'b');
    for (int i = 2; i < 64; ++i) EXPECT_EQ(cells[i], 0) << i;
}

TEST_F(BankFixture, SaveLoadSaveGivesTheSameBytes) {
    Kaltrop_Program& p = add_instance();
    kaltrop::bank_poll(p);
    test::put_local(p, 0, 11, "First");
    test::put_local(p, 5, 0.7, "Seventh");
    p.preset_current = 7;
    kaltrop::bank_save_current(p, 0);
    kaltrop::bank_save_current(p, 5);
    p.slider_var(2) = 33.3;
    kaltrop::ab_switch(p, 1);
    p.slider_var(3) = 2.5;
    p.help_on = 0;
    p.help_lang = 1;
    const std::string first = host(0).save_state();

    add_instance();
    host(1).load_state(first);
    EXPECT_EQ(host(1).save_state(), first);
    host(0).load_state(first);
    EXPECT_EQ(host(0).save_state(), first);
    // The size is five header values, the row count, four rows of index plus 16 cells, the -7343
    // marker, the name count, and two names of index plus 64 cells. Loading into a fresh instance
    // and back into the first must both give the same bytes.
    EXPECT_EQ(values_of(first).size(), 8u + 17 * 4 + 65 * 2);
}

}  // namespace
}  // namespace jsfx
