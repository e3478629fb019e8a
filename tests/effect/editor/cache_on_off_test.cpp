// The effect's editor drawn with the draw-call cache on and with it off: the
// same session of input (and the same audio) gives the same picture and the
// same script state, frame after frame. The editor opens no cached region
// of its own, so this holds the cache's hooks in every drawing call to
// changing nothing when no region is open, and a frame's record to drawing
// what the frame would have drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jsfx/gfx/cache_test_rig.h"
#include "support/drum_hits.h"
#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

constexpr double sample_rate = 48000;
// Audio between two frames of the hit display phase: one frame at 30 Hz.
constexpr size_t samples_per_frame = 1600;
constexpr double seconds_per_frame = 1.0 / 30;

struct NamedValue {
    std::string name;
    double value;
};

std::vector<NamedValue> variables(Kaltrop_Program& p) {
    std::vector<NamedValue> out;
    p.enum_variables(
        [](const char* name, double* address, void* user) {
            static_cast<std::vector<NamedValue>*>(user)->push_back({name, *address});
            return 1;
        },
        &out);
    return out;
}

class EditorCacheOnOff : public ::testing::Test {
protected:
    // Gives both editors the same input, which runs one frame on each, and
    // holds the two results against each other.
    void both(const std::string& what, const std::function<void(EditorRig&)>& input) {
        input(cached);
        input(plain);
        ++frame_;
        EXPECT_TRUE(same_pictures()) << what << ", frame " << frame_;
        EXPECT_TRUE(same_variables()) << what << ", frame " << frame_;
    }
    void idle(const std::string& what, int frames) {
        for (int i = 0; i < frames; ++i) both(what, [](EditorRig& r) { r.frame(); });
    }
    void click(const std::string& what, double x, double y) {
        both(what + " (press)", [&](EditorRig& r) { r.press(x, y); });
        both(what + " (release)", [](EditorRig& r) { r.release(); });
    }
    void drag(const std::string& what, double x0, double y0, double x1, double y1, int steps) {
        both(what + " (press)", [&](EditorRig& r) { r.press(x0, y0); });
        for (int i = 1; i <= steps; ++i) {
            const double f = static_cast<double>(i) / steps;
            both(what + " (move)", [&](EditorRig& r) { r.move(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f); });
        }
        both(what + " (release)", [](EditorRig& r) { r.release(); });
    }
    void advance(double seconds) {
        cached.advance(seconds);
        plain.advance(seconds);
    }
    void view(int32_t width, int32_t height, double zoom, double backing_scale) {
        for (EditorRig* r : {&cached, &plain}) {
            r->resize(width, height);
            r->zoom = zoom;
            r->backing_scale = backing_scale;
        }
    }

    testing::AssertionResult same_pictures() {
        testing::AssertionResult fb = same_bitmap(cached.gfx().framebuffer, plain.gfx().framebuffer);
        if (!fb) return fb << " (framebuffer)";
        for (int slot = 0; slot < GfxContext::image_count; ++slot) {
            const Bitmap* a = cached.gfx().images[slot].get();
            const Bitmap* b = plain.gfx().images[slot].get();
            if (!a && !b) continue;
            if (!a || !b) return testing::AssertionFailure() << "image " << slot << " exists on one side only";
            testing::AssertionResult image = same_bitmap(*a, *b);
            if (!image) return image << " (image " << slot << ")";
        }
        return testing::AssertionSuccess();
    }
    testing::AssertionResult same_variables() {
        const std::vector<NamedValue> a = variables(cached.program());
        const std::vector<NamedValue> b = variables(plain.program());
        for (size_t i = 0; i < a.size(); ++i) {
            const bool same = a[i].value == b[i].value || (std::isnan(a[i].value) && std::isnan(b[i].value));
            if (!same) return testing::AssertionFailure() << a[i].name << ": " << a[i].value << " and " << b[i].value;
        }
        return testing::AssertionSuccess();
    }

    // Idle frames, hovers, drags, the wheel, themes, the preset menu, the
    // About box, A/B, hits arriving, zoom and a high-density display.
    void run_session();

    // Layout of the (identical) editors, read after the last frame.
    Kaltrop_Program& p() { return cached.program(); }
    double knob_x(int k) { return p().cx0 + p().slot_w * (k + 0.5); }
    double pill_row() { return p().pill_y + p().pill_h / 2; }

    EditorRig cached{550, 440, CacheSetting::on};
    EditorRig plain{550, 440, CacheSetting::off};
    int frame_ = 0;
};

