// The view's frame loop: one tick runs @gfx when anything may have changed,
// serves the script's requests, frames interactions with undo points, syncs
// the host and repaints when pixels changed.
#include "vst3/view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "jsfx/gmem.h"
#include "vst3/shared.h"
#include "vst3/ui_scale.h"
#include "vst3/view_host.h"
#include "vst3/view_trace.h"

namespace jsfx::vst3 {

namespace {

constexpr int32_t default_rate = 30;
constexpr int32_t max_rate = 120;
// Unchanged frames before the idle rate starts.
constexpr int32_t frames_before_idle = 3;

// Hashes each double's bit pattern, xor then multiply, so the order of add calls matters, and
// values equal as doubles but with different bits (0 and -0) hash apart.
struct Fnv1a {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(double value) { h = (h ^ std::bit_cast<uint64_t>(value)) * 0x100000001b3ull; }
};

}  // namespace

FrameTiming frame_timing(int32_t gfx_rate) {
    FrameTiming t;
    // Example: gfx_rate 60 gives period 16 ms (1000 / 60 truncated) and skip_period 6; 200 is cut
    // to 120, giving 8 ms and 12; 0 or a negative rate gives 30, 33 ms and 3.
    t.rate = gfx_rate < 1 ? default_rate : std::min(gfx_rate, max_rate);
    t.period_ms = static_cast<uint32_t>(1000 / t.rate);
    // Rates below 20 give rate / 10 of 0 or 1; the max keeps it at least 1, so an idle view still
    // runs @gfx on some ticks.
    t.skip_period = std::max(1, t.rate / 10);
    return t;
}

View::View(ViewHost& controller, int32_t width, int32_t height)
    : controller_(controller), shared_(controller.shared_state()), width_(width), height_(height) {
    const ProgramDescriptor* descriptor = shared_ ? shared_->program_host.descriptor : nullptr;
    timing_ = frame_timing(descriptor ? descriptor->gfx_rate : 0);
    // The timer is made even without shared state; since shared_ is set only here, every tick of
    // such a view returns at once in tick_frame.
    timer_ = Steinberg::Timer::create(this, timing_.period_ms);
    if (!shared_) return;
    Program& program = shared_->program();
    // Each lookup gives null when the program lacks that variable; every later use checks the
    // pointer first.
    gfx_host_resize_ = program.find_variable("gfx_host_resize");
    gfx_zoom_ = program.find_variable("gfx_zoom");
    gfx_zoom_os_ = program.find_variable("gfx_zoom_os");
    gfx_zoom_req_ = program.find_variable("gfx_zoom_req");
    gfx_site_req_ = program.find_variable("gfx_site_req");
    gfx_open_req_ = program.find_variable("gfx_open_req");
    // The context calls back into this view for popup menus; the destructor clears the callback so
    // it never reaches a destroyed view.
    shared_->gfx.menu_callback = [this](const char* text, int32_t x, int32_t y) { return show_menu(text, x, y); };
}

View::~View() {
    // Reset first, so no timer callback starts a frame while the rest of the teardown runs.
    timer_.reset();  // no frame after this point
    view_trace::report_close();
    if (shared_) {
        shared_->gfx.menu_callback = nullptr;
        save_gmem(shared_->program());
    }
}

void View::set_size(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

// The first call reads the stored scale from the file; later calls use the value kept in the
// controller's state.
double View::current_zoom() {
    return known_zoom(controller_.scale_state());
}

uint64_t View::state_hash(int32_t width, int32_t height, double scale) {
    Fnv1a hash;
    hash.add(input.pointer_x);
    hash.add(input.pointer_y);
    hash.add(input.wheel_delta);
    hash.add(input.buttons_held);
    hash.add(input.buttons_clicked);
    // take_input clears this flag before the hash at the end of a frame, so a key arriving later
    // makes the next hash differ and ends idling.
    hash.add(input.force_frame ? 1.0 : 0.0);
    hash.add(width);
    hash.add(height);
    hash.add(scale);
    // Hashing the user's scale lets a scale change alone end idling.
    hash.add(current_zoom());
    if (shared_) {
        Program& program = shared_->program();
        // Slider values are hashed so a slider change wakes an idle view.
        for (int n = 1; n <= slider_count; ++n) hash.add(read_slider(program, n));
    }
    return hash.h;
}

void View::tick() {
    // A frame never runs inside another (a modal menu or chooser that pumps
    // the host's run loop).
    if (in_frame_) return;
    const double t0 = view_trace::tick_start();
    tick_frame();
    // A round trip during the tick (the present, a cursor, a menu) may have
    // read window events off the connection, and its socket will not report
    // them again: they are handled now, outside the frame.
    if (platform_) platform_->handle_queued_events();
    view_trace::tick_end(t0);
}

void View::tick_frame() {
    if (!shared_ || shared_->reinitializing) return;  // nor while the audio side re-runs @init
    controller_.serve_os_scale_resize();  // before the size is read: this frame draws at the new one
    services_.reap();
    Program& program = shared_->program();

    // scale_ stays 1 unless the script set gfx_ext_retina above 0; then it follows the window's
    // backing scale rounded to a whole number, at least 1: 1.5 becomes 2, 0.8 becomes 1.
    scale_ = 1.0;
    if (program.gfx_ext_retina > 0)
        scale_ = std::max(1.0, std::round(platform_ ? platform_->backing_scale() : 1.0));
    // The framebuffer size in pixels: a 400 by 300 view at scale 2 gives 800 by 600.
    const auto width = static_cast<int32_t>(std::lround(width_ * scale_));
    const auto height = static_cast<int32_t>(std::lround(height_ * scale_));
    // A collapsed view runs no frame and leaves the idle counters untouched.
    if (width < 1 || height < 1) return;

    // While idle with nothing hashed changed, only every skip_period-th tick runs @gfx: with
    // skip_period 3, two ticks are skipped and the third runs, so time-driven drawing still
    // advances.
    if (idle_frames_ >= frames_before_idle && state_hash(width, height, scale_) == last_hash_) {
        ++skipped_ticks_;
        if (skipped_ticks_ < timing_.skip_period) return;
    }
    // A frame that runs resets the skip count, so the next idle spell counts afresh.
    skipped_ticks_ = 0;

    // The guard clears in_frame_ on every exit from run_frame, an exception included, so a failed
    // frame does not block every later tick.
    in_frame_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{in_frame_};
    run_frame(width, height);
}

void View::run_frame(int32_t width, int32_t height) {
    Program& program = shared_->program();
    GfxContext& gfx = shared_->gfx;

    write_pointer(program);
    controller_.apply_requested_snapshot();  // the host's undo step before the script runs
    take_input(program);
    // Written before @gfx, so the script sees this frame's scale.
    write_zoom();

    const double t0 = view_trace::start();
    // After frames that changed no pixel, the next one most likely repeats
    // the last: it is recorded first, and drawn only when it does not.
    const FrameReuse reuse = idle_frames_ >= frames_before_idle ? FrameReuse::when_repeated : FrameReuse::no;
    gfx.begin_frame(program, width, height, scale_, reuse);
    program.on_gfx();
    gfx.end_frame();
    view_trace::gfx_end(t0);
    ++frames_run_;

    // Served after @gfx, since the script sets these requests while it runs.
    serve_requests();
    sync_interaction(program);

    // When the context reports the framebuffer as not cleared, no pixels are compared and the
    // frame counts as unchanged.
    const bool changed = gfx.framebuffer_cleared && detect_change();
    // Three unchanged frames in a row start idling; any changed frame resets the count.
    idle_frames_ = changed ? 0 : idle_frames_ + 1;
    // Taken after the click and key flags were cleared and the requests served, so the next tick
    // compares against this settled state.
    last_hash_ = state_hash(width, height, scale_);
    if (changed) {
        ++frames_changed_;
        // Tells draw that changed_rows_ holds fresh flags to turn into bands.
        needs_copy_ = true;
        draw();
    }
}

void View::write_pointer(Program& program) {
    // View units become framebuffer pixels, floored: x 10.6 at scale 2 gives 21.
    program.mouse_x = std::floor(input.pointer_x * scale_);
    program.mouse_y = std::floor(input.pointer_y * scale_);
    program.mouse_cap = mouse_cap(input, platform_ ? platform_->modifier_bits() : 0);
    if (view_trace::enabled() && (input.buttons_held | input.buttons_clicked) != 0)
        std::fprintf(stderr, "frame cap %g at %g %g\n", program.mouse_cap, program.mouse_x, program.mouse_y);
}

void View::take_input(Program& program) {
    const bool input_seen =
        (input.buttons_held | input.buttons_clicked) != 0 || input.wheel_delta != 0 || input.force_frame;
    // The first frame with a button, wheel or key input opens one interaction and its undo point;
    // later input frames join it until sync_interaction sees no button.
    if (input_seen && !interaction_open) {
        controller_.begin_edit_snapshot();
        interaction_open = true;
    }
    // write_pointer has already folded the clicks into mouse_cap, so a click released between
    // frames is seen exactly once; buttons_held stays for the drag.
    input.force_frame = false;
    input.buttons_clicked = 0;
    // The script's mouse_wheel gains the gathered delta, while the view's own count restarts at 0.
    program.mouse_wheel += input.wheel_delta;
    input.wheel_delta = 0;
}

void View::write_zoom() {
    if (gfx_host_resize_) *gfx_host_resize_ = 1;
    // gfx_zoom is the total scale: a stored user scale of 1.5 on a system scale of 2 gives 3.
    if (gfx_zoom_) *gfx_zoom_ = current_zoom() * controller_.scale_state().os_scale;
    if (gfx_zoom_os_) *gfx_zoom_os_ = controller_.scale_state().os_scale;
}

void View::sync_interaction(const Program& program) {
    if (interaction_open) {
        // Only button bits keep the interaction open, so an interaction opened by a wheel or a key
        // with no button held commits in the frame that opened it.
        if ((static_cast<int32_t>(program.mouse_cap) & mouse_cap_buttons) == 0) {
            controller_.commit_edit_snapshot();
            interaction_open = false;
        }
        // Slider changes during an interaction, the closing frame included, go to the host as edit
        // gestures.
        controller_.sync_to_host(true);
    } else {
        // Outside an interaction, changes go as edit gestures only when the script set undo_point.
        controller_.sync_to_host(program.undo_point != 0);
    }
}

void View::serve_requests() {
    // Zero or negative values are ignored; a request is cleared before it is served, so it acts
    // once.
    if (gfx_zoom_req_ && *gfx_zoom_req_ > 0) {
        const double scale = *gfx_zoom_req_;
        *gfx_zoom_req_ = 0;
        controller_.set_ui_scale(scale);
    }
    if (gfx_site_req_ && *gfx_site_req_ != 0) {  // a NaN counts as a request
        *gfx_site_req_ = 0;
        services_.open_web_site();
    }
    if (gfx_open_req_ && *gfx_open_req_ != 0) {
        // Values above 1.5 (such as 2) ask for a folder; any other non-zero value asks for files.
        const ChooserMode mode = *gfx_open_req_ > 1.5 ? ChooserMode::folder : ChooserMode::files;
        *gfx_open_req_ = 0;
        std::vector<std::string> chosen = services_.choose_reference_tracks(mode);
        // A cancelled or empty choice leaves the earlier dropped files in place.
        if (!chosen.empty()) shared_->gfx.dropped_files = std::move(chosen);
    }
}

bool View::detect_change() {
    GfxContext& gfx = shared_->gfx;
    const int32_t w = gfx.framebuffer_width(), h = gfx.framebuffer_height(), span = gfx.framebuffer_row_span();
    const uint32_t* bits = gfx.framebuffer_bits();
    bool changed = false;
    // A new size or a missing framebuffer resets the kept copy to zeros and flags every row, so
    // the whole picture is sent.
    if (w != pixels_width_ || h != pixels_height_ || !bits) {
        pixels_.assign(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), 0);
        changed_rows_.assign(static_cast<size_t>(std::max(h, 0)), 1);
        pixels_width_ = w;
        pixels_height_ = h;
        changed = true;
    }
    if (!bits || h <= 0 || w <= 0) return changed;
    const size_t row_bytes = static_cast<size_t>(w) * sizeof(uint32_t);
    for (int32_t y = 0; y < h; ++y) {
        // Source rows are span pixels apart while the copy packs them at w, so the compare covers
        // only the visible width.
        const uint32_t* src = bits + static_cast<size_t>(y) * span;
        uint32_t* kept = pixels_.data() + static_cast<size_t>(y) * w;
        // Only differing rows are copied and flagged; flags pile up until draw clears them, so
        // rows changed by several frames between draws are all sent.
        if (std::memcmp(src, kept, row_bytes) != 0) {
            std::memcpy(kept, src, row_bytes);
            changed_rows_[static_cast<size_t>(y)] = 1;
            changed = true;
        }
    }
    return changed;
}

void View::collect_changed_bands(int32_t height) {
    changed_bands_.clear();
    // Flags that do not fit the height send the whole picture as one band.
    if (changed_rows_.size() != static_cast<size_t>(height)) {
        changed_bands_.push_back({0, height});
        return;
    }
    // Runs of flagged rows become bands of first row and count: flags 0,1,1,0,1 give {1,2} and
    // {4,1}.
    for (int32_t y = 0; y < height;) {
        if (!changed_rows_[static_cast<size_t>(y)]) {
            ++y;
            continue;
        }
        const int32_t first = y;
        while (y < height && changed_rows_[static_cast<size_t>(y)]) ++y;
        changed_bands_.push_back({first, y - first});
    }
}

void View::draw() {
    if (!platform_) return;
    const double t0 = view_trace::start();
    if (!shared_) {
        platform_->present_black();
        return;
    }
    GfxContext& gfx = shared_->gfx;
    const int32_t w = gfx.framebuffer_width(), h = gfx.framebuffer_height();
    if (w < 1 || h < 1 || !gfx.framebuffer_bits()) {
        platform_->present_black();
        return;
    }
    changed_bands_.clear();
    // A draw with no new frame since the last passes an empty band list.
    if (needs_copy_) collect_changed_bands(h);
    platform_->present_rows(gfx.framebuffer_bits(), w, h, gfx.framebuffer_row_span(), changed_bands_);
    needs_copy_ = false;
    // Cleared after each present, so the next bands hold only rows changed after it.
    std::fill(changed_rows_.begin(), changed_rows_.end(), 0);
    view_trace::draw_end(t0);
}

int32_t View::show_menu(const char* text, int32_t x, int32_t y) {
    if (!platform_ || !text) return 0;
    // Menu positions arrive in framebuffer pixels and go to the window in view units; a scale
    // below 1 counts as 1.
    const double s = std::max(scale_, 1.0);
    return platform_->show_menu(text, x / s, y / s);
}

}  // namespace jsfx::vst3
