#pragma once
// A view without a window: an in-process controller whose shared state
// holds a small drawing program of the test's own, and a headless platform
// that records what the view shows. Frames run when the test calls tick().
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/view_platform.h"
#include "support/test_paths.h"
#include "support/test_program.h"
#include "vst3/shared.h"
#include "vst3/support/hosted_plugin.h"
#include "vst3/support/in_process_factory.h"
#include "vst3/view.h"

namespace jsfx::test {

// The test program with the request variables an editor script may have.
class ViewTestProgram : public TestProgram {
public:
    double gfx_host_resize = 0, gfx_zoom = 0, gfx_zoom_os = 0, gfx_zoom_req = 0, gfx_site_req = 0, gfx_open_req = 0;

    double* find_variable(const char* name) override {
        const struct {
            const char* name;
            double* value;
        } variables[] = {{"gfx_host_resize", &gfx_host_resize}, {"gfx_zoom", &gfx_zoom},
                         {"gfx_zoom_os", &gfx_zoom_os},         {"gfx_zoom_req", &gfx_zoom_req},
                         {"gfx_site_req", &gfx_site_req},       {"gfx_open_req", &gfx_open_req}};
        for (const auto& v : variables)
            if (std::strcmp(name, v.name) == 0) return v.value;
        return TestProgram::find_variable(name);
    }

    // Fills the framebuffer with one colour, as a drawing call would.
    void fill(uint32_t color) {
        gfx->touch_bitmap(&gfx->framebuffer, *this);
        uint32_t* bits = gfx->framebuffer_bits();
        const int32_t w = gfx->framebuffer_width(), h = gfx->framebuffer_height(), span = gfx->framebuffer_row_span();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) bits[static_cast<size_t>(y) * span + x] = color;
    }
    void put_pixel(int32_t x, int32_t y, uint32_t color) {
        gfx->touch_bitmap(&gfx->framebuffer, *this);
        gfx->framebuffer_bits()[static_cast<size_t>(y) * gfx->framebuffer_row_span() + x] = color;
    }
};

// Records what the view shows and answers for the window.
class HeadlessPlatform : public platform::ViewPlatform {
public:
    void present(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span, bool changed) override {
        ++presents;
        if (changed) ++changed_presents;
        shown.assign(static_cast<size_t>(width) * height, 0);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&shown[static_cast<size_t>(y) * width], pixels + static_cast<size_t>(y) * row_span,
                        static_cast<size_t>(width) * 4);
        shown_width = width;
        shown_height = height;
    }
    void present_rows(const uint32_t* pixels, int32_t width, int32_t height, int32_t row_span,
                      std::span<const platform::RowBand> changed) override {
        bands.clear();
        for (const platform::RowBand& band : changed) bands.push_back({band.first, band.count});
        ViewPlatform::present_rows(pixels, width, height, row_span, changed);
    }
    void present_black() override { ++black_presents; }
    int32_t modifier_bits() const override { return modifiers; }
    double backing_scale() const override { return backing; }
    int32_t show_menu(const char* text, double x, double y) override {
        menus.push_back({text, x, y});
        return menu_answer;
    }

    struct Menu {
        std::string text;
        double x, y;
    };
    int presents = 0, changed_presents = 0, black_presents = 0;
    std::vector<uint32_t> shown;
    // The changed rows of the last present as (first, count).
    std::vector<std::pair<int32_t, int32_t>> bands;
    int32_t shown_width = 0, shown_height = 0;
    int32_t modifiers = 0;
    double backing = 1.0;
    std::vector<Menu> menus;
    int32_t menu_answer = 0;
};

class ViewRig : public ::testing::Test {
protected:
    ViewRig() {
        setenv("JSFX_PREFERENCES_DIR", (prefs.path() / "prefs").c_str(), 1);
        std::unique_ptr<Program> owned = std::make_unique<ViewTestProgram>();
        program = static_cast<ViewTestProgram*>(owned.get());
        shared = std::make_shared<vst3::Shared>(owned);
        program->gfx = &shared->gfx;
        controller.shared = shared;  // in place of the paired processor's program
    }

    void open_view(int32_t width = 550, int32_t height = 440) {
        view = std::make_unique<vst3::View>(controller, width, height);
        view->set_platform(&platform);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) view->tick();
    }

    TempDir prefs;
    HostedPlugin plugin{in_process_factory()};
    vst3::Controller& controller = controller_of(plugin);
    RecordingComponentHandler& handler = plugin.handler;
    ViewTestProgram* program = nullptr;
    std::shared_ptr<vst3::Shared> shared;
    HeadlessPlatform platform;
    std::unique_ptr<vst3::View> view;
};

}  // namespace jsfx::test
