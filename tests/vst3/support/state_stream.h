/*
 * Builds plug-in state streams byte by byte for tests. StateBuilder appends raw fields in host
 * byte order. state_stream assembles a complete stream from values, a blob and an optional bypass
 * field. malformed_states turns out broken variants, each named for the rule it breaks, mostly by
 * truncating a good stream or writing a bad header field.
 */
#pragma once
// Hand-made "JSFXVST3" state streams, valid and malformed.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace jsfx::test {

// Each call appends to bytes and returns the builder, so fields chain in stream order.
class StateBuilder {
public:
    StateBuilder& raw(const void* data, size_t size) {
        bytes.append(static_cast<const char*>(data), size);
        return *this;
    }
    StateBuilder& magic(const char* text = "JSFXVST3") { return raw(text, 8); }
    StateBuilder& u32(uint32_t v) { return raw(&v, 4); }  // little-endian host
    StateBuilder& i32(int32_t v) { return raw(&v, 4); }
    StateBuilder& f64(double v) { return raw(&v, 8); }
    StateBuilder& value(int32_t number, double v) { return i32(number).f64(v); }
    // A blob is its byte length as a u32 followed by the bytes themselves; the length is cast down
    // to 32 bits.
    StateBuilder& blob(const std::string& b) { return u32(static_cast<uint32_t>(b.size())).raw(b.data(), b.size()); }

    std::string bytes;
};

// A complete stream: version 1, the values, the blob and, unless negative, the bypass field.
inline std::string state_stream(const std::vector<std::pair<int32_t, double>>& values, const std::string& blob,
                                int32_t bypass = 0, uint32_t version = 1) {
    StateBuilder b;
    // Header order is magic, version, value count; each value then takes 12 bytes, a 4-byte number
    // and an 8-byte double.
    b.magic().u32(version).u32(static_cast<uint32_t>(values.size()));
    for (const auto& [number, v] : values) b.value(number, v);
    b.blob(blob);
    if (bypass >= 0) b.i32(bypass);
    return b.bytes;
}

struct MalformedState {
    const char* name;
    std::string bytes;
};

inline std::vector<MalformedState> malformed_states() {
    // The good stream is 52 bytes: 8 magic, 4 version, 4 count, 24 for two values, 4 blob length,
    // 4 blob and 4 bypass. The cuts below are offsets into it: 34 ends inside the second value's
    // double, and 40 ends just before the blob length.
    const std::string good = state_stream({{1, 2.0}, {2, 50.0}}, "abcd", 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    return {
        {"empty", ""},
        {"short magic", "JSFX"},
        {"wrong magic", StateBuilder().magic("JSFXVST2").u32(1).u32(0).u32(0).bytes},
        {"version 0", state_stream({}, "", 0, 0)},
        {"no count", StateBuilder().magic().u32(1).bytes},
        {"count 4097", StateBuilder().magic().u32(1).u32(4097).bytes},
        {"huge count", StateBuilder().magic().u32(1).u32(0xFFFFFFFF).bytes},
        {"truncated value list", good.substr(0, 8 + 4 + 4 + 12 + 6)},
        {"missing blob length", good.substr(0, 8 + 4 + 4 + 24)},
        {"blob above 64 MiB", StateBuilder().magic().u32(1).u32(0).u32(67108865).bytes},
        {"truncated blob", StateBuilder().magic().u32(1).u32(0).u32(1000).raw("xyz", 3).bytes},
        {"NaN value", state_stream({{1, 2.0}, {2, nan}}, "", 0)},
        {"infinite value", state_stream({{3, -inf}}, "", 0)},
    };
}

}  // namespace jsfx::test
