/*
 * Drives the effect program headlessly, frame by frame, as the plug-in's view does. The
 * constructor builds the program inside a ProgramHost, runs @init, points the program at the rig's
 * gfx context and clock, and runs one frame. Each input call stores pointer, button or wheel state
 * and then calls frame(). frame() writes that state into the program's variables, paints through
 * begin_frame, @gfx and end_frame, and records the zoom and site requests. Pixel queries read the
 * context's framebuffer, and on a failed test the destructor saves it as a PNG.
 */
#include "support/editor_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "jsfx/preset_files.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace jsfx::test {
namespace {

constexpr double sample_rate = 48000;
constexpr int32_t block_size = 512;
// One wheel notch is 120 units, so wheel(2) adds 240 to mouse_wheel on the next frame.
constexpr double wheel_notch = 120;

// Code points of UTF-8 text; a malformed byte stands for itself.
std::vector<int32_t> code_points(std::string_view utf8) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // ASCII bytes and stray continuation bytes (0x80 to 0xBF) take no extra bytes and pass
        // through as themselves.
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // A lead byte too close to the end to complete its sequence is emitted alone, and one byte
        // is consumed.
        if (i + extra >= utf8.size() && extra > 0) {
            out.push_back(b);
            ++i;
            continue;
        }
        // For the bytes 0xC3 0xA9: extra is 1, the lead keeps 0xC3 & 0x1F = 3, then 3 * 64 + (0xA9
        // & 0x3F) = 192 + 41 = 233.
        int32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = cp * 64 + (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string failure_png_path() {
    const char* dir = std::getenv("KALTROP_TEST_TMP");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Yields an empty path when the variable is unset or no test is running, so the destructor
    // skips the PNG.
    if (!dir || !info) return {};
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::error_code ec;
    // An error is only recorded in `ec`. If the folder cannot be made, writing the PNG fails and
    // save_png returns false.
    std::filesystem::create_directories(dir, ec);
    return (std::filesystem::path(dir) / (name + ".png")).string();
}

}  // namespace

EditorRig::EditorRig(int32_t width, int32_t height, CacheSetting cache)
    : gfx_(cache), width_(width), height_(height) {
    set_preset_folder(presets_.str());
    std::unique_ptr<Program> program = std::make_unique<Kaltrop_Program>();
    // The raw pointer is taken before the owning pointer is handed to the host.
    program_ = static_cast<Kaltrop_Program*>(program.get());
    host_ = std::make_unique<ProgramHost>(program, program_descriptor());
    host_->set_processing(block_size, sample_rate);
    host_->run_init(false);
    program_->gfx = &gfx_;
    // time_precise in the program reads the rig's `now`, so program time moves only through
    // advance().
    program_->clock = [this] { return now; };
    // The view's first tick: the context sets its gfx variables (and clears
    // the mouse variables) then, so input reaches the program from the next one.
    frame();
}

EditorRig::~EditorRig() {
    // HasFailure covers the failures of the current test so far.
    if (::testing::Test::HasFailure()) {
        const std::string path = failure_png_path();
        if (!path.empty() && save_png(path)) std::fprintf(stderr, "editor framebuffer: %s\n", path.c_str());
    }
    // Unhooks the context before `gfx_` is destroyed with the rig.
    program_->gfx = nullptr;
    set_preset_folder("");
}

// Only stores the view size. The framebuffer follows at the next frame's begin_frame.
void EditorRig::resize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

// What the view writes before it runs @gfx: the mouse in framebuffer
// pixels, held and clicked buttons with the modifiers, the gathered wheel,
// and the window scale.
void EditorRig::write_view_state() {
    Kaltrop_Program& p = *program_;
    // The display scale counts only when the program sets gfx_ext_retina. It is rounded and never
    // below 1, so 1.5 becomes 2, and a pointer at 10.7 units becomes pixel floor(21.4) = 21.
    const double scale = p.gfx_ext_retina > 0 ? std::max(1.0, std::round(backing_scale)) : 1.0;
    p.mouse_x = std::floor(pointer_x_ * scale);
    p.mouse_y = std::floor(pointer_y_ * scale);
    p.mouse_cap = buttons_held_ | buttons_clicked_ | modifiers;
    // Clicked bits show in exactly one frame's mouse_cap, so a press is seen even if the button
    // was released before the frame ran.
    buttons_clicked_ = 0;
    // The wheel is added to the program's value, not assigned, and the rig's total is then cleared
    // so each notch is delivered once.
    p.mouse_wheel += wheel_delta_;
    wheel_delta_ = 0;
    p.gfx_host_resize = 1;
    // For example, zoom 1.5 on a system scale of 2 reports gfx_zoom 3.
    p.gfx_zoom = zoom * os_scale;
    p.gfx_zoom_os = os_scale;
}

void EditorRig::serve_requests() {
    Kaltrop_Program& p = *program_;
    // A positive zoom request is recorded and cleared so it is served once.
    if (p.gfx_zoom_req > 0) {
        zoom_requests.push_back(p.gfx_zoom_req);
        p.gfx_zoom_req = 0;
    }
    // Any nonzero value is taken as a site request, NaN included.
    if (p.gfx_site_req != 0 || std::isnan(p.gfx_site_req)) {
        p.gfx_site_req = 0;
        ++site_requests;
    }
}

void EditorRig::frame() {
    paint([](Kaltrop_Program& p) { p.on_gfx(); });
    serve_requests();
}

void EditorRig::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

void EditorRig::paint(const std::function<void(Kaltrop_Program&)>& paint) {
    write_view_state();
    // Uses the same scale as write_view_state, so a 550 by 440 view at scale 2 gets a 1100 by 880
    // framebuffer.
    const double scale = program_->gfx_ext_retina > 0 ? std::max(1.0, std::round(backing_scale)) : 1.0;
    const auto w = static_cast<int32_t>(std::lround(width_ * scale));
    const auto h = static_cast<int32_t>(std::lround(height_ * scale));
    gfx_.begin_frame(*program_, w, h, scale, frame_reuse);
    paint(*program_);
    gfx_.end_frame();
    ++frames_run;
    // frame_reused reports whether end_frame repeated the last recorded frame.
    if (gfx_.frame_reused()) ++frames_reused;
}

void EditorRig::move(double x, double y) {
    pointer_x_ = x;
    pointer_y_ = y;
    frame();
}

void EditorRig::press(double x, double y, int32_t button) {
    pointer_x_ = x;
    pointer_y_ = y;
    buttons_held_ |= button;
    // Sets both held and clicked bits, so the press frame reports the button.
    buttons_clicked_ |= button;
    frame();
}

void EditorRig::release(int32_t button) {
    // Clears only the held bit. The clicked bit was already used by the press frame.
    buttons_held_ &= ~button;
    frame();
}

void EditorRig::click(double x, double y, int32_t button) {
    press(x, y, button);
    release(button);
}

void EditorRig::double_click(double x, double y, double gap) {
    click(x, y);
    // Moves the clock between the clicks, so the program sees a gap of `gap` seconds across the
    // four frames.
    advance(gap);
    click(x, y);
}

void EditorRig::drag(double from_x, double from_y, double to_x, double to_y, int steps) {
    press(from_x, from_y);
    for (int i = 1; i <= steps; ++i) {
        // With steps = 4 from x 0 to 100, the moves go to 25, 50, 75 and exactly 100, so the
        // release happens at `to`. The whole drag takes steps + 2 frames.
        const double f = static_cast<double>(i) / steps;
        move(from_x + (to_x - from_x) * f, from_y + (to_y - from_y) * f);
    }
    release();
}

void EditorRig::wheel(double notches) { wheel_delta_ += notches * wheel_notch; }

void EditorRig::type(std::string_view utf8) {
    // Characters are only queued in the context; the next frame's @gfx reads them.
    for (int32_t cp : code_points(utf8)) gfx_.push_char(cp);
}

void EditorRig::key(int32_t code) { gfx_.push_char(code); }

// exchange(0) reads and clears the word in one step, so a mark set meanwhile is never lost. Only
// word 0, which holds sliders 1 to 64, is read.
uint64_t EditorRig::take_automated() { return program_->automate_mask[0].exchange(0); }
uint64_t EditorRig::take_changed() { return program_->change_mask[0].exchange(0); }

uint32_t EditorRig::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= fb_width() || y >= fb_height()) return 0xFFFFFFFF;
    const uint32_t* bits = const_cast<GfxContext&>(gfx_).framebuffer_bits();
    // Rows are framebuffer_row_span() pixels apart, which need not equal the width. The mask drops
    // the alpha byte.
    return bits[static_cast<size_t>(y) * static_cast<size_t>(gfx_.framebuffer_row_span()) + x] & 0xFFFFFF;
}

