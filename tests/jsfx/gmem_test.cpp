/*
 * Tests named gmem blocks. attach_gmem gives programs whose names clean to the same text one
 * shared block. gmem() turns a double index into a reference to a cell or to the program's scratch
 * value. save_gmem, or the release of the last holder, writes the block to a file in the folder
 * given to set_gmem_folder. Files hold raw doubles up to the last element that is not zero, and a
 * shorter file fills the front of a new block. GMemFiles points the folder at a fresh temporary
 * directory for each test, while the GMemReference tests set no folder, so their blocks live only
 * in memory.
 */
#include "jsfx/gmem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "support/test_paths.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TestProgram;

// Reads whole 8-byte values until a read comes up short, so a torn trailing value is dropped.
std::vector<double> read_doubles(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<double> out;
    double d;
    while (in.read(reinterpret_cast<char*>(&d), sizeof d)) out.push_back(d);
    return out;
}

class GMemFiles : public ::testing::Test {
protected:
    void SetUp() override { set_gmem_folder(dir.str()); }
    // Setting the folder back to empty keeps the blocks of later tests, such as those in
    // GMemReference, in memory only.
    void TearDown() override { set_gmem_folder(""); }
    TempDir dir;
};

TEST_F(GMemFiles, ProgramsOfOneNameShareTheBlock) {
    TestProgram a, b;
    attach_gmem(a, "Kaltrop_NamedV1");
    attach_gmem(b, "Kaltrop_NamedV1");
    gmem(a, 5) = 42;
    EXPECT_EQ(gmem(b, 5), 42);
    // Both programs hold the same block object, while gmem_name keeps the name exactly as given.
    EXPECT_EQ(a.gmem_block, b.gmem_block);
    EXPECT_EQ(a.gmem_name, "Kaltrop_NamedV1");
}

TEST_F(GMemFiles, FileNamesAreCleanedAndNamesThatCleanAlikeShareOneBlock) {
    TestProgram a, b, c;
    // "a/b c" and "a_b_c" clean to the same file name, and the empty name becomes "default".
    attach_gmem(a, "a/b c");
    attach_gmem(b, "a_b_c");
    attach_gmem(c, "");
    EXPECT_EQ(a.gmem_block->path, dir.str() + "/a_b_c.gmem");
    EXPECT_EQ(c.gmem_block->path, dir.str() + "/default.gmem");
    // Two live blocks writing one file would overwrite each other's data.
    EXPECT_EQ(a.gmem_block, b.gmem_block);
    EXPECT_EQ(a.gmem_name, "a/b c");
}

TEST_F(GMemFiles, SaveWritesUpToTheLastNonZeroElement) {
    struct Case {
        const char* name;
        int last_nonzero;  // -1: all zero
        uintmax_t bytes;
    };
    // File sizes are 8 bytes per kept element. A last non-zero cell of 999 gives 1000 × 8 = 8000
    // bytes, the last cell, 1048575, gives the full 8388608, and a block of zeros gives an empty
    // file.
    const Case cases[] = {{"trim999", 999, 8000}, {"trimnone", -1, 0}, {"trimlast", 1048575, 8388608}};
    for (const Case& c : cases) {
        TestProgram p;
        attach_gmem(p, c.name);
        if (c.last_nonzero >= 0) gmem(p, c.last_nonzero) = 1.5;
        // Negative zero in cell 0 must count as zero for trimming; otherwise trimnone would keep 8
        // bytes.
        gmem(p, 0) = -0.0;
        save_gmem(p);
        EXPECT_EQ(fs::file_size(dir.path() / (std::string(c.name) + ".gmem")), c.bytes) << c.name;
    }
}

TEST_F(GMemFiles, NaNIsNotTrimmedAsZero) {
    TestProgram p;
    attach_gmem(p, "nan_tail");
    // NaN is not equal to zero, so cells 0..3 are kept: 4 × 8 = 32 bytes.
    gmem(p, 3) = std::numeric_limits<double>::quiet_NaN();
    save_gmem(p);
    EXPECT_EQ(fs::file_size(dir.path() / "nan_tail.gmem"), 32u);
}

TEST_F(GMemFiles, ShortFileFillsTheFront) {
    {
        // Two doubles, 16 bytes, written as raw host-order values in the same layout as the
        // block's own file.
        std::ofstream out(dir.path() / "short.gmem", std::ios::binary);
        const double values[2] = {3.0, 4.0};
        out.write(reinterpret_cast<const char*>(values), sizeof values);
    }
    TestProgram p;
    attach_gmem(p, "short");
    EXPECT_EQ(gmem(p, 0), 3.0);
    EXPECT_EQ(gmem(p, 1), 4.0);
    // Cells past the end of the file start at zero.
    EXPECT_EQ(gmem(p, 2), 0.0);
}

