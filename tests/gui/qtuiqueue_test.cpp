/*
 * Tests CQtUiQueue and CQtScheduler on the real Qt event loop. Work posted from another thread
 * runs on the queue's thread, in posting order, and only once events are processed. Timers fire
 * repeatedly or once, can kill or restart themselves from their own callback, are replaced when
 * started again under a running id, and ignore kill for an unknown id. PumpUntil bounds each wait
 * at five seconds.
 */
#include "gui/qtuiqueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>
#include <vector>

#include "gui/qtapp.h"

namespace marovan {
namespace {

// Runs the event loop until done() holds or five seconds pass.
bool PumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Checked once more so that a condition met during the last pass still counts.
    return done();
}

TEST(QtUiQueueTest, WorkPostedFromAnyThreadRunsOnTheUiThreadInOrder) {
    CQtUiQueue queue;
    std::vector<int> ran;
    bool allOnUiThread = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            queue.post([&, i] {
                // queue.thread() is the thread that owns the queue object, here the test's main
                // thread.
                allOnUiThread = allOnUiThread && QThread::currentThread() == queue.thread();
                ran.push_back(i);
            });
        }
    });
    // Joining first puts all 100 posts in the queue before any can run, which makes the empty
    // check a real test that posting runs nothing at once.
    worker.join();
    EXPECT_TRUE(ran.empty());  // nothing runs before the loop turns
    ASSERT_TRUE(PumpUntil([&] { return ran.size() == 100; }));
    EXPECT_TRUE(allOnUiThread);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
}

TEST(QtSchedulerTest, TimersFireRepeatOrOnceAndMayStopOrRestartThemselves) {
    CQtScheduler scheduler;
    int ticks = 0, shots = 0, restarts = 0;
    scheduler.start(1, 5, true, [&] {
        // The repeating timer stops itself on its third tick.
        if (++ticks == 3) scheduler.kill(1);
    });
    scheduler.start(2, 5, false, [&] { ++shots; });
    scheduler.start(3, 5, false, [&] {
        // A timer restarts itself from its own callback with a new callback, so restarts reaches 2
        // and then stops.
        if (++restarts < 2) scheduler.start(3, 5, false, [&] { ++restarts; });
    });
    ASSERT_TRUE(PumpUntil([&] { return ticks == 3 && shots == 1 && restarts == 2; }));
    EXPECT_FALSE(scheduler.isRunning(1));
    EXPECT_FALSE(scheduler.isRunning(2));
    EXPECT_FALSE(scheduler.isRunning(3));
    // Replacing a running timer drops the old callback; killing an unknown id does nothing.
    int old = 0, replaced = 0;
    scheduler.start(4, 5, false, [&] { ++old; });
    scheduler.start(4, 5, false, [&] { ++replaced; });
    scheduler.kill(99);
    ASSERT_TRUE(PumpUntil([&] { return replaced == 1; }));
    // One more pass gives the replaced callback a chance to run if it were still scheduled.
    QCoreApplication::processEvents();
    EXPECT_EQ(old, 0);
    // The killed repeating timer has not ticked during all the later pumping.
    EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace marovan
