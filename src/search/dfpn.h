#pragma once
// The mate solver for long problems: depth-first proof-number search (df-pn) over checks and their
// answers. Thresholds grow by a quarter over the second-best child (the 1+ε scheme), the table keeps
// proof and disproof numbers with proof and disproof pieces, a position repeated on the path refutes
// the attacker (perpetual check loses) and such refutations never enter the table, since they hold
// only for the path that found them. Once the root is proven, the line is the shortest mate the proof
// holds, the defender choosing the longest answer.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "board/board.h"
#include "board/sst.h"
#include "search/dfpntable.h"

namespace marovan {

enum class DfpnOutcome { kMate, kNoMate, kTimeOut, kStopped };

// What a long solve shows while it runs.
struct CDfpnProgress {
    uint64_t m_nNodes = 0;
    double m_dSeconds = 0;
    uint32_t m_nPn = 0;  // the root's proof and disproof numbers
    uint32_t m_nDn = 0;
    const CSST* m_pLine = nullptr;  // the path being searched, from the root
    int m_nLineLength = 0;
};

struct CDfpnLimits {
    double m_dSeconds = 0;         // 0: no time limit
    uint64_t m_nMaxNodes = 0;      // 0: no node limit
    std::function<bool()> m_Stop;  // asked every 1024 nodes; true ends the solve
    std::function<void(const CDfpnProgress&)> m_Progress;
    double m_dProgressSeconds = 1.0;  // between two progress reports
};

struct CDfpnResult {
    DfpnOutcome m_eOutcome = DfpnOutcome::kNoMate;
    std::vector<CSST> m_Line;  // the mate: the attacker's first move to the mating move
    uint64_t m_nNodes = 0;
    double m_dSeconds = 0;
};

class CDfpnSolver {
public:
    static constexpr int kMaxPly = 640;       // a longer path is refuted on that path
    static constexpr int kMaxChildren = 600;  // above the moves of the richest position

    explicit CDfpnSolver(CDfpnTable& table);
    ~CDfpnSolver();
    CDfpnSolver(const CDfpnSolver&) = delete;
    CDfpnSolver& operator=(const CDfpnSolver&) = delete;

    // Can the side to move force mate by checks? The board is left as it was.
    CDfpnResult Solve(CBoard& board, const CDfpnLimits& limits);

    // The attacker's checks (every promotion choice) and the defender's answers (a non-promoting
    // rook, bishop or pawn move beside its promotion is left out: the promoted piece does all it
    // does). Legal moves only.
    static void GenChecks(CBoard& board, CSSTBase& out);
    static void GenAnswers(CBoard& board, CSSTBase& out);

private:
    struct CNode {
        CSST m_Move;  // the move that leads here
        uint64_t m_nKey;
        MochigomaPack m_nHand;  // the attacker's hand
        uint32_t m_nPn;
        uint32_t m_nDn;
        uint32_t m_nDist;
        MochigomaPack m_nPieces;  // proof or disproof pieces once decided
        uint64_t m_nLoopKey;      // refuted through a return to this position only (0: for good)
        bool m_bKnown;            // the table knew it
    };
    struct CFrame {
        CNode m_Child[kMaxChildren];
        int m_nCount;
    };

    // A piece dropped into the check away from the king only to be taken with mate (無駄合) does
    // not count in the length. `king` is the defender's king square.
    static bool IsFutileDrop(const CNode& answer, int king);

    void Mid(CBoard& board, int ply, uint32_t thpn, uint32_t thdn, CNode& self);
    // Fills the frame of `ply` with the children of the node, each with what the table knows.
    void Expand(CBoard& board, int ply, const CNode& self);
    void Finish(CBoard& board, int ply, CNode& self, uint64_t startNodes);
    bool OnPath(int ply, uint64_t key, MochigomaPack hand) const;
    bool KeyOnPath(int ply, uint64_t key) const;
    void Poll();

    // The line of a proven root (dfpnline.cpp).
    bool ProveAgain(CBoard& board, int ply, CNode& self, uint64_t nodes);
    bool WalkLine(CBoard& board, std::vector<CSST>& line, bool& changed);
    void BuildLine(CBoard& board, std::vector<CSST>& line);

    CDfpnTable& m_Table;
    std::unique_ptr<CFrame[]> m_pFrames;
    std::unique_ptr<CSSTList<kMaxChildren>> m_pScratch;
    uint64_t m_PathKey[kMaxPly + 1];
    MochigomaPack m_PathHand[kMaxPly + 1];
    CSST m_PathMove[kMaxPly + 1];
    int m_nAttacker = 0;

    const CDfpnLimits* m_pLimits = nullptr;
    uint64_t m_nNodes = 0;
    uint64_t m_nNodeLimit = 0;              // 0: none
    uint64_t m_nSideCheckNodes = 0;         // the line's look at each other check
    std::unordered_set<uint64_t> m_Looked;  // attacker positions of the line whose checks had it
    bool m_bStop = false;
    bool m_bHardStop = false;  // time or the caller, not a node budget
    bool m_bTimeOut = false;
    double m_dNextProgress = 0;
    int m_nCurrentPly = 0;
    const CNode* m_pRoot = nullptr;
    std::chrono::steady_clock::time_point m_Start;
};

}  // namespace marovan
