#pragma once
// Work handed to the user-interface thread. Engine threads and receivers never touch the document or the
// windows; they post a function here and the UI thread runs it.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace marovan {

class IUiQueue {
public:
    virtual ~IUiQueue() = default;
    // Callable from any thread; fn runs later on the UI thread, in posting order.
    virtual void post(std::function<void()> fn) = 0;
};

// A queue pumped by hand: the UI thread of tests and command-line programs.
class CManualUiQueue : public IUiQueue {
public:
    void post(std::function<void()> fn) override;

    // Runs the items queued at the time of the call (not those they post); returns how many ran.
    int pump();
    // Waits up to `timeout` for an item, then pumps; returns how many ran (0 on time-out).
    int waitAndPump(std::chrono::milliseconds timeout);
    // Pumps until done() holds, waiting for items in between; false when `timeout` passes first.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    size_t pending() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_items;
};

}  // namespace marovan
