/*
 * Implements the clock built-ins. Each reads a clock, writes the value into the optional first
 * argument through store_optional, and returns it.
 */
#include "jsfx/builtins_time.h"

#include <ctime>

#include "jsfx/program.h"

namespace jsfx {
namespace {

double store_optional(int argc, double* const* args, double value) {
    if (argc >= 1 && args && args[0]) *args[0] = value;
    return value;
}

}  // namespace

double time(Program&, int argc, double* const* args) {
    return store_optional(argc, args, static_cast<double>(std::time(nullptr)));
}

double time_precise(Program& program, int argc, double* const* args) {
    return store_optional(argc, args, program.clock());
}

}  // namespace jsfx
