// Several instances change the shared user bank at once, as host threads
// loading states and editors saving and deleting presets do; no preset may
// be lost or duplicated, and the bank and the files must agree afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "effect/kaltrop_bank_fixture.h"
#include "effect/kaltrop_presets.h"

namespace jsfx {
namespace {

using namespace kaltrop;
using test::BankFixture;

// Besides setting the work per thread, these counts fix how many presets the bank must end with: 3
// × 3 loader presets + 2 × 20 saver presets = 49.
constexpr int loader_count = 3;
constexpr int presets_per_loader = 3;
constexpr int loads = 12;
constexpr int saver_count = 2;
constexpr int saves = 20;
constexpr int deletes = 12;

// Builds names such as L1-2; every thread's names differ, so losses and duplicates show up by
// name.
std::string name_of(const char* kind, int thread, int n) {
    std::string name = kind;
    name += std::to_string(thread);
    name += '-';
    name += std::to_string(n);
    return name;
}

// A state whose user slots 0..2 hold the loader's own presets.
std::string loader_state(int loader) {
    // The values are the tag, A/B 0, preset 104, help on, language 0 and then the row count. Row k
    // + 2 carries user slot k, with cell 2 set to 10 × loader + k so the loaders' presets differ.
    std::vector<float> v = {-7342, 0, 104, 1, 0, presets_per_loader};
    for (int k = 0; k < presets_per_loader; ++k) {
        v.push_back(static_cast<float>(k + 2));
        std::vector<float> row = {1, 1, static_cast<float>(10 * loader + k), 1, 0, 0, 1, 300, 0, 0, 0, 0, 0, 0, 0, 0};
        v.insert(v.end(), row.begin(), row.end());
    }
    v.push_back(-7343);
    v.push_back(presets_per_loader);
    for (int k = 0; k < presets_per_loader; ++k) {
        v.push_back(static_cast<float>(k));
        const std::string name = name_of("L", loader, k);
        for (int i = 0; i < 64; ++i) v.push_back(i < static_cast<int>(name.size()) ? name[static_cast<size_t>(i)] : 0);
    }
    std::string bytes(v.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), v.data(), bytes.size());
    return bytes;
}

// Saves a new preset the way the editor does; returns the slot it landed in.
int save_new(Kaltrop_Program& p, double attack, const std::string& name) {
    // A negative slot means the bank is full, and the function then returns -1. The returned slot
    // is read from current_user_slot after the save rather than assumed to be s.
    const double s = first_free_user(p);
    if (s < 0) return -1;
    test::put_local(p, static_cast<int>(s), attack, name);
    p.preset_current = s + 2;
    bank_save_current(p, s);
    return static_cast<int>(current_user_slot(p));
}

TEST_F(BankFixture, ConcurrentLoadsSavesAndDeletesLoseNoPreset) {
    std::vector<Kaltrop_Program*> loaders, savers;
    for (int t = 0; t < loader_count; ++t) loaders.push_back(&add_instance());
    for (int t = 0; t < saver_count; ++t) savers.push_back(&add_instance());
    Kaltrop_Program& deleter = add_instance();
    Kaltrop_Program& viewer = add_instance();

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < loader_count; ++t) {
        // All three loaders claim user slots 0 to 2 for their own presets, again and again, yet
        // each of the nine presets must end up in the bank exactly once.
        threads.emplace_back([&, t] {
            const std::string state = loader_state(t);
            for (int i = 0; i < loads; ++i) host(static_cast<size_t>(t)).load_state(state);
        });
    }
    for (int t = 0; t < saver_count; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < saves; ++i)
                if (save_new(*savers[static_cast<size_t>(t)], 100 * t + i, name_of("S", t, i)) < 0) ++failures;
        });
    }
    // Each of the deleter's presets is saved, checked by name in its slot and then deleted, so
    // none of them may remain at the end.
    threads.emplace_back([&] {
        for (int i = 0; i < deletes; ++i) {
            const std::string name = name_of("D", 0, i);
            const int slot = save_new(deleter, -50 - i, name);
            if (slot < 0 || test::local_name(deleter, slot) != name) {
                ++failures;
                continue;
            }
            user_delete(deleter, slot);
        }
    });
    // The viewer polls without pause for the whole run, so its reads overlap every write.
    std::thread poller([&] {
        while (!done) bank_poll(viewer);
    });
    for (std::thread& t : threads) t.join();
    done = true;
    poller.join();
    EXPECT_EQ(failures, 0);

    std::map<std::string, int> in_bank;
    std::set<std::string> expected_files;
    // Each used bank slot needs a unique name, and the files on disk must be exactly one per used
    // slot, named by preset_prefix plus the name.
    for (int j = 0; j < 98; ++j) {
        if (!test::bank_used(viewer, j)) continue;
        const std::string name = test::bank_name(viewer, j);
        EXPECT_EQ(in_bank.count(name), 0u) << name << " twice";
        in_bank[name] = j;
        expected_files.insert(preset_prefix(j) + name + ".orpreset");
    }
    for (int t = 0; t < loader_count; ++t)
        for (int k = 0; k < presets_per_loader; ++k) EXPECT_EQ(in_bank.count(name_of("L", t, k)), 1u) << t << k;
    for (int t = 0; t < saver_count; ++t)
        for (int i = 0; i < saves; ++i) EXPECT_EQ(in_bank.count(name_of("S", t, i)), 1u) << t << i;
    // The exact total also shows that no deleter preset survived.
    EXPECT_EQ(in_bank.size(), static_cast<size_t>(loader_count * presets_per_loader + saver_count * saves));
    EXPECT_EQ(files(), expected_files);

    // The last poll saw the final revision, so the viewer shows the bank.
    bank_poll(viewer);
    for (int j = 0; j < 98; ++j) EXPECT_EQ(test::local_used(viewer, j), test::bank_used(viewer, j)) << j;
}

}  // namespace
}  // namespace jsfx
