#pragma once
// The editor's view: runs the program's @gfx at its frame rate and shows the
// result. Each frame writes the mouse and window state into the program's
// variables, runs @gfx into the GfxContext's framebuffer, serves the
// requests the script left (window scale, web site, reference tracks),
// frames every interaction with undo points, pushes the program's slider
// changes to the host, and repaints only when pixels changed, passing on
// which rows did so that the window sends only those. After three
// unchanged frames with unchanged inputs it runs @gfx only every
// skip_period-th tick.
//
// Nothing here knows the window system: the window is a ViewPlatform, and
// the input handlers (view_input.h) fill `input` between frames. Tests run
// frames by calling tick().
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/view_platform.h"
#include "sdk/timer.h"
#include "vst3/platform_services.h"
#include "vst3/view_input.h"

namespace jsfx {
class Program;
}

namespace jsfx::vst3 {

class Shared;
class ViewHost;

// Frame timing of a program rate: 30 frames per second below 1, at most 120.
struct FrameTiming {
    int32_t rate = 0;
    uint32_t period_ms = 0;   // 1000 / rate, whole milliseconds
    int32_t skip_period = 0;  // max(1, rate / 10): idle ticks per frame
};
FrameTiming frame_timing(int32_t gfx_rate);

class View : public Steinberg::ITimerCallback {
public:
    // A view of `width` by `height` units for `controller`'s program; its
    // timer exists from here on and fires once attached to a run loop.
    View(ViewHost& controller, int32_t width, int32_t height);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // One frame (skipped while idle, without a program, while @init re-runs
    // or while a frame is already running).
    void tick();
    // Shows the framebuffer through the platform; black while it is empty.
    void draw();
    // The idle test's hash of everything a frame depends on besides time.
    uint64_t state_hash(int32_t width, int32_t height, double scale);

    void set_size(int32_t width, int32_t height);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The window that shows the picture; null shows nothing.
    void set_platform(platform::ViewPlatform* platform) { platform_ = platform; }
    Steinberg::Timer* timer() const { return timer_.get(); }
    const FrameTiming& timing() const { return timing_; }

    const std::shared_ptr<Shared>& shared() const { return shared_; }
    ViewHost& controller() const { return controller_; }
    // Framebuffer pixels per view unit in the current frame.
    double scale() const { return scale_; }
    PlatformServices& services() { return services_; }

    // The pointer, buttons, wheel and key flag gathered since the last frame.
    PointerInput input;
    // An edit snapshot was begun and not yet committed.
    bool interaction_open = false;

    // Frames that ran @gfx and frames whose pixels changed, for tests and traces.
    uint64_t frames_run() const { return frames_run_; }
    uint64_t frames_changed() const { return frames_changed_; }

private:
    void onTimer(Steinberg::Timer*) override { tick(); }
    void tick_frame();
    void run_frame(int32_t width, int32_t height);
    // The steps of a frame, in run_frame's order.
    void write_pointer(Program& program);
    void take_input(Program& program);  // opens an interaction on input
    void write_zoom();
    void sync_interaction(const Program& program);
    void serve_requests();
    bool detect_change();
    // changed_bands_ from changed_rows_ (all rows when they do not fit `height`).
    void collect_changed_bands(int32_t height);
    double current_zoom();
    int32_t show_menu(const char* text, int32_t x, int32_t y);

    ViewHost& controller_;
    std::shared_ptr<Shared> shared_;
    FrameTiming timing_;
    std::unique_ptr<Steinberg::Timer> timer_;
    platform::ViewPlatform* platform_ = nullptr;
    PlatformServices services_;
    int32_t width_;
    int32_t height_;
    bool needs_copy_ = true;
    double scale_ = 1.0;
    std::vector<uint32_t> pixels_;
    int32_t pixels_width_ = 0;
    int32_t pixels_height_ = 0;
    // One flag per row of `pixels_`: changed since the window was last shown.
    std::vector<uint8_t> changed_rows_;
    // The flagged rows in bands, for the window; kept to reuse its room.
    std::vector<platform::RowBand> changed_bands_;
    int32_t idle_frames_ = 0;
    int32_t skipped_ticks_ = 0;
    uint64_t last_hash_ = 0;
    bool in_frame_ = false;
    uint64_t frames_run_ = 0;
    uint64_t frames_changed_ = 0;
    // The program's request and window variables, where it has them.
    double* gfx_host_resize_ = nullptr;
    double* gfx_zoom_ = nullptr;
    double* gfx_zoom_os_ = nullptr;
    double* gfx_zoom_req_ = nullptr;
    double* gfx_site_req_ = nullptr;
    double* gfx_open_req_ = nullptr;
};

}  // namespace jsfx::vst3
