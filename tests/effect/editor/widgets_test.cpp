// The editor's drawing functions on a blank framebuffer, at the design
// layout of scale r (set by hand, so these tests depend on no layout code).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/hq.h"
#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Pixels that differ between two pictures of the same size.
int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

std::vector<uint32_t> snapshot(const EditorRig& rig) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < rig.fb_height(); ++y)
        for (int32_t x = 0; x < rig.fb_width(); ++x) out.push_back(rig.pixel(x, y));
    return out;
}

class Widgets : public ::testing::Test {
protected:
    // The layout variables the widgets read, as the frame sets them at
    // scale r for a 550 by 440 design window scaled by r.
    void layout(double r) {
        p.r = r;
        p.fw = 44 * r;
        p.mid_top = 44 * r;
        p.fad_ft = 74 * r;
        p.fad_fb = 440 * r - 70 * r;
        p.fad_bot = 440 * r - 40 * r;
        p.slot_w = 106.5 * r;
        p.pm_rh = 21 * r;
        p.pill_h = 20 * r;
        p.pill_y = std::floor((36 * r - p.pill_h) / 2);
        p.drag_id = 0;
        p.hover_fad = 0;
        p.hover_knob = -1;
        p.pm_open = 0;
    }
    // Draws on a black framebuffer with the Graphite theme.
    std::vector<uint32_t> draw(const std::function<void(Kaltrop_Program&)>& paint) {
        rig.paint([&](Kaltrop_Program& q) {
            q.apply_theme(0);
            double x = 0, y = 0, w = rig.fb_width(), h = rig.fb_height();
            q.set_color(0);
            double* args[] = {&x, &y, &w, &h};
            gfx_rect(q, 4, args);
            paint(q);
        });
        return snapshot(rig);
    }

    EditorRig rig;
    Kaltrop_Program& p = rig.program();
};

// ---- fill_rrect ---------------------------------------------------------

TEST_F(Widgets, RoundedRectangleRadiusIsHeldToHalfTheShorterSide) {
    const struct {
        double hq, w, h, radius, same_as, differs_from;
    } cases[] = {
        {0, 30, 10, 8, 5, 4},    // half the height
        {0, 30, 9, 8, 4, 3},     // 4.5, floored on the ordinary path
        {0, 30, 9, 4.9, 4, 3},
        {0, 12, 40, 20, 6, 5},   // half the width
        {1, 30, 10, 8, 5, 4},
        {1, 30, 9, 8, 4.5, 4},   // not floored under gfx_hq
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hq " << c.hq << " " << c.w << "x" << c.h << " radius " << c.radius);
        auto shape = [&](double radius) {
            return draw([&](Kaltrop_Program& q) {
                q.gfx_hq = c.hq;
                q.set_color(0xFFFFFF);
                q.fill_rrect(3, 4, c.w, c.h, radius);
                q.gfx_hq = 0;
            });
        };
        const auto drawn = shape(c.radius);
        EXPECT_EQ(differing(drawn, shape(c.same_as)), 0);
        EXPECT_GT(differing(drawn, shape(c.differs_from)), 0);
    }
}

TEST_F(Widgets, HqRoundedRectangleIsTheAntiAliasedShape) {
    const auto filled = draw([](Kaltrop_Program& q) {
        q.gfx_hq = 1;
        q.set_color(0xFFFFFF);
        q.fill_rrect(3, 4, 30, 9, 8);
        q.gfx_hq = 0;
    });
    const auto reference = draw([](Kaltrop_Program& q) {
        q.set_color(0xFFFFFF);
        double x = 3, y = 4, w = 30, h = 9, radius = 4.5;
        double* args[] = {&x, &y, &w, &h, &radius};
        gfx_hq_rrect(q, 5, args);
    });
    EXPECT_EQ(differing(filled, reference), 0);
}

