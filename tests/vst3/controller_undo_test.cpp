// Undo points through the host: an editor interaction becomes one "Edit
// state" step inside the group edit of its slider edits, and the host's undo
// (setting "Edit state" back) restores the complete program.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "effect/kaltrop_program.h"
#include "vst3/support/paired_controller.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Lines = std::vector<std::string>;

class ControllerUndo : public PairedController {
protected:
    // The static_cast is unchecked: this fixture only works while the paired program is a
    // Kaltrop_Program.
    Kaltrop_Program& kaltrop() { return static_cast<Kaltrop_Program&>(program()); }

    // An interaction that moves Attack and Sustain and switches the help
    // language (state that only @serialize carries).
    void change_two_sliders(double attack = 50, double sustain = -6) {
        // The drags and the variable change all happen inside one interaction, so they become a
        // single group edit and at most one undo step.
        interaction([&] {
            drag(2, attack);
            drag(4, sustain);
            // 1 - x flips help_lang between 0 and 1. Only the serialized part of a snapshot can
            // bring this value back.
            kaltrop().help_lang = 1 - kaltrop().help_lang;
        });
    }

    // The host asks for `index` through the audio path, as automation or a
    // host that sends parameter changes with the audio does.
    void request_through_processor(int32_t index) {
        ProcessBlock<float> block(64);
        ParameterChanges changes;
        // Parameter 1001 ("Edit state") carries an edit index as index / 65535. For example, index
        // 3 is sent as 3 / 65535.
        changes.add(1001, 0, index / 65535.0);
        block.data.inputParameterChanges = &changes;
        plugin.start(48000, 1024);  // as initialized: the program is not re-initialized
        // The change is only queued here. The tests expect the program to keep its values until
        // plugin.tick().
        plugin.process(block);
    }
};

TEST_F(ControllerUndo, AnInteractionBecomesOneStepInsideItsGroupEdit) {
    change_two_sliders();
    // The Edit state begin/perform/end and setDirty come before the slider endEdits, so the undo
    // step sits inside the host's group edit.
    EXPECT_EQ(handler.summary(),
              (Lines{"startGroupEdit", "beginEdit 2", "performEdit 2", "beginEdit 4", "performEdit 4", "beginEdit 1001",
                     "performEdit 1001", "endEdit 1001", "setDirty 1", "endEdit 2", "endEdit 4", "finishGroupEdit"}));
    EXPECT_EQ(handler.last_performed(2), normalized(2, 50));
    EXPECT_EQ(handler.last_performed(4), normalized(4, -6));
    // Index 0 already holds the state from before the first interaction, so the first real step
    // gets index 1.
    EXPECT_EQ(handler.last_performed(1001), 1 / 65535.0);
    EXPECT_EQ(param(1001), 1 / 65535.0);
    EXPECT_EQ(shared().current_edit, 1);
    EXPECT_EQ(shared().next_edit, 2);
    // Both the state before (0) and the state after (1) stay stored, so the host can move either
    // way.
    EXPECT_TRUE(shared().edit_history.contains(0));
    EXPECT_TRUE(shared().edit_history.contains(1));
}

TEST_F(ControllerUndo, AnInteractionThatChangesNothingIsNoStep) {
    interaction([] {});
    interaction([&] { drag(3, 1); });  // grabbed and let go without moving
    // Grabbing and releasing without a change still reports the gesture, but sends no performEdit,
    // no group edit and no Edit state step.
    EXPECT_EQ(handler.summary(), (Lines{"beginEdit 3", "endEdit 3"}));
    EXPECT_EQ(shared().current_edit, 0);
    EXPECT_EQ(shared().edit_history.size(), 1u);
}

TEST_F(ControllerUndo, TheHostsUndoThroughTheControllerRestoresTheWholeSnapshot) {
    const std::string before = shared().program_host.save_state();
    const double help_before = kaltrop().help_lang;
    change_two_sliders();
    ASSERT_NE(kaltrop().help_lang, help_before);
    // Clearing the recorded calls leaves only what the undo itself sends.
    handler.calls.clear();

    // Setting Edit state to index 0 restores snapshot 0: slider values, serialized state and the
    // saved-state bytes all return.
    ASSERT_EQ(controller.setParamNormalized(1001, 0.0), kResultOk);
    EXPECT_EQ(program().slider_var(2), 0);
    EXPECT_EQ(program().slider_var(4), 0);
    EXPECT_EQ(kaltrop().help_lang, help_before);
    EXPECT_EQ(shared().program_host.save_state(), before);
    EXPECT_EQ(shared().current_edit, 0);
    EXPECT_EQ(param(2), 0.5);
    EXPECT_EQ(param(4), 0.5);
    EXPECT_EQ(param(1001), 0.0);
    // In the VST3 restart flags, 4 is kParamValuesChanged. The latency flag (8) only follows on
    // the next tick.
    EXPECT_EQ(handler.summary(), Lines{"restartComponent 4"});
    handler.calls.clear();
    plugin.tick();
    EXPECT_EQ(handler.summary(), Lines{"restartComponent 8"});  // the latency may have changed

    // Redo.
    handler.calls.clear();
    // Redo is the same call with a later index, here 1.
    ASSERT_EQ(controller.setParamNormalized(1001, 1 / 65535.0), kResultOk);
    EXPECT_EQ(program().slider_var(2), 50);
    EXPECT_NE(kaltrop().help_lang, help_before);
    EXPECT_EQ(handler.summary(), Lines{"restartComponent 4"});
}

