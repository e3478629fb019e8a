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
    const ProgramChanges changes = take_program_changes();
    const SliderFlags skip = reconcile_host_sets();
    bool restart = false;
    if (interactive) {
        if (changes.undo_point || sliders_differ(skip)) open_group_edit();
        push_as_gestures(skip, changes);
    } else {
        restart = mirror_sliders(skip);
    }
    end_gestures(interactive, changes.now);
    close_group_edit_when_idle();
    if (interactive && changes.undo_point) setDirty(true);
    if (restart && componentHandler) componentHandler->restartComponent(kParamValuesChanged);
}

Controller::ProgramChanges Controller::take_program_changes() {
    Program& program = shared->program();
    ProgramChanges changes{};
    for (int w = 0; w < 4; ++w) changes.automate[w] = program.automate_mask[w].exchange(0);
    for (auto& word : program.change_mask) word.exchange(0);
    changes.undo_point = program.undo_point.exchange(0) != 0;
    changes.now = clock();
    return changes;
}

// A slider the host set and the program has not taken up yet keeps the
// host's value: pushing the old program value would undo the host's change.
// Returns the sliders to leave alone in this call.
Controller::SliderFlags Controller::reconcile_host_sets() {
    SliderFlags skip{};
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
    return skip;
}

bool Controller::sliders_differ(const SliderFlags& skip) {
    for (const SliderParam& param : slider_params) {
        const int32_t n = param.row->number;
        if (!skip[n] && std::fabs(program_normalized(param) - EditControllerEx1::getParamNormalized(n)) > same_value)
            return true;
    }
    return false;
}

void Controller::open_group_edit() {
    if (!has_handler2() || group_edit_open) return;
    startGroupEdit();
    group_edit_open = true;
}

void Controller::push_as_gestures(const SliderFlags& skip, const ProgramChanges& changes) {
    for (const SliderParam& param : slider_params) {
        const int32_t n = param.row->number;
        if (skip[n]) continue;
        const auto id = static_cast<ParamID>(n);
        const double v = program_normalized(param);
        const double p = EditControllerEx1::getParamNormalized(id);
        if (!automated(changes.automate, n) && !(std::fabs(v - p) > same_value)) continue;
        Gesture& gesture = gestures[n];
        if (!gesture.editing) {
            beginEdit(id);
            gesture.editing = true;
        }
        gesture.last_change = changes.now;
        if (!(v == p)) {
            EditControllerEx1::setParamNormalized(id, v);
            performEdit(id, v);
        }
    }
}

// Outside an interaction the parameters follow silently; returns whether
// the host must re-read them.
bool Controller::mirror_sliders(const SliderFlags& skip) {
    bool restart = false;
    for (const SliderParam& param : slider_params) {
        const int32_t n = param.row->number;
        if (skip[n]) continue;
        const auto id = static_cast<ParamID>(n);
        const double v = program_normalized(param);
        if (std::fabs(v - EditControllerEx1::getParamNormalized(id)) > same_value) {
            EditControllerEx1::setParamNormalized(id, v);
            restart = true;
        }
    }
    return restart;
}

// A gesture ends with the buttons released in an interaction, else a while
// after its last change.
void Controller::end_gestures(bool interactive, double now) {
    const bool buttons_up = (to_int(shared->program().mouse_cap) & 3) == 0;
    for (size_t n = 1; n < param_rows; ++n) {
        Gesture& gesture = gestures[n];
        if (!gesture.editing) continue;
        if (interactive ? buttons_up : now - gesture.last_change > gesture_timeout_s) {
            endEdit(static_cast<ParamID>(n));
            gesture.editing = false;
        }
    }
}

void Controller::close_group_edit_when_idle() {
    if (!group_edit_open || !has_handler2()) return;
    for (const Gesture& gesture : gestures)
        if (gesture.editing) return;
    finishGroupEdit();
    group_edit_open = false;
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
    open_group_edit();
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
