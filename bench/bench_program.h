#pragma once
// A program without script: its sections do nothing, so benchmarks measure
// only the built-ins, the host or the shell around them.
#include "jsfx/program.h"

namespace jsfx::bench {

class BareProgram : public Program {
public:
    explicit BareProgram(uint32_t memory_size = 1024) : Program(nullptr, 0, nullptr, 0, 0, memory_size) {}
    void on_init() override {}
    void on_slider() override {}
    void on_block() override {}
    void on_sample() override {}
    void on_gfx() override {}
    void on_serialize() override {}
    void clear_variables() override {}
    void enum_variables(VariableCallback, void*) override {}
};

}  // namespace jsfx::bench
