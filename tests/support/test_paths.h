#pragma once
// A fresh, empty temporary folder for one test, removed with everything in it.
#include <filesystem>
#include <string>

namespace jsfx::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace jsfx::test
