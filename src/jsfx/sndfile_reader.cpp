/*
 * Decodes audio bytes already in memory through libsndfile's virtual I/O. MemoryReader serves
 * reads and seeks from the buffer, and the SNDFILE handle is closed by its unique_ptr deleter.
 * Frames are read in float chunks of 4096 and appended to the file until the stream ends or the
 * sample cap would be crossed.
 */
#include "jsfx/sndfile_reader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace jsfx {

namespace {

constexpr sf_count_t chunk_frames = 4096;

// libsndfile reads the bytes already in memory, so a path is opened only once.
struct MemoryReader {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t pos = 0;

    static MemoryReader& of(void* user) { return *static_cast<MemoryReader*>(user); }
    static sf_count_t get_length(void* user) { return of(user).size; }
    // Seeks relative to the start, the current position or the end; a target outside 0 to size
    // fails with -1 and leaves the position unchanged.
    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        MemoryReader& r = of(user);
        sf_count_t base = whence == SEEK_CUR ? r.pos : whence == SEEK_END ? r.size : 0;
        if (offset < -base || offset > r.size - base) return -1;
        r.pos = base + offset;
        return r.pos;
    }
    static sf_count_t read(void* ptr, sf_count_t count, void* user) {
        MemoryReader& r = of(user);
        // Clamped to the bytes left, and a negative count reads nothing.
        const sf_count_t n = std::clamp<sf_count_t>(r.size - r.pos, 0, std::max<sf_count_t>(count, 0));
        if (n > 0) std::memcpy(ptr, r.data + r.pos, static_cast<size_t>(n));
        r.pos += n;
        return n;
    }
    // The handle is opened for reading only; writes report 0 bytes.
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* user) { return of(user).pos; }
};

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

std::optional<AudioFile> read_with_sndfile(const uint8_t* data, size_t size) {
    SF_VIRTUAL_IO io{&MemoryReader::get_length, &MemoryReader::seek, &MemoryReader::read, &MemoryReader::write,
                     &MemoryReader::tell};
    // Declared before the handle, so it is destroyed after sf_close has run.
    MemoryReader reader{data, static_cast<sf_count_t>(size)};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> sf(sf_open_virtual(&io, SFM_READ, &info, &reader));
    // libsndfile fills info on open; a channel count outside 1 to the cap or a non-positive rate
    // is rejected.
    if (!sf || info.channels < 1 || info.channels > max_audio_channels || info.samplerate <= 0)
        return std::nullopt;

    AudioFile file;
    file.channels = info.channels;
    file.sample_rate = info.samplerate;
    const int64_t max_frames = max_audio_samples / info.channels;
    // info.frames is clamped before reserving, so a negative or inflated header count never
    // reserves beyond the cap.
    file.samples.reserve(static_cast<size_t>(info.channels * std::clamp<int64_t>(info.frames, 0, max_frames)));

    std::vector<float> chunk(static_cast<size_t>(chunk_frames * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(sf.get(), chunk.data(), chunk_frames);
        if (got <= 0) break;
        const size_t values = static_cast<size_t>(got * info.channels);
        // A chunk that would cross the sample cap is dropped whole.
        if (file.samples.size() + values > static_cast<size_t>(max_audio_samples)) break;
        file.samples.insert(file.samples.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(values));
    }
    // A file that opens but yields no frames, or whose first chunk already crosses the cap, gives
    // nothing.
    if (file.samples.empty()) return std::nullopt;
    return file;
}

}  // namespace jsfx
