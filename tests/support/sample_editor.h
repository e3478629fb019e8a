#pragma once
// A sample plug-in editor drawn with the gfx built-ins the way a compiled
// @gfx section draws: a header with a title, an icon image and a version;
// a row of knobs (rounded panels, anti-aliased arcs, discs and pointers,
// labels and values); a waveform display with a grid, a filled area and a
// polyline; a row of buttons; and a footer with a help line. Every part is
// bracketed as a cached region whose rectangle holds the boxes of all its
// calls (a fill reaches 2 pixels past its own rectangle, text 4), so the
// same editor can be run with the draw-call cache on or off.
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "jsfx/gfx/builtins/cache.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/builtins/hq.h"
#include "jsfx/program.h"
#include "support/gfx_calls.h"

namespace jsfx::test {

inline constexpr int32_t sample_editor_width = 550, sample_editor_height = 440;

// What one frame of the sample editor shows.
struct SampleEditorState {
    std::array<double, 6> knobs{0.2, 0.5, 0.7, 0.35, 0.9, 0.1};
    double wave_phase = 0;
    int hovered_button = -1;
    const char* help = "Drag a knob; double-click resets it.";
};

class SampleEditor {
public:
    static constexpr int knob_count = 6;
    static constexpr int button_count = 4;
    static constexpr int wave_points = 128;

    // The program needs at least 2 * wave_points cells of memory.
    explicit SampleEditor(Program& p) : p_(p) { p_.gfx_hq = 1; }

    // Draws one frame (the @gfx section); returns how many regions were
    // restored from the cache.
    int frame(const SampleEditorState& s) {
        restored_ = 0;
        fonts();
        call(p_, gfx_set, {0.11, 0.12, 0.14});
        call(p_, gfx_rect, {0, 0, sample_editor_width, sample_editor_height});
        header();
        for (int i = 0; i < knob_count; ++i) knob(i, s.knobs[static_cast<size_t>(i)]);
        wave(s.wave_phase);
        buttons(s.hovered_button);
        footer(s.help);
        return restored_;
    }

private:
    enum Strings { title_text, version_text, face_text, label_text, help_text, button_text };
    static constexpr double font_title = 1, font_label = 2;

    double text(Strings id, const char* value) {
        *p_.get_writable_string(id) = value;
        return id;
    }

    void fonts() {
        const double face = text(face_text, "Liberation Sans");
        call(p_, gfx_setfont, {font_label, face, 12});
        call(p_, gfx_setfont, {font_title, face, 18, 'b'});
    }

    void begin(double id) { call(p_, gfx_cache_begin, {id}); }
    void end(double id, double x, double y, double w, double h) {
        restored_ += call(p_, gfx_cache_end, {id, x, y, w, h}) > 0 ? 1 : 0;
    }

    // A 16 by 16 icon in image slot 0, drawn once.
    void icon() {
        double slot = 0, w = 0, h = 0;
        gfx_getimgdim(p_, &slot, &w, &h);
        if (w > 0) return;
        set_image_dim(p_, 0, 16, 16);
        p_.gfx_dest = 0;
        call(p_, gfx_set, {0.9, 0.6, 0.2, 1, 0, 0});
        call(p_, gfx_circle, {8, 8, 6, 1});
        call(p_, gfx_set, {0.2, 0.2, 0.2, 1, 0, 0});
        call(p_, gfx_rect, {6, 3, 4, 10});
        p_.gfx_dest = -1;
    }

    void header() {
        icon();
        begin(1);
        call(p_, gfx_gradrect, {0, 0, sample_editor_width, 38, 0.2, 0.22, 0.26, 1, 0, 0, 0, 0, -0.002, -0.002, -0.002, 0});
        call(p_, gfx_setfont, {font_title});
        call(p_, gfx_set, {0.95, 0.9, 0.8});
        p_.gfx_x = 14, p_.gfx_y = 10;
        call(p_, gfx_drawstr, {text(title_text, "SAMPLE SHAPER")});
        call(p_, gfx_setfont, {font_label});
        call(p_, gfx_set, {0.6, 0.6, 0.6});
        p_.gfx_x = 440, p_.gfx_y = 14;
        call(p_, gfx_drawstr, {text(version_text, "v1.0.0")});
        p_.gfx_x = 515, p_.gfx_y = 12;
        call(p_, gfx_blit, {0, 1, 0});
        end(1, 0, 0, sample_editor_width, 40);
    }

