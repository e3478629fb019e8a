/*
 * Tests preset_save and preset_load, which store a range of gmem cells as a file inside a folder
 * under a preset root, named by a slot prefix and a cleaned name such as "03 Punchy.orpreset". A
 * file holds an 8-byte magic, a 32-bit count and the raw doubles. Saving replaces the slot's other
 * files, a count of zero deletes them, and loading reads a file of the slot that yields values.
 * The PresetFiles fixture gives each test a program on an in-memory gmem block, a fresh root and a
 * folder name in string slot 0, and its helpers place names and values at fixed cells. The
 * failure, cleaning and concurrency tests check that a save either lands whole or leaves the
 * previous file, and that no name leaves the root.
 */
#include "jsfx/preset_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "jsfx/gmem.h"
#include "support/test_paths.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TestProgram;

using PresetBuiltin = double (*)(Program&, int, double* const*);

std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A preset file body: magic, declared count, then the given values.
std::string preset_bytes(const std::vector<double>& values, uint32_t declared, const char* magic = "ORLDPRE1") {
    std::string out(magic, 8);
    // The count and the values are copied in host byte order; saved files are compared against
    // this exact layout.
    out.append(reinterpret_cast<const char*>(&declared), sizeof declared);
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
    return out;
}

std::string preset_bytes(const std::vector<double>& values) {
    // The declared count matches the number of values given.
    return preset_bytes(values, static_cast<uint32_t>(values.size()));
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    // The error_code overload gives an empty set for a missing folder instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

// A program attached to an in-memory gmem block, a preset root in a fresh
// folder, and string slot 0 holding the product folder "Kaltrop".
class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty gmem folder keeps the block in memory only. The ConcurrentSaves programs that
        // attach the same name share this block.
        set_gmem_folder("");
        attach_gmem(program, "Kaltrop_NamedV1");
        fs::create_directories(root);
        set_preset_folder(root.string());
        *program.get_writable_string(0) = "Kaltrop";
    }
    void TearDown() override { set_preset_folder(""); }

    // Both overloads copy the arguments and pass pointers to the copies; the static overload
    // serves programs other than the fixture's.
    double call(PresetBuiltin builtin, std::vector<double> args) { return call(program, builtin, std::move(args)); }
    static double call(Program& p, PresetBuiltin builtin, std::vector<double> args) {
        std::vector<double*> refs;
        for (double& a : args) refs.push_back(&a);
        return builtin(p, static_cast<int>(refs.size()), refs.data());
    }

    double* cells() { return program.gmem_block->data; }
    void put_name(uint32_t at, const std::string& name) {
        // Stores one byte per cell, read as unsigned, so a byte such as 200 stays 200 rather than
        // turning negative.
        for (size_t i = 0; i < name.size(); ++i) cells()[at + i] = static_cast<unsigned char>(name[i]);
    }
    // Saves `values` (stored at cell 100) under `name` (stored at cell 900000) into the Kaltrop folder.
    double save(int slot, const std::vector<double>& values, const std::string& name) {
        // Clears the 100 name cells before writing the new name.
        std::fill(cells() + 900000, cells() + 900100, 0.0);
        put_name(900000, name);
        std::copy(values.begin(), values.end(), cells() + 100);
        // The arguments are: slot, first value cell, value count, name cell, name length, and 0.
        return call(preset_save, {double(slot), 100, double(values.size()), 900000, double(name.size()), 0});
    }
    // Loads slot into cells 2000.. and returns the loaded cells (max of them).
    std::vector<double> load(int slot, uint32_t max, double* result) {
        *result = call(preset_load, {double(slot), 2000, double(max), 0});
        // Copies exactly max cells starting at 2000, whether the load wrote them or not.
        return {cells() + 2000, cells() + 2000 + max};
    }
    fs::path folder() const { return root / "Kaltrop"; }

    TempDir temp;
    // Inside the temporary folder, so a name escaping the root is seen and cleaned up.
    const fs::path root = temp.path() / "root";
    TestProgram program;
};

