#pragma once
// The benchmark ("zaベンチ"): one position searched at level 24 for one second, once on one thread and
// once on the engine's n threads. Both figures are measured; marovan-cli bench runs the same searches.
#include <cstdint>
#include <string>

#include "search/searchthread.h"

namespace marovan {

class IGameEngine;
class CMarovanView;

// One benchmark search: a plain normal search of the position, synchronous. (The mate-solving search
// a game move runs first is never split and would hide what the threads add.)
CSearchRequest BenchmarkRequest();

// Thousands of nodes per second, rounded.
int BenchFigure(uint64_t nodesPerSecond);
// The result's nodes per second.
uint64_t NodesPerSecond(const CSearchResult& result);
// "【zaベンチ】 1スレッド:%d  %dスレッド:%d" without a line end.
std::string BenchLine(int oneThread, int threads, int manyThreads);

// The research command: writes its lines to the output window and returns the n-thread figure, or -1
// when a search was stopped or refused.
int RunZaBench(IGameEngine& engine);
// The menu command: a game or analysis in progress is stopped first, since the benchmark takes the
// engine.
int ZaBenchCommand(CMarovanView& view, IGameEngine& engine);

}  // namespace marovan
