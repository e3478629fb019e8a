/*
 * Exercises the string built-ins through StringFixture. Its set and text write and read slots by
 * id, and its call and call_n pass plain numbers as pointer arguments. Strings are byte strings:
 * zeros inside a slot count toward the length and copy like any byte. strcmp stops at the first
 * zero, while match treats a zero as an ordinary byte. An id naming no slot reads as empty; as a
 * destination it, like a literal id, is left alone while the call still returns it. Lengths are
 * held near 16384 bytes, and the last test feeds NaN, infinities and near-limit values into every
 * argument for the sanitizer build.
 */
#include "jsfx/builtins_string.h"

#include <cmath>
#include <limits>

#include "jsfx/string_test_fixture.h"

namespace jsfx::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Exactly 16384 bytes, the length at which the limit in str_setlen, strcat and str_setchar starts
// to apply.
const std::string s16384(16384, 'x');

using StringBuiltins = StringFixture;

TEST_F(StringBuiltins, StrlenCountsBytesIncludingZeros) {
    set(3, std::string("\xC3\xA9t\0e", 5));
    // Five bytes, the embedded zero included; the literal holds a, a zero byte and b, three bytes
    // in all.
    EXPECT_EQ(call(jsfx::strlen, 3), 5);
    EXPECT_EQ(call(jsfx::strlen, literal_with_zero), 3);
    // A slot never written reads as length 0, and reading it does not create it.
    EXPECT_EQ(call(jsfx::strlen, 500), 0);    // never written
    EXPECT_EQ(call(jsfx::strlen, 5000), 0);   // names nothing
    EXPECT_EQ(prog.string_slots[500], nullptr);
}

struct SetlenCase {
    double length;
    std::string expected;
};

TEST_F(StringBuiltins, StrSetlenCutsOrPadsWithBlanksWithoutBias) {
    // Lengths truncate with no bias, so 2.9999 keeps two bytes, and padding uses spaces. Anything
    // past 16384, infinity included, stops at 16384, and negative or NaN lengths empty the string.
    const SetlenCase cases[] = {
        {2.9999, "ab"}, {5, "abc  "},    {-5, ""},  {nan, ""}, {-inf, ""},
        {20000, "abc" + std::string(16381, ' ')}, {inf, "abc" + std::string(16381, ' ')},
    };
    for (const auto& c : cases) {
        set(1, "abc");
        EXPECT_EQ(call(jsfx::str_setlen, 1, c.length), 1);
        EXPECT_EQ(text(1), c.expected) << c.length;
    }
    // A literal cannot be resized, but the call still returns its id.
    EXPECT_EQ(call(jsfx::str_setlen, literal_hello, 2), literal_hello);
    EXPECT_EQ(text(literal_hello), "hello");
}

struct CopyCase {
    const char* name;
    double (*fn)(Program&, double*, double*, double*);
    double dest, src, max;
    std::string expected;
};

