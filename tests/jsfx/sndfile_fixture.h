#pragma once
// Audio files for the tests, written and read back with libsndfile, so no
// binary file needs to be kept in the repository.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace jsfx::test {

// Interleaved test signal: a ramp through the full range with a few
// irregular values, so every bit of the wider formats is exercised.
inline std::vector<double> test_signal(int frames, int channels) {
    std::vector<double> v(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < v.size(); ++i) {
        const double ramp = -1.0 + 2.0 * static_cast<double>(i) / static_cast<double>(v.size());
        v[i] = 0.999 * ramp + 0.0007 * std::sin(static_cast<double>(i) * 1.2345678901);
    }
    if (!v.empty()) v[0] = -1.0;
    return v;
}

inline void write_sound_file(const std::string& path, int format, int channels, int rate,
                             const std::vector<double>& interleaved) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error(std::string("sf_open for writing failed: ") + sf_strerror(nullptr));
    sf_writef_double(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(f);
}

// What libsndfile itself decodes from the file, as 32-bit floats.
struct SndfileReading {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};

inline SndfileReading read_sound_file(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) throw std::runtime_error("sf_open for reading failed: " + path);
    SndfileReading r{info.channels, info.samplerate, {}};
    std::vector<float> chunk(1024 * static_cast<size_t>(info.channels));
    for (sf_count_t got; (got = sf_readf_float(f, chunk.data(), 1024)) > 0;)
        r.samples.insert(r.samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    sf_close(f);
    return r;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace jsfx::test
