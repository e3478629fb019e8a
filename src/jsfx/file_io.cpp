/*
 * Calls write until every byte is out, moving past partial writes and retrying on EINTR. Any other
 * error returns false, possibly after some bytes were written.
 */
#include "jsfx/file_io.h"

#include <unistd.h>

#include <cerrno>

namespace jsfx {

bool write_all(int fd, const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace jsfx
