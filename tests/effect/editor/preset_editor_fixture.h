#pragma once
// An editor on the headless rig together with the user bank it shares with
// other instances of the process: the preset folder's files, the local and
// shared presets, and a second program (no editor) that polls the bank.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "effect/kaltrop_bank_fixture.h"
#include "effect/kaltrop_presets.h"
#include "effect/kaltrop_user_bank.h"
#include "jsfx/preset_files.h"
#include "support/editor_rig.h"

namespace jsfx::test {

class PresetEditorTest : public ::testing::Test {
protected:
    Kaltrop_Program& p() { return rig.program(); }

    // The preset folder of the rig (its root is set while the rig lives).
    static std::filesystem::path folder() {
        const std::string name = "Kaltrop";
        return preset_folder_path(&name, program_descriptor()->gmem_name);
    }
    static std::set<std::string> files() {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Another instance of the effect in this process, its editor closed;
    // it has merged with the bank (as its first poll does).
    Kaltrop_Program& other() {
        if (!other_) {
            other_ = make_instance();
            kaltrop::bank_poll(kaltrop(*other_));
        }
        return kaltrop(*other_);
    }

    // Saves user preset s with `attack` and the name, as an editor does.
    static void save_preset(Kaltrop_Program& q, int s, double attack, const std::string& name) {
        put_local(q, s, attack, name);
        q.preset_current = s + q.snap_user;
        kaltrop::bank_save_current(q, s);
    }

    std::string stored_name(int s) { return local_name(p(), s); }
    // "P<s>", the name the tests give user preset s.
    static std::string preset_name(int s) {
        std::string name = "P";
        name += std::to_string(s);
        return name;
    }

    EditorRig rig;
    std::unique_ptr<ProgramHost> other_;  // destroyed before the rig, which owns the folder
};

}  // namespace jsfx::test
