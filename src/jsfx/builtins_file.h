#pragma once
// file_avail, file_var and file_mem: handle 0 is the @serialize stream (a
// sequence of 4-byte little-endian floats), handles above 0 are audio files.
namespace jsfx {

class Program;

// Handle 0: -1 while writing, 1 while at least one byte is left to read,
// 0 outside a state run. Audio files: values left. Negative handles: 0.
double file_avail(Program& program, double* handle);
// Transfers one value; 1 when it did, else 0.
double file_var(Program& program, double* handle, double* value);
// Transfers `count` values between memory at `offset` and the stream or
// file; returns how many.
double file_mem(Program& program, double* handle, double* offset, double* count);

}  // namespace jsfx
