#pragma once
// Instances of the effect sharing one user bank, with a fresh preset folder
// per test. Every instance of a test is destroyed with the fixture, so the
// next test starts from an empty shared block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effect/kaltrop_program.h"
#include "effect/kaltrop_user_bank.h"
#include "jsfx/gmem.h"
#include "jsfx/preset_files.h"
#include "jsfx/program_host.h"
#include "support/test_paths.h"

namespace jsfx::test {

// String slot the tests use for names.
inline constexpr double name_slot = 7;

inline Kaltrop_Program& kaltrop(ProgramHost& host) { return static_cast<Kaltrop_Program&>(*host.program); }

inline std::unique_ptr<ProgramHost> make_instance() {
    std::unique_ptr<Program> program = std::make_unique<Kaltrop_Program>();
    auto host = std::make_unique<ProgramHost>(program, program_descriptor());
    host->run_init(false);
    return host;
}

inline std::string text_of(Program& p, double id) {
    const std::string* s = p.get_string(id);
    return s ? *s : std::string();
}

// Makes local user slot s hold the default settings with `attack` and the name.
inline void put_local(Kaltrop_Program& p, int s, double attack, const std::string& name) {
    const double row = p.snaps + (s + p.snap_user) * p.snap_size;
    p.memory[static_cast<size_t>(row)] = 1;
    const ProgramDescriptor& d = *program_descriptor();
    for (int i = 0; i < d.slider_count; ++i)
        p.memory[static_cast<size_t>(row) + d.sliders[i].number] = d.sliders[i].default_value;
    p.memory[static_cast<size_t>(row) + 2] = attack;
    *p.get_writable_string(name_slot) = name;
    kaltrop::name_store(p, s, name_slot);
}

inline bool local_used(Kaltrop_Program& p, int s) {
    return p.memory[static_cast<size_t>(p.snaps + (s + p.snap_user) * p.snap_size)] > 0;
}
inline double local_attack(Kaltrop_Program& p, int s) {
    return p.memory[static_cast<size_t>(p.snaps + (s + p.snap_user) * p.snap_size) + 2];
}
inline std::string local_name(Kaltrop_Program& p, int s) {
    kaltrop::name_load(p, s, name_slot);
    return text_of(p, name_slot);
}

inline double& bank_at(Kaltrop_Program& p, double index) { return gmem(p, index); }
inline bool bank_used(Kaltrop_Program& p, int j) { return kaltrop::bank_record_used(p, j) > 0; }
inline double bank_attack(Kaltrop_Program& p, int j) { return bank_at(p, kaltrop::bank_record(p, j) + 2); }
inline double bank_revision(Kaltrop_Program& p) { return bank_at(p, 1001); }
// The name held by record j.
inline std::string bank_name(Kaltrop_Program& p, int j) {
    std::string name;
    const double first = kaltrop::bank_record(p, j) + 16;
    for (int i = 0; i < 63; ++i) {
        const double c = bank_at(p, first + i);
        if (!(c >= 1 && c <= 255)) break;
        name += static_cast<char>(static_cast<int>(c));
    }
    return name;
}

// A preset file as another process would write it: 80 values, the name in cells 16 on.
inline void write_foreign_preset(const std::filesystem::path& file, double attack, const std::string& name) {
    std::vector<double> values(80, 0.0);
    const ProgramDescriptor& d = *program_descriptor();
    values[0] = 1;
    for (int i = 0; i < d.slider_count; ++i) values[static_cast<size_t>(d.sliders[i].number)] = d.sliders[i].default_value;
    values[2] = attack;
    for (size_t i = 0; i < name.size() && i < 63; ++i) values[16 + i] = static_cast<unsigned char>(name[i]);
    const uint32_t count = 80;
    std::ofstream out(file, std::ios::binary);
    out.write("ORLDPRE1", 8);
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
}

class BankFixture : public ::testing::Test {
protected:
    void SetUp() override { set_preset_folder(root_.str()); }
    void TearDown() override {
        instances_.clear();
        set_preset_folder("");
    }

    Kaltrop_Program& add_instance() {
        instances_.push_back(make_instance());
        return kaltrop(*instances_.back());
    }
    // An instance whose editor has shown its first frame (and so merged).
    Kaltrop_Program& add_polled_instance() {
        Kaltrop_Program& p = add_instance();
        kaltrop::bank_poll(p);
        return p;
    }
    ProgramHost& host(size_t n) { return *instances_.at(n); }

    std::filesystem::path folder() const { return root_.path() / "Kaltrop"; }
    std::set<std::string> files() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    TempDir root_;
    std::vector<std::unique_ptr<ProgramHost>> instances_;
};

}  // namespace jsfx::test