TEST_F(Widgets, OrdinaryRoundedRectangleCoversItsBoxSymmetrically) {
    draw([](Kaltrop_Program& q) {
        q.set_color(0xFFFFFF);
        q.fill_rrect(10, 20, 30, 10, 8);
    });
    // Edges are full and corners cut; the corner discs reach one pixel
    // past the box at most (a disc of radius 5 spans 11 rows).
    for (auto [x, y] : {std::pair{25, 20}, {10, 25}, {39, 25}, {25, 29}}) EXPECT_EQ(rig.pixel(x, y), 0xFFFFFFu);
    for (auto [x, y] : {std::pair{10, 20}, {39, 20}, {10, 29}, {39, 29}}) EXPECT_NE(rig.pixel(x, y), 0xFFFFFFu);
    int32_t lit = 0;
    for (int32_t y = 0; y < 440; ++y)
        for (int32_t x = 0; x < 550; ++x) {
            if (rig.pixel(x, y) == 0) continue;
            ++lit;
            EXPECT_TRUE(x >= 9 && x <= 40 && y >= 19 && y <= 30) << x << "," << y;
        }
    EXPECT_GT(lit, 0);
    // Mirror images left to right and top to bottom.
    for (int32_t y = 19; y <= 30; ++y)
        for (int32_t x = 9; x <= 40; ++x) {
            EXPECT_EQ(rig.pixel(x, y), rig.pixel(49 - x, y)) << x << "," << y;
            EXPECT_EQ(rig.pixel(x, y), rig.pixel(x, 49 - y)) << x << "," << y;
        }
}

// ---- fader ----------------------------------------------------------------

TEST_F(Widgets, FaderTravelIsLinearInDecibels) {
    layout(1);
    EXPECT_EQ(p.fader_y(0), (74 + 370) / 2.0);
    EXPECT_EQ(p.fader_y(24), 74);
    EXPECT_EQ(p.fader_y(30), 74);
    EXPECT_EQ(p.fader_y(-24), 370);
    EXPECT_EQ(p.fader_y(-30), 370);
    EXPECT_EQ(p.fader_y(-6), 259);
    EXPECT_EQ(p.fader_y(nan), 74);
}

// At r = 1 the IN fader at x = 10 has its centre line at x = 32 and
// 0 dB at y = 222; each 6 dB is 37 pixels.
TEST_F(Widgets, FaderScaleRailBarAndCap) {
    layout(1);
    rig.slider(10) = -6;  // cap over the -6 dB tick at y = 259
    draw([](Kaltrop_Program& q) { q.draw_fader(10, 10080, 10, 41); });
    p.apply_theme(0);
    const int cx = 32;
    for (int g = -24; g <= 24; g += 6) {
        if (g == -6) continue;  // under the cap
        SCOPED_TRACE(g);
        const int y = static_cast<int>(std::floor(370 - 296 * (g + 24) / 48.0));
        const bool long_tick = g % 12 == 0;
        const int half = long_tick ? 7 : 4;
        const uint32_t tick = g == 0 ? p.tk_ftick0 : p.tk_ftick;
        EXPECT_EQ(rig.pixel(cx - half, y), tick);
        EXPECT_EQ(rig.pixel(cx + half - 1, y), tick);
        EXPECT_EQ(rig.pixel(cx - half - 1, y), p.tk_fadbg);
        EXPECT_EQ(rig.pixel(cx + half, y), p.tk_fadbg);
    }
    // The rail above 0 dB, the level bar from 0 dB down to the value.
    EXPECT_EQ(rig.pixel(cx - 1, 150), p.tk_rail);
    EXPECT_EQ(rig.pixel(cx, 150), p.tk_rail);
    EXPECT_EQ(rig.pixel(cx - 2, 150), p.tk_fadbg);
    EXPECT_EQ(rig.pixel(cx - 1, 240), p.tk_out);
    EXPECT_EQ(rig.pixel(cx, 240), p.tk_out);
    EXPECT_EQ(rig.pixel(cx - 1, 300), p.tk_rail);
    // The cap: its edge, its face and the line across it.
    EXPECT_EQ(rig.pixel(cx - 11, 259), p.tk_capedge);
    EXPECT_EQ(rig.pixel(cx - 8, 256), p.tk_cap);
    EXPECT_EQ(rig.pixel(cx - 7, 259), p.tk_capline);
    EXPECT_EQ(rig.pixel(cx + 6, 259), p.tk_capline);
    EXPECT_EQ(rig.pixel(cx - 8, 259), p.tk_cap);
}

