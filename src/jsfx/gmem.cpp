#include "jsfx/gmem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "jsfx/convert.h"
#include "jsfx/file_io.h"
#include "jsfx/program.h"

namespace jsfx {
namespace {

// Live blocks by the cleaned name their file is written under, so two live
// blocks can never write one file. Each entry counts the programs holding it;
// the last release writes the file and drops the entry under the same lock,
// so a new attach of the name either joins the live block or reads the file
// after that final write.
struct RegistryEntry {
    std::shared_ptr<GMem> block;
    int holders = 0;
};

struct GMemRegistry {
    // Recursive: a program releasing its old block inside attach_gmem runs
    // the release while the lock is already held.
    std::recursive_mutex mutex;
    std::map<std::string, RegistryEntry> entries;
    std::string folder;
};

GMemRegistry& registry() {
    static GMemRegistry instance;
    return instance;
}

std::string clean_file_name(const std::string& name) {
    if (name.empty()) return "default";
    std::string out = name;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                          u == '_';
        if (!keep) c = '_';
    }
    return out;
}

// Drops one program's hold on a registry block.
struct GMemRelease {
    std::string key;
    void operator()(GMem*) const {
        GMemRegistry& reg = registry();
        std::lock_guard lock(reg.mutex);
        auto it = reg.entries.find(key);
        if (it == reg.entries.end()) return;
        if (--it->second.holders > 0) return;
        reg.entries.erase(it);  // the block's destructor writes its file here, under the lock
    }
};

}  // namespace

GMem::GMem(std::string file_path) : path(std::move(file_path)), data(new double[size]()) {}

GMem::~GMem() {
    write_file();
    delete[] data;
}

void GMem::read_file() {
    if (path.empty()) return;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    (void)std::fread(data, sizeof(double), size, f);
    std::fclose(f);
}

// Written to a temporary file beside the target and renamed over it, so a
// failed or interrupted write leaves the previous file intact.
void GMem::write_file() const {
    if (path.empty()) return;
    uint32_t n = size;
    while (n > 0 && data[n - 1] == 0.0) --n;

    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return;
    const bool ok = write_all(fd, data, static_cast<size_t>(n) * sizeof(double)) && ::fsync(fd) == 0;
    ::fchmod(fd, 0644);
    if (::close(fd) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

void set_gmem_folder(const std::string& folder) {
    GMemRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.folder = folder;
}

void attach_gmem(Program& program, const std::string& name) {
    program.gmem_name = name;
    GMemRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);

    const std::string key = clean_file_name(name);
    RegistryEntry& entry = reg.entries[key];
    if (!entry.block) {
        entry.block = std::make_shared<GMem>(reg.folder.empty() ? std::string() : reg.folder + "/" + key + ".gmem");
        entry.block->read_file();
    }
    ++entry.holders;
    // Should the handle's allocation fail, shared_ptr runs the release itself.
    program.gmem_block = std::shared_ptr<GMem>(entry.block.get(), GMemRelease{key});
}

void save_gmem(Program& program) {
    GMemRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    if (program.gmem_block) program.gmem_block->write_file();
}

double& gmem(Program& program, double index) {
    const uint32_t i = to_cell_index(index);
    if (program.gmem_block && i < GMem::size) return program.gmem_block->data[i];
    return program.scratch;
}

}  // namespace jsfx
