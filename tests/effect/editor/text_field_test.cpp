// The single-line UTF-8 text field: keys, the byte limit, caret moves over
// multi-byte characters, scrolling and click placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsfx/gfx/builtins/text.h"
#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

// Both the keys and the drawing code address the text through this slot id; a separate slot holds
// the visible part.
constexpr double text_id = 3;  // a string slot
// The field keeps fewer bytes than this: at most 63, as ByteLimitKeepsWholeCharactersOnly shows.
constexpr double limit = 64;

class TextField : public ::testing::Test {
protected:
    // The caret is a byte offset, not a character count: "aé" with caret 3 puts it after the é.
    // The view resets to 0 so each case starts unscrolled.
    void set_text(const std::string& s, double caret) {
        *p.get_writable_string(text_id) = s;
        p.pt_pos = caret;
        p.pt_view = 0;
    }
    std::string text() { return rig.text(text_id); }
    // Reads the string the field fills with the part it shows, starting at pt_view.
    std::string visible() { return rig.text(string_ids::named_base + Kaltrop_Program::pt_visible_string); }
    // Runs `work` inside a frame with the dialog's font (Arial 13) selected.
    void in_frame(const std::function<void(Kaltrop_Program&)>& work) {
        // Measuring and drawing need a font selected inside a frame; the ASSERT leaves the lambda
        // early, so `work` never runs without the font.
        rig.paint([&](Kaltrop_Program& q) {
            double slot = 20, face = 10052, size = 13;
            double* args[] = {&slot, &face, &size};
            ASSERT_EQ(gfx_setfont(q, 3, args), 1);
            work(q);
        });
    }

    EditorRig rig;
    Kaltrop_Program& p = rig.program();
};

// The code points sit on the UTF-8 length boundaries: 2047/2048 separate two- from three-byte
// forms, and 0x10FFFF is the last code point. The return value and the caret both advance by the
// byte count.
TEST_F(TextField, InsertEncodesUtf8) {
    const struct {
        double code_point;
        std::vector<int> bytes;
    } cases[] = {
        {'a', {97}},
        {233, {195, 169}},               // é
        {2047, {223, 191}},              // last two-byte character
        {2048, {224, 160, 128}},         // first three-byte character
        {8364, {226, 130, 172}},         // €
        {65533, {239, 191, 189}},
        {128512, {240, 159, 152, 128}},  // a four-byte emoji
        {0x10FFFF, {244, 143, 191, 191}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code_point);
        set_text("", 0);
        EXPECT_EQ(p.field_insert(text_id, c.code_point, limit), static_cast<double>(c.bytes.size()));
        EXPECT_EQ(p.pt_pos, static_cast<double>(c.bytes.size()));
        const std::string t = text();
        EXPECT_EQ(std::vector<int>(t.begin(), t.end()),
                  [&] {
                      std::vector<int> signed_bytes;
                      // std::string elements are char, which may be signed, so expected bytes go
                      // through char too: 195 compares as -61 where char is signed.
                      for (int b : c.bytes) signed_bytes.push_back(static_cast<char>(b));
                      return signed_bytes;
                  }());
    }
}

