#pragma once
// Clocks. Each takes one optional variable that also receives the result.
namespace jsfx {

class Program;

// time([v]): whole seconds since 1970-01-01 UTC.
double time(Program& program, int argc, double* const* args);

// time_precise([v]): the program's clock in seconds (monotonic by default).
double time_precise(Program& program, int argc, double* const* args);

}  // namespace jsfx