void EditorCacheOnOff::run_session() {
    ASSERT_FALSE(cached.gfx().cache.disabled);
    ASSERT_TRUE(plain.gfx().cache.disabled);
    ASSERT_TRUE(same_pictures()) << "first frame";

    idle("idle", 4);

    // Hover over each knob, a fader and the hit display; then off the controls.
    for (int k = 0; k < 4; ++k) {
        both("hover knob " + std::to_string(k), [&](EditorRig& r) { r.move(knob_x(k), p().knob_y); });
    }
    both("hover OUT fader", [&](EditorRig& r) { r.move(p().fout_x + p().fw / 2, (p().fad_ft + p().fad_fb) / 2); });
    both("hover hit display", [&](EditorRig& r) { r.move(p().wx + p().ww / 2, p().wy + p().wh / 2); });
    idle("idle after hover", 2);

    // Knob drags, coarse and then fine with shift, and a double click reset.
    drag("drag Attack knob", knob_x(0), p().knob_y, knob_x(0), p().knob_y - 60, 6);
    for (EditorRig* r : {&cached, &plain}) r->modifiers = shift_key;
    drag("fine drag Decay knob", knob_x(1), p().knob_y, knob_x(1), p().knob_y + 40, 4);
    for (EditorRig* r : {&cached, &plain}) r->modifiers = 0;
    advance(1);
    click("first click on Sustain knob", knob_x(2), p().knob_y);
    advance(0.1);
    click("second click on Sustain knob", knob_x(2), p().knob_y);
    idle("idle after knobs", 2);

    // The wheel over the OUT fader, a notch at a time, and two at once.
    const double fader_x = p().fout_x + p().fw / 2;
    const double fader_y = (p().fad_ft + p().fad_fb) / 2;
    both("hover OUT fader", [&](EditorRig& r) { r.move(fader_x, fader_y); });
    both("wheel up", [](EditorRig& r) { r.wheel(1); r.frame(); });
    both("wheel up", [](EditorRig& r) { r.wheel(1); r.frame(); });
    both("wheel down twice", [](EditorRig& r) { r.wheel(-2); r.frame(); });
    idle("idle after wheel", 2);

    // Every theme, by its dot.
    for (int theme : {1, 2, 0}) {
        advance(1);
        click("theme dot " + std::to_string(theme), p().td_x0 + theme * p().td_step, p().head_h / 2);
        idle("idle after theme " + std::to_string(theme), 2);
    }

    // The preset menu: open, walk its columns and rows, close by a click aside.
    advance(1);
    click("open preset menu", p().preset_x + p().preset_w / 2, pill_row());
    ASSERT_EQ(p().pm_open, 1);
    for (int category = 0; category < 3; ++category) {
        const double y = p().pm_y + (category + 0.5) * p().pm_rh;
        both("hover category " + std::to_string(category), [&](EditorRig& r) { r.move(p().pm_x + p().pm_lw / 2, y); });
    }
    for (int row = 0; row < 4; ++row) {
        const double y = p().pm_y + (row + 0.5) * p().pm_rh;
        const double x = p().pm_x + p().pm_lw + p().pm_rw / 2;
        both("hover row " + std::to_string(row), [&](EditorRig& r) { r.move(x, y); });
    }
    idle("idle with the menu open", 2);
    advance(1);
    click("close preset menu", 5, 300);
    ASSERT_EQ(p().pm_open, 0);

    // The About box: open from the title, change the language, close.
    advance(1);
    click("open About box", p().pad + 2, p().head_h / 2);
    ASSERT_EQ(p().show_about, 1);
    idle("idle with the About box", 2);
    advance(1);
    click("About box language", p().alang_x + p().alang_w + 6 + 5, p().alang_y + p().alang_h / 2);
    advance(1);
    click("close About box", p().abox_x + 5, p().abox_y + 5);
    ASSERT_EQ(p().show_about, 0);
    idle("idle after About box", 2);

    // A/B: to B, an edit there, back to A.
    advance(1);
    click("switch to B", p().ab_x + p().ab_w + 5, pill_row());
    ASSERT_EQ(p().ab_active, 1);
    drag("drag Release knob on B", knob_x(3), p().knob_y, knob_x(3), p().knob_y - 30, 3);
    advance(1);
    click("switch to A", p().ab_x + 5, pill_row());
    ASSERT_EQ(p().ab_active, 0);
    idle("idle after A/B", 2);

    // Hits arriving while frames are drawn, the pointer over the display.
    both("hover hit display", [&](EditorRig& r) { r.move(p().wx + p().ww / 2, p().wy + p().wh / 2); });
    const std::vector<double> audio = drum_hits(60 * samples_per_frame, 7200, 0.8, sample_rate);
    for (size_t at = 0; at < audio.size(); at += samples_per_frame) {
        const std::vector<double> block(audio.begin() + static_cast<std::ptrdiff_t>(at),
                                        audio.begin() + static_cast<std::ptrdiff_t>(at + samples_per_frame));
        advance(seconds_per_frame);
        both("hits arriving", [&](EditorRig& r) {
            r.process(block);
            r.frame();
        });
    }
    ASSERT_GT(p().nl, 0) << "no hit reached the display";
    idle("idle after hits", 3);

    // A bigger window at a chosen zoom, then a high-density display.
    view(825, 660, 1.5, 1);
    idle("zoom 1.5", 3);
    drag("drag Attack knob at zoom 1.5", knob_x(0), p().knob_y, knob_x(0), p().knob_y - 90, 4);
    view(550, 440, 1, 2);
    idle("high-density display", 3);
    both("hover Decay knob on the high-density display", [&](EditorRig& r) { r.move(knob_x(1) / 2, p().knob_y / 2); });
    idle("idle at the end", 2);
}

TEST_F(EditorCacheOnOff, SessionDrawsTheSameFrameAfterFrame) { run_session(); }

// Under gfx_hq, with every frame of the cached editor recorded first as the
// view records its idle ones: frames that repeat the last are left as they
// are, and every other frame still draws the same picture.
TEST_F(EditorCacheOnOff, SessionDrawsTheSameWithEveryFrameRecorded) {
    for (EditorRig* r : {&cached, &plain}) r->program().gfx_hq = 1;
    cached.frame_reuse = FrameReuse::when_repeated;
    run_session();
    EXPECT_GT(cached.frames_reused, 10) << "of " << cached.frames_run << " frames";
}

}  // namespace
}  // namespace jsfx::test
