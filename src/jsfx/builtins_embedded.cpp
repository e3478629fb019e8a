/*
 * Finds a compiled-in file for a script argument. It first looks for an exact numeric id. If the
 * argument names a non-empty string, it then compares base names. Either way the first matching
 * row in table order wins.
 */
#include "jsfx/builtins_embedded.h"

#include <cstring>
#include <string_view>

#include "jsfx/program.h"

namespace jsfx {
namespace {

std::string_view after_last_of(std::string_view text, std::string_view separators) {
    const size_t cut = text.find_last_of(separators);
    // Text with no separator is returned whole; a trailing separator gives an empty view.
    return cut == std::string_view::npos ? text : text.substr(cut + 1);
}

}  // namespace

const EmbeddedFile* find_embedded_file(const Program& program, double x) {
    const EmbeddedFile* rows = program.embedded_files;
    const int32_t count = rows ? program.embedded_count : 0;
    for (int32_t i = 0; i < count; ++i)
        if (x == static_cast<double>(rows[i].file_id)) return &rows[i];

    const std::string* text = program.get_string(x);
    if (!text || text->empty()) return nullptr;
    const std::string_view wanted = after_last_of(*text, "/\\");
    for (int32_t i = 0; i < count; ++i) {
        const char* name = rows[i].file_name;
        if (name && after_last_of(name, "/") == wanted) return &rows[i];
    }
    return nullptr;
}

}  // namespace jsfx
