// libFuzzer target for user preset files: each input is written as the only
// preset file of slot 0 and loaded through preset_load, whose result and
// gmem contents are checked against the bytes.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "jsfx/gmem.h"
#include "jsfx/preset_file_format.h"
#include "jsfx/preset_files.h"
#include "support/test_program.h"

namespace {

constexpr uint32_t dest = 100;
constexpr uint32_t max_values = 1024;  // more than one read chunk

void check(bool ok) {
    if (!ok) std::abort();
}

struct Setup {
    Setup() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kaltrop-preset-fuzz-XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr);
        root = pattern;
        std::filesystem::create_directories(root + "/fuzz");
        file = root + "/fuzz/01 Fuzz.orpreset";
        jsfx::set_preset_folder(root);
        jsfx::attach_gmem(program, "fuzz");  // no gmem folder: the block stays in memory
    }
    ~Setup() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string root, file;
    jsfx::test::TestProgram program;
};

// The values a correct reader takes from the bytes, at most max_values.
uint32_t expected_count(const uint8_t* data, size_t size) {
    if (size < jsfx::preset_header_size || std::memcmp(data, jsfx::preset_magic, 8) != 0) return 0;
    uint32_t declared;
    std::memcpy(&declared, data + 8, sizeof declared);
    const uint64_t present = (size - jsfx::preset_header_size) / sizeof(double);
    return static_cast<uint32_t>(std::min<uint64_t>({declared, present, max_values}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    std::ofstream(setup.file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    double* cells = setup.program.gmem_block->data;
    std::fill(cells + dest, cells + dest + max_values + 1, -1.0);
    double args[3] = {0, dest, max_values};
    double* refs[3] = {&args[0], &args[1], &args[2]};
    const double result = jsfx::preset_load(setup.program, 3, refs);

    const uint32_t expected = expected_count(data, size);
    check(result == expected);
    if (expected > 0) {
        check(std::memcmp(cells + dest, data + jsfx::preset_header_size, expected * sizeof(double)) == 0);
        check(std::all_of(cells + dest + expected, cells + dest + max_values, [](double v) { return v == 0.0; }));
    } else {
        check(std::all_of(cells + dest, cells + dest + max_values, [](double v) { return v == -1.0; }));
    }
    check(cells[dest + max_values] == -1.0);
    return 0;
}