TEST_F(PresetFiles, SaveNamesTheFileFromTheCleanedName) {
    struct Case {
        int slot;
        std::string name;
        const char* file;
    };
    const Case cases[] = {
        {2, "Punchy", "03 Punchy.orpreset"},
        {0, " . .. ", "01 User 1.orpreset"},
        {4, "My:Preset.", "05 My_Preset.orpreset"},
        {97, std::string("a\x07" "b/c\\d*e?f\"g<h>i|j") + char(200), "98 a_b_c_d_e_f_g_h_i_j_.orpreset"},
        {5, std::string("ab\0cd", 5), "06 ab.orpreset"},
        {98, "", "99 User 99.orpreset"},
        {1, "../up", "02 .._up.orpreset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts without the folder, so the only file present is that case's.
        fs::remove_all(folder());
        ASSERT_EQ(save(c.slot, {1.5, 2.5}, c.name), 1);
        EXPECT_EQ(names_in(folder()), std::set<std::string>{c.file});
    }
}

TEST_F(PresetFiles, SavedFileHoldsMagicCountAndValues) {
    ASSERT_EQ(save(2, {1.0, -2.5, 1e300}, "Punchy"), 1);
    // The file is exactly the 12-byte header with count 3, followed by the three values.
    EXPECT_EQ(file_bytes(folder() / "03 Punchy.orpreset"), preset_bytes({1.0, -2.5, 1e300}));
}

TEST_F(PresetFiles, SaveReplacesOnlyTheSlotsOwnFiles) {
    fs::create_directories(folder());
    const char* others[] = {"05 .orpreset", "05 Other.txt", "50 Other.orpreset", "55 Other.orpreset",
                            "05 .writing"};
    for (const char* name : others) write_bytes(folder() / name, "x");
    // Only a file with the slot's prefix, a non-empty name and the .orpreset extension belongs to
    // slot 4 ("05 "). The other files stay, and "05 Other.orpreset" is replaced by the file with
    // the new name.
    write_bytes(folder() / "05 Other.orpreset", preset_bytes({9}));

    ASSERT_EQ(save(4, {1, 2}, "My:Preset."), 1);
    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert("05 My_Preset.orpreset");
    EXPECT_EQ(names_in(folder()), expected);

    // Saving again under the same name replaces the file in place.
    ASSERT_EQ(save(4, {3}, "My:Preset."), 1);
    EXPECT_EQ(file_bytes(folder() / "05 My_Preset.orpreset"), preset_bytes({3}));
    EXPECT_EQ(names_in(folder()), expected);
}

TEST_F(PresetFiles, CountZeroDeletesEveryFileOfTheSlot) {
    EXPECT_EQ(call(preset_save, {3, 0, 0, 0, 0, 0}), 1) << "missing folder: nothing to delete";
    fs::create_directories(folder());
    // "04 .orpreset" has no name and "14 C" has another prefix, so both survive the delete.
    for (const char* name : {"04 A.orpreset", "04 B.orpreset", "14 C.orpreset", "04 .orpreset"})
        write_bytes(folder() / name, preset_bytes({1}));
    EXPECT_EQ(call(preset_save, {3, 0, 0, 0, 0, 0}), 1);
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"14 C.orpreset", "04 .orpreset"}));
    EXPECT_EQ(call(preset_save, {3, 0, 0, 0, 0, 0}), 1) << "no files left is still success";
}

