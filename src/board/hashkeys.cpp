#include "board/hashkeys.h"

#include <random>

namespace marovan {

uint64_t g_HashKeys[32][kMailboxCells];

namespace {
// Filled during static initialisation so that no board can see an empty table.
struct HashKeyInit {
    HashKeyInit() { InitHashKeys(); }
} g_hashKeyInit;
}  // namespace

void InitHashKeys() {
    std::mt19937 mt(4357);
    for (auto& row : g_HashKeys) {
        for (uint64_t& key : row) {
            const uint64_t high = mt();
            const uint64_t low = mt();
            key = (high << 32) | low;
        }
    }
}

}  // namespace marovan
