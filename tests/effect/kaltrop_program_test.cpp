/*
 * Tests the frame the effect runs in: its descriptor, the layout and lookup of its script
 * variables, clearing, its memory block and its string tables. The 382 named variables are
 * consecutive doubles from a1 to zone_db right after the Program base, followed by an unnamed
 * array. find_variable and enum_variables both follow the sorted name table, and lookups fall back
 * to built-in variables. Strings come in two id ranges: read-only literals at 10000 + n and
 * writable named strings at 90000 + n.
 */
#include "effect/kaltrop_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/kaltrop_tables.h"

namespace jsfx {
namespace {

// Each test gets a default-constructed program, so checks start from the constructor's state.
class KaltropFrame : public ::testing::Test {
protected:
    Kaltrop_Program p;
};

TEST(KaltropDescriptor, DescribesAStereoEffectWithTenSliders) {
    const ProgramDescriptor* d = program_descriptor();
    // A second call returns the same pointer, so the descriptor is one shared object.
    ASSERT_EQ(d, program_descriptor());
    EXPECT_STREQ(d->desc, "Kaltrop (by Orlund)");
    EXPECT_EQ(d->num_inputs, 2);
    EXPECT_EQ(d->num_outputs, 2);
    EXPECT_EQ(d->gfx_width, 550);
    EXPECT_EQ(d->gfx_height, 440);
    EXPECT_EQ(d->gfx_rate, 60);
    EXPECT_EQ(d->keep_variables, 1);
    EXPECT_STREQ(d->gmem_name, "Kaltrop_NamedV1");
    // 8388608 is 2^23 cells, the same size the program itself reports.
    EXPECT_EQ(d->memory_size, 8388608u);
    EXPECT_EQ(d->wants_midi_in, 0);
    EXPECT_EQ(d->wants_midi_out, 0);
    ASSERT_EQ(d->slider_count, 10);

    const struct {
        const char* label;
        double def, min, max, step;
        const char* enums;
    } rows[] = {
        {"Release Mode", 1, 0, 2, 1, "Sustain\tScale\tTime"},
        {"Attack (%)", 0, -100, 100, 0.1, nullptr},
        {"Decay (x)", 1, 0.25, 4, 0.001, nullptr},
        {"Sustain (dB)", 0, -12, 12, 0.01, nullptr},
        {"Release Sustain (%)", 0, -100, 100, 0.1, nullptr},
        {"Release Scale (x)", 1, 0.25, 4, 0.001, nullptr},
        {"Release Time (ms)", 300, 15, 3000, 0.1, nullptr},
        {"Output Gain (dB)", 0, -24, 24, 0.1, nullptr},
        {"Theme", 0, 0, 2, 1, "Graphite\tConsole\tInstrument"},
        {"Input Gain (dB)", 0, -24, 24, 0.1, nullptr},
    };
    for (int i = 0; i < 10; ++i) {
        const SliderDescriptor& s = d->sliders[i];
        SCOPED_TRACE(rows[i].label);
        EXPECT_EQ(s.number, i + 1);
        EXPECT_STREQ(s.label, rows[i].label);
        EXPECT_EQ(s.default_value, rows[i].def);
        EXPECT_EQ(s.min_value, rows[i].min);
        EXPECT_EQ(s.max_value, rows[i].max);
        EXPECT_EQ(s.step, rows[i].step);
        if (rows[i].enums)
            EXPECT_STREQ(s.enum_names, rows[i].enums);
        else
            EXPECT_EQ(s.enum_names, nullptr);
        EXPECT_STREQ(s.var_name, "");
        EXPECT_STREQ(s.shape, "");
        EXPECT_EQ(s.row_flag, 1);
    }
}

TEST_F(KaltropFrame, NamedVariablesAreConsecutiveMembersRightAfterTheBase) {
    // The cast gives the Program base subobject's address, and a1 must sit right past its end.
    const char* base = reinterpret_cast<const char*>(static_cast<Program*>(&p));
    EXPECT_EQ(reinterpret_cast<const char*>(&p.a1), base + sizeof(Program));
    EXPECT_EQ(p.find_variable("a1"), &p.a1);
    // zone_db is the 382nd and last named variable, 381 past a1.
    EXPECT_EQ(p.find_variable("zone_db"), &p.a1 + 381);
    EXPECT_EQ(&p.zone_db, &p.a1 + 381);
    EXPECT_EQ(&p.unnamed[0], &p.zone_db + 1);
}

TEST_F(KaltropFrame, EveryTableNameFindsItsOwnMemberInTableOrder) {
    const auto& table = kaltrop::variable_table;
    for (int i = 0; i < Kaltrop_Program::named_variable_count; ++i) {
        SCOPED_TRACE(table[i].name);
        if (i > 0) {
            // Names rise strictly by strcmp, so the table has no duplicates and its order is the
            // member order.
            EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0);
        }
        EXPECT_EQ(p.find_variable(table[i].name), &p.a1 + i);
    }
}

TEST_F(KaltropFrame, LookupsFallBackToBuiltInsOrFindNothing) {
    EXPECT_EQ(p.find_variable("srate"), &p.srate);
    // slider256 is slider[255] because slider numbers start at 1, while spl1 is spl[1].
    EXPECT_EQ(p.find_variable("spl1"), &p.spl[1]);
    EXPECT_EQ(p.find_variable("slider256"), &p.slider[255]);
    EXPECT_EQ(p.find_variable("gfx_zoom_req"), &p.gfx_zoom_req);
    EXPECT_EQ(p.find_variable("gfx_site_req"), &p.gfx_site_req);
    // Matching is exact and case-sensitive: A1, a0 and the empty name are not found.
    for (const char* missing : {"ser_quick", "gfx_open_req", "gfx_dragout_req", "", "zzz", "A1", "a0"})
        EXPECT_EQ(p.find_variable(missing), nullptr) << missing;
}

TEST_F(KaltropFrame, EnumerationVisitsEveryNamedVariableOnceInTableOrder) {
    std::vector<std::pair<std::string, double*>> seen;
    p.enum_variables(
        [](const char* name, double* address, void* user) {
            static_cast<std::vector<std::pair<std::string, double*>>*>(user)->emplace_back(name, address);
            return 0;
        },
        &seen);
    ASSERT_EQ(seen.size(), 382u);
    EXPECT_EQ(seen.front().first, "a1");
    EXPECT_EQ(seen.back().first, "zone_db");
    // Consecutive addresses from a1 confirm that enumeration order is member order.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].second, &p.a1 + i) << seen[i].first;
}

TEST_F(KaltropFrame, ConstructionAndClearingZeroEveryScriptVariable) {
    auto all_zero = [this] {
        for (int i = 0; i < Kaltrop_Program::named_variable_count; ++i)
            if ((&p.a1)[i] != 0) return false;
        for (double v : p.unnamed)
            if (v != 0) return false;
        return true;
    };
    EXPECT_TRUE(all_zero());
    // Every variable is made nonzero (i + 1 or -1), so clearing shows on each one.
    for (int i = 0; i < Kaltrop_Program::named_variable_count; ++i) (&p.a1)[i] = i + 1;
    for (double& v : p.unnamed) v = -1;
    p.srate = 48000;
    p.clear_variables();
    EXPECT_TRUE(all_zero());
    EXPECT_EQ(p.srate, 48000);  // built-in variables are not the program's to clear
}

TEST_F(KaltropFrame, HasItsMemoryBlockAndNoEmbeddedFiles) {
    EXPECT_EQ(p.memory_size, 8388608u);
    // The last cell, index 8388607, is readable and starts at 0.
    EXPECT_EQ(p.memory[8388607], 0);
    EXPECT_EQ(p.embedded_count, 0);
    // With no embedded files the pointer is still set, to an entry whose file_id is -1.
    ASSERT_NE(p.embedded_files, nullptr);
    EXPECT_EQ(p.embedded_files->file_id, -1);
}

TEST_F(KaltropFrame, LiteralsAreReadOnlyTextsWithTheirByteLengths) {
    ASSERT_EQ(p.literals.size(), 117u);
    // Ids 10000 to 10116 cover the 117 literals, and get_writable_string gives null for each.
    for (int n = 0; n < Kaltrop_Program::literal_count; ++n) {
        const Literal& row = kaltrop::literal_table[n];
        EXPECT_EQ(static_cast<size_t>(row.length), std::strlen(row.text)) << n;
        EXPECT_NE(p.get_string(10000 + n), nullptr) << n;
        EXPECT_EQ(p.get_writable_string(10000 + n), nullptr) << n;
    }
    const struct {
        int id;
        const char* text;
        size_t bytes;
    } samples[] = {
        {10000, "Default", 7},
        {10006, "Gate 120 ms", 11},
        {10007, "v1.3.1", 6},
        {10049, "", 0},
        {10053, "Имя пресета", 21},
        {10088, "Replace \"%s\"", 12},
        {10111, "Окно JSFX задаёт REAPER: тяните за угол. В VST3 - 50...150 %.", 84},
        {10116, "Click anywhere to close.", 24},
    };
    for (const auto& s : samples) {
        const std::string* text = p.get_string(s.id);
        ASSERT_NE(text, nullptr) << s.id;
        EXPECT_EQ(*text, s.text);
        EXPECT_EQ(text->size(), s.bytes) << s.id;
    }
    // The id one past the last literal finds nothing.
    EXPECT_EQ(p.get_string(10117), nullptr);
}

TEST_F(KaltropFrame, NamedStringsStartEmptyInIdOrder) {
    const char* names[] = {"kl_ver",   "ub_folder", "name_byte", "pt_tail",    "pt_char",   "pt_byte",
                           "pt_measure", "pt_visible", "name_edit", "name_show", "kv",      "fv",
                           "pname",    "pm_label",  "name_label", "pm_label2", "zk_l"};
    // The 17 named strings start empty and writable; zk_l is the last, with index constant 16.
    ASSERT_EQ(p.named_string_names.size(), 17u);
    for (int n = 0; n < 17; ++n) {
        EXPECT_EQ(p.named_string_names[n], names[n]);
        ASSERT_NE(p.get_writable_string(90000 + n), nullptr);
        EXPECT_EQ(*p.get_string(90000 + n), "");
    }
    EXPECT_EQ(p.get_string(90017), nullptr);
    EXPECT_EQ(Kaltrop_Program::zk_l_string, 16);
}

}  // namespace
}  // namespace jsfx