TEST_F(PresetFiles, LoadFillsTheDestinationAndZeroesTheRest) {
    const std::vector<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        const char* label;
        std::string body;
        uint32_t max;
        double result;
        std::vector<double> loaded;  // the max cells after the load
    };
    // The count loaded is the smallest of max, the declared count and the number of whole values
    // present: 25 bytes hold the 12-byte header plus one full value. Cells up to max that the file
    // does not fill are zeroed. A file that yields nothing (wrong magic, short header, no values,
    // empty) returns 0 and leaves the destination as it was.
    const Case cases[] = {
        {"fewer than max", preset_bytes(ten), 16, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0}},
        {"more than max", preset_bytes(ten), 4, 4, {1, 2, 3, 4}},
        {"huge declared count", preset_bytes({7, 8}, UINT32_MAX), 4, 2, {7, 8, 0, 0}},
        {"torn last value", preset_bytes({7, 8}).substr(0, 12 + 8 + 5), 3, 1, {7, 0, 0}},
        {"count below the values", preset_bytes({7, 8, 9}, 1), 3, 1, {7, 0, 0}},
        {"max zero", preset_bytes(ten), 0, 0, {}},
        {"wrong magic", preset_bytes(ten, 10, "ORLDPRE2"), 4, 0, {-1, -1, -1, -1}},
        {"short header", preset_bytes(ten).substr(0, 10), 4, 0, {-1, -1, -1, -1}},
        {"no values", preset_bytes({}), 4, 0, {-1, -1, -1, -1}},
        {"empty file", "", 4, 0, {-1, -1, -1, -1}},
    };
    fs::create_directories(folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write_bytes(folder() / "03 Punchy.orpreset", c.body);
        // -1 marks cells the load must leave alone; 20 cells cover a max of 16 plus the guard
        // cell.
        std::fill(cells() + 2000, cells() + 2020, -1.0);
        double result = 0;
        EXPECT_EQ(load(2, c.max, &result), c.loaded);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(cells()[2000 + c.max], -1.0) << "wrote past max";
    }
}

TEST_F(PresetFiles, LoadPassesOverFilesThatYieldNothing) {
    // All of these carry slot 2's "03 " prefix, yet none yields values: a directory, a FIFO whose
    // open for reading would block, a file with wrong magic, one with no values, a link to an
    // endless device and a file with an empty name.
    fs::create_directories(folder() / "03 dir.orpreset");
    ASSERT_EQ(mkfifo((folder() / "03 fifo.orpreset").c_str(), 0644), 0);
    write_bytes(folder() / "03 bad.orpreset", preset_bytes({5}, 1, "NOTMAGIC"));
    write_bytes(folder() / "03 empty.orpreset", preset_bytes({}));
    fs::create_symlink("/dev/zero", folder() / "03 dev.orpreset");
    write_bytes(folder() / "03 .orpreset", preset_bytes({6}));
    double result = 0;
    EXPECT_EQ(load(2, 2, &result), (std::vector<double>{0, 0}));
    EXPECT_EQ(result, 0) << "only foreign files: nothing loaded, no hang on the FIFO";

    // Once a valid file is added, its values load despite the other files.
    write_bytes(folder() / "03 good.orpreset", preset_bytes({4, 5, 6}));
    EXPECT_EQ(load(2, 2, &result), (std::vector<double>{4, 5}));
    EXPECT_EQ(result, 2);
}

TEST_F(PresetFiles, LoadHasNoUpperSlotLimit) {
    fs::create_directories(folder());
    // The prefix "100 " belongs to slot 99, which load accepts although save rejects it.
    write_bytes(folder() / "100 Extra.orpreset", preset_bytes({3}));
    double result = 0;
    EXPECT_EQ(load(99, 1, &result), std::vector<double>{3});
    EXPECT_EQ(result, 1);
}

TEST_F(PresetFiles, NegativeSlotTestsTheFolder) {
    double result = 0;
    // Slot -1 loads nothing and only tests the folder. It returns 0 when the folder is a
    // directory, and -1 when it is missing, is a regular file, or there is no root.
    load(-1, 0, &result);
    EXPECT_EQ(result, -1) << "missing";
    fs::create_directories(folder());
    load(-1, 0, &result);
    EXPECT_EQ(result, 0) << "present";
    fs::remove(folder());
    write_bytes(folder(), "not a folder");
    load(-1, 0, &result);
    EXPECT_EQ(result, -1) << "a file of that name";
    set_preset_folder("");
    load(-1, 0, &result);
    EXPECT_EQ(result, -1) << "no root";
}

TEST_F(PresetFiles, SaveThenLoadRoundTripsEverySlotIndependently) {
    // 98 is the highest slot that save accepts.
    for (int slot : {0, 9, 98}) ASSERT_EQ(save(slot, {double(slot), 0.25}, "P" + std::to_string(slot)), 1);
    for (int slot : {0, 9, 98}) {
        double result = 0;
        // Max 3 against two stored values: the result is 2 and the third cell is zeroed.
        EXPECT_EQ(load(slot, 3, &result), (std::vector<double>{double(slot), 0.25, 0}));
        EXPECT_EQ(result, 2);
    }
}

