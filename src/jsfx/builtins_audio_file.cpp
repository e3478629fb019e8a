/*
 * Implements the audio-file built-ins over the program's `audio_files` table. file_open decodes a
 * file into the lowest empty slot from 1 up. file_close empties a slot, and file_riff reports the
 * format, resampling first when asked. audio_file_avail and audio_file_var read values in order
 * through each file's position. open_file rejects handles below 1 and past the table, so slot 0 is
 * never used.
 */
#include "jsfx/builtins_audio_file.h"

#include <algorithm>
#include <cstdint>

#include "jsfx/audio_file.h"
#include "jsfx/convert.h"
#include "jsfx/program.h"
#include "jsfx/resampler.h"

namespace jsfx {

namespace {

// file_close and file_riff take handles with a 0.00001 bias; 0 means a bad handle.
int32_t closing_handle(double v) {
    const int32_t h = saturate_to_int32(v + 0.00001);
    // Results below 1 collapse to 0, which open_file then rejects.
    return h >= 1 ? h : 0;
}

AudioFile* open_file(Program& program, int32_t handle) {
    if (handle < 1 || static_cast<size_t>(handle) >= program.audio_files.size()) return nullptr;
    return program.audio_files[static_cast<size_t>(handle)].get();
}

// The rate `file_riff` asks for, or 0 for no request.
int32_t requested_rate(double channels, double rate) {
    // Resampling is asked for only when the channels value converts to the request code and the
    // rate is positive; a NaN rate fails `rate > 0`.
    if (saturate_to_int32(channels) != resample_request_code || !(rate > 0)) return 0;
    return std::max(saturate_to_int32(rate), 0);
}

}  // namespace

double file_open(Program& program, double* name) {
    const std::string* path = program.get_string(*name);
    if (!path || path->empty()) return -1;
    std::shared_ptr<AudioFile> file = load_audio_file(*path);
    if (!file) return -1;

    auto& files = program.audio_files;
    if (files.empty()) files.emplace_back();  // handle 0 is never handed out
    // Searching from index 1 reuses slots freed by file_close before the table grows.
    const auto free_slot = std::find(files.begin() + 1, files.end(), nullptr);
    if (free_slot != files.end()) {
        *free_slot = std::move(file);
        return static_cast<double>(free_slot - files.begin());
    }
    files.push_back(std::move(file));
    return static_cast<double>(files.size() - 1);
}

double file_close(Program& program, double* handle) {
    const int32_t h = closing_handle(*handle);
    if (!open_file(program, h)) return -1;
    program.audio_files[static_cast<size_t>(h)].reset();
    return 0;
}

double file_riff(Program& program, double* handle, double* channels, double* rate) {
    AudioFile* file = open_file(program, closing_handle(*handle));
    if (!file) {
        *channels = 0;
        *rate = 0;
        return 0;
    }
    const int32_t target = requested_rate(*channels, *rate);
    // Resampling runs before the fields are read back, so the reported channels and rate reflect
    // any change it makes.
    if (target >= 1) resample(*file, target);
    *channels = file->channels;
    *rate = file->sample_rate;
    return 0;
}

double audio_file_avail(Program& program, int32_t handle) {
    const AudioFile* file = open_file(program, handle);
    if (!file || file->position >= file->samples.size()) return 0;
    // The remaining count is capped at INT32_MAX.
    return static_cast<double>(std::min<uint64_t>(file->samples.size() - file->position, INT32_MAX));
}

double audio_file_var(Program& program, int32_t handle, double* value) {
    AudioFile* file = open_file(program, handle);
    if (!file || file->position >= file->samples.size()) return 0;
    *value = file->samples[file->position++];
    return 1;
}

}  // namespace jsfx