TEST_F(GMemFiles, LastHolderWritesAndANewBlockReadsItBack) {
    {
        TestProgram a, b;
        attach_gmem(a, "roundtrip");
        attach_gmem(b, "roundtrip");
        gmem(a, 10) = 7;
        // Dropping one holder writes nothing while the other holder keeps the block alive.
        a.gmem_block.reset();
        EXPECT_FALSE(fs::exists(dir.path() / "roundtrip.gmem"));  // b still holds it
    }
    // Leaving the scope releases b, the last holder, which writes cells 0..10.
    EXPECT_EQ(read_doubles(dir.path() / "roundtrip.gmem").size(), 11u);
    TestProgram c;
    attach_gmem(c, "roundtrip");
    EXPECT_EQ(gmem(c, 10), 7);
}

TEST_F(GMemFiles, FailedWriteLeavesThePreviousFileIntact) {
    if (geteuid() == 0) {
        // Root ignores directory permissions; use a target that cannot be
        // replaced instead: a non-empty directory where the file should be.
        TestProgram p;
        fs::create_directories(dir.path() / "blocked.gmem" / "inside");
        attach_gmem(p, "blocked");
        gmem(p, 0) = 1;
        save_gmem(p);
        // The blocking directory survives, and no temporary file named after blocked.gmem is left
        // behind.
        EXPECT_TRUE(fs::is_directory(dir.path() / "blocked.gmem" / "inside"));
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find("blocked.gmem."), std::string::npos)
                << "temporary file left behind: " << entry.path();
        return;
    }
    TestProgram p;
    attach_gmem(p, "readonly");
    gmem(p, 0) = 1;
    save_gmem(p);
    ASSERT_EQ(read_doubles(dir.path() / "readonly.gmem"), std::vector<double>{1});
    // With read and search rights only, no file can be created or replaced in the folder, so the
    // second save fails.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    gmem(p, 1) = 2;
    save_gmem(p);
    // Write permission is restored before reading so that the temporary directory can be removed
    // afterwards.
    fs::permissions(dir.path(), fs::perms::owner_all);
    // The file still holds only the first save's single value, not a mix of old and new.
    EXPECT_EQ(read_doubles(dir.path() / "readonly.gmem"), std::vector<double>{1});
}

TEST_F(GMemFiles, ReleaseAndReattachNeverLoseTheNewestData) {
    // One thread keeps dropping its program (the last holder writes) while
    // another attaches the same name and bumps a counter; every block must
    // start from what the previous one wrote.
    constexpr int rounds = 40;
    // Carries each round's final value into the next round's check.
    double last = 0;
    for (int i = 0; i < rounds; ++i) {
        auto first = std::make_unique<TestProgram>();
        attach_gmem(*first, "race");
        const double seen = gmem(*first, 0);
        EXPECT_EQ(seen, last);
        gmem(*first, 0) = seen + 1;
        // The release runs on another thread while this thread attaches the same name. second may
        // join the dying block or load the file it writes; either way it must see seen + 1.
        std::thread dropper([&] { first.reset(); });
        TestProgram second;
        attach_gmem(second, "race");
        dropper.join();
        last = gmem(second, 0);
        EXPECT_EQ(last, seen + 1);
    }
}

TEST(GMemReference, IndicesMapToCellsOrScratch) {
    TestProgram p;
    attach_gmem(p, "refs-in-memory");
    struct Case {
        double index;
        double* expected;
    };
    double* data = p.gmem_block->data;
    // Negative indices, -infinity and NaN go to cell 0, and indices from 1048576 up go to scratch.
    // 1048575.5 stays on cell 1048575, while 0.99999 reaches cell 1.
    const Case cases[] = {
        {1048575.5, &data[1048575]}, {1048576, &p.scratch}, {-1, &data[0]},
        {std::numeric_limits<double>::quiet_NaN(), &data[0]}, {0.99999, &data[1]}, {1e300, &p.scratch},
        {-std::numeric_limits<double>::infinity(), &data[0]},
    };
    for (const Case& c : cases) EXPECT_EQ(&gmem(p, c.index), c.expected) << c.index;
}

TEST(GMemReference, NoBlockGivesScratch) {
    TestProgram p;
    // Without attach_gmem there is no block, so every index refers to scratch.
    EXPECT_EQ(&gmem(p, 0), &p.scratch);
}

TEST(GMemReference, WithoutAFolderBlocksStayInMemory) {
    TestProgram a, b;
    attach_gmem(a, "memory-only");
    attach_gmem(b, "memory-only");
    // With no folder there is no path, yet the shared block still links both programs.
    EXPECT_TRUE(a.gmem_block->path.empty());
    gmem(a, 1) = 9;
    EXPECT_EQ(gmem(b, 1), 9);
}

}  // namespace
}  // namespace jsfx
