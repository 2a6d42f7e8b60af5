#pragma once
// Results of requests that a worker thread answers (a move of the thinking library, a line from a
// serial port) reach the user-interface thread through the UI queue. A request given up meanwhile
// must not deliver late: each result carries its request's number and only the current one runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/uiqueue.h"

namespace marovan {

class CLatestRequest {
public:
    // UI thread: a new request; the results of older ones are dropped from now on.
    uint64_t Begin() { return m_pCurrent->fetch_add(1) + 1; }
    // UI thread: no request is wanted any more.
    void Abandon() { m_pCurrent->fetch_add(1); }
    // Any thread: runs `fn` on the UI thread if `request` is still the current one by then. The
    // number lives on in the queued call, so the owner may be gone when it runs.
    void Post(IUiQueue& queue, uint64_t request, std::function<void()> fn) const {
        queue.post([current = m_pCurrent, request, fn = std::move(fn)] {
            if (current->load() == request) fn();
        });
    }

private:
    std::shared_ptr<std::atomic<uint64_t>> m_pCurrent = std::make_shared<std::atomic<uint64_t>>(0);
};

}  // namespace marovan
