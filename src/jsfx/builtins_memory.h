#pragma once
// Block operations on a program's memory. Ranges that leave the block are cut
// to it; each built-in returns its first argument.
namespace jsfx {

class Program;

// memset(dest, value, count): stores value into the cells of the run that lie
// inside the block; a negative dest shortens the run by as much.
double* memset(Program& program, double* dest, double* value, double* count);

// memcpy(dest, src, count): overlapping runs move correctly.
double* memcpy(Program& program, double* dest, double* src, double* count);

// freembuf(top): kept for scripts; the block never shrinks.
double* freembuf(Program& program, double* top);

// __memtop(): the number of cells in the block.
double __memtop(Program& program);

}  // namespace jsfx
