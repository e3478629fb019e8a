#pragma once
// The editor's time trace, on with JSFX_VIEW_TRACE set (any value): the wall
// time the open editor takes on the UI thread. It counts every tick of the
// view's frame timer, those that run @gfx and those that skip it, and the
// window's event handling; within them, the runs of @gfx (begin_frame to
// end_frame) and the draws. What is left is the view's own work: the idle
// test, the script's requests, the host sync, the search for changed rows.
// It prints once a second the time per second over that second, every 60
// @gfx runs the average run and draw, and when a view closes the time per
// second since the first tick.
// The figures are the process's (all views); only the UI thread touches them.
namespace jsfx::vst3::view_trace {

bool enabled();

// The current time for the matching end call, or 0 while the trace is off.
double start();
// A whole tick of the frame timer: tick_start's time goes to tick_end.
// Time inside another tick or the window's event handling (a modal loop
// that pumps the host's run loop) is counted once, by the outer one.
double tick_start();
void tick_end(double t0);
// A run of @gfx ends.
void gfx_end(double t0);
// A draw ends (within a tick or within the window's event handling).
void draw_end(double t0);
// Prints the closing figures.
void report_close();

// While it lives, the time counts as the window's event handling.
class WindowEvents {
public:
    WindowEvents() : t0_(tick_start()) {}
    ~WindowEvents();
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;

private:
    double t0_;
};

}  // namespace jsfx::vst3::view_trace
