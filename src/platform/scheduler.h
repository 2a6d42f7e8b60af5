#pragma once
// Timers of the user-interface thread (clocks, polling, the analysis dialog's ticks). The program runs
// them on Qt timers; tests drive a virtual clock.
#include <cstdint>
#include <functional>
#include <map>

namespace marovan {

class IScheduler {
public:
    virtual ~IScheduler() = default;
    // Starts timer `id`, replacing a running timer with the same id. The callback runs on the UI thread
    // every intervalMs (or once when !repeating).
    virtual void start(int id, int intervalMs, bool repeating, std::function<void()> callback) = 0;
    // Stops timer `id`; an id that is not running is ignored.
    virtual void kill(int id) = 0;
};

// Virtual time for tests: nothing fires until advance() moves the clock.
class CVirtualScheduler : public IScheduler {
public:
    void start(int id, int intervalMs, bool repeating, std::function<void()> callback) override {
        const int64_t interval =
            intervalMs > 0 ? intervalMs : 1;  // a zero interval would never let time pass
        m_timers[id] = Timer{interval, m_nNow + interval, repeating, ++m_nSerial, std::move(callback)};
    }
    void kill(int id) override { m_timers.erase(id); }

    // Moves the clock forward, firing due timers in time order (ties in start order). A callback may start
    // or kill timers, its own included.
    void advance(int64_t ms) {
        const int64_t end = m_nNow + ms;
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->second.due > end) continue;
                if (next == m_timers.end() || it->second.due < next->second.due ||
                    (it->second.due == next->second.due && it->second.serial < next->second.serial))
                    next = it;
            }
            if (next == m_timers.end()) break;
            m_nNow = next->second.due;
            std::function<void()> callback =
                next->second.callback;  // a copy: the callback may kill its timer
            if (next->second.repeating) {
                next->second.due += next->second.interval;
            } else {
                m_timers.erase(next);
            }
            callback();
        }
        m_nNow = end;
    }
    int64_t now() const { return m_nNow; }
    bool isRunning(int id) const { return m_timers.count(id) != 0; }

private:
    struct Timer {
        int64_t interval;
        int64_t due;
        bool repeating;
        uint64_t serial;
        std::function<void()> callback;
    };
    std::map<int, Timer> m_timers;
    int64_t m_nNow = 0;
    uint64_t m_nSerial = 0;
};

}  // namespace marovan
