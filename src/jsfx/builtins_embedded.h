#pragma once
// Lookup of files compiled into a program.
namespace jsfx {

class Program;
struct EmbeddedFile;

// The row whose file_id equals x; else the row whose base name equals the base
// name of the text x names ('/' or '\' separate the text, only '/' a row
// name); else null.
const EmbeddedFile* find_embedded_file(const Program& program, double x);

}  // namespace jsfx
