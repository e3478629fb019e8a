/*
 * TestProgram hands the literal and named-string tables to the Program base, counts calls to most
 * section hooks and forwards each hook to its std::function only when one is set; test_descriptor
 * describes it to code that needs a ProgramDescriptor.
 */
#pragma once
// A minimal compiled program for run-time tests: sections are plain
// callbacks, and it has two named script variables, "a" and "b".
#include <cstring>
#include <functional>

#include "jsfx/program.h"
#include "jsfx/program_descriptor.h"

namespace jsfx::test {

// One literal is empty and one holds an embedded NUL, so its length 3 is given explicitly; strlen
// would stop at 1.
inline constexpr Literal test_literals[] = {{"hello", 5}, {"", 0}, {"a\0b", 3}};
inline constexpr const char* test_named_strings[] = {"first", "second"};

class TestProgram : public Program {
public:
    // The counts 3 and 2 must match the sizes of test_literals and test_named_strings.
    explicit TestProgram(uint32_t memory_size = 65536, int32_t temp_count = 2)
        : Program(test_literals, 3, test_named_strings, 2, temp_count, memory_size) {}

    std::function<void(TestProgram&)> init, slider_section, block, sample, gfx_section, serialize;
    // No counter exists for the gfx and serialize hooks; on_gfx and on_serialize only forward.
    int init_calls = 0, slider_calls = 0, block_calls = 0, sample_calls = 0, clear_calls = 0;
    double a = 0, b = 0;

    void on_init() override { ++init_calls; if (init) init(*this); }
    void on_slider() override { ++slider_calls; if (slider_section) slider_section(*this); }
    void on_block() override { ++block_calls; if (block) block(*this); }
    void on_sample() override { ++sample_calls; if (sample) sample(*this); }
    void on_gfx() override { if (gfx_section) gfx_section(*this); }
    void on_serialize() override { if (serialize) serialize(*this); }
    // Resets only the two script variables, so memory and other base state are left as they are.
    void clear_variables() override { ++clear_calls; a = b = 0; }
    double* find_variable(const char* name) override {
        if (std::strcmp(name, "a") == 0) return &a;
        if (std::strcmp(name, "b") == 0) return &b;
        // Any name other than "a" or "b" falls through to the base lookup.
        return Program::find_variable(name);
    }
    // Reports exactly a and b, in that order, and does not call the base enumeration.
    void enum_variables(VariableCallback callback, void* user) override {
        callback("a", &a, user);
        callback("b", &b, user);
    }
};

// A stereo descriptor with two sliders (defaults 1 and -6) and no gmem folder use.
inline constexpr SliderDescriptor test_sliders[] = {
    {1, "", 1.0, 0.0, 2.0, 1.0, "", "Zero\tOne\tTwo", "Mode", 1},
    {2, "", -6.0, -24.0, 24.0, 0.1, "", nullptr, "Gain (dB)", 1},
};
inline constexpr ProgramDescriptor test_descriptor = {
    "Test program", 2, 2, 0, 0, 30, test_sliders, 2, 1, "KaltropTest", 65536, 0, 0,
};

}  // namespace jsfx::test
