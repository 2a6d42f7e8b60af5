#pragma once
// Threads with a stack of a size we choose. The search recurses deeply (a node frame holds a
// 600-move list, mate searches start below the deepest normal node), far past what the default
// stack of a thread promises, so every searching thread is made here with an explicit size.
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace marovan {

class CBigStackThread {
public:
    CBigStackThread() = default;
    ~CBigStackThread();  // joins a thread still running
    CBigStackThread(const CBigStackThread&) = delete;
    CBigStackThread& operator=(const CBigStackThread&) = delete;

    // Starts `body` on a new thread with `stackBytes` of stack. With `measure` the unused stack is
    // filled with a pattern first, so that StackHighWater can tell how deep the body went. False,
    // with an error line, when the thread cannot be made (the body then never runs).
    bool Start(std::function<void()> body, size_t stackBytes, bool measure = false);
    // Waits for the thread; nothing when none was started.
    void Join();
    bool IsRunning() const { return m_bStarted; }
    // After Join of a measured thread: the most stack the thread ever used, in bytes (0 unmeasured).
    size_t StackHighWater() const { return m_nHighWater; }

private:
    static void* Entry(void* self);
    void RunMeasured();

    pthread_t m_Thread{};
    bool m_bStarted = false;
    bool m_bMeasure = false;
    size_t m_nHighWater = 0;
    std::function<void()> m_Body;
};

// Runs `body` on a thread with `stackBytes` of stack and waits for it. False when no such thread
// could be made; the body has not run then. `highWater`, when given, receives the stack used.
bool RunWithStack(size_t stackBytes, const std::function<void()>& body, size_t* highWater = nullptr);

// The processors this process may run on (its affinity mask as it was at the first call), in
// ascending order; at least one entry. Taken once, because a pinned thread sees only its own.
const std::vector<int>& AllowedProcessors();
// Pins the calling thread to processor `cpu` (a number from AllowedProcessors). False when refused.
bool PinCurrentThread(int cpu);
// Runs the calling thread one step below normal priority (a higher nice value for this thread).
void LowerCurrentThreadPriority();

}  // namespace marovan
