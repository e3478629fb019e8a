// UTF-8 <-> UTF-16 conversion of texts that cross the VST 3 interfaces.
#include <gtest/gtest.h>

#include "sdk/string_convert.h"

namespace {

using VST3::StringConvert::convert;

TEST(StringConvert, RoundTrips) {
    // Each text must come back byte for byte after a trip through UTF-16: the empty string, plain
    // ASCII, non-Latin letters, and a four-byte sequence between two ASCII letters.
    for (const std::string text : {"", "Attack", "Имя пресета", "x\xF0\x9F\x8E\xB8y"}) {
        EXPECT_EQ(convert(convert(text)), text);
    }
    // A four-byte UTF-8 sequence becomes two UTF-16 units, a surrogate pair.
    EXPECT_EQ(convert(std::string("\xF0\x9F\x8E\xB8")), (std::u16string{0xD83C, 0xDFB8}));
}

TEST(StringConvert, MalformedInputBecomesReplacementCharacters) {
    // One malformed sequence becomes one U+FFFD, and the valid bytes around it are kept.
    EXPECT_EQ(convert(std::string("a\xFF" "b")), u"a\uFFFDb");
    EXPECT_EQ(convert(std::string("\xE2\x82")), u"\uFFFD");             // truncated sequence
    EXPECT_EQ(convert(std::string("\xC0\xAF")), u"\uFFFD");             // overlong
    EXPECT_EQ(convert(std::string("\xED\xA0\x80")), u"\uFFFD");         // encoded surrogate
    // A lone surrogate in UTF-16 comes out as the three-byte UTF-8 form of U+FFFD.
    EXPECT_EQ(convert(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" "b");
}

// A buffer of 4 units holds 3 characters and the terminator.
TEST(StringConvert, FixedSizeBuffers) {
    Steinberg::Vst::TChar out[4];
    ASSERT_TRUE(convert(std::string("abcdef"), out, 4));
    EXPECT_EQ(convert(out), "abc");
    // Two ASCII units plus a two-unit pair plus the terminator need 5 units, so the pair is
    // dropped whole rather than split.
    ASSERT_TRUE(convert(std::string("ab\xF0\x9F\x8E\xB8"), out, 4));  // the pair would not fit whole
    EXPECT_EQ(convert(out), "ab");
    // A zero-size buffer is refused, and `out` still holds "ab" from the line above.
    EXPECT_FALSE(convert(std::string("a"), out, 0));
    // The length argument reads only 1 unit of "ab".
    EXPECT_EQ(convert(out, 1), "a");
    const Steinberg::Vst::TChar* none = nullptr;
    EXPECT_EQ(convert(none), "");
}

}  // namespace
