/*
 * Tests `wildcard_match` against fixed examples and against a plain recursive reference matcher.
 * In both, `?` matches any one character and `*` matches any run, including an empty one. `+`
 * matches a run of at least one character. A `?` right after a star changes the star's search
 * order rather than matching a character. The examples pin both matchers to known answers. An
 * exhaustive run then compares them on every short pattern and text. A last test feeds very long
 * patterns to check depth and running time.
 */
#include "jsfx/wildcard_match.h"

#include <gtest/gtest.h>

#include <string>

namespace jsfx::test {
namespace {

// The matcher as a plain backtracking search: the walk of pattern and text,
// and at each star a try of every place the rest may start, greedy from the
// end or lazy from the front.
bool reference_match(std::string_view p, std::string_view t, bool fold);

// Folding covers only ASCII A-Z, so "\xC4" and "\xE4" stay different even with folding on.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool reference_star(std::string_view p, std::string_view t, bool fold) {
    const char star = p[0];
    std::string_view rest = p.substr(1);
    // A star at the end, or followed only by `?`, takes the rest of the text: `*` matches
    // anything, while `+` needs at least one character.
    if (rest.empty() || rest == "?") return star == '*' || !t.empty();
    // `+` first takes one character; the callers reach here with `+` only when the text is
    // non-empty.
    if (star == '+') t.remove_prefix(1);
    // With `?` after the star, the split points are tried from the front. The rest must match a
    // non-empty suffix, since `at` stops before `t.size()`.
    if (rest[0] == '?') {
        rest.remove_prefix(1);
        if (t.empty()) return false;
        for (size_t at = 0; at < t.size(); ++at)
            if (reference_match(rest, t.substr(at), fold)) return true;
        return false;
    }
    // `k` counts down from `t.size()` to 0, so the first try leaves the rest an empty suffix, with
    // the star taking the whole text.
    for (size_t k = t.size() + 1; k-- > 0;)
        if (reference_match(rest, t.substr(k), fold)) return true;
    return false;
}

bool reference_match(std::string_view p, std::string_view t, bool fold) {
    for (;;) {
        if (p.empty()) return t.empty();
        const char c = p[0];
        // At the end of the text, only `*` can still match, with an empty run; `+`, `?` and
        // letters fail.
        if (t.empty()) return c == '*' && reference_star(p, t, fold);
        if (c == '*' || c == '+') return reference_star(p, t, fold);
        // `?` matches any one character; letters compare through `lower` when folding.
        if (c != '?' && (fold ? lower(c) != lower(t[0]) : c != t[0])) return false;
        p.remove_prefix(1);
        t.remove_prefix(1);
    }
}

TEST(WildcardMatch, Examples) {
    struct Case {
        const char* pattern;
        const char* text;
        bool fold, expected;
    };
    const Case cases[] = {
        {"a*c", "abbc", false, true},  {"a+c", "ac", false, false},  {"a+c", "abc", false, true},
        {"a?c", "abc", false, true},   {"ABC", "abc", true, true},   {"ABC", "abc", false, false},
        {"a*?", "a", false, true},     {"a*?*", "a", false, false},  {"a**", "a", false, true},
        {"a+?", "a", false, false},    {"a+?", "ab", false, true},   {"*?b", "ab", false, true},
        {"*?b", "b", false, true},     {"a*?c", "ac", false, true},  {"+?c", "c", false, false},
        {"", "", false, true},         {"", "a", false, false},      {"*", "", false, true},
        {"+", "", false, false},       {"?", "", false, false},      {"a*b*c", "aXbYc", false, true},
        {"a*b*c", "aXcYb", false, false}, {"*.txt", "notes.TXT", true, true}, {"[", "[", false, true},
        {"\xC4", "\xE4", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wildcard_match(c.pattern, c.text, c.fold), c.expected) << c.pattern << " / " << c.text;
        // The reference is held to the same answers, so the exhaustive test below compares against
        // a matcher that is itself checked.
        EXPECT_EQ(reference_match(c.pattern, c.text, c.fold), c.expected) << c.pattern << " / " << c.text;
    }
}

// Every pattern of up to five symbols against every text of up to five
// letters agrees with the backtracking search.
TEST(WildcardMatch, AgreesWithBacktrackingSearch) {
    // The uppercase B makes folding matter, since the texts hold only lowercase letters.
    const std::string symbols = "aB?*+";
    const std::string letters = "ab";
    std::vector<std::string> patterns = {""}, texts = {""};
    // Each pass extends every string of the previous length, indexed `begin` to `end`. This gives
    // 3906 patterns of up to five symbols, and 63 texts of up to five letters from the same kind
    // of loop.
    for (size_t begin = 0, length = 1; length <= 5; ++length) {
        const size_t end = patterns.size();
        for (size_t i = begin; i < end; ++i)
            for (char s : symbols) patterns.push_back(patterns[i] + s);
        begin = end;
    }
    for (size_t begin = 0, length = 1; length <= 5; ++length) {
        const size_t end = texts.size();
        for (size_t i = begin; i < end; ++i)
            for (char s : letters) texts.push_back(texts[i] + s);
        begin = end;
    }
    for (const auto& p : patterns)
        for (const auto& t : texts)
            for (bool fold : {false, true})
                ASSERT_EQ(wildcard_match(p, t, fold), reference_match(p, t, fold)) << p << " / " << t << " " << fold;
}

// Long patterns neither recurse deeply nor take exponential time.
TEST(WildcardMatch, ManyStarsOnLongTexts) {
    const std::string text(20000, 'a');
    // 200000 stars would exhaust the stack of a matcher that recursed once per star.
    EXPECT_TRUE(wildcard_match(std::string(200000, '*'), text, false));
    std::string alternating;
    for (int i = 0; i < 2000; ++i) alternating += "*a";
    // The text holds no b, so a naive backtracking matcher would try exponentially many splits
    // over the 2000 stars before failing.
    EXPECT_FALSE(wildcard_match(alternating + "*b", text, false));
    EXPECT_TRUE(wildcard_match(alternating + "*?", text, false));
}

}  // namespace
}  // namespace jsfx::test