TEST_F(StringBuiltins, CopyAndAppendWithMax) {
    // From another slot, a max that is 0, negative or NaN takes the whole source, and a max past
    // the length stops at the length. A missing source leaves the destination as it was.
    const CopyCase cases[] = {
        {"strncpy all with max 0", jsfx::strncpy, 1, 2, 0, "wxyz"},
        {"strncpy first 2", jsfx::strncpy, 1, 2, 2.9, "wx"},
        {"strncpy max past length", jsfx::strncpy, 1, 2, 1e300, "wxyz"},
        {"strncpy negative max", jsfx::strncpy, 1, 2, -0.5, "wxyz"},
        {"strncpy NaN max", jsfx::strncpy, 1, 2, nan, "wxyz"},
        {"strncpy self max 0 empties", jsfx::strncpy, 1, 1, 0, ""},
        {"strncpy self cuts", jsfx::strncpy, 1, 1, 2, "ab"},
        {"strncpy self negative keeps", jsfx::strncpy, 1, 1, -1, "abc"},
        {"strncpy self -inf keeps", jsfx::strncpy, 1, 1, -inf, "abc"},
        {"strncpy self inf keeps", jsfx::strncpy, 1, 1, inf, "abc"},
        {"strncpy from missing source", jsfx::strncpy, 1, 5000, 2, "abc"},
        {"strncat first 2", jsfx::strncat, 1, 2, 2, "abcwx"},
        {"strncat all with max 0", jsfx::strncat, 1, 2, 0, "abcwxyz"},
        {"strncat all with negative max", jsfx::strncat, 1, 2, -1e300, "abcwxyz"},
        {"strncat all with NaN max", jsfx::strncat, 1, 2, nan, "abcwxyz"},
        {"strncat all with inf max", jsfx::strncat, 1, 2, inf, "abcwxyz"},
        {"strncat self first 1", jsfx::strncat, 1, 1, 1, "abca"},
        {"strncat literal with zero", jsfx::strncat, 1, literal_with_zero, 0, std::string("abca\0b", 6)},
    };
    for (const auto& c : cases) {
        set(1, "abc");
        set(2, "wxyz");
        // Both functions return the destination id.
        EXPECT_EQ(call(c.fn, c.dest, c.src, c.max), c.dest) << c.name;
        EXPECT_EQ(text(1), c.expected) << c.name;
    }
}

TEST_F(StringBuiltins, StrcpyAndStrcatAliasing) {
    set(1, "abc");
    // Copying a slot onto itself leaves it unchanged, and appending it to itself exactly doubles
    // it.
    call(jsfx::strcpy, 1, 1);
    EXPECT_EQ(text(1), "abc");
    call(jsfx::strcat, 1, 1);
    EXPECT_EQ(text(1), "abcabc");
    call(jsfx::strcpy, 2, literal_with_zero);
    EXPECT_EQ(text(2), std::string("a\0b", 3));
    // Ids round to the nearest slot, so 0.7 names slot 1.
    call(jsfx::strcat, 0.7, 1.2);
    EXPECT_EQ(text(1), "abcabcabcabc");
}

TEST_F(StringBuiltins, StrcatStopsAppendingPastTheLimit) {
    set(1, s16384);
    set(2, "yz");
    call(jsfx::strcat, 1, 2);
    // At exactly 16384 bytes the append still happens, giving 16384 + 2.
    EXPECT_EQ(text(1).size(), 16386u);  // at the limit it still appends
    call(jsfx::strcat, 1, 2);
    // At 16386 bytes the destination is past the limit, so nothing is appended.
    EXPECT_EQ(text(1).size(), 16386u);
    // Only the destination's own length is checked, so 2 + 16386 makes 16388.
    call(jsfx::strcat, 2, 1);  // a short destination takes a long source whole
    EXPECT_EQ(text(2).size(), 16388u);
}

TEST_F(StringBuiltins, UnwritableDestinationsDoNothingButReturnTheirValue) {
    // Each id is a read-only literal or names no writable slot. Every call returns it and writes
    // nowhere.
    for (double dest : {literal_hello, 1024.0, 9999.0, 90002.0, 190002.0, -2.0, 1e300, -inf}) {
        EXPECT_EQ(call(jsfx::strcpy, dest, literal_empty), dest);
        EXPECT_EQ(call(jsfx::strcat, dest, literal_hello), dest);
        EXPECT_EQ(call_n(jsfx::sprintf, {dest, literal_hello}), dest);
        EXPECT_EQ(call_n(jsfx::str_setchar, {dest, 0, 65}), dest);
    }
    EXPECT_EQ(text(literal_hello), "hello");
}

TEST_F(StringBuiltins, WritingCreatesTheSlotEvenWhenNothingIsCopied) {
    // A writable id gets its slot on first write even though the source is missing, so it becomes
    // an empty string.
    call(jsfx::strcpy, 7, 5000);
    ASSERT_NE(prog.string_slots[7], nullptr);
    EXPECT_EQ(text(7), "");
}

struct SubstrCase {
    std::vector<double> offset_and_max;
    std::string expected;
};

