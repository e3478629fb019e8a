/*
 * Tests the view's input translation. Pointer events fold into a PointerInput whose held, clicked
 * and wheel state a frame reads through mouse_cap. Keys become program key codes, queued as typed
 * characters and tracked in the gfx context's held-key set. Drag-out requests, file drops and
 * cursor ids are mapped by their own functions. Most tests call these free functions directly on a
 * bare PointerInput and a small program; the last one sends host-forwarded keys through a whole
 * view built by ViewRig.
 */
#include "vst3/view_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jsfx/gfx/gfx_context.h"
#include "support/test_program.h"
#include "vst3/support/view_rig.h"

namespace jsfx::vst3 {
namespace {

// A program with a gfx context and the drag-out request variable.
class InputProgram : public test::TestProgram {
public:
    // The program's gfx pointer refers to its own context, so queued keys can be read back from
    // context.
    InputProgram() { gfx = &context; }
    double* find_variable(const char* name) override {
        // Only gfx_dragout_req is added; other names go to TestProgram, so a plain TestProgram
        // stands for a program without it.
        if (std::string(name) == "gfx_dragout_req") return &dragout_req;
        return TestProgram::find_variable(name);
    }
    GfxContext context;
    double dragout_req = 0;
};

// Returns the queued key codes in order and empties the queue, so each check sees only the keys
// since the last drain.
std::vector<int32_t> drain(GfxContext& gfx) {
    std::vector<int32_t> codes(gfx.typed_chars.begin(), gfx.typed_chars.end());
    gfx.typed_chars.clear();
    return codes;
}

TEST(ViewInputMouse, ClickBetweenFramesShowsOnceThenClears) {
    PointerInput input;
    // A press and release before any frame still report the left button once, and the pointer
    // takes the release position.
    mouse_down(input, 10, 20, MouseButton::left);
    mouse_up(input, 11, 21, MouseButton::left);
    EXPECT_EQ(mouse_cap(input, 0), mouse_cap_left);
    EXPECT_EQ(input.pointer_x, 11);
    EXPECT_EQ(input.pointer_y, 21);
    input.buttons_clicked = 0;  // what the frame does after reading mouse_cap
    EXPECT_EQ(mouse_cap(input, 0), 0);
}

TEST(ViewInputMouse, MiddleDragHoldsBitAcrossFramesWithModifiers) {
    PointerInput input;
    mouse_down(input, 0, 0, MouseButton::middle);
    input.buttons_clicked = 0;
    mouse_move(input, 50, 5);
    // The middle button reads as 64, and the modifier bits passed in are added to it: 64|8|4.
    const int32_t shift_and_control = 8 | 4;
    EXPECT_EQ(mouse_cap(input, shift_and_control), 64 | shift_and_control);
    // Leaving the view mid-drag keeps the pointer; leaving with no button held sets it to -1,-1.
    mouse_exit(input);
    EXPECT_EQ(input.pointer_x, 50) << "a drag keeps its last position outside the view";
    mouse_up(input, 60, 5, MouseButton::middle);
    EXPECT_EQ(mouse_cap(input, 0), 0);
    mouse_exit(input);
    EXPECT_EQ(input.pointer_x, -1);
    EXPECT_EQ(input.pointer_y, -1);
}

// An unrecognised button adds no bit when pressed, and its release clears every held button.
// mouse_cancel drops a held left button too.
TEST(ViewInputMouse, UnrecognisedButtonStateAddsNothingAndReleasesAll) {
    PointerInput input;
    mouse_down(input, 0, 0, MouseButton::left);
    mouse_down(input, 0, 0, MouseButton::right);
    mouse_down(input, 0, 0, MouseButton::other);
    EXPECT_EQ(input.buttons_held, mouse_cap_left | mouse_cap_right);
    mouse_up(input, 0, 0, MouseButton::other);
    EXPECT_EQ(input.buttons_held, 0);
    mouse_down(input, 0, 0, MouseButton::left);
    mouse_cancel(input);
    EXPECT_EQ(mouse_cap(input, 0), 0);
}

// Each notch adds 120, and notches add up, so two give 240. The inverted direction flips the sign,
// so -1 notch gives +120.
TEST(ViewInputMouse, WheelNotchesKeepSignWithInvertedDirection) {
    PointerInput normal;
    PointerInput inverted;
    mouse_wheel(normal, 3, 4, 1, WheelDirection::normal);
    mouse_wheel(normal, 3, 4, 1, WheelDirection::normal);
    mouse_wheel(inverted, 3, 4, -1, WheelDirection::inverted);
    EXPECT_EQ(normal.wheel_delta, 240);
    EXPECT_EQ(inverted.wheel_delta, 120);
    EXPECT_EQ(normal.pointer_x, 3);
}

TEST(ViewInputKeys, KeyCodesOfNamedKeysAndCharacters) {
    struct Case {
        VirtualKey key;
        uint32_t character;
        int32_t code;
    };
    // Named keys map to fixed codes whatever character they carry: enter gives 13 though its
    // character is 3, and delete gives its key code instead of 127.
    const Case cases[] = {
        {VirtualKey::back, 8, 8},
        {VirtualKey::tab, 9, 9},
        {VirtualKey::return_key, 13, 13},
        {VirtualKey::enter, 3, 13},
        {VirtualKey::escape, 27, 27},
        {VirtualKey::space, 32, 32},
        {VirtualKey::end, 0, 6647396},
        {VirtualKey::home, 0, 1752132965},
        {VirtualKey::left, 0, 1818584692},
        {VirtualKey::up, 0, 30064},
        {VirtualKey::right, 0, 1919379572},
        {VirtualKey::down, 0, 1685026670},
        {VirtualKey::page_up, 0, 1885828464},
        {VirtualKey::page_down, 0, 1885824110},
        {VirtualKey::insert, 0, 6909555},
        {VirtualKey::del, 127, 6579564},
        // Keys outside the table type their character.
        {VirtualKey::clear, 0x44F, 0x44F},
        {VirtualKey::none, 0x416, 0x416},
        {VirtualKey::none, 0x10FFFF, 0x10FFFF},
        {VirtualKey::none, 31, 0},
        {VirtualKey::none, 0x110000, 0},
        {VirtualKey::print, 0, 0},
    };
    // Other keys type their character when it lies from 32 to 0x10FFFF. Control characters, values
    // beyond 0x10FFFF and keys with no character give 0.
    for (const Case& c : cases) {
        EXPECT_EQ(key_code(c.key, c.character), c.code)
            << "key " << static_cast<int>(c.key) << " character " << c.character;
    }
}

TEST(ViewInputKeys, VstKeyCodesMapBackToVirtualKeys) {
    // Codes 1 and 22 map to keys, while 0, 23 and negative codes give none.
    EXPECT_EQ(virtual_key_from_code(1), VirtualKey::back);
    EXPECT_EQ(virtual_key_from_code(22), VirtualKey::del);
    EXPECT_EQ(virtual_key_from_code(0), VirtualKey::none);
    EXPECT_EQ(virtual_key_from_code(23), VirtualKey::none);
    EXPECT_EQ(virtual_key_from_code(-5), VirtualKey::none);
}

TEST(ViewInputKeys, ShiftCapitalisesOnlyWhileProgramTakesKeys) {
    InputProgram program;
    PointerInput input;
    const KeyEvent shift_a{KeyAction::down, VirtualKey::none, 'a', true};

    // With gfx_hq_keys set the key is taken: shift makes a capital, the event is consumed and a
    // frame is forced.
    program.gfx_hq_keys = 1;
    KeyResult taken = key_event(input, &program, shift_a);
    EXPECT_EQ(taken.code, 'A');
    EXPECT_TRUE(taken.consumed);
    EXPECT_TRUE(input.force_frame);

    // Without it the code stays lower case and the host gets the key, yet the key is still queued,
    // so drain sees both.
    program.gfx_hq_keys = 0;
    KeyResult passed = key_event(input, &program, shift_a);
    EXPECT_EQ(passed.code, 'a');
    EXPECT_FALSE(passed.consumed) << "keys go on to the host while the program does not take them";
    EXPECT_EQ(drain(program.context), (std::vector<int32_t>{'A', 'a'}));

    // Only a to z change case: a Cyrillic letter keeps its code.
    program.gfx_hq_keys = 1;
    key_event(input, &program, {KeyAction::down, VirtualKey::none, 0x444, true});
    EXPECT_EQ(drain(program.context), (std::vector<int32_t>{0x444}));
}

TEST(ViewInputKeys, HeldKeysFollowPressAndRelease) {
    InputProgram program;
    program.gfx_hq_keys = 1;
    PointerInput input;
    const int32_t del = 6579564;
    // A press adds the key's code to keys_down and queues it. The release removes it and is
    // consumed, but queues nothing.
    key_event(input, &program, {KeyAction::down, VirtualKey::del, 127, false});
    EXPECT_EQ(program.context.keys_down.count(del), 1u);
    const KeyResult up = key_event(input, &program, {KeyAction::up, VirtualKey::del, 127, false});
    EXPECT_TRUE(up.consumed);
    EXPECT_EQ(program.context.keys_down.count(del), 0u);
    EXPECT_EQ(drain(program.context), (std::vector<int32_t>{del})) << "a release queues nothing";
}

TEST(ViewInputKeys, IgnoredKeysAreNeitherQueuedNorConsumed) {
    InputProgram program;
    program.gfx_hq_keys = 1;
    PointerInput input;
    // Character 1 is below 32, so it maps to code 0 and is not consumed.
    const KeyResult control_char = key_event(input, &program, {KeyAction::down, VirtualKey::none, 1, false});
    EXPECT_EQ(control_char.code, 0);
    EXPECT_FALSE(control_char.consumed);
    EXPECT_TRUE(input.force_frame) << "even an ignored key asks for a frame";

    // With no program the key code is still computed, but nothing is queued or consumed.
    const KeyResult no_program = key_event(input, nullptr, {KeyAction::down, VirtualKey::none, 'x', false});
    EXPECT_EQ(no_program.code, 'x');
    EXPECT_FALSE(no_program.consumed);
    EXPECT_TRUE(program.context.typed_chars.empty());
}

TEST(ViewInputDrag, DragOutGuardNeedsLeftButtonSourceAndRequest) {
    InputProgram program;
    PointerInput held;
    mouse_down(held, 0, 0, MouseButton::left);
    PointerInput right_only;
    mouse_down(right_only, 0, 0, MouseButton::right);

    // With a request pending, each guard alone refuses: no source, no left button held, or no
    // program. A refusal leaves the request set.
    program.dragout_req = 1;
    EXPECT_FALSE(take_drag_out_request(held, &program, DragOutSource::none)) << "this plug-in has no path source";
    EXPECT_FALSE(take_drag_out_request(right_only, &program, DragOutSource::available));
    EXPECT_FALSE(take_drag_out_request(held, nullptr, DragOutSource::available));
    EXPECT_EQ(program.dragout_req, 1);

    // A granted request resets the variable to 0, so a second call is refused until the script
    // asks again.
    EXPECT_TRUE(take_drag_out_request(held, &program, DragOutSource::available));
    EXPECT_EQ(program.dragout_req, 0);
    EXPECT_FALSE(take_drag_out_request(held, &program, DragOutSource::available));

    // NaN is treated as a pending request.
    program.dragout_req = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(take_drag_out_request(held, &program, DragOutSource::available));

    // A program without the variable gets no drag.
    test::TestProgram without_variable;
    EXPECT_FALSE(take_drag_out_request(held, &without_variable, DragOutSource::available));
}

TEST(ViewInputDrag, DropReplacesFilesInOrderOnlyWhenPathsCame) {
    GfxContext gfx;
    gfx.dropped_files = {"/old"};
    PointerInput input;
    // An empty drop returns false and changes nothing, neither the old list nor the pointer.
    EXPECT_FALSE(drop_files(input, gfx, 5, 6, {}));
    EXPECT_EQ(gfx.dropped_files, (std::vector<std::string>{"/old"}));
    EXPECT_EQ(input.pointer_x, -1);

    // A drop with paths replaces the old list, keeps their order and moves the pointer to the drop
    // point.
    EXPECT_TRUE(drop_files(input, gfx, 5, 6, {"/a b.wav", "/c.wav"}));
    EXPECT_EQ(gfx.dropped_files, (std::vector<std::string>{"/a b.wav", "/c.wav"}));
    EXPECT_EQ(input.pointer_x, 5);
    EXPECT_EQ(input.pointer_y, 6);
}

TEST(ViewInputCursor, CursorIdsToShapes) {
    // Three ids map to resize and size shapes and one to the hand; the other ids shown, 0 among
    // them, give the arrow.
    EXPECT_EQ(cursor_shape(32644), CursorShape::resize_left_right);
    EXPECT_EQ(cursor_shape(32645), CursorShape::resize_up_down);
    EXPECT_EQ(cursor_shape(32646), CursorShape::size_all);
    EXPECT_EQ(cursor_shape(32647), CursorShape::arrow);
    EXPECT_EQ(cursor_shape(32648), CursorShape::arrow);
    EXPECT_EQ(cursor_shape(32649), CursorShape::hand);
    EXPECT_EQ(cursor_shape(32512), CursorShape::arrow);
    EXPECT_EQ(cursor_shape(0), CursorShape::arrow);
}

}  // namespace
}  // namespace jsfx::vst3

