/*
 * Tests the user preset bank shared by Kaltrop instances. Each test checks both the bank's records
 * and the preset folder. Merging copies an instance's local presets into the bank on bank_sync.
 * Saving and deleting go through the editor path. Changes reach other instances through bank_poll,
 * and name cells are stored one per byte. Instances come from BankFixture, which gives them one
 * bank and one folder; put_local fills a local slot, bank_sync merges it, and bank_poll reloads
 * what other instances changed.
 */
#include "effect/kaltrop_user_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "effect/kaltrop_bank_fixture.h"
#include "effect/kaltrop_presets.h"

namespace jsfx {
namespace {

using namespace kaltrop;
using test::bank_attack;
using test::bank_name;
using test::bank_revision;
using test::bank_used;
using test::BankFixture;
using test::local_attack;
using test::local_name;
using test::local_used;
using test::put_local;

// Expected file name of a bank slot: preset_prefix of the slot, then the preset name and
// ".orpreset"; the tests compare these names against the fixture's files() set.
std::string file_of(int slot, const std::string& name) { return preset_prefix(slot) + name + ".orpreset"; }

// Saves user preset s of an instance the way the editor does.
void save_as_editor(Kaltrop_Program& p, int s, double attack, const std::string& name) {
    put_local(p, s, attack, name);
    // Current preset numbers are user slots plus 2, so slot 3 shows as 5 in the assertions below;
    // tests read this number to see where a saved preset ended up.
    p.preset_current = s + 2;
    bank_save_current(p, s);
}

// ---- Merging a loaded state's presets ---------------------------------------

struct MergeCase {
    // Also becomes the test's name suffix through the lambda given to the instantiation.
    const char* name;
    std::vector<std::pair<int, double>> bank;  // slot and attack of presets already in the bank
    int expected_slot;                         // where the local preset of slot 5 ends up, -1 dropped
};

class MergeTest : public BankFixture, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, LocalPresetGoesToItsPlaceInTheBank) {
    const MergeCase& c = GetParam();
    Kaltrop_Program& other = add_instance();
    // An attack within 0.001 of 30 marks a preset equal to the incoming local one, so it is named
    // "Mine" and the merge may reuse that record instead of adding one.
    for (const auto& [slot, attack] : c.bank)
        put_local(other, slot, attack, std::abs(attack - 30) < 0.001 ? "Mine" : "Theirs");
    // Puts the other instance's presets into the shared bank and folder before p merges.
    bank_sync(other);
    // Snapshot used below to tell whether the merge added exactly one file.
    const std::set<std::string> files_before = files();

    Kaltrop_Program& p = add_instance();
    put_local(p, 5, 30, "Mine");
    // Current preset 7 is local slot 5; it must follow the preset to its merged slot, or become -1
    // when the preset is dropped.
    p.preset_current = 7;
    bank_sync(p);

