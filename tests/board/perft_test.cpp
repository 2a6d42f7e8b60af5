/*
 * Checks perft leaf counts for the even-game start, a middle-game position and a drop-heavy
 * position under two generators, kLegal and kSearch. Each run must also leave the hash and the
 * move journal as it found them. PerftDivide is checked by having its per-root callback count root
 * moves. The global operator new is replaced with a counting version, so one test can assert that
 * a series of Perft calls makes no heap allocation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "board/handicap.h"
#include "board/movegen_perft.h"
#include "support/board_fixture.h"

// Counts heap allocations, so that a test can show the generators and make/undo allocate nothing.
namespace {
// Relaxed ordering is enough because the value is only read as a total before and after a run.
std::atomic<long> g_nAllocations{0};
}  // namespace

// Every allocation in the test binary goes through this, gtest's included, so a test can only
// compare the counter across a span where it calls nothing else. A zero-size request is raised to
// one byte because malloc(0) may return null, which would wrongly throw.
void* operator new(std::size_t n) {
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// Both delete forms free what malloc returned; the sized form ignores the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace marovan {
namespace {

// The middle-game position of the count table, side 1 to move, with many pieces in hand.
//   l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1
constexpr const char* kMiddleGame =
    "-KY91 -KE21 -KY11 +TO42 -KI22 -OU12 -KE73 -FU63 +GI43 -FU94 -FU74 +FU24 -FU14 +FU65 +GI35 -FU25 "
    "+FU86 +FU76 -KA66 +FU36 +FU16 +FU97 +KI37 +GI27 +HI98 +KY99 +KE89 -KA39 +OU29 +KY19 "
    "+HI00 +KI00 -KI00 -GI00 -KE00 -FU00 -FU00 -FU00 -FU00 -FU00";

// Lots of hand pieces and a king next to attackers: drops and their rules dominate.
//   R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1
constexpr const char* kDropHeavy =
    "+HI91 +OU72 +GI52 +GI32 +GI22 -OU12 +KA53 +KY89 +KY69 +KY49 "
    "+HI00 +KA00 +KI00 +GI00 +KE00 +KY00 +FU00 -KI00 -KI00 -KI00 -KE00 -KE00 -KE00 "
    "-FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00";

// A null token string means the even-game start. The setup checks are non-fatal, so a failed setup
// still returns a board and shows up later as a wrong count.
std::unique_ptr<CBoard> Position(const char* tokens, int side) {
    auto b = std::make_unique<CBoard>();
    if (tokens == nullptr) {
        EXPECT_EQ(SetHandicap(*b, 0), 1);
    } else {
        EXPECT_EQ(test::SetupFromTokens(*b, tokens, side), 1);
    }
    return b;
}

struct PerftCase {
    const char* name;
    // Each board gets its side from this field, not from the token text.
    const char* tokens;  // nullptr: the even-game start
    int side;
    PerftGen gen;
    int depth;
    uint64_t nodes;
};

// The deeper counts (start depth 5, middle game depth 4) run in the benchmark and the CLI.
const PerftCase kCases[] = {
    {"start legal 1", nullptr, 0, PerftGen::kLegal, 1, 30},
    {"start legal 2", nullptr, 0, PerftGen::kLegal, 2, 900},
    {"start legal 3", nullptr, 0, PerftGen::kLegal, 3, 25470},
    {"start legal 4", nullptr, 0, PerftGen::kLegal, 4, 719731},
    {"start search 1", nullptr, 0, PerftGen::kSearch, 1, 30},
    {"start search 2", nullptr, 0, PerftGen::kSearch, 2, 900},
    {"start search 3", nullptr, 0, PerftGen::kSearch, 3, 25440},
    {"start search 4", nullptr, 0, PerftGen::kSearch, 4, 718565},
    {"middle legal 1", kMiddleGame, 1, PerftGen::kLegal, 1, 207},
    {"middle legal 2", kMiddleGame, 1, PerftGen::kLegal, 2, 28684},
    {"middle legal 3", kMiddleGame, 1, PerftGen::kLegal, 3, 4809015},
    {"middle search 1", kMiddleGame, 1, PerftGen::kSearch, 1, 198},
    {"middle search 2", kMiddleGame, 1, PerftGen::kSearch, 2, 27185},
    {"middle search 3", kMiddleGame, 1, PerftGen::kSearch, 3, 4280496},
    {"drops legal 1", kDropHeavy, 0, PerftGen::kLegal, 1, 593},
    {"drops search 1", kDropHeavy, 0, PerftGen::kSearch, 1, 562},
};

// Comparing the hash before and after shows that every make is undone; an empty journal shows no
// move is left pending. Search counts can fall below legal ones: at start depth 3 they are 25440
// against 25470.
TEST(Perft, CountsOfTheReferencePositions) {
    for (const PerftCase& c : kCases) {
        auto b = Position(c.tokens, c.side);
        const uint64_t hash = b->m_nHash;
        EXPECT_EQ(Perft(*b, c.depth, c.gen), c.nodes) << c.name;
        EXPECT_EQ(b->m_nHash, hash) << c.name;
        EXPECT_EQ(b->JournalLength(), 0) << c.name;
    }
}

TEST(Perft, DivideSumsToTheTotalAndListsEveryRootMove) {
    auto b = Position(kMiddleGame, 1);
    int roots = 0;
    // The callback runs once per root move, so 198 roots matches the "middle search 1" count and
    // the total matches "middle search 2".
    const uint64_t total = PerftDivide(*b, 2, PerftGen::kSearch, [&](const CSST&, uint64_t) { ++roots; });
    EXPECT_EQ(total, 27185u);
    EXPECT_EQ(roots, 198);
}

TEST(Perft, GeneratorsAndMakeUndoAllocateNothing) {
    // Both boards are built before the counter is read, so their setup allocations fall outside
    // the measured span.
    auto start = Position(nullptr, 0);
    auto middle = Position(kMiddleGame, 1);
    const long before = g_nAllocations.load();
    Perft(*start, 3, PerftGen::kLegal);
    Perft(*start, 3, PerftGen::kSearch);
    Perft(*middle, 2, PerftGen::kLegal);
    Perft(*middle, 2, PerftGen::kSearch);
    EXPECT_EQ(g_nAllocations.load(), before);
}

}  // namespace
}  // namespace marovan
