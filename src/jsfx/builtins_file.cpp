#include "jsfx/builtins_file.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "jsfx/builtins_audio_file.h"
#include "jsfx/convert.h"
#include "jsfx/program.h"

namespace jsfx {

namespace {

constexpr size_t value_bytes = sizeof(float);

void append_value(std::string& stream, double v) {
    const float f = to_float(v);
    char bytes[value_bytes];
    std::memcpy(bytes, &f, value_bytes);
    stream.append(bytes, value_bytes);
}

// The next value of the stream being loaded, or false (the position moved to
// the end, skipping 1 to 3 trailing bytes) when fewer than 4 bytes are left.
bool read_value(Program& program, double& v) {
    const std::string& stream = *program.serialize_stream;
    if (program.serialize_pos >= stream.size() || stream.size() - program.serialize_pos < value_bytes) {
        program.serialize_pos = stream.size();
        return false;
    }
    float f;
    std::memcpy(&f, stream.data() + program.serialize_pos, value_bytes);
    program.serialize_pos += value_bytes;
    v = f;
    return true;
}

// Count of file_mem: truncated after the usual bias; NaN and very negative
// counts give 0, huge ones saturate.
int64_t to_count(double count) {
    const double c = count + 0.0001;
    if (c != c || c <= -2147483648.0) return 0;
    if (c >= 2147483647.0) return 2147483647;
    return static_cast<int64_t>(c);
}

// Memory cell o + i, or the scratch value past the end of the block.
double& cell(Program& program, int64_t index) {
    return index < static_cast<int64_t>(program.memory_size) ? program.memory[index] : program.scratch;
}

}  // namespace

double file_avail(Program& program, double* handle) {
    const int32_t n = to_index(*handle);
    if (n > 0) return audio_file_avail(program, n);
    if (n < 0 || !program.serialize_stream) return 0;
    if (program.serialize_writing) return -1;
    return program.serialize_pos < program.serialize_stream->size() ? 1 : 0;
}

double file_var(Program& program, double* handle, double* value) {
    const int32_t n = to_index(*handle);
    if (n > 0) return audio_file_var(program, n, value);
    if (n < 0 || !program.serialize_stream) return 0;
    if (program.serialize_writing) {
        append_value(*program.serialize_stream, *value);
        return 1;
    }
    double v = 0;
    const bool ok = read_value(program, v);
    *value = v;
    return ok ? 1 : 0;
}

double file_mem(Program& program, double* handle, double* offset, double* count) {
    const int32_t n = to_index(*handle);
    const int64_t o = to_index(*offset);
    const int64_t c = to_count(*count);
    if (o < 0 || c <= 0) return 0;

    if (n > 0) {
        int64_t taken = 0;
        for (double v; taken < c && audio_file_var(program, n, &v) != 0; ++taken) cell(program, o + taken) = v;
        return static_cast<double>(taken);
    }
    if (n < 0 || !program.serialize_stream) return 0;

    if (program.serialize_writing) {
        std::string& stream = *program.serialize_stream;
        stream.reserve(stream.size() + static_cast<size_t>(c) * value_bytes);
        for (int64_t i = 0; i < c; ++i) {
            const int64_t index = o + i;
            append_value(stream, index < static_cast<int64_t>(program.memory_size) ? program.memory[index] : 0.0);
        }
        return static_cast<double>(c);
    }
    for (int64_t i = 0; i < c; ++i) {
        double v;
        if (!read_value(program, v)) return static_cast<double>(i);
        // Values past the end of the memory block are dropped.
        if (o + i < static_cast<int64_t>(program.memory_size)) program.memory[o + i] = v;
    }
    return static_cast<double>(c);
}

}  // namespace jsfx
