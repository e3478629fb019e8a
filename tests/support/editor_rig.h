#pragma once
// A headless editor: the effect program at 48 kHz after @init, a gfx
// context, and frames driven the way the plug-in's view drives them. Tests
// move the mouse, press buttons, turn the wheel and type; each frame writes
// the input variables, runs begin_frame, @gfx and end_frame, then serves the
// program's requests and takes the slider marks as the shell would.
//
// The clock the program reads (time_precise) is the rig's `now`, which
// moves only when a test advances it. User presets go to a fresh folder of
// the rig's own. When the test has failed by the time the rig is destroyed,
// the framebuffer is written as a PNG into $KALTROP_TEST_TMP.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effect/kaltrop_program.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program_host.h"
#include "support/test_paths.h"

namespace jsfx::test {

// Mouse buttons and modifiers as the view reports them in mouse_cap.
enum MouseBits : int32_t {
    left_button = 1,
    right_button = 2,
    control_key = 4,
    shift_key = 8,
    alt_key = 16,
    super_key = 32,
    middle_button = 64,
};

// Special keys as the view queues them (multi-character codes).
enum KeyCode : int32_t {
    key_backspace = 8,
    key_tab = 9,
    key_enter = 13,
    key_escape = 27,
    key_delete = 6579564,   // 'del'
    key_left = 1818584692,  // 'left'
    key_right = 1919379572, // 'rght'
    key_up = 30064,         // 'up'
    key_down = 1685026670,  // 'down'
    key_home = 1752132965,  // 'home'
    key_end = 6647396,      // 'end'
};

class EditorRig {
public:
    // A view of width by height units; the framebuffer has the same size
    // until backing_scale says otherwise. The context's draw-call cache
    // follows JSFX_GFX_CACHE unless `cache` says on or off.
    explicit EditorRig(int32_t width = 550, int32_t height = 440,
                       CacheSetting cache = CacheSetting::from_environment);
    ~EditorRig();
    EditorRig(const EditorRig&) = delete;
    EditorRig& operator=(const EditorRig&) = delete;

    Kaltrop_Program& program() { return *program_; }
    ProgramHost& host() { return *host_; }
    GfxContext& gfx() { return gfx_; }

    // --- What the view knows, written into the program every frame ------
    void resize(int32_t width, int32_t height);
    int32_t view_width() const { return width_; }
    int32_t view_height() const { return height_; }
    double backing_scale = 1;  // the display's: 2 on a high-density screen
    double zoom = 1;           // the window scale the user chose
    double os_scale = 1;       // the system scale
    // Whether frames are recorded first, as the view records its idle ones.
    FrameReuse frame_reuse = FrameReuse::no;
    int32_t modifiers = 0;     // control_key | shift_key | alt_key | super_key

    // --- One frame, as the view's timer runs it --------------------------
    void frame();
    void frames(int count);
    // Draws into the framebuffer like a frame, but runs `paint` instead of
    // @gfx: for testing one drawing function on a frame of its own.
    void paint(const std::function<void(Kaltrop_Program&)>& paint);

    // --- Input; each call runs one frame unless it says otherwise --------
    void move(double x, double y);  // pointer in view units
    void press(double x, double y, int32_t button = left_button);
    void release(int32_t button = left_button);
    // Press in one frame, release in the next.
    void click(double x, double y, int32_t button = left_button);
    // Two clicks `gap` seconds apart on the rig's clock.
    void double_click(double x, double y, double gap = 0.1);
    // Press at from, `steps` frames moving to `to`, release there.
    void drag(double from_x, double from_y, double to_x, double to_y, int steps = 4);
    // Wheel notches (positive away from the user), gathered for the next frame.
    void wheel(double notches);
    // Queues characters without running a frame: code points of UTF-8 text,
    // or single key codes.
    void type(std::string_view utf8);
    void key(int32_t code);

    // --- Clock -----------------------------------------------------------
    double now = 1000;  // seconds, what time_precise returns
    void advance(double seconds) { now += seconds; }

    // --- What the shell takes from the program ---------------------------
    // Sliders 1..64 marked for host automation since the last call (bit
    // n - 1 for slider n); taking clears them, as the shell's sync does.
    uint64_t take_automated();
    uint64_t take_changed();
    // Requests served after each frame, as the view serves them.
    std::vector<double> zoom_requests;
    int32_t site_requests = 0;
    int32_t frames_run = 0;  // frames run so far (paint counts too)
    int32_t frames_reused = 0;  // of those, frames that repeated the last recorded one
    // The cursor the view shows is program().cursor.

    // --- Pixels ----------------------------------------------------------
    int32_t fb_width() const { return gfx_.framebuffer_width(); }
    int32_t fb_height() const { return gfx_.framebuffer_height(); }
    // 0xRRGGBB of framebuffer pixel (x, y); the alpha byte is dropped.
    // Outside the framebuffer: 0xFFFFFFFF (never a colour).
    uint32_t pixel(int32_t x, int32_t y) const;
    // Pixels in the rectangle whose colour is `colour`.
    int32_t count(uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h) const;
    // True when some pixel of the rectangle has the colour.
    bool any(uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h) const {
        return count(colour, x, y, w, h) > 0;
    }
    // Writes the framebuffer as an RGB PNG; false on failure.
    bool save_png(const std::string& path) const;

    // --- Program state ---------------------------------------------------
    std::string text(double string_id) const;
    double& slider(int n) { return program_->slider_var(n); }
    // Runs the input (both channels the same) through the signal path in
    // blocks of the host's block size; the output is dropped.
    void process(const std::vector<double>& input);

private:
    void write_view_state();
    void serve_requests();

    TempDir presets_;
    std::unique_ptr<ProgramHost> host_;
    Kaltrop_Program* program_ = nullptr;
    GfxContext gfx_;
    int32_t width_, height_;
    double pointer_x_ = -1, pointer_y_ = -1;
    double wheel_delta_ = 0;
    int32_t buttons_held_ = 0, buttons_clicked_ = 0;
};

}  // namespace jsfx::test
