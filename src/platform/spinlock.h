#pragma once
// The engine's spin lock: one byte taken by an atomic exchange, released by storing 0. Critical
// sections behind it are a handful of loads and stores, so spinning beats sleeping.
#include <atomic>
#include <cstdint>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace marovan {

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Takes the lock byte; spins on a plain load so that waiting threads do not bounce the cache line.
// A holder that lost its processor (more threads than cores) would keep a pure spinner waiting for a
// whole time slice, so after a short spin the waiter gives its processor away.
inline void SpinLock(std::atomic<uint8_t>& lock) {
    constexpr int kSpinsBeforeYield = 64;
    int spins = 0;
    while (lock.exchange(1, std::memory_order_acquire) != 0) {
        while (lock.load(std::memory_order_relaxed) != 0) {
            if (++spins < kSpinsBeforeYield) {
                SpinPause();
            } else {
                std::this_thread::yield();
            }
        }
    }
}
inline void SpinUnlock(std::atomic<uint8_t>& lock) { lock.store(0, std::memory_order_release); }

// Holds a lock byte for one scope, so that no return path can leave it taken.
class CSpinGuard {
public:
    explicit CSpinGuard(std::atomic<uint8_t>& lock) : m_Lock(lock) { SpinLock(m_Lock); }
    ~CSpinGuard() { SpinUnlock(m_Lock); }
    CSpinGuard(const CSpinGuard&) = delete;
    CSpinGuard& operator=(const CSpinGuard&) = delete;

private:
    std::atomic<uint8_t>& m_Lock;
};

}  // namespace marovan
