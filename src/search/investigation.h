#pragma once
// The position picked with 探索盤面の設定: a node of the search that meets it at the picked iteration
// writes its table probe, its window and its result to the output window.
#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/sst.h"

namespace marovan {

class CSearch;

class CInvestigation {
public:
    // Set by the UI between searches; a search that still winds down may read a half-set choice,
    // which at worst logs one node too many or too few, so every field is atomic and relaxed.
    void Set(const CBoard& board, int iteration) {
        m_bArmed.store(false, std::memory_order_relaxed);
        m_nHash.store(board.m_nHash, std::memory_order_relaxed);
        m_nPack.store(board.m_nMochigomaPack, std::memory_order_relaxed);
        m_nSide.store(board.m_nSide, std::memory_order_relaxed);
        m_nIteration.store(iteration, std::memory_order_relaxed);
        m_bArmed.store(true, std::memory_order_release);
    }
    void Clear() { m_bArmed.store(false, std::memory_order_release); }
    bool IsSet() const { return m_bArmed.load(std::memory_order_acquire); }
    int Iteration() const { return m_nIteration.load(std::memory_order_relaxed); }

    bool Matches(const CBoard& board, int iteration) const {
        return m_bArmed.load(std::memory_order_relaxed) &&
               board.m_nHash == m_nHash.load(std::memory_order_relaxed) &&
               board.m_nMochigomaPack == m_nPack.load(std::memory_order_relaxed) &&
               board.m_nSide == m_nSide.load(std::memory_order_relaxed) &&
               iteration == m_nIteration.load(std::memory_order_relaxed);
    }

private:
    std::atomic<bool> m_bArmed{false};
    std::atomic<uint64_t> m_nHash{0};
    std::atomic<MochigomaPack> m_nPack{0};
    std::atomic<int> m_nSide{0};
    std::atomic<int> m_nIteration{0};
};

// The node's lines: the header, the ply, the move that led here and the board.
void LogInvestigatedNode(const CBoard& board, const CSST* lastMove, int ply);
// The node's end: its best move, score and the best line read back from the tables.
void LogInvestigatedResult(CSearch& search, const CBoard& board, const CSST& best, int score);

}  // namespace marovan