TEST_F(Widgets, FaderBarAndTextThresholds) {
    const struct {
        double value;
        const char* text;
        bool bar_above, bar_below;  // bar pixels 15 px above or below 0 dB
    } cases[] = {
        {0, "0.0", false, false},     {0.04, "0.0", false, false}, {-0.04, "0.0", false, false},
        {0.05, "+0.1", false, false}, {-0.06, "-0.1", false, false}, {-6, "-6.0", false, true},
        {6, "+6.0", true, false},     {24, "+24.0", true, false},
        // Untrusted sliders: NaN is the default, out-of-range values the nearest end.
        {nan, "0.0", false, false},   {1e9, "+24.0", true, false},  {-1e9, "-24.0", false, true},
    };
    layout(1);
    p.apply_theme(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        rig.slider(8) = c.value;
        draw([](Kaltrop_Program& q) { q.draw_fader(10, 10081, 8, 42); });
        EXPECT_EQ(rig.text(string_ids::named_base + Kaltrop_Program::fv_string), c.text);
        EXPECT_EQ(rig.pixel(31, 222 - 15) == p.tk_out, c.bar_above);
        EXPECT_EQ(rig.pixel(31, 222 + 15) == p.tk_out, c.bar_below);
    }
}

TEST_F(Widgets, FaderHighlightsWhileHoveredOrDragged) {
    const struct {
        double drag_id, hover_fad;
        bool hot;
    } cases[] = {
        {0, 41, true}, {41, 0, true}, {41, 42, true}, {1, 41, false}, {42, 41, false}, {0, 42, false}, {0, 0, false},
    };
    layout(1);
    p.apply_theme(0);
    rig.slider(10) = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag_id << " hover " << c.hover_fad);
        draw([&](Kaltrop_Program& q) {
            q.drag_id = c.drag_id;
            q.hover_fad = c.hover_fad;
            q.draw_fader(10, 10080, 10, 41);
        });
        EXPECT_EQ(rig.pixel(32 - 8, 219), c.hot ? p.tk_caphot : p.tk_cap);
    }
}

// ---- knob -----------------------------------------------------------------

// Pixels of the ring between the knob body and the label, sorted by which
// pure colour they carry: the test paints the track blue, the arc above the
// default green, below it red, an arc without a default magenta.
struct ArcPixels {
    int track = 0, more = 0, less = 0, no_default = 0;
    bool more_right_of_top = true, less_left_of_top = true;
};

class Knob : public Widgets {
protected:
    ArcPixels knob(double r, int slot, double rad = -1) {
        constexpr double cx = 150, cy = 150;
        layout(r);
        if (rad < 0) rad = 20 * r;
        draw([&](Kaltrop_Program& q) {
            q.tk_ktrack = 0x0000FF;
            q.tk_more = 0x00FF00;
            q.tk_less = 0xFF0000;
            q.tk_acc = 0xFF00FF;
            q.draw_knob(slot, cx, cy, rad);
        });
        ArcPixels out;
        const double rt = rad + 4 * r;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 300; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d < rad + 1.5 || d > rt + r + 2) continue;
                const uint32_t c = rig.pixel(x, y);
                const uint32_t red = c >> 16, green = (c >> 8) & 255, blue = c & 255;
                if (red > 0 && blue > 0 && green == 0 && red == blue) ++out.no_default;
                else if (green > 0 && red == 0) {
                    ++out.more;
                    out.more_right_of_top &= x + 1 >= cx && y < cy;
                } else if (red > 0 && green == 0 && blue == 0) {
                    ++out.less;
                    out.less_left_of_top &= x <= cx && y < cy;
                }
                if (blue > 0 && red == 0 && green == 0) ++out.track;
            }
        }
        return out;
    }
};

