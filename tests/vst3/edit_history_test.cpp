// The undo-point store: equality of snapshots, "Edit state" values and the
// limits that keep the history from growing without bound.
#include "vst3/edit_history.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "jsfx/builtins_file.h"
#include "support/test_program.h"
#include "vst3/edit_snapshots.h"
#include "vst3/shared.h"
#include "vst3/support/plugin_module.h"

namespace jsfx::vst3 {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The default two slider values let each equality case change exactly one thing.
EditSnapshot snapshot(std::string serialized, std::vector<SliderValue> values = {{1, 0.5}, {2, -3}}) {
    return {std::move(serialized), std::move(values)};
}

TEST(EditSnapshot, Equality) {
    const EditSnapshot base = snapshot("state");
    struct Case {
        const char* what;
        EditSnapshot other;
        bool equal;
    } cases[] = {
        {"identical", snapshot("state"), true},
        {"other bytes", snapshot("stats"), false},
        {"one value fewer", snapshot("state", {{1, 0.5}}), false},
        {"other slider number", snapshot("state", {{1, 0.5}, {3, -3}}), false},
        {"other value", snapshot("state", {{1, 0.5}, {2, -3.0000001}}), false},
    };
    // Equality compares the serialized bytes and every (number, value) pair in order, with double
    // ==.
    for (const Case& c : cases) EXPECT_EQ(base == c.other, c.equal) << c.what;
    // A NaN slider value never compares equal, not even with itself.
    const EditSnapshot with_nan = snapshot("state", {{1, nan}});
    EXPECT_FALSE(with_nan == with_nan);
    // Under double ==, 0.0 equals -0.0, so snapshots that differ only in the sign of a zero are
    // equal.
    EXPECT_TRUE(snapshot("", {{1, 0.0}}) == snapshot("", {{1, -0.0}}));
}

TEST(EditStateValue, IndexAndValue) {
    EXPECT_EQ(edit_state_value(0), 0.0);
    EXPECT_EQ(edit_state_value(65535), 1.0);
    struct Case {
        double value;
        int32_t index;
    } cases[] = {
        {0.0, 0},
        {1.0 / 65535, 1},
        {7.0 / 65535, 7},
        {6.5 / 65535, 7},  // halves away from zero
        {6.49 / 65535, 6},
        {1.0, 65535},
        {-0.2, -13107},
        {1e300, std::numeric_limits<int32_t>::max()},
        {-1e300, std::numeric_limits<int32_t>::min()},
        {nan, -1},
    };
    // edit_index_of rounds value * 65535 to the nearest integer with halves away from zero. It
    // does not clamp negatives to 0, saturates at the int32 limits, and returns -1 for NaN.
    for (const Case& c : cases) EXPECT_EQ(edit_index_of(c.value), c.index) << c.value;
    // Every index in 0..65535 survives the round trip through its normalized value.
    for (int32_t i : {0, 1, 2, 1000, 65534, 65535}) EXPECT_EQ(edit_index_of(edit_state_value(i)), i);
}

TEST(EditHistory, StoresReplacesAndCountsBytes) {
    EditHistory history;
    history.store(0, snapshot("aaaa"));
    history.store(1, snapshot("bbbbbbbb"));
    const size_t both = history.bytes();
    // Replacing "aaaa" (4 bytes) with "cc" (2 bytes) lowers bytes() by 2, so the slider values'
    // share of the count stays the same.
    history.store(0, snapshot("cc"));  // replacing gives back the old entry's bytes
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.bytes(), both - 2);
    ASSERT_NE(history.find(0), nullptr);
    EXPECT_EQ(history.find(0)->serialized, "cc");
    EXPECT_FALSE(history.contains(2));
    history.clear();
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(history.bytes(), 0u);
    EXPECT_EQ(history.find(1), nullptr);
}

TEST(EditHistory, DropsTheLongestUnchangedEntriesBeyondTheCount) {
    EditHistory history(3, SIZE_MAX);
    for (int32_t i = 0; i < 3; ++i) history.store(i, snapshot(std::to_string(i)));
    // Storing under an existing index makes that entry the newest one again.
    history.store(0, snapshot("refreshed"));  // index 0 is now the newest entry
    // A fourth entry exceeds the count of 3, so the entry stored longest ago, index 1, is dropped.
    history.store(3, snapshot("3"));
    EXPECT_EQ(history.size(), 3u);
    EXPECT_TRUE(history.contains(0));
    EXPECT_FALSE(history.contains(1));  // stored longest ago
    EXPECT_TRUE(history.contains(2));
    EXPECT_TRUE(history.contains(3));
}

