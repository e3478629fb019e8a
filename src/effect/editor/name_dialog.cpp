// The modal preset-name dialog and its steps in the editor's frame.
#include "effect/kaltrop_program.h"

namespace jsfx {

double Kaltrop_Program::name_edit_begin(double slot) {
    name_edit_slot = slot;
    return 1;
}

double Kaltrop_Program::name_rename_begin(double slot) { return name_edit_begin(slot); }

double Kaltrop_Program::save_as_new() { return 0; }

double Kaltrop_Program::name_dialog_keys() { return 0; }

double Kaltrop_Program::name_dialog() { return 0; }

double Kaltrop_Program::name_commit() {
    name_edit_slot = -1;
    return -1;
}

double Kaltrop_Program::name_frame_begin() { return 0; }

double Kaltrop_Program::name_frame_end() { return 0; }

double Kaltrop_Program::slot_keep(double, double) { return 0; }

double Kaltrop_Program::slot_unchanged(double, double) { return 1; }

}  // namespace jsfx
