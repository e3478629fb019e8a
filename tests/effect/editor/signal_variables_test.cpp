// @gfx runs on the editor's thread while @block and @sample run on the audio
// thread, on the same program. The editor's code keeps its scratch values
// in locals: no variable the signal path writes may change under it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

// Every named variable @block and @sample write.
constexpr const char* signal_variables[] = {
    "a1", "amt", "armed", "at", "bc",  "bfill", "dd", "dpos", "dr", "e_db", "ea", "g",   "ga",  "gg",  "gl",
    "gs", "hit_w", "ig", "imn", "imx", "jump",  "kd", "kr",   "mode", "mxl", "ns", "og", "omn", "omx", "pk",
    "punch", "rb", "sl", "sus", "t0", "t60",   "tt", "u",    "v",  "x0",  "x1", "xm",  "y",   "ym",
};

class SignalVariables : public ::testing::Test {
protected:
    // Gives each signal variable a value no editor step would store.
    void mark() {
        double value = 1234.5;
        for (const char* name : signal_variables) {
            double* v = p.find_variable(name);
            ASSERT_NE(v, nullptr) << name;
            *v = value;
            marks_[name] = value;
            value += 1;
        }
    }
    void expect_unchanged() {
        for (const auto& [name, value] : marks_) EXPECT_EQ(*p.find_variable(name.c_str()), value) << name;
    }

    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    std::map<std::string, double> marks_;
};

TEST_F(SignalVariables, FoundationFunctionsUseLocals) {
    mark();
    rig.paint([](Kaltrop_Program& q) {
        q.apply_theme(1);
        q.set_color_alpha(0x123456, 0.5);
        for (double id : {1.0, 2.0, 3.0, 4.0, 41.0, 42.0}) {
            q.drag_begin(id);
            q.param_set(q.widget_param(id), q.param_from_norm(q.widget_param(id), 0.3));
            q.param_reset(id);
        }
        q.drag_id = 0;
        for (int n = 1; n <= 10; ++n) q.knob_value_text(n, q.param_quantize(n, q.param_value(n)));
        for (double k = 0; k < 4; ++k) q.draw_knob(k, 100 + 60 * k, 200, 20);
        q.draw_fader(10, 10080, 10, 41);
        q.draw_fader(496, 10081, 8, 42);
        q.draw_key(50, 50, 200, 100);
        q.draw_menu_row(10077, 50, 60, 150, 1, 0, 1);
        q.fill_rrect(5, 5, 30, 10, 4);
        q.pill_hit(0, 10);
        double text = 3;
        *q.get_writable_string(text) = "Preset";
        for (double key : {233.0, 1818584692.0, 8.0, 6579564.0, 1752132965.0, 120.0})
            q.field_key(text, key, 64);
        q.draw_field(20, 20, 80, 20, text, 4, 1, 40, 30);
    });
    expect_unchanged();
}

TEST_F(SignalVariables, EditorFramesUseLocals) {
    mark();
    rig.move(100, 360);  // over the knob strip
    rig.drag(140, 360, 140, 300);
    rig.wheel(1);
    rig.move(30, 200);  // over the IN fader
    rig.double_click(30, 200);
    rig.move(300, 150);  // over the hit display
    rig.frames(3);
    expect_unchanged();
}

}  // namespace
}  // namespace jsfx::test
