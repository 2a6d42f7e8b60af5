// Throughput of the position tables: cells stored and probed per second, by one and by two threads
// sharing the same table (the per-cell locks and the shared counters are what two threads add).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "eval/evaltpt.h"
#include "platform/infowindow.h"
#include "search/cache.h"
#include "search/cachetsume.h"

namespace marovan {
namespace {

constexpr size_t kNormalBytes = size_t{64} << 20;  // well beyond the caches, as in play
constexpr size_t kMateBytes = size_t{16} << 20;
constexpr uint64_t kKeySpace = 4'000'000;  // positions drawn from; about 1.4 per normal cell

struct CKeys {
    uint64_t x;
    explicit CKeys(int thread) : x(0x9E3779B97F4A7C15ull * (thread + 1)) {}
    uint64_t Next() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    }
};

// A hash that spreads like the board's keys, from a small position number.
uint64_t HashOf(uint64_t n) { return (n + 1) * 0xD6E8FEB86659FD93ull; }

CCacheCell NormalCell(uint64_t n, int depth) {
    CCacheCell c;
    c.Set(HashOf(n), static_cast<uint32_t>(n & 0xFF), static_cast<int>(n % 1000), INT_MIN, INT_MAX,
          static_cast<int>(n & 1), kCacheNormal, depth, 1, false, CSST::Invalid());
    return c;
}

CCache& NormalTable() {
    static CCache* table = [] {
        COutputCapture quiet(0);
        auto* t = new CCache;
        t->Init(kNormalBytes, kProbeBucket);
        for (uint64_t n = 0; n < kKeySpace; n += 2) t->Store(NormalCell(n, 10));
        return t;
    }();
    return *table;
}

CCacheTsume& MateTable() {
    static CCacheTsume* table = [] {
        COutputCapture quiet(0);
        auto* t = new CCacheTsume;
        t->Init(kMateBytes, kProbeTsumeOute);
        // Half full: chains of a realistic length for linear probing.
        const uint64_t cells = t->Cells();
        for (uint64_t n = 0; n < cells / 2; ++n) {
            CCacheTsumeCell c;
            c.Set(HashOf(n), 0, n % 3 == 0 ? kMateScore : 0, 0, kMateScore, 0, kCacheTsumeOute, 3, true,
                  CSST::Invalid());
            t->Store(c);
        }
        return t;
    }();
    return *table;
}

void BM_NormalProbe(benchmark::State& state) {
    CCache& t = NormalTable();
    CKeys keys(state.thread_index());
    CCacheCell out;
    int64_t hits = 0;
    for (auto _ : state) {
        const uint64_t n = keys.Next() % kKeySpace;
        hits += t.Probe({HashOf(n), static_cast<uint32_t>(n & 0xFF), static_cast<uint8_t>(n & 1)}, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    // A label, not a counter: the CSV reporter wants the same counters in every benchmark.
    if (state.thread_index() == 0) {
        state.SetLabel("hits " + std::to_string(100 * hits / std::max<int64_t>(state.iterations(), 1)) + "%");
    }
}
BENCHMARK(BM_NormalProbe)->Threads(1)->Threads(2)->UseRealTime();

void BM_NormalStore(benchmark::State& state) {
    CCache& t = NormalTable();
    CKeys keys(state.thread_index() + 100);
    for (auto _ : state) {
        const uint64_t n = keys.Next() % kKeySpace;
        benchmark::DoNotOptimize(t.Store(NormalCell(n, static_cast<int>(n % 32))));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NormalStore)->Threads(1)->Threads(2)->UseRealTime();

void BM_MateProbeDominant(benchmark::State& state) {
    CCacheTsume& t = MateTable();
    CKeys keys(state.thread_index() + 200);
    const uint64_t space = t.Cells();
    CCacheTsumeCell out;
    for (auto _ : state) {
        const uint64_t n = keys.Next() % space;
        // Probing with a pawn more in hand: misses the exact cell, finds the proof by dominance.
        benchmark::DoNotOptimize(t.ProbeDominant({HashOf(n), PackWithCount(0, kPawn, 1), 0}, out));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MateProbeDominant)->Threads(1)->Threads(2)->UseRealTime();

void BM_MateStore(benchmark::State& state) {
    CCacheTsume& t = MateTable();
    CKeys keys(state.thread_index() + 300);
    const uint64_t space = t.Cells() / 2;  // positions already present: updates, no growth
    for (auto _ : state) {
        const uint64_t n = keys.Next() % space;
        CCacheTsumeCell c;
        c.Set(HashOf(n), 0, 0, 0, kMateScore, 0, kCacheTsumeOute, 3, true, CSST::Invalid());
        benchmark::DoNotOptimize(t.Store(c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MateStore)->Threads(1)->Threads(2)->UseRealTime();

void BM_EvalCache(benchmark::State& state) {
    static CEvalTPT* table = [] {
        COutputCapture quiet(0);
        auto* t = new CEvalTPT;
        t->Init();
        return t;
    }();
    CKeys keys(state.thread_index() + 400);
    for (auto _ : state) {
        const uint64_t n = keys.Next() % 2'000'000;
        const CCacheKey key{HashOf(n), 0, 0};
        if (table->Lookup(key) == CEvalTPT::kMiss) table->Store(key, static_cast<int>(n % 3000));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvalCache)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace
}  // namespace marovan