// Refused: control codes below 32 and 127, the surrogates 55296..57343, 1114112 (just past the
// last code point), negatives and NaN. Each returns 0 and leaves both text and caret as they were.
TEST_F(TextField, InsertRefusesWhatCannotBeTyped) {
    for (double code : {0.0, 8.0, 9.0, 13.0, 27.0, 31.0, 127.0, 55296.0, 56000.0, 57343.0, 1114112.0, -65.0,
                        std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(code);
        set_text("ab", 1);
        EXPECT_EQ(p.field_insert(text_id, code, limit), 0);
        EXPECT_EQ(text(), "ab");
        EXPECT_EQ(p.pt_pos, 1);
    }
}

// A character is taken only when the new length stays below 64: 62 + 1 = 63 passes, 63 + 1 = 64
// does not, and 62 + 2 = 64 rejects é whole, never part of its bytes.
TEST_F(TextField, ByteLimitKeepsWholeCharactersOnly) {
    const struct {
        size_t length;
        double code_point;
        bool accepted;
    } cases[] = {
        {62, 'x', true},    // 63 bytes: the most a limit of 64 allows
        {63, 'x', false},
        {62, 233, false},   // 62 + 2 >= 64
        {61, 233, true},
        {60, 8364, true},
        {61, 8364, false},
        {59, 128512, true},
        {60, 128512, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes + " << c.code_point);
        const std::string start(c.length, 'a');
        set_text(start, c.length);
        p.field_key(text_id, c.code_point, limit);
        // Accepted means the text grew; it never exceeds 63 bytes either way.
        EXPECT_EQ(text().size() > c.length, c.accepted);
        EXPECT_LE(text().size(), 63u);
    }
}

TEST_F(TextField, KeySequences) {
    // A second set of codes for left, right, home and end, which the cases below expect to act
    // like key_left and the others.
    const double left_other = 1952867692, right_other = 1952999282, home_other = 1701670760, end_other = 6581861;
    const struct {
        const char* name;
        std::string start;
        double caret;
        std::vector<double> keys;
        std::string expected;
        double expected_caret;
    } cases[] = {
        {"type into the middle", "ac", 1, {'b'}, "abc", 2},
        {"type after a multi-byte character", "é", 2, {'!'}, "é!", 3},
        {"backspace removes a whole character", "aé", 3, {key_backspace}, "a", 1},
        {"delete removes a whole character", "aéb", 1, {key_delete}, "ab", 1},
        {"delete, other codes", "abc", 0, {7103844, 127}, "c", 0},
        {"left over a two-byte character", "aé", 3, {key_left}, "aé", 1},
        {"right over a two-byte character", "aé", 1, {key_right}, "aé", 3},
        {"right over a four-byte character", "a😀b", 1, {key_right}, "a😀b", 5},
        {"left and right in the other byte order", "aéb", 4, {left_other, left_other, right_other}, "aéb", 3},
        {"home and end", "aéb", 1, {key_end}, "aéb", 4},
        {"home", "aéb", 3, {key_home}, "aéb", 0},
        {"home and end in the other byte order", "abc", 1, {end_other, home_other}, "abc", 0},
        {"delete at the end does nothing", "ab", 2, {key_delete}, "ab", 2},
        {"backspace at the start does nothing", "ab", 0, {key_backspace}, "ab", 0},
        {"left at the start, right at the end", "ab", 0, {key_left, key_end, key_right}, "ab", 2},
        {"up and function keys are ignored", "ab", 1, {key_up, 28789, 26161, 26172}, "ab", 1},
        {"tab, escape, enter insert nothing", "ab", 1, {key_tab, key_escape, key_enter}, "ab", 1},
        {"other special keys fall through and are refused", "ab", 1, {key_down}, "ab", 1},
        {"edit a word", "Kick", 4, {key_backspace, key_backspace, 'n', 'g', key_home, 'B', 'i', 'g', ' '},
         "Big King", 4},
    };
    // Every case starts from fresh text and caret; in "edit a word", "Kick" loses two bytes, gains
    // "ng" to read "King" with caret 4, then Home and "Big " give "Big King" with the caret at 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_text(c.start, c.caret);
        for (double key : c.keys) p.field_key(text_id, key, limit);
        EXPECT_EQ(text(), c.expected);
        EXPECT_EQ(p.pt_pos, c.expected_caret);
    }
}

// Returns the new caret, the byte length: "aéb" is 1 + 2 + 1 = 4.
TEST_F(TextField, EndPutsTheCaretAfterTheTextAndTheViewAtTheStart) {
    set_text("aéb", 0);
    p.pt_view = 2;
    EXPECT_EQ(p.field_end(text_id), 4);
    EXPECT_EQ(p.pt_pos, 4);
    EXPECT_EQ(p.pt_view, 0);
}

// text_width takes a byte range [from, to): three W's measure exactly three times one W, two i's
// less than one W, and an empty range 0.
TEST_F(TextField, TextWidthMeasuresBytesInTheCurrentFont) {
    set_text("WWWii", 0);
    in_frame([&](Kaltrop_Program& q) {
        const double w = q.text_width(text_id, 0, 1);
        EXPECT_GT(w, 5);
        EXPECT_EQ(q.text_width(text_id, 0, 3), 3 * w);
        EXPECT_LT(q.text_width(text_id, 3, 5), w);
        EXPECT_EQ(q.text_width(text_id, 2, 2), 0);
    });
}

TEST_F(TextField, ScrollingKeepsTheCaretVisible) {
    const std::string long_text = "The quick brown fox jumps over the lazy dog";
    set_text(long_text, 0);
    in_frame([&](Kaltrop_Program& q) {
        const double avail = 80;
        const double length = static_cast<double>(long_text.size());

        // At the end the view scrolls right until the caret fits.
        q.field_end(text_id);
        // field_caret scrolls as needed and returns the caret's x relative to the view start,
        // which it also stores in pt_caret_x.
        const double x_end = q.field_caret(text_id, avail);
        EXPECT_GT(q.pt_view, 0);
        EXPECT_EQ(x_end, q.pt_caret_x);
        EXPECT_LE(x_end, avail);
        EXPECT_EQ(visible(), long_text.substr(static_cast<size_t>(q.pt_view)));
        // One character more to the left would no longer fit.
        EXPECT_GT(q.text_width(text_id, q.pt_view - 1, length), avail);

        // Home shows the text from its first byte; the visible part is the
        // longest start that fits.
        q.field_key(text_id, key_home, limit);
        EXPECT_EQ(q.field_caret(text_id, avail), 0);
        EXPECT_EQ(q.pt_view, 0);
        const size_t shown = visible().size();
        EXPECT_EQ(visible(), long_text.substr(0, shown));
        EXPECT_LE(q.text_width(text_id, 0, static_cast<double>(shown)), avail);
        EXPECT_GT(q.text_width(text_id, 0, static_cast<double>(shown + 1)), avail);

        // A text that fits entirely always shows from byte 0.
        *q.get_writable_string(text_id) = "short";
        q.pt_pos = 5;
        q.pt_view = 3;
        q.field_caret(text_id, avail);
        EXPECT_EQ(q.pt_view, 0);
        EXPECT_EQ(visible(), "short");

        // A caret past the end is brought back.
        q.pt_pos = 99;
        q.field_caret(text_id, avail);
        EXPECT_EQ(q.pt_pos, 5);
    });
}

// "é😀" is 2 + 4 = 6 bytes; 30 copies make 60 characters. 61 steps walk 60 lefts from the end to 0,
// and one more checks the state at the start.
TEST_F(TextField, ScrollingStopsOnlyOnCharacterBoundaries) {
    std::string wide;
    for (int i = 0; i < 30; ++i) wide += "é😀";
    set_text(wide, 0);
    in_frame([&](Kaltrop_Program& q) {
        for (double avail : {20.0, 37.0, 55.0}) {
            SCOPED_TRACE(avail);
            q.field_end(text_id);
            // Walk the caret back to the start one character at a time.
            for (int step = 0; step < 61; ++step) {
                q.field_caret(text_id, avail);
                const auto at = [&](double pos) { return static_cast<unsigned char>(wide[static_cast<size_t>(pos)]); };
                // Bytes 128..191 are UTF-8 continuation bytes; a view on one would start the shown
                // text mid-character. A view at the very end is allowed.
                const bool continuation = q.pt_view < wide.size() && at(q.pt_view) >= 128 && at(q.pt_view) < 192;
                EXPECT_FALSE(continuation) << q.pt_view;
                EXPECT_LE(q.pt_view, q.pt_pos);
                EXPECT_LE(q.pt_caret_x, avail);
                q.field_key(text_id, key_left, limit);
            }
            EXPECT_EQ(q.pt_pos, 0);
        }
    });
}

// With the view at 0, a click puts the caret on the boundary nearest the pointer, so just left of
// the first W's middle gives 0 and just right gives 1. With no click, or a click outside the box,
// the caret stays at 3, and y + h already counts as outside.
TEST_F(TextField, ClickPutsTheCaretOnTheNearestBoundary) {
    set_text("WWWW", 0);
    in_frame([&](Kaltrop_Program& q) {
        const double x = 100, y = 50, w = 200, h = 24, pad = 6;
        const double first = q.text_width(text_id, 0, 1);
        const double two = q.text_width(text_id, 0, 2);
        const struct {
            double click, mouse_x, mouse_y, caret;
        } cases[] = {
            {1, x + pad + first / 2 - 1, y + 5, 0},      // left of the middle of the first W
            {1, x + pad + first / 2 + 0.5, y + 5, 1},    // right of it
            {1, x + pad + (first + two) / 2 + 0.5, y + 5, 2},
            {1, x + 1, y + 5, 0},                        // in the margin
            {1, x + w - 1, y + h - 1, 4},                // past the text
            {0, x + w - 1, y + 5, 3},                    // no click: the caret stays
            {1, x - 1, y + 5, 3},                        // outside the box
            {1, x + 50, y + h, 3},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "click " << c.click << " at " << c.mouse_x << "," << c.mouse_y);
            q.pt_pos = 3;
            q.pt_view = 0;
            const double caret_x = q.draw_field(x, y, w, h, text_id, pad, c.click, c.mouse_x, c.mouse_y);
            EXPECT_EQ(q.pt_pos, c.caret);
            // The returned caret x is the width of the bytes before the caret, since nothing is
            // scrolled.
            EXPECT_EQ(caret_x, q.text_width(text_id, 0, c.caret));
        }
    });
}