TEST_F(Knob, ArcRunsFromTheDefaultToTheValue) {
    const struct {
        const char* name;
        double r, mode, attack, release_time;
        int slot;
        bool track, more, less, no_default;
    } cases[] = {
        {"at the default: no value arc", 1, 1, 0, 300, 0, true, false, false, false},
        {"above the default", 1, 1, 50, 300, 0, true, true, false, false},
        {"below the default", 1, 1, -50, 300, 0, true, false, true, false},
        {"release time: from the start", 1, 2, 0, 300, 3, true, false, false, true},
        {"release time at its minimum: no arc", 1, 2, 0, 15, 3, true, false, false, false},
        {"r 0.5: no track, one value arc", 0.5, 1, 50, 300, 0, false, true, false, false},
        {"r 0.5 below the default", 0.5, 1, -50, 300, 0, false, false, true, false},
        {"r 2", 2, 1, 50, 300, 0, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.slider(1) = c.mode;
        rig.slider(2) = c.attack;
        rig.slider(7) = c.release_time;
        const ArcPixels a = knob(c.r, c.slot);
        EXPECT_EQ(a.track > 0, c.track) << a.track;
        EXPECT_EQ(a.more > 0, c.more) << a.more;
        EXPECT_EQ(a.less > 0, c.less) << a.less;
        EXPECT_EQ(a.no_default > 0, c.no_default) << a.no_default;
        EXPECT_TRUE(a.more_right_of_top);
        EXPECT_TRUE(a.less_left_of_top);
    }
}

TEST_F(Knob, PassesFollowTheWholePartOfTheScale) {
    // Same knob radius and nearly the same ring radius: below r = 1 the
    // value arc is one pass and there is no track; at r = 1 the value arc
    // takes two passes half a pixel apart.
    rig.slider(2) = 100;
    const ArcPixels one_pass = knob(0.99, 0, 20);
    const ArcPixels two_passes = knob(1, 0, 20);
    EXPECT_EQ(one_pass.track, 0);
    EXPECT_GT(two_passes.more, one_pass.more * 5 / 4);
}

TEST_F(Knob, UntrustedSlidersDrawAsTheirNearestValidValue) {
    layout(1);
    auto picture = [&](double release_mode, double attack) {
        rig.slider(1) = release_mode;
        rig.slider(2) = attack;
        rig.slider(6) = 1;
        return draw([](Kaltrop_Program& q) {
            q.draw_knob(0, 150, 150, 20);
            q.draw_knob(3, 300, 150, 20);
        });
    };
    EXPECT_EQ(differing(picture(nan, nan), picture(1, 0)), 0);
    EXPECT_EQ(differing(picture(7, 1e9), picture(2, 100)), 0);
    EXPECT_EQ(rig.text(string_ids::named_base + Kaltrop_Program::kv_string), "300 ms");
}

// Hot and resting colours are painted pure red and pure green, so that
// anti-aliased text still tells which one was used.
TEST_F(Knob, LabelValueAndRingUseTheHotColoursOnlyForTheDraggedOrHoveredKnob) {
    const struct {
        double drag_id, hover_knob;
        bool hot;
    } cases[] = {{0, 0, true}, {1, -1, true}, {1, 2, true}, {2, 0, false}, {0, 1, false}, {0, -1, false}};
    layout(1);
    rig.slider(2) = 0;
    auto pure = [&](uint32_t colour, int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint32_t c = rig.pixel(x, y);
                const uint32_t mask = ((c & 0xFF0000) ? 0xFF0000 : 0) | ((c & 0xFF00) ? 0xFF00 : 0) | ((c & 0xFF) ? 0xFF : 0);
                if (c != 0 && mask == colour) return true;
            }
        return false;
    };
    constexpr uint32_t red = 0xFF0000, green = 0x00FF00;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag_id << " hover " << c.hover_knob);
        draw([&](Kaltrop_Program& q) {
            q.tk_chot = q.tk_cvalhot = q.tk_kringhot = red;
            q.tk_cdim = q.tk_cval = q.tk_kring = green;
            q.tk_kbody = 0;
            q.drag_id = c.drag_id;
            q.hover_knob = c.hover_knob;
            q.draw_knob(0, 150, 150, 20);
        });
        const uint32_t shown = c.hot ? red : green, other = c.hot ? green : red;
        EXPECT_TRUE(pure(shown, 97, 108, 107, 12));   // label box above the knob
        EXPECT_FALSE(pure(other, 97, 108, 107, 12));
        EXPECT_TRUE(pure(shown, 97, 178, 107, 12));   // value box below it
        EXPECT_FALSE(pure(other, 97, 178, 107, 12));
        EXPECT_TRUE(pure(shown, 128, 148, 3, 4));     // the ring's left edge at x = 130
        EXPECT_FALSE(pure(other, 128, 148, 3, 4));
    }
}

// ---- panels, rows, header hit test ---------------------------------------

