/*
 * Runs the benchmark. The request is a synchronous level-24, one-second normal search of a fixed
 * position. RunZaBench clears the engine's tables, runs the request on one thread, and runs it
 * again on all of the engine's threads when there is more than one. It turns each result into
 * thousands of nodes per second, writes a framed line to the output, and returns the many-thread
 * figure. ZaBenchCommand stops the view's activity before running it.
 */
#include "app/benchmark.h"

#include <memory>

#include "app/gameengine.h"
#include "app/marovanview.h"
#include "board/sfen.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/searchlimits.h"

namespace marovan {

namespace {

// Move 75, Black to move with a lance and a pawn in hand.
constexpr const char* kBenchSfen =
    "2pg3nl/1+R3bgk1/p1+P2pspp/1p3sp2/1n1P1l1N1/1S2PSPP1/PPNGBP2P/1KG1+r4/L1P6 b LP 75";
constexpr int kBenchLevel = 24;
constexpr double kBenchSeconds = 1.0;

}  // namespace

CSearchRequest BenchmarkRequest() {
    auto start = std::make_shared<CBoard>();
    ReadSFEN(*start, kBenchSfen);
    start->CommitMoves();
    CSearchRequest request;
    request.m_eRequest = RequestKind::kNormal;
    request.m_pStart = std::move(start);
    request.m_nLevel = kBenchLevel;
    request.m_dTimeLimit = kBenchSeconds;
    request.m_bSynchronous = true;
    return request;
}

// Adding 500 before dividing by 1000 rounds to the nearest thousand: 1,234,567 nodes per second
// gives 1235, and 499 gives 0.
int BenchFigure(uint64_t nodesPerSecond) { return static_cast<int>((nodesPerSecond + 500) / 1000); }

uint64_t NodesPerSecond(const CSearchResult& result) {
    // A reported rate wins. Without one, it is computed from nodes and seconds: 2,000,000 nodes in
    // 0.8 s gives 2,500,000. With zero seconds, the reported value is returned without dividing.
    if (result.m_nNps > 0 || result.m_dSeconds <= 0) return result.m_nNps;
    return static_cast<uint64_t>(static_cast<double>(result.m_nNodes) / result.m_dSeconds);
}

std::string BenchLine(int oneThread, int threads, int manyThreads) {
    return Format("【zaベンチ】 1スレッド:%d  %dスレッド:%d", oneThread, threads, manyThreads);
}

int RunZaBench(IGameEngine& engine) {
    Output("zaベンチ開始　=========================\r\n");
    engine.ClearTables();
    const CSearchRequest request = BenchmarkRequest();
    const int threads = engine.ThreadCount();
    CSearchResult one, many;
    // If either search fails, a stop line is written and -1 returned; the second search is skipped
    // for a single-threaded engine.
    if (!engine.SearchNow(request, 1, one) || (threads > 1 && !engine.SearchNow(request, threads, many))) {
        Output("zaベンチ 停止　=========================\r\n");
        return -1;
    }
    // With one thread, the single result is used for both figures, so the line shows the same
    // number twice.
    if (threads <= 1) many = one;
    const int oneFigure = BenchFigure(NodesPerSecond(one));
    const int manyFigure = BenchFigure(NodesPerSecond(many));
    Output("\r\n==========================================\r\n");
    Output(BenchLine(oneFigure, threads, manyFigure) + "\r\n");
    Output("==========================================\r\n");
    return manyFigure;
}

int ZaBenchCommand(CMarovanView& view, IGameEngine& engine) {
    view.Navigate(kNavStop, true);
    return RunZaBench(engine);
}

}  // namespace marovan