// 36 bytes do not fit in 60 px, so the first draw scrolls; a click at x + pad then lands on the
// first visible byte, giving caret = view and caret x 0.
TEST_F(TextField, ClickInAScrolledFieldCountsFromTheFirstVisibleCharacter) {
    set_text("abcdefghijklmnopqrstuvwxyz0123456789", 36);
    in_frame([&](Kaltrop_Program& q) {
        const double x = 0, w = 60, pad = 4;
        q.draw_field(x, 0, w, 20, text_id, pad, 0, 0, 0);
        const double view = q.pt_view;
        ASSERT_GT(view, 0);
        q.draw_field(x, 0, w, 20, text_id, pad, 1, x + pad, 10);  // at the start of the visible text
        EXPECT_EQ(q.pt_pos, view);
        EXPECT_EQ(q.pt_caret_x, 0);
    });
}

// Nothing is asserted for the bad ids: the test passes as long as keys, caret and drawing on them
// return.
TEST_F(TextField, HostileArgumentsAreHarmless) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    in_frame([&](Kaltrop_Program& q) {
        for (double id : {-1.0, 1e9, nan, 10000.0 /* a literal: read-only */}) {
            SCOPED_TRACE(id);
            q.pt_pos = q.pt_view = 0;
            for (double key : {97.0, 233.0, 8.0, 6579564.0, 1818584692.0, 1919379572.0, 6647396.0})
                q.field_key(id, key, limit);
            q.field_caret(id, 50);
            q.draw_field(0, 0, 100, 20, id, 4, 1, 10, 10);
        }
        set_text("abc", 0);
        q.pt_pos = q.pt_view = -5;  // nothing in the field makes a negative caret; it must still not crash
        q.field_caret(text_id, 50);
        // A caret past the text, or not a number, comes back to its end.
        for (double pos : {nan, 1e12}) {
            SCOPED_TRACE(pos);
            q.pt_pos = pos;
            q.pt_view = pos;
            q.field_caret(text_id, nan);
            q.field_caret(text_id, 50);
            EXPECT_EQ(q.pt_pos, 3);
            EXPECT_EQ(q.pt_view, 0);
        }
    });
}

}  // namespace
}  // namespace jsfx::test
