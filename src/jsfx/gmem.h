#pragma once
// Shared memory blocks: 1,048,576 doubles per name, shared by every program
// of the process attached to that name and persisted in "<name>.gmem" files.
#include <cstdint>
#include <string>

namespace jsfx {

class Program;

class GMem {
public:
    static constexpr uint32_t size = 1048576;

    explicit GMem(std::string file_path);
    ~GMem();  // writes the file (when it has a path), then frees the data
    GMem(const GMem&) = delete;
    GMem& operator=(const GMem&) = delete;

    const std::string path;
    double* const data;

    // Writes elements 0 up to the last non-zero one; failures are silent.
    void write_file() const;
    void read_file();
};

// Folder of the .gmem files; blocks created earlier keep their path.
void set_gmem_folder(const std::string& folder);
// Binds the program to the block of that name, creating (and reading) it when no live block has it.
void attach_gmem(Program& program, const std::string& name);
// Writes the program's block to its file.
void save_gmem(Program& program);
// The JSFX gmem[index] reference: the cell, or the program's scratch value past the end.
double& gmem(Program& program, double index);

}  // namespace jsfx
