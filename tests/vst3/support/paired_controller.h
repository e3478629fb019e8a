#pragma once
// A processor and controller of this executable, made through a factory and
// paired through the host like a real instance, with the controller's
// program and edit history in reach, and the editor frames that the view
// runs, reduced to what concerns the controller: snapshots around an
// interaction and the host sync.
#include <gtest/gtest.h>

#include <functional>

#include "vst3/support/hosted_plugin.h"
#include "vst3/support/in_process_factory.h"

namespace jsfx::test {

class PairedController : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(controller.shared, nullptr) << "the controller did not pair with the processor";
        handler.calls.clear();
    }

    vst3::Shared& shared() { return *controller.shared; }
    Program& program() { return shared().program(); }
    // The controller's parameter object of `id`.
    double param(Steinberg::Vst::ParamID id) { return controller.EditControllerEx1::getParamNormalized(id); }
    double normalized(int number, double plain) { return controller.plainParamToNormalized(number, plain); }
    // Sets slider `number` the way @gfx does when the user drags its control.
    void drag(int number, double plain) {
        program().slider_var(number) = plain;
        program().automate_mask[(number - 1) / 64] |= uint64_t{1} << ((number - 1) % 64);
    }

    // One editor frame: `buttons` is the mouse state the frame sees (1 left,
    // 2 right, 64 middle), `gfx` what the program does in it.
    void frame(int buttons, const std::function<void()>& gfx = {}) {
        controller.apply_requested_snapshot();
        if (buttons != 0 && !interaction_open) {
            controller.begin_edit_snapshot();
            interaction_open = true;
        }
        program().mouse_cap = buttons;
        if (gfx) gfx();
        if (interaction_open) {
            if ((buttons & (1 | 2 | 64)) == 0) {
                controller.commit_edit_snapshot();
                interaction_open = false;
            }
            controller.sync_to_host(true);
        } else {
            controller.sync_to_host(program().undo_point != 0);
        }
    }
    // A press, a frame with the button held in which `gfx` runs, and the release.
    void interaction(const std::function<void()>& gfx) {
        frame(1, gfx);
        frame(0);
    }

    HostedPlugin plugin{in_process_factory()};
    vst3::Controller& controller = controller_of(plugin);
    RecordingComponentHandler& handler = plugin.handler;
    bool interaction_open = false;
};

}  // namespace jsfx::test
