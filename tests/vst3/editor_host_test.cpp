// The editor of the loaded bundle, opened by a host whose plug frame is
// also its run loop, on an Xvfb of the test's own: its size rules and
// picture, many openings that leave nothing behind, the gmem file written
// on close, and idle frames skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/private_xvfb.h"
#include "support/test_paths.h"
#include "vst3/support/hosted_plugin.h"
#include "vst3/support/plug_frame.h"
#include "vst3/support/x11_host.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
namespace fs = std::filesystem;

size_t open_descriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

size_t shared_memory_mappings() {
    std::ifstream maps("/proc/self/maps");
    size_t count = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.find("SYSV") != std::string::npos) ++count;
    return count;
}

class EditorInHost : public ::testing::Test {
protected:
    EditorInHost() {
        setenv("JSFX_PREFERENCES_DIR", prefs.str().c_str(), 1);
        setenv("JSFX_VIEW_TRACE", "1", 1);  // read once by the module, at its first frame
    }
    void SetUp() override {
        if (!X11Host::display_available()) GTEST_SKIP() << "no X display";
        host = std::make_unique<X11Host>();
    }

    IPtr<IPlugView> open() {
        IPtr<IPlugView> view = owned(plugin.controller()->createView("editor"));
        if (!view) return nullptr;
        view->setFrame(&frame);
        if (view->attached(host->parent_handle(), kPlatformTypeX11EmbedWindowID) != kResultOk) return nullptr;
        return view;
    }
    void close(IPtr<IPlugView>& view) {
        view->removed();
        view->setFrame(nullptr);
        view = nullptr;
    }
    // The parent's children once the server has handled what the editor sent.
    std::vector<uint32_t> children_settled(size_t expected) {
        std::vector<uint32_t> children;
        for (int i = 0; i < 100; ++i) {
            children = host->children();
            if (children.size() == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return children;
    }

    PrivateXvfb server;  // first: DISPLAY names it for everything below
    TempDir prefs;
    PluginModule module;
    HostedPlugin plugin{module};
    std::unique_ptr<X11Host> host;
    TestPlugFrame frame;
};

TEST_F(EditorInHost, OpensAtTheDesignSizeAndKeepsItsMinimum) {
    IPtr<IPlugView> view = open();
    ASSERT_TRUE(view);
    ViewRect size;
    view->getSize(&size);
    EXPECT_EQ(size.getWidth(), 550);
    EXPECT_EQ(size.getHeight(), 440);
    const std::vector<uint32_t> children = children_settled(1);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(host->geometry(children[0]).width, 550);
    EXPECT_EQ(host->geometry(children[0]).height, 440);
    // The window shows the effect's editor, not the host window's white.
    frame.fire_timers();
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 100; ++i) {
        frame.pump_events();
        pixels = host->pixels(children[0], 550, 440);
        if (!pixels.empty() && pixels[0] != 0xffffff) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(pixels.size(), 550u * 440u);
    EXPECT_NE(pixels[0], 0xffffffu);
    EXPECT_LT(std::count(pixels.begin(), pixels.end(), pixels[0]), static_cast<long>(pixels.size()))
        << "the editor draws more than a clear colour";

    ViewRect small(0, 0, 100, 100);
    view->checkSizeConstraint(&small);
    EXPECT_EQ(small.getWidth(), 275);
    EXPECT_EQ(small.getHeight(), 220);

    // Resized by the host: the next opening has the size it had when it closed.
    ViewRect larger(0, 0, 600, 500);
    EXPECT_EQ(view->onSize(&larger), kResultTrue);
    close(view);
    view = open();
    ASSERT_TRUE(view);
    view->getSize(&size);
    EXPECT_EQ(size.getWidth(), 600);
    EXPECT_EQ(size.getHeight(), 500);
    close(view);
}

TEST_F(EditorInHost, OpeningAndClosingTwentyTimesLeavesNothingBehind) {
    {  // the first opening loads what stays loaded (fonts, caches)
        IPtr<IPlugView> view = open();
        ASSERT_TRUE(view);
        frame.fire_timers();
        close(view);
    }
    const size_t descriptors = open_descriptors();
    const size_t segments = shared_memory_mappings();
    for (int i = 0; i < 20; ++i) {
        IPtr<IPlugView> view = open();
        ASSERT_TRUE(view) << i;
        EXPECT_EQ(frame.handlers.size(), 1u);
        EXPECT_EQ(frame.timers.size(), 2u);
        frame.fire_timers();
        frame.fire_timers();
        frame.pump_events(5);
        close(view);
    }
    EXPECT_TRUE(frame.handlers.empty());
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_EQ(plugin.run_loop.timers.size(), 1u) << "the controller's timer is back on the host's run loop";
    EXPECT_TRUE(children_settled(0).empty());
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(shared_memory_mappings(), segments);
}

TEST_F(EditorInHost, ClosingWritesTheGmemFile) {
    const fs::path folder = std::getenv("JSFX_GMEM_DIR");
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) fs::remove(entry.path(), ignored);
    IPtr<IPlugView> view = open();
    ASSERT_TRUE(view);
    frame.fire_timers();
    close(view);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        EXPECT_EQ(entry.path().extension(), ".gmem") << entry.path() << ": no temporary file is left";
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

// "window ... (@gfx runs N, ..." of the view's closing trace, cumulative per process.
int gfx_runs_in(const std::string& trace) {
    static const std::regex pattern(R"(@gfx runs (\d+))");
    int runs = -1;
    for (std::sregex_iterator it(trace.begin(), trace.end(), pattern), end; it != end; ++it) runs = std::stoi((*it)[1]);
    return runs;
}

TEST_F(EditorInHost, AnIdleEditorRunsItsScriptOnlyEverySixthTick) {
    IPtr<IPlugView> view = open();
    ASSERT_TRUE(view);
    frame.fire_timers();
    testing::internal::CaptureStderr();
    close(view);
    const int before = gfx_runs_in(testing::internal::GetCapturedStderr());
    ASSERT_GE(before, 1);

    view = open();
    ASSERT_TRUE(view);
    for (int i = 0; i < 64; ++i) frame.fire_timers();
    testing::internal::CaptureStderr();
    close(view);
    const int after = gfx_runs_in(testing::internal::GetCapturedStderr());
    // The frame that draws the editor, three to see that nothing changes,
    // then one per six ticks.
    EXPECT_EQ(after - before, 1 + 3 + 10);
}

}  // namespace
}  // namespace jsfx::test
