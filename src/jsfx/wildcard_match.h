#pragma once
// Anchored wildcard matching for match and matchi.
#include <string_view>

namespace jsfx {

// Matches the whole `text` against the whole `pattern`: '?' is any one byte,
// '*' any run of bytes, '+' a run of at least one; a '?' right after '*' or
// '+' makes the star lazy, which requires the rest of the pattern to start
// before the end of the text. With `fold_case`, ASCII letters compare
// without regard to case. Runs in O(pattern × text) time with no recursion
// or allocation.
bool wildcard_match(std::string_view pattern, std::string_view text, bool fold_case);

}  // namespace jsfx
