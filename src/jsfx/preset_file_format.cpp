#include "jsfx/preset_file_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "jsfx/file_io.h"

namespace jsfx {
namespace {

// Reads until `size` bytes arrived or the file ended; returns the bytes read.
size_t read_full(int fd, void* bytes, size_t size) {
    char* p = static_cast<char*>(bytes);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

class ReadOnlyFile {
public:
    // Non-blocking so that a FIFO or device under a preset's name cannot
    // stall the caller in open(); such files are rejected right after.
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool is_regular() const {
        struct stat st;
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool write_preset_file(int fd, const double* values, uint32_t count) {
    unsigned char header[preset_header_size];
    std::memcpy(header, preset_magic, sizeof preset_magic);
    std::memcpy(header + sizeof preset_magic, &count, sizeof count);
    return write_all(fd, header, sizeof header) && write_all(fd, values, size_t{count} * sizeof(double));
}

uint32_t read_preset_file(const std::string& path, double* dest, uint32_t max) {
    ReadOnlyFile file(path);
    if (!file.is_regular()) return 0;

    unsigned char header[preset_header_size];
    if (read_full(file.fd(), header, sizeof header) != sizeof header) return 0;
    if (std::memcmp(header, preset_magic, sizeof preset_magic) != 0) return 0;
    uint32_t count;
    std::memcpy(&count, header + sizeof preset_magic, sizeof count);

    // A small fixed chunk keeps a torn trailing value out of `dest` and the
    // memory used independent of the declared count.
    const uint32_t wanted = std::min(max, count);
    double chunk[512];
    uint32_t done = 0;
    while (done < wanted) {
        const uint32_t ask = std::min<uint32_t>(wanted - done, sizeof chunk / sizeof chunk[0]);
        const size_t got = read_full(file.fd(), chunk, size_t{ask} * sizeof(double)) / sizeof(double);
        std::memcpy(dest + done, chunk, got * sizeof(double));
        done += static_cast<uint32_t>(got);
        if (got < ask) break;
    }
    return done;
}

}  // namespace jsfx
