#include "jsfx/preset_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "jsfx/convert.h"
#include "jsfx/gmem.h"
#include "jsfx/preset_file_format.h"
#include "jsfx/program.h"

namespace jsfx {

std::mutex preset_mutex;
std::string preset_root;

namespace {

constexpr std::string_view preset_extension = ".orpreset";
constexpr int last_slot = 98;

bool is_unsafe_file_char(int c) {
    switch (c) {
        case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return true;
        default:
            return false;
    }
}

// A folder name that starts with dots could name the root's parent ("..")
// or a hidden folder, so its leading dots become '_' as well.
std::string clean_folder_name(std::string name) {
    if (name.empty()) return "default";
    for (char& c : name)
        if (c == '\0' || is_unsafe_file_char(static_cast<unsigned char>(c))) c = '_';
    for (char& c : name) {
        if (c != '.') break;
        c = '_';
    }
    return name;
}

// The preset name from one character code per gmem cell: printable ASCII
// only, unsafe characters as '_', no trailing spaces or dots.
std::string preset_name(const double* cells, uint32_t length, int slot) {
    std::string name;
    for (uint32_t i = 0; i < length; ++i) {
        const int32_t c = to_int(cells[i]);
        if (c <= 0) break;
        name += (c < 32 || c > 126 || is_unsafe_file_char(c)) ? '_' : static_cast<char>(c);
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (name.empty()) name = "User " + std::to_string(slot + 1);
    return name;
}

// Argument n of a built-in as a string, or null when absent.
const std::string* folder_argument(const Program& program, int argc, double* const* args, int n) {
    return argc > n ? program.get_string(*args[n]) : nullptr;
}

bool fits_in_gmem(uint32_t first, uint32_t count) {
    return uint64_t{first} + count <= GMem::size;
}

// Names of the files of a slot in the folder, in the order the file system
// yields them; nothing for a missing or unreadable folder.
std::vector<std::string> slot_files(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir))
        if (is_preset_file(entry->d_name, prefix)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Removes the slot's files other than `keep`; false when one of them stays.
// A folder that happens to carry a preset's name is not a preset and stays.
bool remove_slot_files(const std::string& folder, const std::string& prefix, const std::string& keep) {
    bool removed_all = true;
    for (const std::string& name : slot_files(folder, prefix)) {
        if (name == keep) continue;
        if (::unlink((folder + "/" + name).c_str()) != 0 && errno != ENOENT && errno != EISDIR) removed_all = false;
    }
    return removed_all;
}

// Serialises saves and deletes of several processes in one preset folder by
// an advisory lock on the folder itself, so their remove-the-other-names
// steps cannot delete each other's new file. A file system without flock
// support gets no lock; a lock held elsewhere for too long leaves ok() false.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) break;  // not supported here: go on unlocked
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ok_ = true;
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the flock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool ok() const { return ok_; }
    // Makes the folder's renames and removals durable; best effort.
    void sync() const {
        if (fd_ >= 0) (void)::fsync(fd_);
    }

private:
    int fd_;
    bool ok_ = false;
};

// A uniquely named, exclusively created temporary file in the preset folder,
// removed again unless it was renamed into place.
class TempPresetFile {
public:
    TempPresetFile(const std::string& folder, const std::string& prefix)
        : path_(folder + "/" + prefix + ".writing.XXXXXX"),
          fd_(::mkostemp(path_.data(), O_CLOEXEC)),
          opened_(fd_ >= 0) {}
    ~TempPresetFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!published_ && opened_) ::unlink(path_.c_str());
    }
    TempPresetFile(const TempPresetFile&) = delete;
    TempPresetFile& operator=(const TempPresetFile&) = delete;

