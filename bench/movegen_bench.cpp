// Move generation and make/undo: perft with bulk counting, and the pieces it is made of.
//   build-x/marovan-bench --benchmark_filter=Perft
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/movegen.h"
#include "board/movegen_perft.h"

namespace marovan {
namespace {

// Positions as piece tokens ("+OU59", "-FU00" in hand), as the tests write them.
std::unique_ptr<CBoard> FromTokens(const std::string& tokens, int side) {
    // Indexed by piece class: the low three bits of the index become the kind, and an index of 8
    // or above marks a promoted piece. The empty names at 8 and 11 never match. For example, in
    // "+TO42" the name TO matches index 15, giving kind 7, promoted, owner 0 and square (4, 2).
    static const char* const kNames[16] = {"OU", "HI", "KA", "KI", "GI", "KE", "KY", "FU",
                                           "",   "RY", "UM", "",   "NG", "NK", "NY", "TO"};
    auto b = std::make_unique<CBoard>();
    std::istringstream in(tokens);
    std::string t;
    // The piece count is reset so that the tokens alone fill the board's piece array.
    b->m_nKomaNum = 0;
    while (in >> t) {
        int cls = 0;
        for (int i = 0; i < 16; ++i) {
            // Characters 1 and 2 of the token are compared with each name, and a name that matches
            // nowhere leaves class 0.
            if (kNames[i][0] && t.compare(1, 2, kNames[i]) == 0) cls = i;
        }
        const int x = t[3] - '0', y = t[4] - '0';
        CKoma& k = b->m_Koma[b->m_nKomaNum++];
        k.m_nOwner = t[0] == '-' ? 1 : 0;
        k.m_nKind = static_cast<uint8_t>(cls & 7);
        k.m_bNari = cls >= 8 ? 1 : 0;
        // A file digit of 0, as in "-FU00", puts the piece in hand, and the rank digit is then not
        // used.
        k.m_nPos = x == 0 ? kInHand : static_cast<uint8_t>(SquareIndex(x, y));
    }
    b->m_nSide = side;
    // Setup runs last, after every piece and the side to move are in place.
    b->Setup();
    return b;
}

std::unique_ptr<CBoard> Start() {
    auto b = std::make_unique<CBoard>();
    SetHandicap(*b, 0);
    return b;
}

// l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1
std::unique_ptr<CBoard> Middle() {
    return FromTokens(
        "-KY91 -KE21 -KY11 +TO42 -KI22 -OU12 -KE73 -FU63 +GI43 -FU94 -FU74 +FU24 -FU14 +FU65 +GI35 -FU25 "
        "+FU86 +FU76 -KA66 +FU36 +FU16 +FU97 +KI37 +GI27 +HI98 +KY99 +KE89 -KA39 +OU29 +KY19 "
        "+HI00 +KI00 -KI00 -GI00 -KE00 -FU00 -FU00 -FU00 -FU00 -FU00",
        1);
}

// Every iteration runs the whole perft from the same board. Nodes keeps the last iteration's
// count, and the nps counter multiplies it by the iterations and divides by the elapsed time.
void RunPerft(benchmark::State& state, CBoard& b, PerftGen gen) {
    const int depth = static_cast<int>(state.range(0));
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = Perft(b, depth, gen);
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["nps"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PerftStartLegal(benchmark::State& state) {
    auto b = Start();
    RunPerft(state, *b, PerftGen::kLegal);
}
BENCHMARK(BM_PerftStartLegal)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_PerftStartSearch(benchmark::State& state) {
    auto b = Start();
    RunPerft(state, *b, PerftGen::kSearch);
}
BENCHMARK(BM_PerftStartSearch)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_PerftMiddleLegal(benchmark::State& state) {
    auto b = Middle();
    RunPerft(state, *b, PerftGen::kLegal);
}
BENCHMARK(BM_PerftMiddleLegal)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PerftMiddleSearch(benchmark::State& state) {
    auto b = Middle();
    RunPerft(state, *b, PerftGen::kSearch);
}
BENCHMARK(BM_PerftMiddleSearch)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GenerateLegalMiddle(benchmark::State& state) {
    auto b = Middle();
    CSSTList600 list;
    for (auto _ : state) {
        // Cleared before each call, so the size read afterwards belongs to this call alone.
        list.Clear();
        GenerateLegalMoves(*b, list);
        benchmark::DoNotOptimize(list.m_nSize);
    }
}
BENCHMARK(BM_GenerateLegalMiddle);

void BM_CountLegalMiddle(benchmark::State& state) {
    auto b = Middle();
    for (auto _ : state) benchmark::DoNotOptimize(CountLegalMoves(*b));
}
BENCHMARK(BM_CountLegalMiddle);

// One make and undo of every legal move of the start position.
void BM_MakeUndoStart(benchmark::State& state) {
    auto b = Start();
    CSSTList600 list;
    GenerateLegalMoves(*b, list);
    for (auto _ : state) {
        for (const CSST& m : list) {
            // The undo record is taken before the move, and the undo brings the board back to the
            // start position, so each move in the list is made from the same position.
            const CUndoInfo u = b->SaveUndo();
            b->Move(m);
            b->Undo(u, m);
        }
    }
    // Items are single make/undo pairs, counted as passes times the list's length; for example, 10
    // passes over 30 moves count 300.
    state.SetItemsProcessed(state.iterations() * list.m_nSize);
}
BENCHMARK(BM_MakeUndoStart);

// A normal search node of the middle game: every phase of CSSTGen, with the neutral ordering score.
void BM_CSSTGenMiddle(benchmark::State& state) {
    auto b = Middle();
    CSSTGenParam p;
    p.m_nPly = 3;
    p.m_nRestPoint = 60;
    int n = 0;
    for (auto _ : state) {
        // A fresh generator is built each iteration and drained until it hands out an invalid
        // move. n keeps the last iteration's count for the counter.
        CSSTGen gen(*b, p);
        n = 0;
        for (CSST m = gen.Next(b.get()); m.IsValid(); m = gen.Next(b.get())) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.counters["moves"] = n;
}
BENCHMARK(BM_CSSTGenMiddle);

}  // namespace
}  // namespace marovan
