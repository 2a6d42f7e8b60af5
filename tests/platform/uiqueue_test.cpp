/*
 * Tests two hand-driven parts: a UI queue that runs posted callbacks only when pumped, and a
 * scheduler whose timers fire only as its clock is advanced. For the queue, a pump runs only the
 * items present when it began. Posts from worker threads are picked up by the waiting pumps. A
 * predicate-driven pump returns false on timeout. For the scheduler, repeating and one-shot timers
 * are traced through advances, and callbacks may replace, kill or start timers.
 */
#include "platform/uiqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/scheduler.h"

namespace marovan {
namespace {

using namespace std::chrono_literals;

TEST(ManualUiQueue, RunsItemsInPostingOrderAndLeavesTheirFollowUpsForTheNextPump) {
    CManualUiQueue q;
    std::vector<int> ran;
    q.post([&] { ran.push_back(1); });
    q.post([&] {
        ran.push_back(2);
        q.post([&] { ran.push_back(3); });
    });
    // The pump returns 2, not 3: the item posted from inside item 2 is queued behind this pump and
    // waits for the next one.
    EXPECT_EQ(q.pump(), 2);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(q.pending(), 1u);
    EXPECT_EQ(q.pump(), 1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.pump(), 0);
}

TEST(ManualUiQueue, WaitsForItemsPostedByOtherThreads) {
    CManualUiQueue q;
    EXPECT_EQ(q.waitAndPump(1ms), 0);

    int results = 0;  // touched on this thread only, as the UI's state would be
    constexpr int kThreads = 3, kPosts = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&q, &results] {
            for (int i = 0; i < kPosts; ++i) q.post([&results] { ++results; });
        });
    // pumpUntil runs the callbacks here, so results is incremented only on this thread; all 3 ×
    // 200 = 600 must have run within 10 s.
    EXPECT_TRUE(q.pumpUntil([&] { return results == kThreads * kPosts; }, 10s));
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(q.pending(), 0u);
    // A predicate that never holds makes pumpUntil give up and return false after 1 ms.
    EXPECT_FALSE(q.pumpUntil([] { return false; }, 1ms));
}

TEST(VirtualScheduler, FiresTimersInTimeOrderAsTheClockAdvances) {
    CVirtualScheduler s;
    std::vector<std::string> fired;
    s.start(1, 100, true, [&] { fired.push_back("tick@" + std::to_string(s.now())); });
    s.start(2, 250, false, [&] { fired.push_back("once@" + std::to_string(s.now())); });
    s.advance(99);
    EXPECT_TRUE(fired.empty());
    // The clock goes from 99 to 300: repeating timer 1 fires at 100, 200 and 300, and the one-shot
    // fires at 250 between them.
    s.advance(201);
    EXPECT_EQ(fired, (std::vector<std::string>{"tick@100", "tick@200", "once@250", "tick@300"}));
    EXPECT_FALSE(s.isRunning(2));
    EXPECT_TRUE(s.isRunning(1));
}

TEST(VirtualScheduler, RestartReplacesAndCallbacksMayKillOrStartTimers) {
    CVirtualScheduler s;
    int a = 0, b = 0;
    s.start(1, 10, true, [&] { ++a; });
    s.advance(5);
    // Restarted at time 5 with period 50, timer 1 fires at 55 and 105; the second run kills it, so
    // b stops at 2, and the period-10 callback never fired, so it adds nothing to a.
    s.start(1, 50, true, [&] {  // same id: replaces, counted from now
        if (++b == 2) s.kill(1);
    });
    // Timer 7 with delay 0 fires once and starts one-shot timer 8, whose single run makes a
    // exactly 100.
    s.start(7, 0, false, [&] { s.start(8, 30, false, [&] { a += 100; }); });
    s.advance(1000);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(s.now(), 1005);
    EXPECT_FALSE(s.isRunning(1));
    s.kill(42);  // unknown ids are ignored
}

}  // namespace
}  // namespace marovan
