// The controller's pairing and what it tells the host about changes the
// program makes by itself: slider values, gestures and group edits, latency,
// the processor's state, and the host's own slider sets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "vst3/support/paired_controller.h"
#include "vst3/support/state_stream.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Lines = std::vector<std::string>;

using ControllerPairing = PairedController;

TEST_F(ControllerPairing, FindsTheProcessorsSharedStateThroughTheMessage) {
    EXPECT_EQ(controller.shared.get(), processor_of(plugin).shared.get());
    HostedPlugin other(in_process_factory());
    ASSERT_NE(controller_of(other).shared, nullptr);
    EXPECT_EQ(controller_of(other).shared.get(), processor_of(other).shared.get());
    EXPECT_NE(controller_of(other).shared.get(), controller.shared.get());
}

TEST_F(ControllerPairing, MessagesThatDoNotPair) {
    auto message = [](const char* id_text, bool with_id, int64 id) {
        IPtr<HostMessage> m = owned(new HostMessage());
        m->setMessageID(id_text);
        if (with_id) m->getAttributes()->setInt("id", id);
        return m;
    };
    // No "id": nothing changes.
    EXPECT_EQ(controller.notify(message("jsfx.shared", false, 0)), kResultOk);
    EXPECT_NE(controller.shared, nullptr);
    // Another message goes to the base class and leaves the pairing alone.
    controller.notify(message("jsfx.other", true, 999999));
    EXPECT_NE(controller.shared, nullptr);
    // An id without a live object unpairs: the controller behaves as before pairing.
    EXPECT_EQ(controller.notify(message("jsfx.shared", true, 999999)), kResultOk);
    EXPECT_EQ(controller.shared, nullptr);
    EXPECT_EQ(controller.setParamNormalized(1001, 5 / 65535.0), kResultOk);  // no history: straight to the parameter
    EXPECT_EQ(controller.createView("editor"), nullptr);
    plugin.tick();
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(ControllerPairing, TheTimerRunsOnTheHostsRunLoopUntilTerminate) {
    ASSERT_EQ(plugin.run_loop.timers.size(), 1u);
    EXPECT_EQ(plugin.run_loop.timers[0].interval_ms, 30u);
    controller.terminate();
    EXPECT_TRUE(plugin.run_loop.timers.empty());
    EXPECT_EQ(controller.shared, nullptr);
}

using ControllerSync = PairedController;

TEST_F(ControllerSync, ProgramChangesWithoutAnEditorReachTheHostAsOneRestart) {
    program().slider_var(2) = 50;
    program().slider_var(4) = -6;
    program().slider_var(9) = 2;
    plugin.tick();
    EXPECT_EQ(handler.summary(), Lines{"restartComponent 4"});
    EXPECT_EQ(param(2), normalized(2, 50));
    EXPECT_EQ(param(4), normalized(4, -6));
    EXPECT_EQ(param(9), 1.0);
    handler.calls.clear();
    plugin.tick();  // nothing changed since
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(ControllerSync, WhileAnEditorIsOpenTheTimerLeavesSlidersToTheView) {
    int editor_stand_in = 0;
    controller.open_editor = reinterpret_cast<vst3::Editor*>(&editor_stand_in);
    program().slider_var(2) = 50;
    shared().restart_pending = true;
    plugin.tick();
    EXPECT_EQ(handler.summary(), Lines{"restartComponent 8"});
    EXPECT_EQ(param(2), normalized(2, 0));
}

TEST_F(ControllerSync, AHostSetWinsUntilTheProgramMovesOnByItself) {
    struct Case {
        const char* what;
        double program_after;  // plain value of slider 2 after the host's set (-40 is 0.3, 40 is 0.7)
        bool pushed;
    } cases[] = {
        {"program still holds the old value", -40, false},
        {"program took up the host value", 40, false},
        {"program moved elsewhere", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program().slider_var(2) = -40;
        controller.sync_to_host(false);
        ASSERT_EQ(controller.setParamNormalized(2, 0.7), kResultOk);
        handler.calls.clear();
        program().slider_var(2) = c.program_after;
        controller.sync_to_host(false);
        EXPECT_EQ(param(2), c.pushed ? 0.5 : 0.7);
        EXPECT_EQ(handler.calls.empty(), !c.pushed);
        EXPECT_EQ(controller.host_sets[2].pending, c.program_after == -40);
    }
}

TEST_F(ControllerSync, AnInteractionOpensGesturesInsideOneGroupEdit) {
    frame(1, [&] {
        drag(2, 50);
        drag(3, 1);  // marked by the program but unchanged: the gesture opens without a value
    });
    EXPECT_EQ(handler.summary(), (Lines{"startGroupEdit", "beginEdit 2", "performEdit 2", "beginEdit 3"}));
    EXPECT_EQ(handler.last_performed(2), normalized(2, 50));
    handler.calls.clear();
    frame(1, [&] { drag(2, 60); });  // the gesture continues
    EXPECT_EQ(handler.summary(), (Lines{"performEdit 2"}));
    handler.calls.clear();
    controller.sync_to_host(true);  // button still held: nothing ends
    EXPECT_TRUE(handler.calls.empty());
    program().mouse_cap = 0;
    controller.sync_to_host(true);
    EXPECT_EQ(handler.summary(), (Lines{"endEdit 2", "endEdit 3", "finishGroupEdit"}));
    EXPECT_FALSE(controller.group_edit_open);
}

TEST_F(ControllerSync, GesturesOutsideAnInteractionEndAQuarterSecondAfterTheLastChange) {
    static double now = 100.0;
    controller.clock = [] { return now; };
    program().mouse_cap = 1;
    drag(5, 20);
    controller.sync_to_host(true);
    handler.calls.clear();
    now = 100.25;
    controller.sync_to_host(false);
    EXPECT_TRUE(handler.calls.empty());
    now = 100.2501;
    controller.sync_to_host(false);
    EXPECT_EQ(handler.summary(), (Lines{"endEdit 5", "finishGroupEdit"}));
}

TEST_F(ControllerSync, AnUndoPointOfTheProgram) {
    // While no editor is open the timer takes it, without effect.
    program().undo_point = 1;
    plugin.tick();
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(program().undo_point, 0);

    // With the view, the next frame is interactive: every changed slider gets
    // a whole gesture inside one group edit, closed in the same call.
    program().slider_var(2) = 30;
    program().slider_var(7) = 500;
    program().undo_point = 1;
    frame(0);
    EXPECT_EQ(handler.summary(), (Lines{"startGroupEdit", "beginEdit 2", "performEdit 2", "beginEdit 7",
                                        "performEdit 7", "endEdit 2", "endEdit 7", "finishGroupEdit", "setDirty 1"}));
}

TEST_F(ControllerSync, ALatencyChangeIsAnnouncedOnTheNextTick) {
    shared().restart_pending = true;
    plugin.tick();
    EXPECT_EQ(handler.summary(), Lines{"restartComponent 8"});
    EXPECT_FALSE(shared().restart_pending);
}

TEST_F(ControllerSync, TheProcessorsStateIsMirrored) {
    const std::string state = state_stream({{2, 40.0}, {9, 1.0}, {77, 5.0}}, "", 1);
    ASSERT_EQ(plugin.set_state(state), kResultOk);
    controller.setParamNormalized(2, 0.1);  // a host set that the state replaces
    ByteStream stream(state);
    ASSERT_EQ(controller.setComponentState(&stream), kResultOk);
    EXPECT_EQ(param(2), 0.7);
    EXPECT_EQ(param(9), 0.5);
    EXPECT_EQ(param(1000), 1.0);
    EXPECT_EQ(param(1001), shared().current_edit / 65535.0);
    EXPECT_FALSE(controller.host_sets[2].pending);

    for (const MalformedState& bad : malformed_states()) {
        ByteStream malformed(bad.bytes);
        EXPECT_EQ(controller.setComponentState(&malformed), kResultFalse) << bad.name;
    }
    EXPECT_EQ(param(2), 0.7);
    EXPECT_EQ(controller.setComponentState(nullptr), kResultFalse);
}

TEST_F(ControllerSync, ClosingTheEditorEndsItsGesturesAndGroupEdit) {
    int editor_stand_in = 0, other_editor = 0;
    controller.open_editor = reinterpret_cast<vst3::Editor*>(&editor_stand_in);
    frame(1, [&] { drag(2, 10); });
    handler.calls.clear();
    controller.editor_closed(reinterpret_cast<vst3::Editor*>(&other_editor));  // an editor already replaced
    EXPECT_TRUE(handler.calls.empty());
    controller.editor_closed(controller.open_editor);
    EXPECT_EQ(handler.summary(), (Lines{"endEdit 2", "finishGroupEdit"}));
    EXPECT_EQ(controller.open_editor, nullptr);
}

TEST_F(ControllerSync, NoExceptionReachesTheHost) {
    handler.throw_on = "restartComponent";
    program().slider_var(2) = 50;
    EXPECT_NO_THROW(plugin.tick());
    program().slider_var(2) = 60;
    ByteStream stream(state_stream({}, ""));
    EXPECT_EQ(controller.setComponentState(&stream), kOutOfMemory);
}

}  // namespace
}  // namespace jsfx::test
