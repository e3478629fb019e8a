/*
 * Tests format_string, which expands printf-style conversions over an array of double pointers
 * into a std::string, and format_into, which writes into a caller's buffer of format_buffer_size
 * bytes. The FormatString fixture sets string slots through StringFixture and wraps every call in
 * format(). That wrapper checks two things each time: a failed call leaves the output untouched,
 * and a successful call returns the output's length. The cases cover conversion results, rejected
 * formats, the caps on a single conversion and on the whole output, agreement with snprintf, and
 * output that uses '.' as the decimal point whatever locale is in force.
 */
#include "jsfx/format_string.h"

#include <locale.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "jsfx/convert.h"
#include "jsfx/string_test_fixture.h"

namespace jsfx::test {
namespace {

// Argument values for the cases that feed NaN and infinity to integer, character and
// floating-point conversions.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class FormatString : public StringFixture {
protected:
    // The formatted text, or "<error>" when format_string fails.
    std::string format(std::string_view fmt, std::vector<double> values) {
        // The pointers aim into the by-value copy `values`, which outlives the call, so the
        // formatter can read arguments and could write them without touching the caller's vector.
        std::vector<double*> pointers;
        for (double& v : values) pointers.push_back(&v);
        // A sentinel: on failure the expectation below checks that format_string did not assign a
        // partial result to `out`.
        std::string out = "<unchanged>";
        // The format is passed as a begin and end pointer, so an embedded NUL in `fmt` is part of
        // the format rather than its end.
        const int length = format_string(prog, fmt.data(), fmt.data() + fmt.size(), out,
                                         static_cast<int>(pointers.size()), pointers.data());
        if (length < 0) {
            EXPECT_EQ(out, "<unchanged>");
            return "<error>";
        }
        // On success the returned length must equal the size of the text produced.
        EXPECT_EQ(static_cast<size_t>(length), out.size());
        return out;
    }
};

// `prefix`, then `count` copies of `fill`, then `suffix`.
std::string run_of(std::string_view prefix, size_t count, char fill, std::string_view suffix = "") {
    std::string s(prefix);
    s.append(count, fill);
    s.append(suffix);
    return s;
}

// "%", `zeros` zero modifiers, "d".
std::string zero_modifiers(size_t zeros) {
    // For example, zeros = 3 gives "%000d": the string starts as five '0's and then takes '%' at
    // the front and 'd' at the back.
    std::string f(zeros + 2, '0');
    f.front() = '%';
    f.back() = 'd';
    return f;
}

// One conversion check: a format, its argument values and the exact text expected.
struct Case {
    std::string format;
    std::vector<double> values;
    std::string expected;
};

TEST_F(FormatString, Conversions) {
    set(0, "slot zero");
    // Integer conversions truncate toward zero. Out-of-range values saturate to the int limits,
    // and NaN becomes 0. %C packs up to four bytes from the high end, and a zero byte between them
    // shows as a space. %c ignores width. %s takes a string id, prints "" for an unknown id, and
    // reads slot zero when the argument is missing, because missing arguments count as 0. A single
    // conversion stops at 63 characters, as "%.70f" shows. A conversion of 127 characters is still
    // accepted.
    const Case cases[] = {
        {"%5.2f", {3.14159}, " 3.14"},
        {"%d", {-3.7}, "-3"},
        {"%i", {2.9999}, "2"},
        {"%x", {-1}, "ffffffff"},
        {"%X", {255}, "FF"},
        {"%u", {-1}, "4294967295"},
        {"%d|%d|%d|%d", {1e300, -1e300, nan, inf}, "2147483647|-2147483648|0|2147483647"},
        {"%+d|% d|%-4d|%04d|%.3d|%00d", {5, 5, 5, -5, 5, 3}, "+5| 5|5   |-005|005|3"},
        {"%e|%E", {1234.5, 1234.5}, "1.234500e+03|1.234500E+03"},
        {"%g|%G|%.f|%f", {0.0001, 1e-10, 2.7, inf}, "0.0001|1E-10|3|inf"},
        {"%+.1f", {-0.04}, "-0.0"},
        {"%%|100%% %d", {3}, "%|100% 3"},
        {"%C", {65 * 256 + 66}, "AB"},
        {"%C", {65 * 65536 + 66}, "A B"},
        {"%C", {0x41000042}, "A  B"},
        {"%C|%C|%C|%C", {0, -5, nan, 65.9}, " | | |A"},
        {"%C%C", {4294967295.0, inf}, std::string(8, '\xFF')},
        {"%c%5c%-3c", {65, 66, 67}, "ABC"},
        {"%c%c%c", {-1, 0, 1e300}, std::string("\xFF\0\xFF", 3)},
        {"%s", {literal_with_zero}, std::string("a\0b", 3)},
        {"%5s|%.2s|%-6s|%S", {literal_with_zero, literal_hello, literal_hello, literal_hello}, "    a|he|hello |hello"},
        {"[%s][%s]", {5000, -1e300}, "[][]"},
        {"%d %d %s", {7}, "7 0 slot zero"},
        {std::string("a\0%d", 4), {5}, std::string("a\0" "5", 3)},
        {"%.70f", {1}, run_of("1.", 61, '0')},
        {zero_modifiers(125), {5}, "5"},
    };
    // The format is streamed into any failure message so that a failing case can be identified.
    for (const auto& c : cases) EXPECT_EQ(format(c.format, c.values), c.expected) << c.format;
}

TEST_F(FormatString, MalformedFormatsFail) {
    // Each of these is rejected. Rejected forms include flags after a width, a second precision, a
    // trailing '%', an unknown conversion, a length modifier such as 'l', and any two of '-', '+'
    // and ' ' together. A '+' followed by a zero pad, as in the snprintf comparison below, is
    // accepted.
    for (const char* f : {"%-+5d", "%5-d", "%2.3.4f", "abc%", "%q", "%5 d", "%+-d", "% -d", "%ld", "%5%", "%.",
                          "%-"}) {
        EXPECT_EQ(format(f, {1}), "<error>") << f;
    }
    // A conversion of 128 characters (126 zeros) is one past the longest accepted, so the whole
    // call fails.
    EXPECT_EQ(format(zero_modifiers(126), {5}), "<error>");
}

TEST_F(FormatString, OutputLimits) {
    set(1, std::string(20000, 's'));
    set(2, "ab");
    // Slot 1 holds 20000 characters, but one %s stops the output at 16382 characters, with or
    // without a width.
    EXPECT_EQ(format("%s", {1}).size(), 16382u);
    EXPECT_EQ(format("%5s", {1}).size(), 16382u);
    EXPECT_EQ(format(std::string(100, 'x') + "%s", {1}).size(), 16382u);
    EXPECT_EQ(format(std::string(100, 'x') + "%.20000s", {1}).size(), 16382u);
    EXPECT_EQ(format("%s%s", {1, 2}).size(), 16382u);  // the second %s comes after the cut-off
    // Literal text alone is cut at 16256 characters, a lower limit than the one %s runs to.
    EXPECT_EQ(format(std::string(20000, 'x'), {}).size(), 16256u);
    // A conversion that starts below 16256 may finish past it: 16250 + 9 digits gives 16259, and
    // the second %d is not started.
    EXPECT_EQ(format(std::string(16250, 'x') + "%d%d", {123456789, 5}).size(), 16259u);
    // The first %c lands at 16255 and brings the length to 16256, so the second %c is dropped.
    EXPECT_EQ(format(std::string(16255, 'x') + "%c%c", {65, 66}).size(), 16256u);
    // Left-justified padding also stops at 16382: "ab" plus 16380 spaces, and the trailing '|' no
    // longer fits.
    EXPECT_EQ(format("%-20000s|", {2}), run_of("ab", 16380, ' '));
    // Right-justified padding fills all 16382 characters before "ab" would be written, so only
    // spaces remain.
    EXPECT_EQ(format("%20000s|", {2}), std::string(16382, ' '));
}

// Widths and precisions far beyond what can be kept come out as the C
// formatter would lay them out, without it padding gigabytes.
TEST_F(FormatString, HugeWidthsAndPrecisions) {
    set(1, "hello");
    // Numeric results come out as the first 63 characters of the full layout: padding, sign and
    // zeros are truncated rather than built. A %s width is capped at 16382, while a %s precision
    // larger than the string just prints the whole string.
    const Case cases[] = {
        {"%2000000000d", {5}, std::string(63, ' ')},
        {"%-99999999999d|", {5}, run_of("5", 62, ' ', "|")},
        {"%.2000000000f", {1}, run_of("1.", 61, '0')},
        {"%099999999999.3f", {-1}, run_of("-", 62, '0')},
        {"%.99999999999d", {-7}, run_of("-", 62, '0')},
        {"%2000000000s", {1}, std::string(16382, ' ')},
        {"%.99999999999s", {1}, "hello"},
        {"%-2000000000.3s|", {1}, run_of("hel", 16379, ' ')},  // no room for the |
    };
    // The format is streamed into any failure message so that a failing case can be identified.
    for (const auto& c : cases) EXPECT_EQ(format(c.format, c.values), c.expected) << c.format;
}

// Below the sizes the C formatter can still be asked for, the laid-out path
// gives exactly its output.
TEST_F(FormatString, LargeWidthsAndPrecisionsMatchTheCFormatter) {
    // Flag, width and precision combinations, each crossed with every numeric conversion and the
    // values below.
    const char* modifiers[] = {"300",      "-300",      "0300",      "+0300",     " 1000", "5000",
                               "-5000",    ".300",      ".1000",     ".3000",     "5000.300", "05000.3000",
                               "-400.2000", "+.1200",   "0.1000",    "2000.70",   "01200.1100", " 0.257"};
    // The values cover zero, signs, an int overflow, the largest and smallest magnitudes, a
    // subnormal, an inexact fraction, both infinities and NaN.
    const double values[] = {0, 3.7, -3.7, 123456789, -1e300, 1e300, 5e-324, 0.1, 2.0 / 3, inf, -inf, nan};
    // 64 KiB is enough for snprintf to write any of these formats in full, including a 5000 width
    // with a 3000 precision.
    std::vector<char> reference(1 << 16);
    for (const char* m : modifiers) {
        for (char conversion : std::string("duxXeEfgG")) {
            const std::string f = std::string("%") + m + conversion;
            for (double v : values) {
                // The references get ints made by to_int, so they match only if format_string
                // turns doubles into ints the same way. The unsigned conversions reuse that int's
                // bits.
                if (conversion == 'd')
                    std::snprintf(reference.data(), reference.size(), f.c_str(), to_int(v));
                else if (std::strchr("uxX", conversion))
                    std::snprintf(reference.data(), reference.size(), f.c_str(), static_cast<unsigned>(to_int(v)));
                else
                    std::snprintf(reference.data(), reference.size(), f.c_str(), v);
                // The reference is cut to the 63 characters that a single numeric conversion
                // keeps.
                const std::string expected(reference.data(), std::min<size_t>(63, std::strlen(reference.data())));
                EXPECT_EQ(format(f, {v}), expected) << f << " " << v;
            }
        }
        set(1, std::string(3000, 'q') + "end");
        set(2, "hi");
        // Id 1 is a 3003-character string and id 2 is a short one. Neither reaches the 16382 limit
        // with these widths, so the %s output must equal snprintf's output in full.
        for (double id : {1.0, 2.0}) {
            const std::string f = std::string("%") + m + "s";
            std::snprintf(reference.data(), reference.size(), f.c_str(), text(id).c_str());
            EXPECT_EQ(format(f, {id}), std::string(reference.data())) << f;
        }
    }
}

// Makes a locale whose decimal point is ',' (de_DE) the process locale and
// returns true, or returns false with the "C" locale kept. When none is
// installed one is compiled into the test's temporary folder. (setlocale
// rather than newlocale: glibc's newlocale leaks its LOCPATH list.)
bool enter_comma_locale() {
    // A name counts only if setlocale accepts it and it really uses ',' as the decimal point.
    // Otherwise the process is put back to "C" before the next name is tried.
    const auto try_locale = [](const char* name) {
        if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) return true;
        std::setlocale(LC_ALL, "C");
        return false;
    };
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
        if (try_locale(name)) return true;
    // The compiled locale goes under KALTROP_TEST_TMP when that is set, else under the system
    // temporary directory.
    const char* tmp = std::getenv("KALTROP_TEST_TMP");
    const std::filesystem::path dir =
        std::filesystem::path(tmp ? tmp : std::filesystem::temp_directory_path().string()) / "locales";
    const std::filesystem::path compiled = dir / "de_DE.UTF-8";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A previous run's compiled locale is reused, so localedef runs only when LC_NUMERIC is
    // missing.
    if (!std::filesystem::exists(compiled / "LC_NUMERIC")) {
        const std::string command = "localedef -i de_DE -f UTF-8 '" + compiled.string() + "' >/dev/null 2>&1";
        // A failing localedef is tolerated when the LC_NUMERIC file exists anyway.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(compiled / "LC_NUMERIC")) return false;
    }
    // Pointing LOCPATH at the folder lets setlocale find the compiled de_DE.UTF-8.
    setenv("LOCPATH", dir.c_str(), 1);
    return try_locale("de_DE.UTF-8");
}