TEST_F(StringBuiltins, StrcpySubstrCountsFromEitherEnd) {
    // A negative offset counts from the end, so -3 of hello starts at the first l. A negative max
    // drops that many bytes from the end of what is left, so {-3, -1} gives ll. Offsets truncate,
    // 4.99 becoming 4. An offset before the start clamps to 0, one past the end gives empty, and a
    // NaN max gives empty.
    const SubstrCase cases[] = {
        {{-3}, "llo"},       {{-3, -1}, "ll"},    {{0, 0}, ""},        {{10}, ""},
        {{1, 3}, "ell"},     {{1, -1}, "ell"},    {{-100}, "hello"},   {{nan}, "hello"},
        {{1e300}, ""},       {{-1e300}, "hello"}, {{-inf, 2}, "he"},   {{0, nan}, ""},
        {{0, 1e300}, "hello"}, {{0, -2147483648.0}, ""}, {{0, -inf}, ""}, {{0, -2147483647.0}, ""},
        {{4.99}, "o"},       {{-0.5}, "hello"},
    };
    for (const auto& c : cases) {
        set(1, "old");
        // The arguments are the destination, the source, then the offset and the optional max.
        std::vector<double> args = {1, literal_hello};
        args.insert(args.end(), c.offset_and_max.begin(), c.offset_and_max.end());
        EXPECT_EQ(call_n(jsfx::strcpy_substr, args), 1);
        EXPECT_EQ(text(1), c.expected) << c.offset_and_max[0];
    }
}

TEST_F(StringBuiltins, StrcpySubstrOnItselfAndItsRejections) {
    set(1, "hello");
    // Reading and writing the same slot works: offset 1 and max 3 of hello leave ell, and the last
    // two bytes of that leave ll.
    call_n(jsfx::strcpy_substr, {1, 1, 1, 3});
    EXPECT_EQ(text(1), "ell");
    call_n(jsfx::strcpy_from, {1, 1, -2});
    EXPECT_EQ(text(1), "ll");

    // With no offset the call returns 0 and leaves the destination alone.
    EXPECT_EQ(call_n(jsfx::strcpy_substr, {1, literal_hello}), 0);
    EXPECT_EQ(text(1), "ll");
    // A missing source returns the destination id without touching it.
    EXPECT_EQ(call_n(jsfx::strcpy_substr, {1, 5000, 0}), 1);  // missing source
    EXPECT_EQ(text(1), "ll");
}

TEST_F(StringBuiltins, StrGetcharReadsUnsignedBytes) {
    set(1, "abc\xC8");
    const std::pair<double, double> cases[] = {
        {0, 'a'}, {-1, 0xC8}, {-4, 'a'}, {-5, 0}, {4, 0}, {2.99, 'c'}, {-0.5, 0},
        {nan, 'a'}, {inf, 0}, {-inf, 0}, {1e300, 0}, {-1e300, 0},
    };
    for (const auto& [pos, expected] : cases) EXPECT_EQ(call_n(jsfx::str_getchar, {1, pos}), expected) << pos;
    EXPECT_EQ(call_n(jsfx::str_getchar, {1, 0, 0}), 0);
    EXPECT_EQ(call_n(jsfx::str_getchar, {5000, 0}), 0);
}

