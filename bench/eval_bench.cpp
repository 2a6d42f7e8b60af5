// Evaluations per second on positions from random games, with the evaluation cache off and on.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/progress.h"
#include "eval/evaltpt.h"
#include "eval/evaluate.h"
#include "eval/param.h"
#include "eval/paramdefaults.h"

namespace marovan {
namespace {

// Boards are large (attack maps, undo journal): a pool of a few hundred positions, reused in turn.
// The pool benchmarks run on the first 8, 32 and all 256 of them: a few boards stay in the
// processor's cache as a search's own board does; with many, most of every board comes from memory.
constexpr int kPoolSize = 256;
constexpr int kGames = 16;

struct CEvalBenchData {
    CShogiParamManager m_Param{""};
    std::vector<std::unique_ptr<CBoard>> m_Boards;
    std::vector<std::vector<CSST>> m_Games;  // random games from the start position

    CEvalBenchData() {
        MakeDefaultParams(m_Param);
        std::mt19937 rng(31);
        auto b = std::make_unique<CBoard>();
        for (int g = 0; g < kGames; ++g) {
            SetHandicap(*b, 0);
            std::vector<CSST> game;
            for (int ply = 0; ply < 200; ++ply) {
                CSSTList600 moves;
                GenerateLegalMoves(*b, moves);
                if (moves.Size() == 0) break;
                game.push_back(moves[static_cast<int>(rng() % moves.Size())]);
                b->Move(game.back());
                b->CommitMoves();
            }
            m_Games.push_back(std::move(game));
        }
        while (static_cast<int>(m_Boards.size()) < kPoolSize) {
            SetHandicap(*b, 0);
            for (int ply = 0; ply < 160 && static_cast<int>(m_Boards.size()) < kPoolSize; ++ply) {
                CSSTList600 moves;
                GenerateLegalMoves(*b, moves);
                if (moves.Size() == 0) break;
                b->Move(moves[static_cast<int>(rng() % moves.Size())]);
                b->CommitMoves();
                // Every 7th position from move 10 on: openings, middle games and endgames alike.
                if (ply >= 10 && ply % 7 == 0) {
                    auto copy = std::make_unique<CBoard>(*b);
                    CalcProgress(*copy);
                    m_Boards.push_back(std::move(copy));
                }
            }
        }
    }
};

CEvalBenchData& Data() {
    static CEvalBenchData data;
    return data;
}

// Evaluates the pool's first range(0) boards in turn. A search node's board arrives with its
// best-capture cache emptied by the move that made it, so each evaluation here pays for its exchange
// too.
void EvaluatePool(benchmark::State& state, CEvalBenchData& d, const CEvalContext& ctx) {
    const size_t pool = static_cast<size_t>(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        CBoard& b = *d.m_Boards[i++ % pool];
        b.m_nBestCaptureTarget[0] = b.m_nBestCaptureTarget[1] = -1;
        benchmark::DoNotOptimize(Evaluate(ctx, b, nullptr, nullptr, false));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EvaluateNoCache(benchmark::State& state) {
    CEvalBenchData& d = Data();
    CEvalContext ctx;
    ctx.m_pParam = &d.m_Param;
    EvaluatePool(state, d, ctx);
}
BENCHMARK(BM_EvaluateNoCache)->Arg(8)->Arg(32)->Arg(kPoolSize);

// The cache on: after the first round every position is found in it.
void BM_EvaluateCacheHit(benchmark::State& state) {
    CEvalBenchData& d = Data();
    auto cache = std::make_unique<CEvalTPT>();
    if (!cache->Init()) {
        state.SkipWithError("no memory for the evaluation cache");
        return;
    }
    CEvalContext ctx;
    ctx.m_pParam = &d.m_Param;
    ctx.m_pCache = cache.get();
    EvaluatePool(state, d, ctx);
}
BENCHMARK(BM_EvaluateCacheHit)->Arg(8)->Arg(32)->Arg(kPoolSize);

// Level 1: material and exchange only.
void BM_EvaluateLevel1(benchmark::State& state) {
    CEvalBenchData& d = Data();
    CEvalContext ctx;
    ctx.m_pParam = &d.m_Param;
    ctx.m_nLevel = 1;
    EvaluatePool(state, d, ctx);
}
BENCHMARK(BM_EvaluateLevel1)->Arg(8)->Arg(32)->Arg(kPoolSize);

// As a search meets positions: one board, a move made, the new position evaluated. Range 0 leaves the
// evaluation out, to show what the moves themselves cost.
void BM_WalkGames(benchmark::State& state) {
    CEvalBenchData& d = Data();
    const bool evaluate = state.range(0) != 0;
    CEvalContext ctx;
    ctx.m_pParam = &d.m_Param;
    auto b = std::make_unique<CBoard>();
    std::vector<CUndoInfo> undo;
    size_t game = 0, ply = 0;
    SetHandicap(*b, 0);
    for (auto _ : state) {
        const std::vector<CSST>& moves = d.m_Games[game];
        if (ply == moves.size()) {
            while (ply > 0) {
                --ply;
                b->Undo(undo[ply], moves[ply]);
            }
            undo.clear();
            game = (game + 1) % d.m_Games.size();
            continue;
        }
        undo.push_back(b->SaveUndo());
        b->Move(d.m_Games[game][ply++]);
        if (evaluate) benchmark::DoNotOptimize(Evaluate(ctx, *b, nullptr, nullptr, false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalkGames)->Arg(0)->Arg(1);

}  // namespace
}  // namespace marovan
