/*
 * Checks file_avail, file_var and file_mem against the serialize state a program carries: a byte
 * string, a read-or-write flag and a byte position. The fixture sets those three fields the way a
 * host does before a state save or load. Its helpers pass every argument by pointer, as the
 * built-ins expect, with handle 0 by default. Values travel as 4-byte little-endian floats, so
 * doubles narrow on write. Reads past the end zero the variable, and file_mem reports how many
 * values it moved. Handles and counts get a small bias before they truncate.
 */
#include "jsfx/builtins_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/test_program.h"

namespace jsfx {
namespace {

// The @serialize stream of a state save or load, set up as the program host does.
class SerializeStream : public testing::Test {
protected:
    // Clearing the string and rewinding the position lets one fixture run a save and then a load
    // over the same bytes.
    void start_writing() {
        stream.clear();
        program.serialize_writing = true;
        program.serialize_stream = &stream;
        program.serialize_pos = 0;
    }
    // The bytes are taken by value, so a test can pass the fixture's own stream back in after
    // writing it, as WritesLittleEndianFloats does.
    void start_reading(std::string bytes) {
        stream = std::move(bytes);
        program.serialize_writing = false;
        program.serialize_stream = &stream;
        program.serialize_pos = 0;
    }
    // Copies each float's raw bytes in host order, four per value; {1.5f, -2.0f} becomes 8 bytes,
    // the layout that file_mem's written stream is compared against.
    static std::string floats(std::initializer_list<float> values) {
        std::string s(values.size() * 4, '\0');
        std::memcpy(s.data(), values.begin(), s.size());
        return s;
    }
    // Each wrapper copies the handle and offsets into locals and passes their addresses; var
    // writes back through v when reading.
    double avail(double h = 0) { return file_avail(program, &h); }
    double var(double& v, double h = 0) { return file_var(program, &h, &v); }
    double mem(double offset, double count, double h = 0) { return file_mem(program, &h, &offset, &count); }

    std::string stream;
    test::TestProgram program{1024};
};

// With no start_writing or start_reading call, every call returns 0 and leaves the variable and
// memory as they were.
TEST_F(SerializeStream, NothingHappensOutsideAStateRun) {
    double v = 3;
    EXPECT_EQ(avail(), 0);
    EXPECT_EQ(var(v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(mem(0, 4), 0);
}

TEST_F(SerializeStream, WritesLittleEndianFloats) {
    start_writing();
    // While writing, file_avail returns -1 rather than a byte count.
    EXPECT_EQ(avail(), -1);
    double one = 1.0, tenth = 0.1;
    EXPECT_EQ(var(one), 1);
    EXPECT_EQ(var(tenth), 1);
    // 1.0f has the bits 0x3F800000, stored lowest byte first.
    EXPECT_EQ(stream.substr(0, 4), std::string("\x00\x00\x80\x3F", 4));

    start_reading(stream);
    double v = 0;
    EXPECT_EQ(var(v), 1);
    EXPECT_EQ(v, 1.0);
    EXPECT_EQ(var(v), 1);
    // 0.1 was narrowed to float on the way out, so the read gives back 0.1f widened, not the
    // double 0.1.
    EXPECT_EQ(v, static_cast<double>(0.1f));
    EXPECT_EQ(v, 0.100000001490116119384765625);
}

TEST_F(SerializeStream, ShortStreamZeroesTheVariableAndSkipsTrailingBytes) {
    start_reading(floats({1.5f, -2.0f}) + "ab");  // 10 bytes
    double v = 7;
    // file_avail gives 1 whenever any byte remains, not the number of values left.
    EXPECT_EQ(avail(), 1);
    EXPECT_EQ(var(v), 1);
    EXPECT_EQ(var(v), 1);
    EXPECT_EQ(v, -2.0);
    EXPECT_EQ(avail(), 1) << "two bytes are left";
    // Two bytes cannot make a float, so file_var returns 0, sets v to 0 and moves the position to
    // the end, consuming the stray bytes.
    EXPECT_EQ(var(v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(avail(), 0);
    EXPECT_EQ(program.serialize_pos, 10u);
}

TEST_F(SerializeStream, FileMemReadsWhatIsLeft) {
    start_reading(floats({9.0f, 1.0f, 2.0f, 3.0f}));
    double v;
    // Consumes 9.0, so file_mem starts at the second float.
    var(v);
    program.memory[13] = 42;
    // Five values are asked for but three remain; the return is the count actually read, and only
    // cells 10 to 12 change.
    EXPECT_EQ(mem(10, 5), 3);
    EXPECT_EQ(program.memory[10], 1.0);
    EXPECT_EQ(program.memory[12], 3.0);
    EXPECT_EQ(program.memory[13], 42) << "cells past the stream are untouched";
    EXPECT_EQ(avail(), 0);

    // Values for cells past the end of memory (1024 cells) are read and dropped.
    start_reading(floats({1.0f, 2.0f, 3.0f}));
    // Only cell 1023 exists; the next two values still advance the position by 8 bytes but are
    // stored nowhere, not even in scratch.
    EXPECT_EQ(mem(1023, 3), 3);
    EXPECT_EQ(program.memory[1023], 1.0);
    EXPECT_EQ(program.scratch, 0);
    EXPECT_EQ(program.serialize_pos, 12u);
}

TEST_F(SerializeStream, FileMemWritesZerosPastMemory) {
    start_writing();
    program.memory[1022] = 5;
    program.memory[1023] = 6;
    // Cells 1024 and 1025 do not exist, yet four floats are written, the last two as zeros.
    EXPECT_EQ(mem(1022, 4), 4);
    EXPECT_EQ(stream, floats({5.0f, 6.0f, 0.0f, 0.0f}));
}

TEST_F(SerializeStream, FileMemRefusesBadOffsetsAndCounts) {
    start_writing();
    const struct {
        double offset, count, handle;
    } cases[] = {{-2, 4, 0}, {0, 0, 0}, {0, -3, 0}, {0, NAN, 0}, {0, -1e300, 0}, {NAN, 0, 0}, {0, 4, -2}};
    for (const auto& c : cases) EXPECT_EQ(mem(c.offset, c.count, c.handle), 0) << c.offset << " " << c.count;
    EXPECT_TRUE(stream.empty());
    EXPECT_EQ(mem(NAN, 1), 1) << "a NaN offset is cell 0";
    // 0.99995 plus the bias of 0.0001 is 1.00005, which truncates to a count of 1.
    EXPECT_EQ(mem(0, 0.99995), 1) << "counts get the usual bias";
    // The two one-value writes take four bytes each.
    EXPECT_EQ(stream.size(), 8u);
}

TEST_F(SerializeStream, HandlesBelowZeroReachNothing) {
    start_writing();
    double v = 1;
    // -2 plus the bias is -1.9999, which truncates to -1 and names no handle.
    EXPECT_EQ(avail(-2), 0);
    EXPECT_EQ(var(v, -2), 0);
    EXPECT_EQ(var(v, -1e300), 0);
    EXPECT_TRUE(stream.empty());
    EXPECT_EQ(var(v, -1), 1) << "-1 + 0.0001 truncates to handle 0";
}

}  // namespace
}  // namespace jsfx
