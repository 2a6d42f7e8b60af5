/*
 * Gives each thread one fixed shard in turn; the ninth thread shares the first thread's shard.
 */
#include "platform/statcounter.h"

namespace marovan {

int CStatCounter::ThreadShard() {
    static std::atomic<int> next{0};
    thread_local const int shard = next.fetch_add(1, std::memory_order_relaxed) % kShards;
    return shard;
}

}  // namespace marovan
