// The controller in the loaded bundle, as hosts of different kinds run it:
// pairing through the host's connection, and the 30 ms timer on the run loop
// of the initialize context, of the factory's context, or, where the host
// lends none, driven from the host's own calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "vst3/support/hosted_plugin.h"
#include "vst3/support/state_stream.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Lines = std::vector<std::string>;

bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ControllerInHost : public ::testing::Test {
protected:
    // A state whose sliders differ from the defaults, loaded into the processor.
    static void load_changed_state(HostedPlugin& plugin) {
        ASSERT_EQ(plugin.set_state(state_stream({{2, 50.0}, {4, -6.0}}, "")), kResultOk);
    }

    PluginModule module;
};

TEST_F(ControllerInHost, PairedThroughTheConnectionTheProgramsChangesReachTheHost) {
    HostedPlugin plugin(module);
    ASSERT_EQ(plugin.run_loop.timers.size(), 1u);
    load_changed_state(plugin);
    plugin.handler.calls.clear();
    plugin.tick();
    // The processor's state loaded under the controller: latency announced,
    // parameters re-read, no edits.
    EXPECT_EQ(plugin.handler.summary(), (Lines{"restartComponent 8", "restartComponent 4"}));
    EXPECT_DOUBLE_EQ(plugin.controller()->getParamNormalized(2), 0.75);
    EXPECT_DOUBLE_EQ(plugin.controller()->getParamNormalized(4), 0.25);
    // Only a paired controller knows the edit history.
    EXPECT_EQ(plugin.controller()->setParamNormalized(1001, 5 / 65535.0), kInvalidArgument);
}

TEST_F(ControllerInHost, AnUnpairedControllerHasNoHistory) {
    IPluginFactory3* factory = module.factory();
    PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(1, &info), kResultOk);
    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, IEditController::iid, &object), kResultOk);
    IPtr<IEditController> controller = owned(static_cast<IEditController*>(object));
    Vst::HostApplication context;
    ASSERT_EQ(controller->initialize(&context), kResultOk);
    EXPECT_EQ(controller->setParamNormalized(1001, 5 / 65535.0), kResultOk);
    EXPECT_EQ(controller->createView("editor"), nullptr);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

TEST_F(ControllerInHost, TheFactorysContextCanLendTheRunLoop) {
    TestRunLoop factory_loop;
    RunLoopHostContext factory_context;
    factory_context.run_loop = &factory_loop;
    ASSERT_EQ(module.factory()->setHostContext(&factory_context), kResultOk);
    {
        HostedPlugin plugin(module, HostOptions{.run_loop_in_context = false});
        EXPECT_TRUE(plugin.run_loop.timers.empty());
        ASSERT_EQ(factory_loop.timers.size(), 1u);
        EXPECT_EQ(factory_loop.timers[0].interval_ms, 30u);
        load_changed_state(plugin);
        plugin.handler.calls.clear();
        factory_loop.fire_timers();
        EXPECT_TRUE(contains(plugin.handler.summary(), "restartComponent 8"));
    }
    EXPECT_TRUE(factory_loop.timers.empty());  // left on terminate
    module.factory()->setHostContext(nullptr);
}

TEST_F(ControllerInHost, WithoutARunLoopTheHostsCallsDriveTheTimer) {
    HostedPlugin plugin(module, HostOptions{.run_loop_in_context = false});
    EXPECT_TRUE(plugin.run_loop.timers.empty());
    load_changed_state(plugin);
    plugin.handler.calls.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(31));
    // The host reads a parameter: the timer's work runs first, so the value is current.
    EXPECT_DOUBLE_EQ(plugin.controller()->getParamNormalized(2), 0.75);
    EXPECT_EQ(plugin.handler.summary(), (Lines{"restartComponent 8", "restartComponent 4"}));
}

TEST_F(ControllerInHost, ARunLoopThatRefusesTimersFallsBackToHostCalls) {
    HostedPlugin plugin(module, HostOptions{.run_loop_in_context = true, .refuse_timers = true});
    EXPECT_TRUE(plugin.run_loop.timers.empty());
    load_changed_state(plugin);
    plugin.handler.calls.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(31));
    String128 text{};
    plugin.controller()->getParamStringByValue(2, 0.5, text);
    EXPECT_TRUE(contains(plugin.handler.summary(), "restartComponent 4"));
}

}  // namespace
}  // namespace jsfx::test