TEST_F(FormatString, NumbersIgnoreTheProcessAndThreadLocale) {
    // Without a comma locale the test has nothing to show, so it is skipped rather than failed.
    if (!enter_comma_locale()) GTEST_SKIP() << "no locale with a decimal comma is available";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.2f", 3.14159);
    EXPECT_STREQ(probe, "3,14");  // the host's locale is really in force
    // Under the process-wide comma locale, format_string must still write '.' for %f, %e and %g.
    EXPECT_EQ(format("%.2f|%5.1e|%g", {3.14159, 31415.9, 0.5}), "3.14|3.1e+04|0.5");

    // Copying the global locale keeps the comma settings after the process locale is set back to
    // "C" on the next line.
    const locale_t comma = duplocale(LC_GLOBAL_LOCALE);
    ASSERT_NE(comma, nullptr);
    std::setlocale(LC_ALL, "C");
    // uselocale installs the copy for this thread only, so this half checks that a thread locale
    // is ignored as well.
    const locale_t previous = uselocale(comma);
    std::snprintf(probe, sizeof probe, "%.2f", 3.14159);
    EXPECT_STREQ(probe, "3,14");
    EXPECT_EQ(format("%.2f", {3.14159}), "3.14");
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    EXPECT_STREQ(probe, "2,5");  // and is in force again afterwards
    // The thread goes back to its previous locale before the copy is freed, because a locale must
    // not be freed while it is in use.
    uselocale(previous);
    freelocale(comma);
}

TEST_F(FormatString, FormatIntoWritesTheFixedBuffer) {
    // format_into writes into a caller-owned buffer of exactly format_buffer_size bytes.
    std::vector<char> buffer(format_buffer_size);
    const std::string f = "x=%d";
    double v = 12;
    double* args[] = {&v};
    // It returns the number of characters written, here 4 for "x=12". The check reads exactly
    // those 4 characters back, so no terminating NUL is assumed.
    EXPECT_EQ(format_into(prog, f.data(), f.data() + f.size(), buffer.data(), 1, args), 4);
    EXPECT_EQ(std::string(buffer.data(), 4), "x=12");
    const std::string bad = "%";
    // A lone '%' is malformed, so format_into returns -1.
    EXPECT_EQ(format_into(prog, bad.data(), bad.data() + 1, buffer.data(), 1, args), -1);
}

}  // namespace
}  // namespace jsfx::test