TEST_F(StringBuiltins, StrSetcharReplacesOrAppends) {
    struct Case {
        double pos, value;
        std::string expected;
    };
    const Case cases[] = {
        {3, 65, "abcA"},     {4, 65, "abc"},        {-1, 'z', "abz"},   {-3, 'z', "zbc"},
        {-4, 'z', "abc"},    {0, -1, "\xFF" "bc"},  {0, 256 + 'q', "qbc"}, {0, nan, std::string("\0bc", 3)},
        {0, 1e300, "\xFF" "bc"}, {0, -1e300, std::string("\0bc", 3)}, {inf, 65, "abc"}, {-inf, 65, "abc"},
    };
    for (const auto& c : cases) {
        set(1, "abc");
        EXPECT_EQ(call_n(jsfx::str_setchar, {1, c.pos, c.value}), 1);
        EXPECT_EQ(text(1), c.expected) << c.pos << " " << c.value;
    }
    set(1, "abc");
    // Four arguments are accepted, with the fourth ignored; five, or just two, return 0 and change
    // nothing.
    EXPECT_EQ(call_n(jsfx::str_setchar, {1, 0, 65, 99}), 1);  // fourth argument ignored
    EXPECT_EQ(text(1), "Abc");
    EXPECT_EQ(call_n(jsfx::str_setchar, {1, 0, 66, 0, 0}), 0);
    EXPECT_EQ(call_n(jsfx::str_setchar, {1, 0}), 0);
    EXPECT_EQ(text(1), "Abc");

    set(1, s16384);
    // At 16384 bytes one more byte may be appended; at 16385 the append is refused.
    call_n(jsfx::str_setchar, {1, 16384, 65});
    EXPECT_EQ(text(1).size(), 16385u);
    call_n(jsfx::str_setchar, {1, 16385, 65});
    EXPECT_EQ(text(1).size(), 16385u);
}

TEST_F(StringBuiltins, CompareUpToTheFirstZeroByte) {
    set(1, "abc");
    set(2, "abd");
    set(3, "ABC");
    set(4, "\xC4");
    set(5, "\xE4");
    EXPECT_LT(call(jsfx::strcmp, 1, 2), 0);
    EXPECT_GT(call(jsfx::strcmp, 2, 1), 0);
    EXPECT_NE(call(jsfx::strcmp, 1, 3), 0);
    EXPECT_EQ(call(jsfx::stricmp, 1, 3), 0);
    EXPECT_LT(call(jsfx::stricmp, 3, 2), 0);
    // 0xC4 and 0xE4 differ only in bit 5 but are not ASCII letters, so stricmp keeps them apart.
    EXPECT_NE(call(jsfx::stricmp, 4, 5), 0);  // only ASCII letters fold
    set(6, "a");
    // The literal is compared only up to its zero byte, which leaves a, equal to slot 6.
    EXPECT_EQ(call(jsfx::strcmp, literal_with_zero, 6), 0);
    EXPECT_EQ(call(jsfx::strcmp, 5000, literal_empty), 0);  // missing reads as empty
    // A missing slot compares as empty, so any non-empty string is greater.
    EXPECT_GT(call(jsfx::stricmp, 1, 5000), 0);
}

TEST_F(StringBuiltins, SprintfWritesTheDestination) {
    set(1, "old");
    EXPECT_EQ(call_n(jsfx::sprintf, {1, literal_hello}), 1);
    EXPECT_EQ(text(1), "hello");

    set(2, "%s-%d");
    set(3, "x");
    // The format is read before the destination is overwritten, so slot 2 formats to x-7.
    call_n(jsfx::sprintf, {2, 2, 3, 7});  // the format is the destination
    EXPECT_EQ(text(2), "x-7");
    set(2, "<%s>");
    // The %s argument is also taken from the old contents, which puts the old text inside the
    // brackets.
    call_n(jsfx::sprintf, {2, 2, 2});  // and also the %s argument
    EXPECT_EQ(text(2), "<<%s>>");

    set(1, "keep");
    set(4, "%5-d");
    // %5-d is refused as a format, and the destination keeps its old text.
    call_n(jsfx::sprintf, {1, 4, 3});
    EXPECT_EQ(text(1), "keep");
    // Without a format argument sprintf returns 0.
    EXPECT_EQ(call_n(jsfx::sprintf, {1}), 0);
    // A missing format still creates slot 9, empty, and the call returns its id.
    EXPECT_EQ(call_n(jsfx::sprintf, {9, 5000}), 9);  // missing format
    ASSERT_NE(prog.string_slots[9], nullptr);
    EXPECT_EQ(text(9), "");
}

TEST_F(StringBuiltins, PrintfWritesToStandardOutput) {
    set(1, "v=%d\n");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(call_n(jsfx::printf, {1, 42}), 0);
    call_n(jsfx::printf, {literal_with_zero});
    set(2, "%q");
    call_n(jsfx::printf, {2});
    call_n(jsfx::printf, {5000});
    // The literal prints all three of its bytes, zero included, while %q and a missing format
    // print nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string("v=42\na\0b", 8));
}

