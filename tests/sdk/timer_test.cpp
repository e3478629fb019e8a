// The plug-in timer on a host's Linux run loop, and its fallback for hosts
// that lend none.
#include "sdk/timer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "vst3/support/run_loop.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;
using std::chrono::milliseconds;

// Counts each call before running `during`, so a test can count calls whose `during` throws or
// polls the timer again.
struct CountingCallback : ITimerCallback {
    void onTimer(Timer* timer) override {
        ++calls;
        if (during) during(timer);
    }
    int calls = 0;
    std::function<void(Timer*)> during;
};

// Members are destroyed in reverse order, so the timer is destroyed first and can leave `run_loop`
// while the loop still exists.
class TimerOnRunLoop : public ::testing::Test {
protected:
    CountingCallback callback;
    TestRunLoop run_loop;
    std::unique_ptr<Timer> timer = Timer::create(&callback, 30);
};

// Only fire_timers makes the callback run; attaching alone runs nothing.
TEST_F(TimerOnRunLoop, FiresOnlyWhenTheRunLoopDoes) {
    ASSERT_TRUE(timer->attach(&run_loop));
    ASSERT_EQ(run_loop.timers.size(), 1u);
    EXPECT_EQ(run_loop.timers[0].interval_ms, 30u);
    EXPECT_EQ(callback.calls, 0);
    run_loop.fire_timers();
    run_loop.fire_timers();
    EXPECT_EQ(callback.calls, 2);
    // While attached, polling never fires a second time.
    EXPECT_FALSE(timer->poll(Timer::Clock::now() + milliseconds(1000)));
    EXPECT_EQ(callback.calls, 2);
}

TEST_F(TimerOnRunLoop, LeavesTheRunLoopOnStopAndDestruction) {
    ASSERT_TRUE(timer->attach(&run_loop));
    timer->stop();
    EXPECT_TRUE(run_loop.timers.empty());
    // The stopped timer does not register again.
    EXPECT_FALSE(timer->attach(&run_loop));  // a stopped timer stays stopped

    auto second = Timer::create(&callback, 30);
    ASSERT_TRUE(second->attach(&run_loop));
    // Destroying a timer that is still attached takes it off the run loop.
    second.reset();
    EXPECT_TRUE(run_loop.timers.empty());
}

TEST_F(TimerOnRunLoop, MovesBetweenRunLoops) {
    TestRunLoop editor_loop;
    ASSERT_TRUE(timer->attach(&run_loop));
    // Attaching to a second loop takes the timer off the first, so it fires once per tick of
    // `editor_loop` only.
    ASSERT_TRUE(timer->attach(&editor_loop));
    EXPECT_TRUE(run_loop.timers.empty());
    ASSERT_EQ(editor_loop.timers.size(), 1u);
    editor_loop.fire_timers();
    EXPECT_EQ(callback.calls, 1);
    // Attaching to nullptr detaches the timer and reports false.
    EXPECT_FALSE(timer->attach(nullptr));
    EXPECT_FALSE(timer->attached());
    EXPECT_TRUE(editor_loop.timers.empty());
}

TEST_F(TimerOnRunLoop, AHandlerTheHostStillHoldsAfterLeavingDoesNothing) {
    ASSERT_TRUE(timer->attach(&run_loop));
    // The host keeps its own reference to the handler, so the handler outlives the timer. A late
    // onTimer must not reach the callback.
    IPtr<Linux::ITimerHandler> kept = run_loop.timers[0].handler;
    timer.reset();
    kept->onTimer();  // a late call from the host after the timer died
    EXPECT_EQ(callback.calls, 0);
}

TEST_F(TimerOnRunLoop, ARefusingRunLoopLeavesTheTimerToPolling) {
    run_loop.refuse_timers = true;
    EXPECT_FALSE(timer->attach(&run_loop));
    EXPECT_FALSE(timer->attached());
    // 31 ms is past the 30 ms period, so polling fires the callback once.
    EXPECT_TRUE(timer->poll(Timer::Clock::now() + milliseconds(31)));
    EXPECT_EQ(callback.calls, 1);
}

TEST_F(TimerOnRunLoop, NothingUnwindsIntoTheRunLoop) {
    // `calls` is incremented before the throw, which is why the count reaches 2.
    callback.during = [](Timer*) { throw std::runtime_error("callback failed"); };
    ASSERT_TRUE(timer->attach(&run_loop));
    EXPECT_NO_THROW(run_loop.fire_timers());
    callback.during = nullptr;
    run_loop.fire_timers();  // the timer still works afterwards
    EXPECT_EQ(callback.calls, 2);
}

TEST(TimerPolling, FiresOncePerFullPeriod) {
    CountingCallback callback;
    auto timer = Timer::create(&callback, 30);
    const auto start = Timer::Clock::now();
    // Polling takes explicit times, so the test does not depend on the real clock.
    EXPECT_FALSE(timer->poll(start));
    ASSERT_TRUE(timer->poll(start + milliseconds(30)));
    // The period counts from the last firing.
    EXPECT_FALSE(timer->poll(start + milliseconds(59)));
    EXPECT_TRUE(timer->poll(start + milliseconds(60)));
    EXPECT_EQ(callback.calls, 2);
    timer->stop();
    // After stop, no time is late enough to fire.
    EXPECT_FALSE(timer->poll(Timer::Clock::now() + milliseconds(1000)));
}

TEST(TimerPolling, ACallbackThatPollsAgainDoesNotNest) {
    CountingCallback callback;
    // Polls from inside its own callback. The inner poll must not call back again, so the count
    // stays 1.
    callback.during = [](Timer* t) { t->poll(Timer::Clock::now() + milliseconds(1000)); };
    auto timer = Timer::create(&callback, 30);
    EXPECT_TRUE(timer->poll(Timer::Clock::now() + milliseconds(1000)));
    EXPECT_EQ(callback.calls, 1);
}

// Creating a timer without a callback yields nullptr.
TEST(TimerPolling, NoTimerWithoutACallback) { EXPECT_EQ(Timer::create(nullptr, 30), nullptr); }

}  // namespace
}  // namespace jsfx::test
