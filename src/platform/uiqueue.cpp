/*
 * Implements the hand-pumped queue: post appends a function under m_mutex and wakes every waiter,
 * pump swaps the whole deque out and runs that batch on the calling thread, and waitAndPump and
 * pumpUntil wait on m_cv only until the deque is non-empty.
 */
#include "platform/uiqueue.h"

namespace marovan {

void CManualUiQueue::post(std::function<void()> fn) {
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(fn));
    }
    m_cv.notify_all();
}

int CManualUiQueue::pump() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_items);
    }
    // Run outside the lock: items post more work and other threads keep posting meanwhile.
    int ran = 0;
    for (auto& fn : batch) {
        if (fn) fn();
        ++ran;
    }
    return ran;
}

int CManualUiQueue::waitAndPump(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, timeout, [this] { return !m_items.empty(); })) return 0;
    }
    return pump();
}

bool CManualUiQueue::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump();
        if (done()) return true;
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_until(lock, deadline, [this] { return !m_items.empty(); })) {
            // Unlocks before the final done() so that done can call post or pending, which take
            // m_mutex, without deadlocking.
            lock.unlock();
            return done();
        }
    }
}

size_t CManualUiQueue::pending() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

}  // namespace marovan