TEST_F(StringBuiltins, MatchAndMatchi) {
    struct Case {
        const char* pattern;
        const char* text;
        double match, matchi;
    };
    // * matches any run, even an empty one, and ? matches one byte; matchi also folds case, as ABC
    // against abc shows.
    const Case cases[] = {
        {"a*c", "abbc", 1, 1}, {"a+c", "ac", 0, 0}, {"a?c", "abc", 1, 1}, {"ABC", "abc", 0, 1},
        {"a*?", "a", 1, 1},    {"a*?*", "a", 0, 0}, {"a**", "a", 1, 1},   {"*", "", 1, 1},
    };
    for (const auto& c : cases) {
        set(1, c.pattern);
        set(2, c.text);
        EXPECT_EQ(call(jsfx::match, 1, 2), c.match) << c.pattern << " " << c.text;
        EXPECT_EQ(call(jsfx::matchi, 1, 2), c.matchi) << c.pattern << " " << c.text;
    }
    // A missing pattern or a missing text never matches.
    EXPECT_EQ(call(jsfx::match, 5000, 2), 0);
    EXPECT_EQ(call(jsfx::match, 1, 5000), 0);
    set(3, std::string("a\0*", 3));
    // The pattern a, zero, * matches the literal a, zero, b because the zero byte is matched like
    // any other.
    EXPECT_EQ(call(jsfx::match, 3, literal_with_zero), 1);  // zero bytes are ordinary bytes
}

// Every entry point takes any number in any argument without undefined
// behaviour; the sanitizer build turns any overflow into a failure.
TEST_F(StringBuiltins, HostileNumbersInEveryArgument) {
    // NaN, the infinities, values just past the int32 limits, 2^32 and -0.0 cover conversions that
    // could overflow; 1 is an ordinary value.
    const double values[] = {nan, inf, -inf, 1e300, -1e300, 2147483647.5, -2147483648.5, 4294967296.0, -0.0, 1};
    using Fixed2 = double (*)(Program&, double*, double*);
    using Fixed3 = double (*)(Program&, double*, double*, double*);
    using VarArg = double (*)(Program&, int, double* const*);
    const Fixed2 fixed2[] = {jsfx::str_setlen, jsfx::strcat, jsfx::strcpy, jsfx::strcmp,
                             jsfx::stricmp,    jsfx::match,  jsfx::matchi};
    const Fixed3 fixed3[] = {jsfx::strncat, jsfx::strncpy};
    // These take an argument count, so each is called with four and with three arguments.
    const VarArg var_args[] = {jsfx::strcpy_substr, jsfx::str_getchar, jsfx::str_setchar};
    set(1, "%d%x%u%c%C%s%5.2f%e%g");
    for (double v : values) {
        set(0, "abc");
        call(jsfx::strlen, v);
        for (auto fn : fixed2) {
            call(fn, v, 0);
            call(fn, 0, v);
        }
        for (auto fn : fixed3) {
            call(fn, v, 0, 0);
            call(fn, 0, v, 0);
            call(fn, 0, 0, v);
        }
        for (auto fn : var_args) {
            for (int at = 0; at < 4; ++at) {
                // The test value goes to each position in turn, with the other arguments 0.
                std::vector<double> args = {0, 0, 0, 0};
                args[at] = v;
                call_n(fn, args);
                args.resize(3);
                call_n(fn, args);
            }
        }
        // Slot 1 holds a format with nine conversions, each fed the test value. The next two calls
        // put the value in the destination, then in the format position.
        call_n(jsfx::sprintf, {2, 1, v, v, v, v, v, v, v, v, v});
        call_n(jsfx::sprintf, {v, 1, v});
        call_n(jsfx::sprintf, {2, v});
    }
    SUCCEED();
}

}  // namespace
}  // namespace jsfx::test
