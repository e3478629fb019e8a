#include "jsfx/wildcard_match.h"

#include <algorithm>

namespace jsfx {
namespace {

bool is_star(char c) { return c == '*' || c == '+'; }

// The C locale's lower-case mapping: only ASCII letters fold.
unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Does the run pattern[begin, end) of literals and '?' match the text at `at`?
// The caller guarantees the text is long enough.
bool run_matches(std::string_view pattern, size_t begin, size_t end, std::string_view text, size_t at,
                 bool fold_case) {
    for (size_t i = begin; i < end; ++i, ++at) {
        const auto pc = static_cast<unsigned char>(pattern[i]);
        if (pc == '?') continue;
        const auto tc = static_cast<unsigned char>(text[at]);
        if (fold_case ? fold(pc) != fold(tc) : pc != tc) return false;
    }
    return true;
}

}  // namespace

// The pattern is a run of literals and '?', then any number of stars each
// followed by such a run. After a star the text positions where the next run
// may start form one interval [lo, hi] (hi is the text's end, or one before it
// for a lazy star); only the leftmost place where a run matches matters for
// what follows, because the next star again reaches every later position.
// The last run must end exactly at the end of the text.
bool wildcard_match(std::string_view pattern, std::string_view text, bool fold_case) {
    const size_t n = text.size();
    size_t lo = 0, hi = 0, i = 0;
    for (;;) {
        size_t run_end = i;
        while (run_end < pattern.size() && !is_star(pattern[run_end])) ++run_end;
        const size_t run_length = run_end - i;
        if (run_length > n) return false;
        if (run_end == pattern.size()) {
            const size_t at = n - run_length;
            return at >= lo && at <= hi && run_matches(pattern, i, run_end, text, at, fold_case);
        }

        const size_t last = std::min(hi, n - run_length);
        size_t at = lo;
        while (at <= last && !run_matches(pattern, i, run_end, text, at, fold_case)) ++at;
        if (at > last) return false;
        size_t pos = at + run_length;

        const char star = pattern[run_end];
        const size_t rest = run_end + 1;
        const bool lazy = rest < pattern.size() && pattern[rest] == '?';
        if (rest == pattern.size() || (lazy && rest + 1 == pattern.size()))
            return star == '*' || pos < n;
        if (star == '+') {
            if (pos >= n) return false;
            ++pos;
        }
        if (lazy) {
            if (pos >= n) return false;
            lo = pos;
            hi = n - 1;
            i = rest + 1;
        } else {
            lo = pos;
            hi = n;
            i = rest;
        }
    }
}

}  // namespace jsfx
