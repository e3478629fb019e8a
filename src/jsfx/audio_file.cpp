/*
 * Loads an audio file for a script. read_regular_file opens the path without blocking, refuses
 * anything but a regular file within the byte limit, and reads it whole. load_audio_file then
 * passes those bytes to the WAVE parser, and to the libsndfile reader only when the parser yields
 * nothing. FileDescriptor closes the descriptor on every return path.
 */
#include "jsfx/audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "jsfx/sndfile_reader.h"
#include "jsfx/wave_reader.h"

namespace jsfx {

namespace {

// Owns one descriptor; a negative value from a failed open is never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool read_regular_file(const std::string& path, int64_t max_bytes, std::vector<uint8_t>& bytes) {
    // Non-blocking, so opening a FIFO without a writer returns at once; the
    // type check below then refuses it.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return false;
    struct stat st;
    // The size comes from fstat before anything is allocated, so an oversized or non-regular file
    // is refused without reading a byte.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > max_bytes)
        return false;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;  // the file shrank while we read it
        done += static_cast<size_t>(got);
    }
    // A file that shrank leaves `bytes` trimmed to what was actually read, and the call still
    // succeeds.
    bytes.resize(done);
    return true;
}

std::shared_ptr<AudioFile> load_audio_file(const std::string& path) {
    if (path.empty()) return nullptr;
    std::vector<uint8_t> bytes;
    if (!read_regular_file(path, max_audio_file_bytes, bytes)) return nullptr;
    std::optional<AudioFile> file = read_wave(bytes.data(), bytes.size());
    // The same bytes are reused, so the file is read from disk once whichever decoder succeeds.
    if (!file) file = read_with_sndfile(bytes.data(), bytes.size());
    if (!file) return nullptr;
    return std::make_shared<AudioFile>(std::move(*file));
}

}  // namespace jsfx