TEST_F(PresetFiles, RejectedCallsTouchNothing) {
    // 2^32 - 1, the largest 32-bit unsigned value; used as a cell index or a length it makes the
    // range wrap past 32 bits.
    const double big = 4294967295.0;
    struct Case {
        const char* label;
        PresetBuiltin builtin;
        std::vector<double> args;
    };
    // Each call must return 0 without writing gmem or touching the folder. Save accepts slots
    // 0..98 only, save needs six arguments and load four, and every range must fit in the 1048576
    // cells, which 1048575 + 2 does not.
    const Case cases[] = {
        {"save slot 99", preset_save, {99, 100, 2, 0, 0, 0}},
        {"save slot -1", preset_save, {-1, 100, 2, 0, 0, 0}},
        {"save slot beyond int32", preset_save, {1e12, 100, 2, 0, 0, 0}},
        {"save too few arguments", preset_save, {1, 100, 2, 0}},
        {"save values past gmem", preset_save, {1, 1048575, 2, 0, 0, 0}},
        {"save first wraps 32 bits", preset_save, {1, big, 1, 0, 0, 0}},
        {"save count wraps 32 bits", preset_save, {1, 1, big, 0, 0, 0}},
        {"save name wraps 32 bits", preset_save, {1, 100, 2, big, 2, 0}},
        {"save name length wraps 32 bits", preset_save, {1, 100, 2, 2, big, 0}},
        {"load too few arguments", preset_load, {1, 0}},
        {"load dest wraps 32 bits", preset_load, {1, big, 1, 0}},
        {"load max wraps 32 bits", preset_load, {1, 1, big, 0}},
        {"load past gmem", preset_load, {1, 1048575, 2, 0}},
    };
    fs::create_directories(folder());
    write_bytes(folder() / "02 Keep.orpreset", preset_bytes({42}));
    // Source cells 100 and 101 hold data, so the save cases would have values to write.
    cells()[100] = cells()[101] = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cells()[0] = -1;
        EXPECT_EQ(call(c.builtin, c.args), 0);
        EXPECT_EQ(cells()[0], -1) << "gmem written";
        EXPECT_EQ(names_in(folder()), std::set<std::string>{"02 Keep.orpreset"});
    }
}

TEST_F(PresetFiles, WithoutRootOrBlockNothingHappens) {
    TestProgram detached;
    // A program with no gmem block returns 0, even for the slot -1 folder test.
    EXPECT_EQ(call(detached, preset_save, {0, 0, 1, 0, 0, 0}), 0);
    EXPECT_EQ(call(detached, preset_load, {-1, 0, 0, 0}), 0);
    // Without a root, save returns 0, load gives 0, and nothing appears under the old root.
    set_preset_folder("");
    EXPECT_EQ(save(0, {1}, "A"), 0);
    double result = 1;
    load(0, 1, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(names_in(root), std::set<std::string>{});
}

// Saves "Old" into slot 2, then runs `fail` around a save of "New"; the save
// must report failure and "Old" must still load, with no temporary file left.
class FailedSave : public PresetFiles {
protected:
    template <class Fail>
    void expect_previous_kept(Fail fail, const char* blocked_name = nullptr) {
        ASSERT_EQ(save(2, {1, 2}, "Old"), 1);
        // 2000 values make the new file 12 + 16000 bytes, well above the 4096-byte limit used by
        // the write-failure test.
        const std::vector<double> big(2000, 3.0);
        EXPECT_EQ(fail([&] { return save(2, big, "New"); }), 0);
        std::set<std::string> expected{"03 Old.orpreset"};
        if (blocked_name) expected.insert(blocked_name);
        EXPECT_EQ(names_in(folder()), expected);
        double result = 0;
        EXPECT_EQ(load(2, 2, &result), (std::vector<double>{1, 2}));
        EXPECT_EQ(result, 2);
    }
};

TEST_F(FailedSave, RenameFailureKeepsThePreviousPreset) {
    // A non-empty folder where the new file should go cannot be replaced.
    fs::create_directories(folder() / "03 New.orpreset" / "inside");
    // This wrapper runs the save unchanged; the blocking directory alone makes it fail.
    expect_previous_kept([](auto run) { return run(); }, "03 New.orpreset");
}

TEST_F(FailedSave, WriteFailureKeepsThePreviousPreset) {
    // A file size limit below the new file's size makes the write fail, also for root.
    expect_previous_kept([](auto run) {
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        // SIGXFSZ is ignored so that exceeding the limit fails the write instead of ending the
        // process. Both the limit and the handler are restored before returning.
        const auto old_handler = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const double result = run();
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
        return result;
    });
}

TEST_F(FailedSave, UnwritableFolderKeepsThePreviousPreset) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    expect_previous_kept([&](auto run) {
        // With read and execute rights only, no new file can be made in the folder; write
        // permission is restored right after the save.
        fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
        const double result = run();
        fs::permissions(folder(), fs::perms::owner_all);
        return result;
    });
}

