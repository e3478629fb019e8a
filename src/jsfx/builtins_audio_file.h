#pragma once
// Script built-ins that open, describe and read audio files. Handle h is
// element h of the program's `audio_files`; element 0 always stays empty.
#include <cstdint>

namespace jsfx {

class Program;

// The channels variable of `file_riff` asks for resampling when it holds this ('rqsr').
inline constexpr int32_t resample_request_code = 0x72717372;

// file_open(name): the new handle (lowest free one from 1 up), or -1.
double file_open(Program& program, double* name);
// file_close(handle): 0, or -1 for a handle that is not open.
double file_close(Program& program, double* handle);
// file_riff(handle, channels, rate): reports the file's channels and rate
// (both 0 for a bad handle); resamples first when `channels` holds
// `resample_request_code` and `rate` a target rate.
double file_riff(Program& program, double* handle, double* channels, double* rate);

// Values left in the file of an already converted handle (at most
// 2147483647); 0 for a handle that is not open.
double audio_file_avail(Program& program, int32_t handle);
// The next value of the file into `value` and 1, or 0 at the end or for a
// handle that is not open (the variable unchanged).
double audio_file_var(Program& program, int32_t handle, double* value);

}  // namespace jsfx
