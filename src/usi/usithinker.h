#pragma once
// What the USI front end needs of the engine: start a search on a position, stop it, and read its
// live status. The think driver implements it for the program; tests use a scripted fake.
#include <cstdint>
#include <functional>
#include <string>

#include "board/board.h"
#include "board/sst.h"
#include "search/searchresult.h"
#include "search/searchtechniques.h"

namespace marovan {

struct CUsiThinkRequest {
    const CBoard* m_pStart = nullptr;    // the game's start position
    const CSSTBase* m_pMoves = nullptr;  // moves played from it; the root is after the last one
    int m_nLevel = 34;
    double m_dSeconds = 0;     // level 34's seconds per move
    bool m_bPonder = false;    // thinking on the opponent's time
    bool m_bMateOnly = false;  // "go mate": the mate-solving search alone
    bool m_bBook = true;
    bool m_bRandom = false;
    uint32_t m_nTechniques = kDefaultTechniques;  // SearchTechnique flags
    double m_dConsumed[2] = {0, 0};        // seconds used by the engine and by the opponent
    std::string m_strStrategy = "全戦型";  // the strategy form wanted for the side to move
};

struct CUsiThinkResult {
    SearchOutcome m_eOutcome = SearchOutcome::kMove;
    CSST m_Best;          // invalid when none
    int m_nScore = 0;     // side 0's view
    CSSTList<64> m_Line;  // best line, m_Best first
    CSST m_Reply;         // expected reply, invalid when none
    int64_t m_nNodes = 0;
    int64_t m_nNps = 0;
    int m_nIteration = 0;
    bool m_bMate = false;     // a mate was proven for the side to move
    bool m_bStopped = false;  // ended by Stop (the best so far)
};

struct CUsiLive {
    int m_nIteration = 0;
    CSST m_Best;
    int m_nScore = 0;  // side 0's view
    int64_t m_nNodes = 0;
};

class IUsiThinker {
public:
    virtual ~IUsiThinker() = default;
    // Sizes the tables and threads; called again when the options change. False when it failed.
    virtual bool Init(int hashMB, int threads) = 0;
    // Starts a search; `done` runs on the front end's thread (through its queue) exactly once.
    virtual void Start(const CUsiThinkRequest& request, std::function<void(const CUsiThinkResult&)> done) = 0;
    // The opponent played the move a pondering search assumed: it becomes the real search (its
    // `done` follows as for any search).
    virtual void PonderHit() = 0;
    // Ends the running search at once; its `done` still comes, with the best move so far.
    virtual void Stop() = 0;
    // Ends the running search without an answer (its `done` never comes); returns once it has ended.
    virtual void Abort() = 0;
    // Reports of completed iterations while a search runs, on the front end's thread.
    virtual void SetIterationHandler(std::function<void(const CUsiThinkResult&)> handler) = 0;
    virtual bool Thinking() const = 0;
    virtual bool Live(CUsiLive& live) const = 0;
};

}  // namespace marovan
