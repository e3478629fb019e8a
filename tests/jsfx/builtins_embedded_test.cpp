// Lookup of files compiled into a program.
#include "jsfx/builtins_embedded.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/test_program.h"

namespace jsfx {
namespace {

const unsigned char bytes[] = {1, 2, 3};
const EmbeddedFile rows[] = {
    {7, "img/c.png", bytes, 3},
    {3, "img\\d.png", bytes, 3},
    {12, "knob.png", bytes, 3},
    {-4, "deep/er/knob.png", bytes, 3},
    {5, "a/b/", bytes, 3},
};

class EmbeddedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        program.embedded_files = rows;
        program.embedded_count = 5;
    }
    // Puts text into string slot 100, which is no row's id, and returns the slot's id.
    double text(const std::string& value) {
        *program.get_writable_string(100) = value;
        return 100;
    }
    test::TestProgram program;
};

TEST_F(EmbeddedFileTest, NumberMatchesAnIdBeforeAnyText) {
    EXPECT_EQ(find_embedded_file(program, 7), &rows[0]);
    EXPECT_EQ(find_embedded_file(program, -4), &rows[3]);
    *program.get_writable_string(3) = "knob.png";
    EXPECT_EQ(find_embedded_file(program, 3), &rows[1]);  // id 3, not slot 3's text
    EXPECT_EQ(find_embedded_file(program, 7.5), nullptr);  // no such id, slot 7 is empty
}

TEST_F(EmbeddedFileTest, TextMatchesTheBaseNameOfARow) {
    struct Case {
        std::string name;
        int row;  // -1 for none
    };
    const Case cases[] = {
        {"a/b\\c.png", 0},  // '\' separates the text ...
        {"c.png", 0},
        {"d.png", -1},        // ... but not a row name: "img\d.png" has no base name d.png
        {"img\\d.png", -1},
        {"x/img\\d.png", -1},
        {"knob.png", 2},      // first row in table order
        {"C.png", -1},        // byte for byte
        {"", -1},
        {"dir/", 4},          // an empty base name matches a row ending in '/'
        {std::string("c.png\0", 6), -1},
    };
    for (const Case& c : cases) {
        const EmbeddedFile* found = find_embedded_file(program, text(c.name));
        EXPECT_EQ(found, c.row < 0 ? nullptr : &rows[c.row]) << c.name;
    }
}

TEST_F(EmbeddedFileTest, NothingNamedOrNoTableGivesNone) {
    for (double x : {-1.5, 5000.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()})
        EXPECT_EQ(find_embedded_file(program, x), nullptr) << x;
    program.embedded_files = nullptr;
    EXPECT_EQ(find_embedded_file(program, 7), nullptr);
    EXPECT_EQ(find_embedded_file(program, text("c.png")), nullptr);
}

}  // namespace
}  // namespace jsfx