    void knob(int i, double value) {
        const double x = 20 + i * 88, y = 56, cx = x + 40, cy = y + 42, r = 26;
        const double a0 = -0.75 * std::numbers::pi, a1 = a0 + value * 1.5 * std::numbers::pi;
        begin(10 + i);
        call(p_, gfx_set, {0.17, 0.18, 0.21});
        call(p_, gfx_hq_rrect, {x + 3, y + 3, 74, 104, 8});
        call(p_, gfx_set, {0.3, 0.3, 0.33});
        call(p_, gfx_hq_arc, {cx, cy, r, a0, -a0, 5, 1});
        call(p_, gfx_set, {0.95, 0.7, 0.25});
        call(p_, gfx_hq_arc, {cx, cy, r, a0, a1, 5, 1});
        call(p_, gfx_set, {0.25, 0.26, 0.3});
        call(p_, gfx_hq_disc, {cx, cy, r - 8});
        call(p_, gfx_set, {0.95, 0.95, 0.95});
        call(p_, gfx_hq_line, {cx, cy, cx + (r - 10) * std::sin(a1), cy - (r - 10) * std::cos(a1), 2.5});
        call(p_, gfx_setfont, {font_label});
        call(p_, gfx_set, {0.75, 0.75, 0.75});
        p_.gfx_x = x + 6, p_.gfx_y = y + 76;
        call(p_, gfx_drawstr, {text(label_text, "ATTACK"), 1, x + 74, y + 90});
        p_.gfx_x = x + 24, p_.gfx_y = y + 92;
        double n = value * 100, digits = 1;
        gfx_drawnumber(p_, &n, &digits);
        end(10 + i, x, y, 80, 110);
    }

    void wave(double phase) {
        const double x = 20, y = 180, w = 510, h = 160;
        begin(2);
        call(p_, gfx_set, {0.07, 0.08, 0.1});
        call(p_, gfx_rect, {x, y, w, h});
        call(p_, gfx_set, {0.2, 0.22, 0.25});
        for (int k = 1; k < 10; ++k) call(p_, gfx_line, {x + k * w / 10, y, x + k * w / 10, y + h - 1});
        for (int k = 1; k < 4; ++k) call(p_, gfx_line, {x, y + k * h / 4, x + w - 1, y + k * h / 4});
        for (int k = 0; k < wave_points; ++k) {
            const double t = static_cast<double>(k) / (wave_points - 1);
            p_.memory[k] = x + 4 + t * (w - 8);
            p_.memory[wave_points + k] =
                y + h / 2 - (h / 2 - 10) * std::exp(-3 * t) * std::sin(18 * t + phase);
        }
        call(p_, gfx_set, {0.3, 0.5, 0.8, 0.5});
        call(p_, gfx_hq_area, {0, wave_points, wave_points, y + h / 2, 0});
        call(p_, gfx_set, {0.5, 0.75, 1, 1});
        p_.gfx_x = p_.memory[0], p_.gfx_y = p_.memory[wave_points];
        for (int k = 1; k < wave_points; ++k) call(p_, gfx_lineto, {p_.memory[k], p_.memory[wave_points + k]});
        end(2, x - 2, y - 2, w + 4, h + 4);
    }

    void buttons(int hovered) {
        begin(3);
        call(p_, gfx_setfont, {font_label});
        for (int i = 0; i < button_count; ++i) {
            const double x = 20 + i * 130, y = 356;
            const double shade = i == hovered ? 0.35 : 0.22;
            call(p_, gfx_set, {shade, shade, shade + 0.03});
            call(p_, gfx_hq_rrect, {x, y, 120, 28, 6});
            call(p_, gfx_set, {0.5, 0.5, 0.55});
            call(p_, gfx_roundrect, {x, y, 120, 28, 6});
            call(p_, gfx_set, {0.9, 0.9, 0.9});
            p_.gfx_x = x, p_.gfx_y = y;
            call(p_, gfx_drawstr, {text(button_text, "PRESET"), 5, x + 120, y + 28});
        }
        end(3, 14, 350, 524, 42);
    }

    void footer(const char* help) {
        begin(4);
        call(p_, gfx_set, {0.15, 0.16, 0.18});
        call(p_, gfx_rect, {0, 400, sample_editor_width, 40});
        call(p_, gfx_set, {0.95, 0.7, 0.25});
        call(p_, gfx_circle, {20, 420, 5, 1});
        call(p_, gfx_triangle, {530, 414, 540, 420, 530, 426});
        call(p_, gfx_set, {0.7, 0.7, 0.7});
        p_.gfx_x = 34, p_.gfx_y = 414;
        call(p_, gfx_drawstr, {text(help_text, help)});
        end(4, 0, 398, sample_editor_width, 42);
    }

    Program& p_;
    int restored_ = 0;
};

}  // namespace jsfx::test
