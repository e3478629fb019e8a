#pragma once
// Two programs with their own gfx contexts, one with the draw-call cache on
// and one with it off, driven frame by frame by the same drawing script, so
// a test can hold the cached picture against the one drawn in full.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "support/gfx_calls.h"
#include "support/test_program.h"

namespace jsfx {

inline void PrintTo(const PixelBox& b, std::ostream* os) {
    *os << "[" << b.x0 << "," << b.y0 << ")-[" << b.x1 << "," << b.y1 << ")";
}

}  // namespace jsfx

namespace jsfx::test {

// One program and its context.
struct CacheSide {
    explicit CacheSide(CacheSetting setting) : gfx(setting) {
        program.gfx = &gfx;
        program.gfx_hq = 1;
        program.gfx_clear = 0;
    }
    void begin(int32_t w, int32_t h) { gfx.begin_frame(program, w, h, 1, reuse); }
    void end() {
        gfx.end_frame();
        if (gfx.frame_reused()) ++frames_reused;
    }

    TestProgram program;
    FrameReuse reuse = FrameReuse::no;
    int frames_reused = 0;
    GfxContext gfx;
};

// True when both bitmaps have the same size and pixels; reports the first
// pixel that differs.
inline testing::AssertionResult same_bitmap(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) {
        return testing::AssertionFailure() << "sizes " << a.width() << "x" << a.height() << " and " << b.width()
                                           << "x" << b.height();
    }
    for (int32_t y = 0; y < a.height(); ++y) {
        for (int32_t x = 0; x < a.width(); ++x) {
            if (get_pixel(a, x, y) != get_pixel(b, x, y)) {
                // AssertionResult formats each value on a stream of its own,
                // so the hex digits are made here.
                std::ostringstream colours;
                colours << std::hex << get_pixel(a, x, y) << " and " << get_pixel(b, x, y);
                return testing::AssertionFailure() << "pixel " << x << "," << y << ": " << colours.str();
            }
        }
    }
    return testing::AssertionSuccess();
}

// The same script on a cached and an uncached side.
class CacheRig {
public:
    using Script = std::function<void(Program&)>;

    // Runs one frame of the script on both sides.
    void frame(const Script& script, int32_t w = 64, int32_t h = 48) {
        for (CacheSide* side : {&cached, &plain}) {
            side->begin(w, h);
            script(side->program);
            side->end();
        }
    }

    // Framebuffers, images and the drawing variables agree.
    testing::AssertionResult sides_agree() const {
        testing::AssertionResult fb = same_bitmap(cached.gfx.framebuffer, plain.gfx.framebuffer);
        if (!fb) return fb << " (framebuffer)";
        for (int slot = 0; slot < GfxContext::image_count; ++slot) {
            const Bitmap* a = cached.gfx.images[slot].get();
            const Bitmap* b = plain.gfx.images[slot].get();
            if (!a && !b) continue;
            if (!a || !b) return testing::AssertionFailure() << "image " << slot << " exists on one side only";
            testing::AssertionResult image = same_bitmap(*a, *b);
            if (!image) return image << " (image " << slot << ")";
        }
        const Program& p = cached.program;
        const Program& q = plain.program;
        const std::array<double, 11> pv{p.gfx_r, p.gfx_g,    p.gfx_b, p.gfx_a, p.gfx_a2, p.gfx_mode, p.gfx_dest,
                                        p.gfx_x, p.gfx_y, p.gfx_texth, double(cached.gfx.current_font_index)};
        const std::array<double, 11> qv{q.gfx_r, q.gfx_g,    q.gfx_b, q.gfx_a, q.gfx_a2, q.gfx_mode, q.gfx_dest,
                                        q.gfx_x, q.gfx_y, q.gfx_texth, double(plain.gfx.current_font_index)};
        for (size_t i = 0; i < pv.size(); ++i) {
            if (!(pv[i] == qv[i]) && !(pv[i] != pv[i] && qv[i] != qv[i])) {
                return testing::AssertionFailure() << "drawing variable " << i << ": " << pv[i] << " and " << qv[i];
            }
        }
        return testing::AssertionSuccess();
    }

    CacheSide cached{CacheSetting::on};
    CacheSide plain{CacheSetting::off};
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace jsfx::test