TEST_F(Widgets, PillHitOnlyWhenFreeToClick) {
    const struct {
        double mx, my, drag_id, pm_open, hit;
    } cases[] = {
        {100, 8, 0, 0, 1},   {99.9, 8, 0, 0, 0}, {130, 8, 0, 0, 1}, {140, 8, 0, 0, 0},  {100, 27.9, 0, 0, 1},
        {100, 28, 0, 0, 0},  {100, 7, 0, 0, 0},  {110, 15, 3, 0, 0}, {110, 15, 0, 1, 0}, {110, 15, 0, 3, 0},
    };
    layout(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my << " drag " << c.drag_id << " menu " << c.pm_open);
        p.mx = c.mx;
        p.my = c.my;
        p.drag_id = c.drag_id;
        p.pm_open = c.pm_open;
        EXPECT_EQ(p.pill_hit(100, 40), c.hit);
    }
}

TEST_F(Widgets, RaisedPanelHasShadowFaceAndOutline) {
    layout(1);
    p.apply_theme(1);  // Console: a light panel face
    rig.paint([](Kaltrop_Program& q) {
        q.apply_theme(1);
        double x = 0, y = 0, w = 550, h = 440;
        q.set_color(0xFFFFFF);
        double* args[] = {&x, &y, &w, &h};
        gfx_rect(q, 4, args);
        q.draw_key(100, 100, 80, 40);
    });
    EXPECT_EQ(rig.pixel(140, 120), p.tk_key);  // face
    EXPECT_EQ(rig.pixel(140, 100), p.tk_rule);  // outline, top edge
    EXPECT_EQ(rig.pixel(179, 120), p.tk_rule);  // right edge at x + w - 1
    // The shadow (black at 0.35 over white) shows 2 px right and 3 px down.
    const uint32_t shade = rig.pixel(181, 130);
    EXPECT_EQ(shade & 0xFF, shade >> 16);
    EXPECT_NEAR(static_cast<double>(shade & 0xFF), 255 * 0.65, 2);
    EXPECT_EQ(rig.pixel(140, 98), 0xFFFFFFu);  // nothing above
}

TEST_F(Widgets, MenuRowStates) {
    const struct {
        double current, disabled, hot;
        bool hot_face, dot;
    } cases[] = {
        {0, 0, 0, false, false}, {0, 0, 1, true, false}, {1, 0, 0, false, true}, {0, 1, 1, false, false},
    };
    layout(1);
    p.apply_theme(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.current << " disabled " << c.disabled << " hot " << c.hot);
        draw([&](Kaltrop_Program& q) { q.draw_menu_row(10077, 50, 60, 150, c.current, c.disabled, c.hot); });
        EXPECT_EQ(rig.pixel(52, 61) == p.tk_keyhot, c.hot_face);       // 2r in from the left
        EXPECT_EQ(rig.pixel(51, 61), 0u);                              // the face leaves 2r free
        EXPECT_EQ(rig.pixel(60, 70) == p.tk_acc, c.dot);               // the dot at x + 10r, mid row
        const uint32_t ink = c.disabled ? p.tk_cdis : c.hot ? p.tk_keytxthot : p.tk_keytxt;
        EXPECT_TRUE(rig.any(ink, 68, 60, 100, 21)) << std::hex << ink;
    }
}

// Positions and sizes that are not numbers or far out of range must neither
// crash nor stop a frame (run under the sanitizers too).
TEST_F(Widgets, HostileGeometryIsHarmless) {
    const double values[] = {nan, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             1e300, -1e300, 4e9, -4e9};
    layout(1);
    for (double v : values) {
        SCOPED_TRACE(v);
        draw([&](Kaltrop_Program& q) {
            q.fill_rrect(v, 10, 30, 10, 4);
            q.fill_rrect(10, 10, v, v, v);
            q.gfx_hq = 1;
            q.fill_rrect(10, v, 30, v, 4);
            q.gfx_hq = 0;
            q.draw_text_centered(10077, v, v, v, v);
            q.draw_key(v, 10, v, 40);
            q.draw_menu_row(10077, 10, v, v, v, v, v);
            q.draw_fader(v, 10080, 10, v);
            q.draw_knob(0, v, 100, 20);
            q.draw_knob(v, 100, 100, v);
            q.fader_y(v);
            q.pill_hit(v, v);
        });
    }
}

}  // namespace
}  // namespace jsfx::test