namespace jsfx::test {
namespace {

using ForwardedKeys = ViewRig;

// Keys a host hands to the view (onKeyDown, onKeyUp) carry VST 3 key codes
// and modifiers, and obey the same rules as keys from the window.
TEST_F(ForwardedKeys, VstKeyCodesAndShiftFollowTheTakesKeysRule) {
    // Host keys go through forwarded_key with VST key codes and modifiers. While the program takes
    // keys, a result is consumed exactly when its code is nonzero.
    open_view();
    program->gfx_hq_keys = 1;
    struct Case {
        char16_t character;
        int16_t key_code;
        int16_t modifiers;
        int32_t code;
    };
    const Case cases[] = {
        {0, 22, 0, 6579564},                      // Delete
        {0, 2, 0, 9},                             // Tab
        {'a', 0, vst3::forwarded_shift, 'A'},     // Shift capitalises while keys are taken
        {u'\u0444', 0, vst3::forwarded_shift, 0x444},
        {0, 99, 0, 0},                            // unknown key without a character
    };
    for (const Case& c : cases) {
        // Key code 22 reaches the program as the same code the delete virtual key gives, and 2 as
        // tab's 9. An unknown code with no character gives 0 and is not consumed.
        const vst3::KeyResult result = vst3::forwarded_key(*view, vst3::KeyAction::down, c.character, c.key_code,
                                                           c.modifiers);
        EXPECT_EQ(result.code, c.code) << c.key_code;
        EXPECT_EQ(result.consumed, c.code != 0) << c.key_code;
    }
    // The held delete key shows in the shared gfx context, and the forwarded release clears it.
    EXPECT_EQ(shared->gfx.keys_down.count(6579564), 1u);
    vst3::forwarded_key(*view, vst3::KeyAction::up, 0, 22, 0);
    EXPECT_EQ(shared->gfx.keys_down.count(6579564), 0u);

    // With keys not taken, shift no longer capitalises and the host keeps the key.
    program->gfx_hq_keys = 0;
    const vst3::KeyResult passed = vst3::forwarded_key(*view, vst3::KeyAction::down, 'a', 0, vst3::forwarded_shift);
    EXPECT_EQ(passed.code, 'a');
    EXPECT_FALSE(passed.consumed) << "the host keeps keys the program does not take";
}

}  // namespace
}  // namespace jsfx::test
