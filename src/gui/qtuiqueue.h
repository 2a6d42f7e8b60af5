#pragma once
// The program's UI queue and timers: work posted from any thread runs on the Qt event loop, and the
// scheduler's timers are QTimers of the UI thread.
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/scheduler.h"
#include "platform/uiqueue.h"

namespace marovan {

class CQtUiQueue : public QObject, public IUiQueue {
public:
    // Lives on the thread that makes it: the UI thread.
    void post(std::function<void()> fn) override;
};

class CQtScheduler : public IScheduler {
public:
    CQtScheduler() = default;
    ~CQtScheduler() override;
    CQtScheduler(const CQtScheduler&) = delete;
    CQtScheduler& operator=(const CQtScheduler&) = delete;
    void start(int id, int intervalMs, bool repeating, std::function<void()> callback) override;
    void kill(int id) override;
    bool isRunning(int id) const;

private:
    // A callback may kill or restart its own timer, so a timer is never deleted inside its signal.
    struct CTimerDeleter {
        void operator()(QTimer* timer) const { timer->deleteLater(); }
    };
    std::map<int, std::unique_ptr<QTimer, CTimerDeleter>> m_timers;
};

}  // namespace marovan
