#pragma once
// A statistics counter that every search thread bumps: one cache line per shard, so that threads do
// not pull a shared line back and forth on each increment. Reading adds the shards up.
#include <atomic>
#include <cstdint>

namespace marovan {

class CStatCounter {
public:
    static constexpr int kShards = 8;  // as many as the search has threads at the most

    void Add(uint64_t n = 1) { m_Shard[ThreadShard()].m_nValue.fetch_add(n, std::memory_order_relaxed); }
    uint64_t Load() const {
        uint64_t sum = 0;
        for (const Shard& s : m_Shard) sum += s.m_nValue.load(std::memory_order_relaxed);
        return sum;
    }
    void Reset() {
        for (Shard& s : m_Shard) s.m_nValue.store(0, std::memory_order_relaxed);
    }

private:
    struct alignas(64) Shard {
        std::atomic<uint64_t> m_nValue{0};
    };
    // The calling thread's shard, handed out in turn as threads first count.
    static int ThreadShard();

    Shard m_Shard[kShards];
};

}  // namespace marovan
