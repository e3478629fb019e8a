// The "JSFXVST3" state stream: layout, optional fields and malformed input.
#include <gtest/gtest.h>

#include "vst3/state_codec.h"
#include "vst3/support/host_objects.h"
#include "vst3/support/state_stream.h"

namespace jsfx::vst3 {
namespace {

using test::ByteStream;

struct Parsed {
    bool ok = false;
    std::vector<SliderValue> values;
    std::string blob;
    bool bypass = false;
};

Parsed parse(const std::string& bytes) {
    ByteStream stream(bytes);
    Parsed result;
    result.bypass = true;  // must be overwritten
    result.ok = parse_state(&stream, result.values, result.blob, &result.bypass);
    return result;
}

TEST(StateCodec, WritesTheDocumentedLayout) {
    ByteStream stream;
    ASSERT_TRUE(write_state(&stream, {{1, 2.0}, {10, -3.5}}, std::string("\0ab", 3), true));
    EXPECT_EQ(stream.bytes, test::state_stream({{1, 2.0}, {10, -3.5}}, std::string("\0ab", 3), 1));
    EXPECT_EQ(stream.bytes.size(), 8u + 4 + 4 + 24 + 4 + 3 + 4);
}

TEST(StateCodec, RoundTrip) {
    ByteStream stream;
    ASSERT_TRUE(write_state(&stream, {{3, 0.25}, {7, 300.0}}, "blob", false));
    const Parsed p = parse(stream.bytes);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.values.size(), 2u);
    EXPECT_EQ(p.values[1].number, 7);
    EXPECT_EQ(p.values[1].value, 300.0);
    EXPECT_EQ(p.blob, "blob");
    EXPECT_FALSE(p.bypass);
}

TEST(StateCodec, AcceptedVariants) {
    struct Case {
        const char* name;
        std::string bytes;
        bool bypass;
    } cases[] = {
        {"no bypass field", test::state_stream({{1, 1.0}}, "x", -1), false},
        {"truncated bypass field", test::state_stream({{1, 1.0}}, "x", -1) + "\x01\x00", false},
        {"bypass 7 means on", test::state_stream({}, "", 7), true},
        {"version 7", test::state_stream({}, "", 1, 7), true},
        {"4096 values", [] {
             test::StateBuilder b;
             b.magic().u32(1).u32(4096);
             for (int i = 0; i < 4096; ++i) b.value(i, 0.5);
             return b.blob("").i32(0).bytes;
         }(), false},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.bytes);
        EXPECT_TRUE(p.ok) << c.name;
        EXPECT_EQ(p.bypass, c.bypass) << c.name;
    }
}

TEST(StateCodec, RefusesMalformedStreams) {
    for (const auto& c : test::malformed_states()) EXPECT_FALSE(parse(c.bytes).ok) << c.name;
    std::vector<SliderValue> values;
    std::string blob;
    EXPECT_FALSE(parse_state(nullptr, values, blob, nullptr));
}

TEST(StateCodec, ReportsAFailedWrite) {
    const std::string blob(1000, 'b');
    for (size_t limit : {size_t{0}, size_t{7}, size_t{20}, size_t{900}, size_t{8 + 4 + 4 + 12 + 4 + 1000}}) {
        ByteStream stream;
        stream.write_limit = limit;
        EXPECT_FALSE(write_state(&stream, {{1, 1.0}}, blob, true)) << limit;
    }
}

}  // namespace
}  // namespace jsfx::vst3
