// Move ordering scores per second, and for comparison a whole normal-search node drained through the
// generator (generation, scoring, sorting, cutting), on positions from random games.
//   build-x/marovan-bench --benchmark_filter=Ordering
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/handicap.h"
#include "board/history.h"
#include "board/legalmoves.h"
#include "board/movegen.h"
#include "board/nodeanalysis.h"
#include "board/orderingscore.h"
#include "board/progress.h"

namespace marovan {
namespace {

constexpr int kPoolSize = 48;

struct COrderingBenchPosition {
    std::unique_ptr<CBoard> m_pBoard;
    CSST m_LastSST;
    std::vector<CSST> m_Moves;  // what the generator would score: the search's moves
};

struct COrderingBenchData {
    std::vector<COrderingBenchPosition> m_Positions;
    std::unique_ptr<CHistoryTable> m_pHistory = std::make_unique<CHistoryTable>();
    CNodeAnalysis m_Analysis;

    COrderingBenchData() {
        std::mt19937 rng(17);
        auto b = std::make_unique<CBoard>();
        while (static_cast<int>(m_Positions.size()) < kPoolSize) {
            SetHandicap(*b, 0);
            for (int ply = 0; ply < 150 && static_cast<int>(m_Positions.size()) < kPoolSize; ++ply) {
                CSSTList600 moves;
                GenerateLegalMoves(*b, moves);
                if (moves.Size() == 0) break;
                const CSST m = moves[static_cast<int>(rng() % moves.Size())];
                b->Move(m);
                b->CommitMoves();
                m_pHistory->Update(ply % 8, m);
                // Openings, middle games and endgames alike.
                if (ply >= 8 && ply % 9 == 0) {
                    COrderingBenchPosition p;
                    p.m_pBoard = std::make_unique<CBoard>(*b);
                    CalcProgress(*p.m_pBoard);
                    p.m_LastSST = m;
                    CSSTList600 search;
                    GenerateSearchMoves(*p.m_pBoard, search);
                    p.m_Moves.assign(search.begin(), search.end());
                    m_Positions.push_back(std::move(p));
                }
            }
        }
        m_Analysis.Reset();
        m_Analysis.m_bComputed = 1;
    }
};

COrderingBenchData& Data() {
    static COrderingBenchData data;
    return data;
}

// The score as the generator asks for it: last move, node analysis and history given.
void BM_OrderingScore(benchmark::State& state) {
    COrderingBenchData& d = Data();
    int64_t scored = 0;
    size_t i = 0;
    for (auto _ : state) {
        COrderingBenchPosition& p = d.m_Positions[i++ % d.m_Positions.size()];
        COrderingInput in;
        in.m_pLastSST = &p.m_LastSST;
        in.m_pAnalysis = &d.m_Analysis;
        in.m_pHistory = d.m_pHistory.get();
        in.m_nHistoryCount = static_cast<int>(d.m_pHistory->UpdateCount(3)) + 1;
        in.m_nPly = 3;
        for (CSST& m : p.m_Moves) {
            SetOrderingScore(m, *p.m_pBoard, in);
            benchmark::DoNotOptimize(m.m_nScore);
        }
        scored += static_cast<int64_t>(p.m_Moves.size());
    }
    state.SetItemsProcessed(scored);
    state.counters["moves/position"] = static_cast<double>(scored) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OrderingScore);

// The candidate list's way: with the breakdown text.
void BM_OrderingScoreWithBreakdown(benchmark::State& state) {
    COrderingBenchData& d = Data();
    int64_t scored = 0;
    size_t i = 0;
    std::string text;
    for (auto _ : state) {
        COrderingBenchPosition& p = d.m_Positions[i++ % d.m_Positions.size()];
        COrderingInput in;
        in.m_pText = &text;
        for (CSST& m : p.m_Moves) {
            text.clear();
            SetOrderingScore(m, *p.m_pBoard, in);
            benchmark::DoNotOptimize(text.data());
        }
        scored += static_cast<int64_t>(p.m_Moves.size());
    }
    state.SetItemsProcessed(scored);
}
BENCHMARK(BM_OrderingScoreWithBreakdown);

// A whole node of the normal search at ply 3 with nothing cut: every phase generated, scored,
// sorted and handed out. Items are moves handed out; set against BM_OrderingScore it shows the
// share of the node's time that goes into scoring.
void BM_OrderingNormalNode(benchmark::State& state) {
    COrderingBenchData& d = Data();
    int64_t handed = 0;
    size_t i = 0;
    for (auto _ : state) {
        COrderingBenchPosition& p = d.m_Positions[i++ % d.m_Positions.size()];
        CSSTGenParam param;
        param.m_bInCheck = p.m_pBoard->InCheck();
        param.m_nPly = 3;
        param.m_nRestPoint = 200;
        param.m_pLastSST = &p.m_LastSST;
        param.m_pHistory = d.m_pHistory.get();
        param.m_nHistoryCount = static_cast<int>(d.m_pHistory->UpdateCount(3));
        CSSTGen gen(*p.m_pBoard, param);
        for (CSST m = gen.Next(p.m_pBoard.get()); m.IsValid(); m = gen.Next(p.m_pBoard.get())) ++handed;
    }
    state.SetItemsProcessed(handed);
}
BENCHMARK(BM_OrderingNormalNode);

}  // namespace
}  // namespace marovan