    EXPECT_EQ(p.preset_current, c.expected_slot < 0 ? -1 : c.expected_slot + 2);
    if (c.expected_slot >= 0) {
        EXPECT_NEAR(bank_attack(p, c.expected_slot), 30, 1e-4);
        EXPECT_EQ(bank_name(p, c.expected_slot), "Mine");
        EXPECT_TRUE(files().count(file_of(c.expected_slot, "Mine")));
    }
    // A file is new only when the preset landed and no file of that slot and name existed before;
    // reusing an equal record adds none, so the count grows by 0 or 1.
    const bool added = c.expected_slot >= 0 && files_before.count(file_of(c.expected_slot, "Mine")) == 0;
    EXPECT_EQ(files().size(), files_before.size() + (added ? 1 : 0));
    // The local copies are the bank's content afterwards.
    for (int s = 0; s < 98; ++s) {
        // ASSERT stops the loop on a mismatch, so attacks of slots used on one side only are never
        // compared.
        ASSERT_EQ(local_used(p, s), bank_used(p, s)) << s;
        if (bank_used(p, s)) {
            EXPECT_EQ(local_attack(p, s), bank_attack(p, s)) << s;
        }
    }
}

std::vector<std::pair<int, double>> full_bank() {
    std::vector<std::pair<int, double>> bank;
    // Attacks run from -70 to 27 over all 98 slots; none is 30, so no record is equal and no slot
    // is free.
    for (int s = 0; s < 98; ++s) bank.emplace_back(s, s - 70);  // none equals the local preset
    return bank;
}

// Slot 5 is kept when free. When a different preset holds it, the first free slot is used: 0, or 2
// when 0 and 1 are taken. An equal record anywhere, here slot 9 and also within 0.00002, is
// reused, and a full bank drops the preset.
INSTANTIATE_TEST_SUITE_P(
    Table, MergeTest,
    ::testing::Values(MergeCase{"OwnSlotFree", {}, 5}, MergeCase{"OwnSlotFreeOthersUsed", {{0, 1}, {9, 2}}, 5},
                      MergeCase{"OwnSlotTakenFirstFree", {{5, 40}}, 0},
                      MergeCase{"OwnSlotTakenLaterFree", {{0, 41}, {1, 42}, {5, 40}}, 2},
                      MergeCase{"EqualRecordReused", {{9, 30}}, 9},
                      MergeCase{"EqualWithinTolerance", {{9, 30.00002}}, 9},
                      MergeCase{"FullBankDrops", full_bank(), -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BankFixture, FirstMergeSetsUpAnEmptyBank) {
    Kaltrop_Program& p = add_instance();
    // Writes 1 at the start of slot 3's record before the bank is set up; the first merge must not
    // take it for a used record.
    test::bank_at(p, kaltrop::bank_record(p, 3)) = 1;  // left over, without magic
    bank_sync(p);
    // After the first merge cell 1000 holds 7342 and the revision is 1; test
    // SlotsOutsideTheBankChangeNothing checks the same two values.
    EXPECT_EQ(test::bank_at(p, 1000), 7342);
    EXPECT_EQ(bank_revision(p), 1);
    EXPECT_FALSE(bank_used(p, 3));
}

TEST_F(BankFixture, MergeWritesEveryUsedRecordWhenTheFolderIsMissing) {
    Kaltrop_Program& p = add_instance();
    put_local(p, 2, 10, "Two");
    put_local(p, 6, 20, "Six");
    bank_sync(p);
    // With the folder gone, the next sync writes a file for every used record again, and only for
    // those.
    std::filesystem::remove_all(folder());
    bank_sync(p);
    EXPECT_EQ(files(), (std::set<std::string>{file_of(2, "Two"), file_of(6, "Six")}));
}

TEST_F(BankFixture, MergeFollowsTheFiles) {
    Kaltrop_Program& p = add_instance();
    put_local(p, 2, 10, "Two");
    bank_sync(p);
    // Between syncs the folder changes under the bank: slot 2's file is removed and a foreign file
    // for slot 4 appears, which the next sync must load into the local copies.
    std::filesystem::remove(folder() / file_of(2, "Two"));
    test::write_foreign_preset(folder() / file_of(4, "Added"), 15, "Added");
    put_local(p, 2, 10, "Two");  // a state would bring the removed one back
    bank_sync(p);
    EXPECT_EQ(local_name(p, 4), "Added");
    EXPECT_EQ(local_name(p, 2), "Two");
}

// Files and old shared blocks may hold anything; what the bank keeps is repaired.
TEST_F(BankFixture, ImportedAndExportedValuesAreRepaired) {
    Kaltrop_Program& p = add_instance();
    std::filesystem::create_directories(folder());
    // A NaN attack read from a file must be stored as the default.
    test::write_foreign_preset(folder() / file_of(0, "Odd"), std::numeric_limits<double>::quiet_NaN(), "Odd");
    bank_sync(p);
    EXPECT_EQ(bank_attack(p, 0), 0);  // the default

    put_local(p, 1, 5, "Name");
    bank_sync(p);
    // Writes 300 into slot 1's record at offset 16 + 2; the expected name "Na" shows that this
    // cell is the third name byte, and that a value outside byte range ends the name.
    test::bank_at(p, kaltrop::bank_record(p, 1) + 16 + 2) = 300;
    std::filesystem::remove_all(folder());
    bank_sync(p);  // writes the files again from the bank
    EXPECT_EQ(bank_name(p, 1), "Na");
    EXPECT_TRUE(files().count(file_of(1, "Na")));
}

// ---- Saving and deleting ---------------------------------------------------

TEST_F(BankFixture, SaveWritesTheFileAndRenameReplacesIt) {
    Kaltrop_Program& p = add_polled_instance();
    // The first save writes one file for slot 3; saving slot 3 again under another name must
    // replace that file rather than add a second.
    save_as_editor(p, 3, 12, "Punchy");
    EXPECT_EQ(files(), std::set<std::string>{file_of(3, "Punchy")});
    save_as_editor(p, 3, 14, "Punchier");
    EXPECT_EQ(files(), std::set<std::string>{file_of(3, "Punchier")});
    EXPECT_EQ(bank_attack(p, 3), 14);
    EXPECT_EQ(p.preset_current, 5);
}

TEST_F(BankFixture, DeleteRemovesTheFileAndTheCurrentPreset) {
    Kaltrop_Program& p = add_polled_instance();
    save_as_editor(p, 3, 12, "Gone");
    save_as_editor(p, 4, 13, "Kept");
    p.preset_current = 5;
    // Deleting the current preset (5, slot 3) removes its file, clears bank and local slot and
    // their name, and releases the current preset to -1.
    user_delete(p, 3);
    EXPECT_EQ(files(), std::set<std::string>{file_of(4, "Kept")});
    EXPECT_EQ(p.preset_current, -1);
    EXPECT_FALSE(bank_used(p, 3));
    EXPECT_FALSE(local_used(p, 3));
    EXPECT_EQ(local_name(p, 3), "");
}

TEST_F(BankFixture, InstancesSeeEachOthersSavesAfterOnePoll) {
    Kaltrop_Program& a = add_polled_instance();
    Kaltrop_Program& b = add_polled_instance();

    save_as_editor(a, 3, 12, "FromA");
    EXPECT_EQ(a.ub_seen_rev, bank_revision(a));  // the saving instance does not reload
    EXPECT_FALSE(local_used(b, 3));
    // b's local copies change only once it polls.
    bank_poll(b);
    EXPECT_EQ(local_name(b, 3), "FromA");

    // Deletion travels the other way the same way: a sees it after its own poll.
    user_delete(b, 3);
    bank_poll(a);
    EXPECT_FALSE(local_used(a, 3));
}

// Another process put a preset into the slot this instance took as free.
TEST_F(BankFixture, SaveKeepsAPresetAnotherProcessWroteMeanwhile) {
    Kaltrop_Program& p = add_polled_instance();
    save_as_editor(p, 0, 1, "First");
    // The file lands in slot 3 without the bank knowing; the save into slot 3 must keep it and
    // move to the first free slot, 1, since slot 0 holds "First".
    test::write_foreign_preset(folder() / file_of(3, "Theirs"), 25, "Theirs");

    save_as_editor(p, 3, 12, "Mine");

    EXPECT_EQ(files(), (std::set<std::string>{file_of(0, "First"), file_of(3, "Theirs"), file_of(1, "Mine")}));
    EXPECT_EQ(p.preset_current, 3);  // followed the preset to slot 1
    EXPECT_EQ(local_name(p, 3), "Theirs");
    EXPECT_EQ(local_name(p, 1), "Mine");
}

// A state loaded in another instance filled the free slot between this
// instance's choice of it and its save.
TEST_F(BankFixture, SaveKeepsAPresetAnotherInstanceMergedMeanwhile) {
    Kaltrop_Program& p = add_instance();
    Kaltrop_Program& loader = add_instance();
    bank_poll(p);
    // p picks slot 0 as free; loader then merges a preset into it, so p's save must move on to
    // slot 1 (current preset 3).
    const double slot = first_free_user(p);
    ASSERT_EQ(slot, 0);
    put_local(loader, 0, 40, "Loaded");
    bank_sync(loader);

    save_as_editor(p, 0, 12, "Mine");

    EXPECT_EQ(bank_name(p, 0), "Loaded");
    EXPECT_EQ(bank_name(p, 1), "Mine");
    EXPECT_EQ(p.preset_current, 3);
}

TEST_F(BankFixture, SaveWithNoFreeSlotLeftDropsOnlyTheNewPreset) {
    Kaltrop_Program& p = add_instance();
    Kaltrop_Program& loader = add_instance();
    bank_poll(p);
    ASSERT_EQ(first_free_user(p), 0);
    // Loader fills all 98 slots with attacks -60 to 37, leaving p no free slot; its save is
    // dropped, slot 0 keeps -60 and the folder keeps 98 files.
    for (int s = 0; s < 98; ++s) put_local(loader, s, s - 60, "Loaded");
    bank_sync(loader);

    save_as_editor(p, 0, 12, "Mine");

    EXPECT_EQ(bank_attack(p, 0), -60);
    EXPECT_EQ(p.preset_current, -1);
    EXPECT_EQ(files().size(), 98u);
}

TEST_F(BankFixture, ReplacingOwnPresetKeepsItsSlot) {
    Kaltrop_Program& p = add_polled_instance();
    save_as_editor(p, 3, 12, "Mine");
    // Same name in the same slot replaces the record in place; free slot 0 stays unused.
    save_as_editor(p, 3, 20, "Mine");
    EXPECT_EQ(bank_attack(p, 3), 20);
    EXPECT_FALSE(bank_used(p, 0));
    EXPECT_EQ(p.preset_current, 5);
}

// An open name dialog on a free slot moves on when another instance fills it.
TEST_F(BankFixture, PollMovesANameDialogOffASlotFilledMeanwhile) {
    Kaltrop_Program& p = add_polled_instance();
    Kaltrop_Program& other = add_polled_instance();
    // Slot 0 is free when the dialog opens; after another instance fills it, the poll moves the
    // dialog to the next free slot, 1.
    p.name_edit_slot = 0;
    save_as_editor(other, 0, 5, "Theirs");
    bank_poll(p);
    EXPECT_EQ(p.name_edit_slot, 1);
}

TEST_F(BankFixture, DeleteKeepsAPresetThatReplacedTheOneShown) {
    Kaltrop_Program& a = add_polled_instance();
    Kaltrop_Program& b = add_polled_instance();
    save_as_editor(a, 3, 12, "Old");
    bank_poll(b);
    save_as_editor(b, 3, 30, "New");  // b replaces the preset a still shows
    // a still shows slot 3 as current while the bank already holds b's "New" there.
    a.preset_current = 5;

    // Deleting must spare b's preset: the bank and the folder keep "New", a reloads it locally and
    // only releases its current preset.
    user_delete(a, 3);

    EXPECT_EQ(bank_name(a, 3), "New");
    EXPECT_EQ(files(), std::set<std::string>{file_of(3, "New")});
    EXPECT_EQ(local_name(a, 3), "New");
    EXPECT_EQ(a.preset_current, -1);
}

TEST_F(BankFixture, PollReleasesACurrentPresetDeletedElsewhere) {
    Kaltrop_Program& a = add_polled_instance();
    Kaltrop_Program& b = add_polled_instance();
    save_as_editor(a, 3, 12, "Shared");
    bank_poll(b);
    // b deletes the preset a has current; a's next poll must set its current preset to -1.
    user_delete(b, 3);
    bank_poll(a);
    EXPECT_EQ(a.preset_current, -1);
}

// ---- Names -------------------------------------------------------------------

TEST_F(BankFixture, NamesKeepAtMost63BytesAndEndAtInvalidCodes) {
    Kaltrop_Program& p = add_instance();
    // Each slot's name has 64 cells (addressed as user_names + slot * 64 below) and keeps at most
    // 63 bytes, so 70 x's read back as 63.
    put_local(p, 2, 0, std::string(70, 'x'));
    EXPECT_EQ(local_name(p, 2), std::string(63, 'x'));

    double* cells = p.memory + static_cast<size_t>(p.user_names + 2 * 64);
    const double ends[] = {0, -1, 256, 0.5, std::numeric_limits<double>::quiet_NaN()};
    for (double end : ends) {
        // Putting any of these into the fourth name cell ends the name after "xxx": zero,
        // negative, above 255, fractional and NaN are not byte codes.
        cells[3] = end;
        EXPECT_EQ(local_name(p, 2), "xxx") << end;
    }
}

TEST_F(BankFixture, SlotsOutsideTheBankChangeNothing) {
    Kaltrop_Program& p = add_polled_instance();
    *p.get_writable_string(test::name_slot) = "abc";
    const double before = p.memory[static_cast<size_t>(p.user_names - 1)];
    // Slots -1 and 98 lie outside 0 to 97; storing must touch neither the cell before the name
    // table nor slot 98's would-be first cell.
    name_store(p, -1, test::name_slot);
    name_store(p, 98, test::name_slot);
    EXPECT_EQ(p.memory[static_cast<size_t>(p.user_names - 1)], before);
    EXPECT_EQ(p.memory[static_cast<size_t>(p.user_names + 98 * 64)], 0);

    // Saving and deleting out-of-range slots leave the bank exactly as first set up.
    bank_save_current(p, -1);
    user_delete(p, 98);
    EXPECT_EQ(test::bank_at(p, 1000), 7342);
    EXPECT_EQ(bank_revision(p), 1);
}

}  // namespace
}  // namespace jsfx