int32_t EditorRig::count(uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h) const {
    int32_t n = 0;
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i) n += pixel(i, j) == colour;
    return n;
}

bool EditorRig::save_png(const std::string& path) const {
    const int32_t w = fb_width(), h = fb_height();
    // An empty framebuffer writes nothing.
    if (w < 1 || h < 1) return false;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = pixel(x, y);
            unsigned char* out = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            out[0] = static_cast<unsigned char>(c >> 16);
            out[1] = static_cast<unsigned char>(c >> 8);
            out[2] = static_cast<unsigned char>(c);
        }
    }
    // The stride is w * 3 because the rows are packed RGB.
    return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}

std::string EditorRig::text(double string_id) const {
    const std::string* s = program_->get_string(string_id);
    // An id with no string gives an empty string.
    return s ? *s : std::string();
}

void EditorRig::process(const std::vector<double>& input) {
    std::vector<double> left(block_size), right(block_size), out_l(block_size), out_r(block_size);
    for (size_t at = 0; at < input.size(); at += block_size) {
        // The last block may be short. 1200 samples run as blocks of 512, 512 and 176, and only
        // the first n samples of each buffer are passed.
        const auto n = static_cast<int32_t>(std::min<size_t>(block_size, input.size() - at));
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), n, left.begin());
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), n, right.begin());
        const double* ins[2] = {left.data(), right.data()};
        double* outs[2] = {out_l.data(), out_r.data()};
        host_->run_block(ins, 2, outs, 2, n, nullptr, nullptr);
    }
}

}  // namespace jsfx::test