    bool write(const double* values, uint32_t count) {
        if (fd_ < 0) return false;
        const bool written = write_preset_file(fd_, values, count) && ::fchmod(fd_, 0644) == 0 && ::fsync(fd_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return written && closed;
    }
    bool publish(const std::string& final_path) {
        published_ = std::rename(path_.c_str(), final_path.c_str()) == 0;
        return published_;
    }

private:
    std::string path_;
    int fd_;
    const bool opened_;
    bool published_ = false;
};

bool delete_slot(const std::string& folder, const std::string& prefix) {
    FolderLock lock(folder);
    if (!lock.ok()) {
        // A missing folder holds no preset to delete.
        struct stat st;
        return ::stat(folder.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
    }
    const bool removed = remove_slot_files(folder, prefix, "");
    lock.sync();
    return removed;
}

// Publishes the new file first and removes the slot's files under other
// names only afterwards, so every failure leaves a loadable preset.
bool save_slot(const std::string& folder, const std::string& prefix, const std::string& name, const double* values,
               uint32_t count) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    FolderLock lock(folder);
    if (!lock.ok()) return false;
    TempPresetFile temp(folder, prefix);
    const std::string file_name = prefix + name + std::string(preset_extension);
    if (!temp.write(values, count) || !temp.publish(folder + "/" + file_name)) return false;
    const bool removed = remove_slot_files(folder, prefix, file_name);
    lock.sync();
    return removed;
}

}  // namespace

void set_preset_folder(const std::string& root) {
    std::lock_guard<std::mutex> lock(preset_mutex);
    preset_root = root;
}

std::string preset_folder_path(const std::string* folder, const std::string& gmem_name) {
    const std::string name = clean_folder_name(folder && !folder->empty() ? *folder : gmem_name);
    if (!preset_root.empty() && preset_root.back() == '/') return preset_root + name;
    return preset_root + "/" + name;
}

std::string preset_prefix(int slot) {
    char text[24];
    std::snprintf(text, sizeof text, "%02lld ", static_cast<long long>(slot) + 1);
    return text;
}

bool is_preset_file(std::string_view file_name, std::string_view prefix) {
    return file_name.size() > prefix.size() + preset_extension.size() && file_name.starts_with(prefix) &&
           file_name.ends_with(preset_extension);
}

double preset_save(Program& program, int argc, double* const* args) {
    if (argc < 5 || !program.gmem_block) return 0;
    const int32_t slot = to_int(*args[0]);
    const uint32_t first = to_cell_index(*args[1]);
    const uint32_t count = to_cell_index(*args[2]);
    const uint32_t name_first = to_cell_index(*args[3]);
    const uint32_t name_length = to_cell_index(*args[4]);
    if (slot < 0 || slot > last_slot || !fits_in_gmem(first, count) || !fits_in_gmem(name_first, name_length))
        return 0;
    const double* cells = program.gmem_block->data;
    const std::string name = preset_name(cells + name_first, name_length, slot);

    std::lock_guard<std::mutex> lock(preset_mutex);
    if (preset_root.empty()) return 0;
    const std::string folder = preset_folder_path(folder_argument(program, argc, args, 5), program.gmem_name);
    const std::string prefix = preset_prefix(slot);
    if (count == 0) return delete_slot(folder, prefix) ? 1 : 0;
    return save_slot(folder, prefix, name, cells + first, count) ? 1 : 0;
}

double preset_load(Program& program, int argc, double* const* args) {
    if (argc < 3 || !program.gmem_block) return 0;
    const int32_t slot = to_int(*args[0]);

    std::lock_guard<std::mutex> lock(preset_mutex);
    if (preset_root.empty()) return slot < 0 ? -1 : 0;
    const std::string folder = preset_folder_path(folder_argument(program, argc, args, 3), program.gmem_name);
    if (slot < 0) {
        struct stat st;
        return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
    }

    const uint32_t dest = to_cell_index(*args[1]);
    const uint32_t max = to_cell_index(*args[2]);
    if (!fits_in_gmem(dest, max)) return 0;
    double* cells = program.gmem_block->data + dest;
    const std::string prefix = preset_prefix(slot);
    // Another process's save may remove a listed file (after publishing its
    // replacement) before it is opened; listing again finds the new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool vanished = false;
        for (const std::string& name : slot_files(folder, prefix)) {
            const std::string path = folder + "/" + name;
            const uint32_t loaded = read_preset_file(path, cells, max);
            if (loaded > 0) {
                std::fill(cells + loaded, cells + max, 0.0);
                return loaded;
            }
            if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) vanished = true;
        }
        if (!vanished) break;
    }
    return 0;
}

}  // namespace jsfx