TEST(EditHistory, DropsEntriesBeyondTheByteLimitButKeepsTheOneJustStored) {
    const std::string block(1000, 'x');
    // Each entry is more than 1000 bytes, so three fit under 3500 and a fourth does not. After ten
    // stores only 7, 8 and 9 remain.
    EditHistory history(100, 3500);
    for (int32_t i = 0; i < 10; ++i) {
        history.store(i, snapshot(block));
        EXPECT_LE(history.bytes(), 3500u);
        EXPECT_TRUE(history.contains(i));
    }
    EXPECT_EQ(history.size(), 3u);
    EXPECT_TRUE(history.contains(7));
    EXPECT_FALSE(history.contains(6));

    // A snapshot larger than the whole limit is still kept, alone.
    history.store(20, snapshot(std::string(10000, 'y')));
    EXPECT_EQ(history.size(), 1u);
    EXPECT_TRUE(history.contains(20));
}

// A program whose @serialize keeps one variable and that has "ser_quick".
class QuickProgram : public test::TestProgram {
public:
    QuickProgram() {
        // Each @serialize run records the ser_quick it sees and writes variable a.
        serialize = [this](test::TestProgram&) {
            quick_seen.push_back(ser_quick);
            double handle = 0;
            file_var(*this, &handle, &a);
        };
    }
    double* find_variable(const char* name) override {
        // The program is looked up by the name ser_quick, so the host can set it during a
        // snapshot.
        return std::string(name) == "ser_quick" ? &ser_quick : TestProgram::find_variable(name);
    }
    double ser_quick = 0;
    std::vector<double> quick_seen;
};

class Snapshots : public ::testing::Test {
protected:
    static std::shared_ptr<Shared> make_shared_state(QuickProgram*& program) {
        test::isolate_user_folders();
        auto owned = std::make_unique<QuickProgram>();
        // The raw pointer is taken before ownership moves to Shared. It stays valid for as long as
        // shared holds the program.
        program = owned.get();
        std::unique_ptr<Program> base = std::move(owned);
        return std::make_shared<Shared>(base);
    }

    QuickProgram* program = nullptr;
    // program is declared before shared, so its nullptr initializer runs first and
    // make_shared_state then fills it in. Reversing the two members would leave program null.
    std::shared_ptr<Shared> shared = make_shared_state(program);
};

TEST_F(Snapshots, TakeAndRestoreTheWholeProgram) {
    const ProgramDescriptor& rows = *shared->program_host.descriptor;
    for (int32_t i = 0; i < rows.slider_count; ++i) program->slider_var(rows.sliders[i].number) = 100 + i;
    program->a = 7;
    const EditSnapshot taken = take_snapshot(*shared);
    ASSERT_EQ(taken.slider_values.size(), static_cast<size_t>(rows.slider_count));
    for (int32_t i = 0; i < rows.slider_count; ++i) {
        EXPECT_EQ(taken.slider_values[i].number, rows.sliders[i].number);
        EXPECT_EQ(taken.slider_values[i].value, 100 + i);
    }
    EXPECT_FALSE(taken.serialized.empty());
    // take_snapshot ran @serialize once with ser_quick at 1 (354 shows it set back to 0
    // afterwards).
    EXPECT_EQ(program->quick_seen, std::vector<double>{1});  // a lighter state may be written
    EXPECT_EQ(program->ser_quick, 0);
    shared->edit_history.store(4, taken);

    // The program moves on; its marks would report edits.
    shared->program_host.need_init = false;
    for (int32_t i = 0; i < rows.slider_count; ++i) program->slider_var(rows.sliders[i].number) = -1;
    program->a = 0;
    program->pdc_delay = 12;
    program->automate_mask[0] = 6;
    program->change_mask[0] = 6;
    // Marks set here would report edits if the restore did not clear them.
    program->undo_point = 1;

    // An index with no stored entry returns false and leaves the program untouched.
    EXPECT_FALSE(restore_snapshot(*shared, 5));
    EXPECT_EQ(program->a, 0);
    ASSERT_TRUE(restore_snapshot(*shared, 4));
    EXPECT_EQ(take_snapshot(*shared), taken);
    EXPECT_EQ(program->a, 7);
    // Restoring runs @slider exactly once. It clears the automate and change masks and undo_point,
    // sets current_edit to 4, and takes latency from pdc_delay (12).
    EXPECT_EQ(program->slider_calls, 1);
    EXPECT_EQ(program->automate_mask[0], 0u);
    EXPECT_EQ(program->change_mask[0], 0u);
    EXPECT_EQ(program->undo_point, 0);
    EXPECT_EQ(shared->current_edit, 4);
    EXPECT_EQ(shared->latency, 12.0);
    EXPECT_TRUE(shared->restart_pending);
    EXPECT_EQ(program->ser_quick, 0);
}

}  // namespace
}  // namespace jsfx::vst3
