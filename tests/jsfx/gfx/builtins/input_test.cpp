// gfx_getchar, gfx_showmenu, gfx_getdropfile and gfx_setcursor over the
// input the view leaves in the gfx context.
#include "jsfx/gfx/builtins/input.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "../gfx_builtin_fixture.h"

namespace jsfx {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Each test starts with a 10 by 10 frame.
class InputTest : public test::GfxBuiltinTest {
protected:
    InputTest() { frame(10, 10); }
    // The trailing underscore keeps the name apart from the C library's getchar.
    double getchar_() { return call(gfx_getchar, {}); }
};

TEST_F(InputTest, TypedCharactersKeepTheNewest256) {
    // 300 pushes into a 256-entry queue drop the oldest 44 (300 - 256), so the first one read is
    // 45.
    for (int code = 1; code <= 300; ++code) gfx.push_char(code);
    // Arguments of 0, -1 and NaN all still take from the queue.
    EXPECT_EQ(call(gfx_getchar, {0}), 45) << "the first 44 were pushed out";
    EXPECT_EQ(call(gfx_getchar, {-1}), 46);
    EXPECT_EQ(call(gfx_getchar, {nan_value}), 47);
    for (int code = 48; code <= 300; ++code) ASSERT_EQ(getchar_(), code);
    EXPECT_EQ(getchar_(), 0) << "an empty queue";
}

TEST_F(InputTest, HeldKeysAndWindowState) {
    gfx.set_key_down(65, true);
    gfx.push_char('q');
    struct Case {
        double c, result;
    };
    // 65.9 is cut to held key 65. 65536 asks for window state, which reads 7 here. Codes past the
    // key range, such as 1e300 and INT32_MAX, give 0.
    const Case cases[] = {{65, 1}, {65.9, 1}, {66, 0}, {65536, 7}, {1, 0}, {1e300, 0}, {2147483647, 0}};
    for (const Case& c : cases) EXPECT_EQ(call(gfx_getchar, {c.c}), c.result) << c.c;
    EXPECT_EQ(getchar_(), 'q') << "key queries leave the queue alone";
    gfx.set_key_down(65, false);
    EXPECT_EQ(call(gfx_getchar, {65}), 0);
}

TEST_F(InputTest, FirstFrameForgetsEarlierInput) {
    test::TestProgram fresh;
    GfxContext context;
    fresh.gfx = &context;
    context.push_char('x');
    context.set_key_down(10, true);
    // On the first frame, begin_frame drops the char queued earlier and the held key 10.
    context.begin_frame(fresh, 10, 10, 1);
    double zero = 0, ten = 10;
    // The raw form of the builtin takes an argument count and an array of pointers to the values.
    double* none[] = {&zero};
    double* key[] = {&ten};
    EXPECT_EQ(gfx_getchar(fresh, 1, none), 0);
    EXPECT_EQ(gfx_getchar(fresh, 1, key), 0);
}

TEST_F(InputTest, DroppedFiles) {
    gfx.dropped_files = {"/a/one.wav", "/b/two.wav"};
    EXPECT_EQ(call(gfx_getdropfile, {0}), 1);
    // 1.99 is cut to index 1, and that path is written into string 3.
    EXPECT_EQ(call(gfx_getdropfile, {1.99, text("", 3)}), 1);
    EXPECT_EQ(*program.get_string(3), "/b/two.wav");
    // An index past the end returns 0 and leaves the string alone.
    EXPECT_EQ(call(gfx_getdropfile, {2, text("kept", 3)}), 0);
    EXPECT_EQ(*program.get_string(3), "kept");
    // Id 10000 names a literal, which is never written, but the return still reports that the file
    // exists.
    EXPECT_EQ(call(gfx_getdropfile, {0, 10000}), 1) << "a literal receives nothing";
    EXPECT_EQ(program.literals[0], "hello");
    EXPECT_EQ(call(gfx_getdropfile, {1e300}), 0);
    EXPECT_EQ(call(gfx_getdropfile, {nan_value, text("", 4)}), 1) << "NaN reads as 0";
    EXPECT_EQ(*program.get_string(4), "/a/one.wav");
    EXPECT_EQ(call(gfx_getdropfile, {}), 0);
    // A negative index empties the list and returns 0.
    EXPECT_EQ(call(gfx_getdropfile, {-1}), 0);
    EXPECT_TRUE(gfx.dropped_files.empty());
    EXPECT_EQ(call(gfx_getdropfile, {0}), 0);
    gfx.dropped_files = {"x"};
    EXPECT_EQ(call(gfx_getdropfile, {-1e300}), 0) << "negative beyond int32 clears too";
    EXPECT_TRUE(gfx.dropped_files.empty());
}

TEST_F(InputTest, MenuGoesToTheView) {
    std::vector<std::string> shown;
    gfx.menu_callback = [&](const char* menu, int32_t x, int32_t y) {
        shown.push_back(std::string(menu) + "@" + std::to_string(x) + "," + std::to_string(y));
        return 2;
    };
    program.gfx_x = 12.9, program.gfx_y = -3.5;
    // The pen is cut toward zero (12.9 to 12, -3.5 to -3), and the view's return value is passed
    // back.
    EXPECT_EQ(call(gfx_showmenu, {text("One|Two")}), 2);
    // Empty text, a bad string id or no argument returns 0 without calling the view, so `shown`
    // gets only two entries.
    EXPECT_EQ(call(gfx_showmenu, {text("")}), 0);
    EXPECT_EQ(call(gfx_showmenu, {5000}), 0);
    EXPECT_EQ(call(gfx_showmenu, {}), 0);
    // Pen values clamp to the int32 range, and NaN becomes 0.
    program.gfx_x = 1e300, program.gfx_y = nan_value;
    call(gfx_showmenu, {text("Far")});
    EXPECT_EQ(shown, (std::vector<std::string>{"One|Two@12,-3", "Far@2147483647,0"}));
    // With no callback set, the menu returns 0.
    gfx.menu_callback = nullptr;
    EXPECT_EQ(call(gfx_showmenu, {text("One")}), 0);
}

TEST_F(InputTest, CursorNeedsNoContext) {
    program.gfx = nullptr;
    struct Case {
        double id;
        int32_t cursor;
    };
    // The id is cut toward zero, NaN gives 0, and values outside int32 clamp to its ends.
    const Case cases[] = {{32649.7, 32649}, {nan_value, 0}, {-1.9, -1}, {1e300, INT32_MAX}, {-1e300, INT32_MIN}};
    for (const Case& c : cases) {
        EXPECT_EQ(call(gfx_setcursor, {c.id}), 0);
        EXPECT_EQ(program.cursor, c.cursor) << c.id;
    }
    call(gfx_setcursor, {});
    // INT32_MIN is left over from the last case, so the empty call changed nothing.
    EXPECT_EQ(program.cursor, INT32_MIN) << "no argument leaves the cursor";
    EXPECT_EQ(call(gfx_getchar, {65536}), 0);
    EXPECT_EQ(call(gfx_getdropfile, {0}), 0);
    EXPECT_EQ(call(gfx_showmenu, {text("x")}), 0);
}

}  // namespace
}  // namespace jsfx
