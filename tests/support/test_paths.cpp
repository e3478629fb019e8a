/*
 * Creates a uniquely named folder under KALTROP_TEST_TMP or the system temp directory and deletes
 * it recursively on destruction.
 */
#include "support/test_paths.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace jsfx::test {

TempDir::TempDir() {
    const char* base = std::getenv("KALTROP_TEST_TMP");
    std::filesystem::path root = base ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string pattern = (root / "kaltrop-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + root.string());
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace jsfx::test