TEST_F(ControllerUndo, AnUndoArrivingWithTheAudioIsAppliedOnTheNextTick) {
    change_two_sliders();
    handler.calls.clear();
    request_through_processor(0);
    EXPECT_EQ(program().slider_var(2), 50);  // not yet
    plugin.tick();
    EXPECT_EQ(program().slider_var(2), 0);
    EXPECT_EQ(program().slider_var(4), 0);
    EXPECT_EQ(param(2), 0.5);
    EXPECT_EQ(param(1001), 0.0);
    // A restore taken from the audio path sends both restart flags together on the tick that
    // applies it.
    EXPECT_EQ(handler.summary(), (Lines{"restartComponent 4", "restartComponent 8"}));
}

TEST_F(ControllerUndo, AfterAnUndoTheNextStepTakesAFreshIndex) {
    // Iteration i sets Attack to i, so the step with index i holds Attack == i.
    for (int i = 1; i <= 7; ++i) change_two_sliders(i, -i);
    ASSERT_EQ(shared().current_edit, 7);
    ASSERT_EQ(controller.setParamNormalized(1001, 3 / 65535.0), kResultOk);
    EXPECT_EQ(program().slider_var(2), 3);
    handler.calls.clear();
    change_two_sliders(90, 9);
    // next_edit is not rewound after an undo, so the new step gets 8 rather than 4.
    EXPECT_EQ(handler.last_performed(1001), 8 / 65535.0);
    EXPECT_TRUE(shared().edit_history.contains(5));  // the undone steps stay
}

TEST_F(ControllerUndo, EditStateSetsByTheHost) {
    change_two_sliders();
    handler.calls.clear();
    struct Case {
        const char* what;
        double value;
        tresult result;
        double param_after;
    } cases[] = {
        {"the current index restores nothing", 1 / 65535.0, kResultOk, 1 / 65535.0},
        {"an index never handed out", 2 / 65535.0, kInvalidArgument, 1 / 65535.0},
        {"beyond the range", 2.0, kInvalidArgument, 1 / 65535.0},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), kInvalidArgument, 1 / 65535.0},
    };
    // A rejected value leaves both the parameter and the program unchanged. The current index is
    // accepted but restores nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(controller.setParamNormalized(1001, c.value), c.result) << c.what;
        EXPECT_EQ(param(1001), c.param_after) << c.what;
        EXPECT_EQ(program().slider_var(2), 50) << c.what;
    }
    // No host calls are made, not even a restart for the accepted current index.
    EXPECT_TRUE(handler.calls.empty());

    // Through the audio an unknown index is consumed without effect.
    request_through_processor(5);
    plugin.tick();
    // requested_edit goes back to -1, which means the request was consumed even though it matched
    // no step.
    EXPECT_EQ(shared().requested_edit, -1);
    EXPECT_EQ(program().slider_var(2), 50);
}

TEST_F(ControllerUndo, TheHistoryIsBoundedAndAPrunedStepIsUnknown) {
    // The history is limited to four entries with no byte limit.
    shared().edit_history = vst3::EditHistory(4, SIZE_MAX);
    // Indices 0..6 would be seven entries; the bound keeps only 3..6. So index 2 is unknown and
    // index 3 restores Attack 30.
    for (int i = 1; i <= 6; ++i) change_two_sliders(i * 10, -i);
    EXPECT_EQ(shared().edit_history.size(), 4u);
    EXPECT_EQ(controller.setParamNormalized(1001, 2 / 65535.0), kInvalidArgument);
    ASSERT_EQ(controller.setParamNormalized(1001, 3 / 65535.0), kResultOk);
    EXPECT_EQ(program().slider_var(2), 30);

    request_through_processor(1);
    plugin.tick();
    EXPECT_EQ(program().slider_var(2), 30);
    EXPECT_EQ(shared().current_edit, 3);
}

TEST_F(ControllerUndo, NoStepsAreRecordedOnceTheIndicesRunOut) {
    // 65535 is the last index that fits, since 65535 / 65535 == 1.0.
    shared().next_edit = 65535;
    change_two_sliders();
    EXPECT_EQ(handler.last_performed(1001), 1.0);
    handler.calls.clear();
    // With no index left, the group edit still goes through, but there is no Edit state edit and
    // no setDirty, and current_edit stays at 65535.
    change_two_sliders(20, 2);
    EXPECT_EQ(shared().current_edit, 65535);
    EXPECT_EQ(handler.summary(), (Lines{"startGroupEdit", "beginEdit 2", "performEdit 2", "beginEdit 4",
                                        "performEdit 4", "endEdit 2", "endEdit 4", "finishGroupEdit"}));
}

TEST_F(ControllerUndo, ASnapshotWithNaNAlwaysCommits) {
    // A NaN slider value makes the new snapshot unequal to the stored one, so even an empty
    // interaction commits a step.
    program().slider_var(5) = std::numeric_limits<double>::quiet_NaN();
    interaction([] {});
    EXPECT_EQ(shared().current_edit, 1);
}

TEST_F(ControllerUndo, ALoadedStateStartsAFreshPointTheNextInteractionFills) {
    change_two_sliders();
    const std::string state = plugin.get_state();
    // Loading a state empties the history and points current_edit at the next free index, 2,
    // without storing anything under it yet.
    ASSERT_EQ(plugin.set_state(state), kResultOk);
    EXPECT_EQ(shared().current_edit, 2);
    EXPECT_EQ(shared().edit_history.size(), 0u);
    handler.calls.clear();
    change_two_sliders(10, 1);
    // This interaction stores the loaded state under 2 and its own result under 3. Restoring 2
    // therefore gives back Attack 50.
    EXPECT_EQ(handler.last_performed(1001), 3 / 65535.0);
    ASSERT_EQ(controller.setParamNormalized(1001, 2 / 65535.0), kResultOk);
    EXPECT_EQ(program().slider_var(2), 50);
}

}  // namespace
}  // namespace jsfx::test