TEST_F(PresetFiles, FolderNamesStayInsideTheRoot) {
    struct Case {
        const char* folder;  // string slot 0; empty: falls back to the gmem name
        const char* gmem_name;
        const char* expected;
    };
    // Empty slot 0 text falls back to the gmem name, and then to "default". The listed characters
    // become _, and so does each dot of a leading run ("../x" becomes "___x", ".hidden" becomes
    // "_hidden"), while dots after other characters stay.
    const Case cases[] = {
        {"Kaltrop", "Kaltrop_NamedV1", "Kaltrop"},
        {"", "Kaltrop_NamedV1", "Kaltrop_NamedV1"},
        {"", "", "default"},
        {"a/b\\c:d*e?f\"g<h>i|j", "", "a_b_c_d_e_f_g_h_i_j"},
        {"..", "", "__"},
        {"...", "", "___"},
        {"../x", "", "___x"},
        {"", "..", "__"},
        {".hidden", "", "_hidden"},
        {"a..b.", "", "a..b."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        *program.get_writable_string(0) = c.folder;
        program.gmem_name = c.gmem_name;
        ASSERT_EQ(save(0, {1}, "P"), 1);
        EXPECT_TRUE(fs::exists(root / c.expected / "01 P.orpreset"));
        const std::string folder_text = c.folder;
        // preset_folder_path is called here with preset_mutex held, as it is around every direct
        // call in this test.
        std::lock_guard<std::mutex> lock(preset_mutex);
        EXPECT_EQ(preset_folder_path(&folder_text, c.gmem_name), root.string() + "/" + c.expected);
    }
    EXPECT_EQ(names_in(root.parent_path()), std::set<std::string>{"root"}) << "a file escaped the root";

    std::lock_guard<std::mutex> lock(preset_mutex);
    // A null folder text uses the gmem name, and a NUL inside the text becomes _.
    EXPECT_EQ(preset_folder_path(nullptr, "Kaltrop_NamedV1"), root.string() + "/Kaltrop_NamedV1");
    const std::string nul_name("a\0b", 3);
    EXPECT_EQ(preset_folder_path(&nul_name, ""), root.string() + "/a_b");
    // A root ending in / still gives a single separator; the plain root is restored afterwards.
    preset_root = root.string() + "/";
    EXPECT_EQ(preset_folder_path(nullptr, "x"), root.string() + "/x") << "one separator";
    preset_root = root.string();
}

TEST(PresetNames, PrefixesCountFromOne) {
    // The prefix is slot + 1 with at least two digits. INT_MAX still gives 2147483648, so the
    // addition does not overflow.
    const std::pair<int, const char*> cases[] = {
        {0, "01 "}, {8, "09 "}, {98, "99 "}, {99, "100 "}, {INT_MAX, "2147483648 "},
    };
    for (const auto& [slot, prefix] : cases) EXPECT_EQ(preset_prefix(slot), prefix) << slot;
}

TEST(PresetNames, FilesBelongToASlotByPrefixNameAndExtension) {
    // A file belongs to the slot when it starts with the prefix, has a non-empty name and ends
    // exactly in lowercase .orpreset.
    const std::pair<const char*, bool> cases[] = {
        {"03 Punchy.orpreset", true}, {"03 x.orpreset", true},       {"03 .orpreset", false},
        {"03 .writing", false},       {"03 .writing.a1B2c3", false}, {"13 Punchy.orpreset", false},
        {"03Punchy.orpreset", false}, {"03 Punchy.orpreset~", false}, {"03 Punchy.ORPRESET", false},
        {"", false},
    };
    for (const auto& [name, belongs] : cases) EXPECT_EQ(is_preset_file(name, "03 "), belongs) << name;
}

// Both savers write 64 copies of their own marker under their own name, so a
// mixed file would show two markers and a missing one a failed load.
class ConcurrentSaves : public PresetFiles {
protected:
    static constexpr uint32_t count = 64;
    double save_marked(Program& p, double marker, const char* name) {
        double* data = p.gmem_block->data;
        // Marker 1 uses cells 10000.. and marker 2 cells 20000... Because all threads' programs
        // share one block, the separate ranges keep the savers from overwriting each other's
        // source cells.
        const uint32_t base = marker == 1 ? 10000 : 20000;
        std::fill(data + base, data + base + count, marker);
        // The one-letter name sits right after the 64 values.
        put_name(base + count, name);
        return call(p, preset_save, {2, double(base), count, double(base + count), 1, 0});
    }
    // Loads slot 2 and checks it holds one whole marker set.
    void expect_whole_preset(Program& p, uint32_t dest) {
        const double result = call(p, preset_load, {2, double(dest), count, 0});
        ASSERT_EQ(result, count);
        const double* data = p.gmem_block->data + dest;
        // Only 1 or 2 may appear, so a stale or zeroed load also fails.
        ASSERT_TRUE(data[0] == 1 || data[0] == 2) << data[0];
        ASSERT_TRUE(std::all_of(data, data + count, [&](double v) { return v == data[0]; })) << "mixed preset";
    }
    void expect_one_file_left() {
        std::set<std::string> names = names_in(folder());
        ASSERT_EQ(names.size(), 1u);
        // Either saver may win the race, but only the winner's file may remain, and it must load
        // whole into cells 30000...
        EXPECT_TRUE(names == std::set<std::string>{"03 A.orpreset"} || names == std::set<std::string>{"03 B.orpreset"});
        expect_whole_preset(program, 30000);
    }
};

TEST_F(ConcurrentSaves, TwoThreadsSavingOneSlotNeverMixOrLoseIt) {
    // Slot 2 holds A before the race starts, so the reader always has a file to load.
    ASSERT_EQ(save_marked(program, 1, "A"), 1);
    std::atomic<bool> done{false};
    auto saver = [&](double marker, const char* name) {
        TestProgram p;
        attach_gmem(p, "Kaltrop_NamedV1");
        *p.get_writable_string(0) = "Kaltrop";
        for (int i = 0; i < 60; ++i) EXPECT_EQ(save_marked(p, marker, name), 1);
    };
    // The reader keeps loading slot 2 into cells 40000.. until both savers finish, and stops early
    // once a failure is recorded.
    std::thread reader([&] {
        TestProgram p;
        attach_gmem(p, "Kaltrop_NamedV1");
        *p.get_writable_string(0) = "Kaltrop";
        while (!done && !HasFailure()) expect_whole_preset(p, 40000);
    });
    std::thread a(saver, 1.0, "A"), b(saver, 2.0, "B");
    a.join();
    b.join();
    done = true;
    reader.join();
    expect_one_file_left();
}

TEST_F(ConcurrentSaves, TwoProcessesSavingOneSlotNeverMixOrLoseIt) {
    ASSERT_EQ(save_marked(program, 1, "A"), 1);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failures = 0;
            for (int i = 0; i < 60; ++i) failures += save_marked(program, c + 1.0, c == 0 ? "A" : "B") != 1;
            // _exit ends the child without running the test framework's exit handling; the status
            // reports whether any of its 60 saves failed.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    int running = 2;
    while (running > 0) {
        // The parent checks loads while the children save, polling them with WNOHANG. A reaped
        // child is set to 0 so it is not waited for again.
        if (!HasFailure()) expect_whole_preset(program, 40000);
        for (pid_t& child : children) {
            int status = 0;
            if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed in a child";
                child = 0;
                --running;
            }
        }
    }
    expect_one_file_left();
}

}  // namespace
}  // namespace jsfx
