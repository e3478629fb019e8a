/*
 * Reads and writes the processor's state stream through IBStreamer in little-endian order.
 * parse_state checks the fields in stream order and stops at the first one that fails, appending
 * slider values to the caller's vector. write_state emits the same fields and tells whether every
 * write completed.
 */
#include "vst3/state_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/source/fstreamer.h"

namespace jsfx::vst3 {

bool parse_state(Steinberg::IBStream* stream, std::vector<SliderValue>& values, std::string& blob, bool* bypass) {
    if (!stream) return false;
    Steinberg::IBStreamer in(stream, kLittleEndian);

    char magic[sizeof(state_magic)];
    if (in.readRaw(magic, sizeof(magic)) != static_cast<Steinberg::TSize>(sizeof(magic))) return false;
    if (std::memcmp(magic, state_magic, sizeof(magic)) != 0) return false;

    Steinberg::uint32 version = 0;
    // Any nonzero version is accepted, and its fields are read the same way.
    if (!in.readInt32u(version) || version == 0) return false;

    Steinberg::uint32 count = 0;
    // The count is checked before reserving, so the reserve asks for at most 4096 more entries.
    if (!in.readInt32u(count) || count > max_state_values) return false;
    // Values are appended, not replaced, so entries already in the vector stay in front.
    values.reserve(values.size() + count);
    for (Steinberg::uint32 i = 0; i < count; ++i) {
        SliderValue value;
        if (!in.readInt32(value.number) || !in.readDouble(value.value)) return false;
        if (!std::isfinite(value.value)) return false;
        values.push_back(value);
    }

    Steinberg::uint32 length = 0;
    if (!in.readInt32u(length) || length > max_state_blob) return false;
    // Read in slices, so a truncated stream that claims a huge blob costs no huge allocation.
    constexpr size_t slice = size_t{1} << 20;
    blob.clear();
    // A stream that claims 64 MiB but holds only 10 bytes fails after a single 1 MiB growth.
    while (blob.size() < length) {
        const size_t start = blob.size();
        const size_t n = std::min<size_t>(slice, length - start);
        blob.resize(start + n);
        if (in.readRaw(blob.data() + start, static_cast<Steinberg::TSize>(n)) != static_cast<Steinberg::TSize>(n))
            return false;
    }

    if (bypass) {
        Steinberg::int32 flag = 0;
        *bypass = in.readInt32(flag) && flag != 0;
    }
    return true;
}

bool write_state(Steinberg::IBStream* stream, const std::vector<SliderValue>& values, const std::string& blob,
                 bool bypass) {
    // The limits are checked before anything is written, so a refused input leaves the stream
    // untouched.
    if (!stream || values.size() > max_state_values || blob.size() > max_state_blob) return false;
    Steinberg::IBStreamer out(stream, kLittleEndian);
    bool ok = out.writeRaw(state_magic, sizeof(state_magic)) == static_cast<Steinberg::TSize>(sizeof(state_magic));
    ok = ok && out.writeInt32u(state_version);
    ok = ok && out.writeInt32u(static_cast<Steinberg::uint32>(values.size()));
    // After the first failed write the && short-circuits, and no further writes are tried.
    for (const SliderValue& value : values) ok = ok && out.writeInt32(value.number) && out.writeDouble(value.value);
    ok = ok && out.writeInt32u(static_cast<Steinberg::uint32>(blob.size()));
    // An empty blob writes only its zero length.
    if (!blob.empty())
        ok = ok && out.writeRaw(blob.data(), static_cast<Steinberg::TSize>(blob.size())) ==
                       static_cast<Steinberg::TSize>(blob.size());
    ok = ok && out.writeInt32(bypass ? 1 : 0);
    return ok;
}

}  // namespace jsfx::vst3
