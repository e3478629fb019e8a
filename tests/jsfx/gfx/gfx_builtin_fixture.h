#pragma once
// A program with a gfx context and a running frame, for the tests of the
// text, image and input built-ins.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "support/test_program.h"

namespace jsfx::test {

class GfxBuiltinTest : public testing::Test {
protected:
    using ArgcBuiltin = double (*)(Program&, int, double* const*);

    GfxBuiltinTest() { program.gfx = &gfx; }

    // Starts a frame of w by h pixels cleared to opaque black, drawing opaque white.
    void frame(int32_t w, int32_t h) {
        program.gfx_clear = -1;
        gfx.begin_frame(program, w, h, 1);
        clear_bitmap(gfx.framebuffer, 0xFF000000);
        program.gfx_r = program.gfx_g = program.gfx_b = 1;
        program.gfx_x = program.gfx_y = 0;
    }

    // Puts the text into string slot `slot` and returns its id.
    double text(const std::string& value, int slot = 0) {
        *program.get_writable_string(slot) = value;
        return slot;
    }

    // Calls a built-in that takes an argument count with copies of the values.
    double call(ArgcBuiltin fn, std::initializer_list<double> values) {
        args.assign(values.begin(), values.end());
        std::vector<double*> pointers;
        for (double& v : args) pointers.push_back(&v);
        return fn(program, static_cast<int>(pointers.size()), pointers.data());
    }

    uint32_t pixel(int x, int y) const { return get_pixel(gfx.framebuffer, x, y); }

    TestProgram program;
    GfxContext gfx;
    std::vector<double> args;  // the argument values of the last call()
};

}  // namespace jsfx::test
