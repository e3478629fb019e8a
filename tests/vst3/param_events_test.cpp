// Gathering and ordering of a block's parameter points, the values kept from
// silent blocks, and the saturating sample counts reported to the host.
#include <gtest/gtest.h>

#include <limits>

#include "vst3/bypass_line.h"
#include "vst3/param_events.h"
#include "vst3/sample_counts.h"
#include "vst3/support/host_objects.h"

namespace jsfx::vst3 {
namespace {

using test::ParameterChanges;

// Eight queues, each with 72 points: offsets 0 to 497 in steps of 7, each lowered to a multiple of
// 3 (7 becomes 6, 14 becomes 12), so queues share offsets and interleave once merged.
TEST(ParamEventList, SortsStablyByOffset) {
    ParamEventList list;
    list.reserve(4096);
    ParameterChanges changes;
    // Queue by queue, as hosts deliver them: offsets interleave across queues.
    for (uint32_t id = 1; id <= 8; ++id)
        for (int32_t offset = 0; offset < 500; offset += 7) changes.add(id, offset - offset % 3, id * 1000.0 + offset);
    // A block of 512 samples keeps every point, since the largest offset is 497.
    list.gather(&changes, 512);
    list.sort();
    const auto& events = list.events;
    // 8 queues times 72 offsets.
    ASSERT_EQ(events.size(), 8u * 72);
    for (size_t i = 1; i < events.size(); ++i) {
        ASSERT_LE(events[i - 1].offset, events[i].offset);
        // Equal offsets must keep gathering order, so the sort has to be stable; a plain unstable
        // sort could swap queues here.
        if (events[i - 1].offset == events[i].offset) {
            // Same offset: gathering order (queue order, then point order) is kept.
            ASSERT_LE(events[i - 1].param_id, events[i].param_id);
            if (events[i - 1].param_id == events[i].param_id) {
                ASSERT_LT(events[i - 1].normalized, events[i].normalized);
            }
        }
    }
}

// Ten points arrive in descending offset order, more than the four reserved; after sorting, the
// entry at index i must have offset i.
TEST(ParamEventList, SortsBeyondTheReservedRoom) {
    ParamEventList list;
    list.reserve(4);
    ParameterChanges changes;
    for (int32_t offset = 9; offset >= 0; --offset) changes.add(static_cast<uint32_t>(offset + 1), offset, 0);
    list.gather(&changes, 16);
    list.sort();
    for (size_t i = 0; i < list.events.size(); ++i) EXPECT_EQ(list.events[i].offset, static_cast<int32_t>(i));
}

// For a 256-sample block, -1 and 256 fall outside and only 0 and 255 stay. The second gather gives
// 3 rather than 5, so each gather replaces the list instead of adding to it.
TEST(ParamEventList, KeepsOnlyPointsInsideTheBlock) {
    ParamEventList list;
    ParameterChanges changes;
    changes.add(1, -1, 0.1);
    changes.add(1, 0, 0.2);
    changes.add(1, 255, 0.3);
    changes.add(1, 256, 0.4);
    list.gather(&changes, 256);
    EXPECT_EQ(list.events.size(), 2u);
    list.gather(&changes, 0);  // an empty block keeps every point at 0 or later
    EXPECT_EQ(list.events.size(), 3u);
    // A null change list leaves the list empty.
    list.gather(nullptr, 256);
    EXPECT_TRUE(list.events.empty());
}

// Latching two blocks keeps one value per parameter, the latest: parameter 2 ends at 0.3 from the
// second block. Parameter 5000 is dropped as unknown. drain hands out 2 before 1000 here and
// leaves the latch empty.
TEST(LatchedParams, KeepsTheLastValuePerParameter) {
    LatchedParams latched;
    ParameterChanges first, second;
    first.add(2, 0, 0.1);
    first.add(2, 50, 0.2);
    first.add(1000, 0, 1.0);
    first.add(5000, 0, 0.5);  // no such parameter
    second.add(2, 10, 0.3);
    latched.latch(&first, 128);
    latched.latch(&second, 128);
    std::vector<ParamEvent> applied;
    latched.drain([&](const ParamEvent& e) { applied.push_back(e); });
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].param_id, 2u);
    EXPECT_EQ(applied[0].normalized, 0.3);
    EXPECT_EQ(applied[1].param_id, 1000u);
    EXPECT_TRUE(latched.empty());
}

// Values round to the nearest sample with halves going up (0.4 gives 0, 95.5 gives 96). A negative
// value gives latency 0 but tail kInfiniteTail; NaN gives 0 for both. Infinity and 1e300 saturate:
// latency at UINT32_MAX, tail one below it, so a huge finite tail is not reported as
// kInfiniteTail.
TEST(SampleCounts, SaturateInsteadOfOverflowing) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        uint32_t latency;
        uint32_t tail;
    } cases[] = {
        {0.0, 0, 0},
        {0.4, 0, 0},
        {95.5, 96, 96},
        {1000.5, 1001, 1001},
        {-1.0, 0, Steinberg::Vst::kInfiniteTail},
        {nan, 0, 0},
        {inf, UINT32_MAX, 4294967294u},
        {1e300, UINT32_MAX, 4294967294u},
        {-inf, 0, Steinberg::Vst::kInfiniteTail},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(latency_samples(c.value), c.latency) << c.value;
        EXPECT_EQ(tail_samples(c.value), c.tail) << c.value;
    }
    // The second argument caps the bypass delay: infinity gives 100, 95.5 rounds to 96, NaN gives
    // 0. published_latency reports 0 for NaN and for negative values.
    EXPECT_EQ(bypass_delay(nan, 100), 0);
    EXPECT_EQ(bypass_delay(inf, 100), 100);
    EXPECT_EQ(bypass_delay(95.5, 100), 96);
    EXPECT_EQ(published_latency(nan), 0.0);
    EXPECT_EQ(published_latency(-3), 0.0);
}

}  // namespace
}  // namespace jsfx::vst3
