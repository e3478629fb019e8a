// Keeping the host informed of what the program changes by itself: slider
// values as edit gestures (editor interactions) or as re-read requests
// (everything else), undo points inside group edits, and the parameters
// after an undo step.
#include <cmath>

#include "jsfx/convert.h"
#include "vst3/controller.h"
#include "vst3/edit_snapshots.h"
#include "vst3/param_ids.h"

namespace jsfx::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double same_value = 1e-12;
// A gesture outside an editor interaction ends this long after its last change.
constexpr double gesture_timeout_s = 0.25;

bool automated(const uint64_t (&mask)[4], int32_t number) {
    const auto bit = static_cast<uint32_t>(number - 1);
    return (mask[bit / 64] >> (bit % 64)) & 1;
}

}  // namespace

void Controller::sync_to_host(bool interactive) {
    if (!shared) return;
    Program& program = shared->program();
    uint64_t automate[4];
    for (int w = 0; w < 4; ++w) automate[w] = program.automate_mask[w].exchange(0);
    for (auto& word : program.change_mask) word.exchange(0);
    const bool undo_point = program.undo_point.exchange(0) != 0;
    const double now = clock();

    // A slider the host set and the program has not taken up yet keeps the
    // host's value: pushing the old program value would undo the host's change.
    std::array<bool, param_rows> skip{};
    for (const SliderParam& param : slider_params) {
        const int32_t n = param.row->number;
        HostSet& row = host_sets[n];
        if (!row.pending) continue;
        const double v = program_normalized(param);
        if (std::fabs(v - row.host_value) < same_value) {
            row.pending = false;
            skip[n] = true;
        } else if (std::fabs(v - row.program_value) < same_value) {
            skip[n] = true;
        } else {
            row.pending = false;  // the program moved on by itself
        }
    }

    bool changed = undo_point;
    if (interactive) {
        for (const SliderParam& param : slider_params) {
            const int32_t n = param.row->number;
            if (!skip[n] && std::fabs(program_normalized(param) - EditControllerEx1::getParamNormalized(n)) > same_value)
                changed = true;
        }
    }
    if (changed && interactive && has_handler2() && !group_edit_open) {
        startGroupEdit();
        group_edit_open = true;
    }

    bool restart = false;
    for (const SliderParam& param : slider_params) {
        const int32_t n = param.row->number;
        if (skip[n]) continue;
        const auto id = static_cast<ParamID>(n);
        const double v = program_normalized(param);
        const double p = EditControllerEx1::getParamNormalized(id);
        if (interactive) {
            if (!automated(automate, n) && !(std::fabs(v - p) > same_value)) continue;
            Gesture& gesture = gestures[n];
            if (!gesture.editing) {
                beginEdit(id);
                gesture.editing = true;
            }
            gesture.last_change = now;
            if (!(v == p)) {
                EditControllerEx1::setParamNormalized(id, v);
                performEdit(id, v);
            }
        } else if (std::fabs(v - p) > same_value) {
            EditControllerEx1::setParamNormalized(id, v);
            restart = true;
        }
    }

    const bool buttons_up = (to_int(program.mouse_cap) & 3) == 0;
    for (size_t n = 1; n < param_rows; ++n) {
        Gesture& gesture = gestures[n];
        if (!gesture.editing) continue;
        if (interactive ? buttons_up : now - gesture.last_change > gesture_timeout_s) {
            endEdit(static_cast<ParamID>(n));
            gesture.editing = false;
        }
    }

    if (group_edit_open && has_handler2()) {
        bool any_open = false;
        for (const Gesture& gesture : gestures) any_open = any_open || gesture.editing;
        if (!any_open) {
            finishGroupEdit();
            group_edit_open = false;
        }
    }
    if (interactive && undo_point) setDirty(true);
    if (restart && componentHandler) componentHandler->restartComponent(kParamValuesChanged);
}

void Controller::editor_closed(Editor* editor) {
    if (!editor || editor != open_editor) return;
    for (size_t n = 1; n < param_rows; ++n) {
        if (!gestures[n].editing) continue;
        endEdit(static_cast<ParamID>(n));
        gestures[n].editing = false;
    }
    if (group_edit_open) {
        if (has_handler2()) finishGroupEdit();
        group_edit_open = false;
    }
    open_editor = nullptr;
}

void Controller::report_edit_state(int32_t index) {
    const double value = edit_state_value(index);
    if (has_handler2() && !group_edit_open) {
        startGroupEdit();
        group_edit_open = true;
    }
    beginEdit(edit_state_param_id);
    EditControllerEx1::setParamNormalized(edit_state_param_id, value);
    performEdit(edit_state_param_id, value);
    endEdit(edit_state_param_id);
    setDirty(true);
}

void Controller::mirror_restored_state(int32_t index) {
    for (HostSet& row : host_sets) row.pending = false;
    for (const SliderParam& param : slider_params)
        EditControllerEx1::setParamNormalized(static_cast<ParamID>(param.row->number), program_normalized(param));
    EditControllerEx1::setParamNormalized(edit_state_param_id, edit_state_value(index));
    if (componentHandler) componentHandler->restartComponent(kParamValuesChanged);
}

void Controller::begin_edit_snapshot() {
    if (shared) refresh_current_snapshot(*shared);
}

void Controller::commit_edit_snapshot() {
    if (!shared) return;
    if (const auto index = store_new_snapshot(*shared)) report_edit_state(*index);
}

void Controller::apply_requested_snapshot() {
    if (!shared) return;
    if (const auto index = apply_requested_edit(*shared)) mirror_restored_state(*index);
}

}  // namespace jsfx::vst3
