#include "gui/qtuiqueue.h"

namespace marovan {

void CQtUiQueue::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void CQtScheduler::start(int id, int intervalMs, bool repeating, std::function<void()> callback) {
    kill(id);
    std::unique_ptr<QTimer, CTimerDeleter> timer(new QTimer);
    timer->setSingleShot(!repeating);
    QTimer* raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, raw, [this, id, raw, repeating, callback = std::move(callback)] {
        // A single shot is over before its callback runs, which may start the same id again.
        if (!repeating) {
            const auto it = m_timers.find(id);
            if (it != m_timers.end() && it->second.get() == raw) m_timers.erase(it);
        }
        callback();
    });
    raw->start(intervalMs > 0 ? intervalMs : 0);
    m_timers[id] = std::move(timer);
}

void CQtScheduler::kill(int id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    it->second->stop();
    m_timers.erase(it);
}

// Not inside a timer's signal: the timers can go at once.
CQtScheduler::~CQtScheduler() {
    for (auto& [id, timer] : m_timers) delete timer.release();
}

bool CQtScheduler::isRunning(int id) const { return m_timers.count(id) != 0; }

}  // namespace marovan
