// The mate line of a proven root. The proof df-pn finds need not be the shortest, so the line is
// refined: down the current line the attacker's other checks get a small search each and every
// answer of the defender is proven, then the lengths are worked out again from the mate upward.
// This repeats until the line stays the same, the attacker taking the shortest mate and the
// defender the longest answer.
#include <algorithm>

#include "board/movegen_util.h"
#include "search/dfpn.h"

namespace marovan {

namespace {

constexpr uint32_t kInf = kDfpnInfinite;
// Nodes a check off the line gets to show a shorter mate: a sixteenth of the proof's nodes, within
// these bounds (a short problem needs few; the 117-ply problem shows 107 plies with 4000, 113 with
// 16000: a look that proves a check in a side line can change which defence is longest).
constexpr uint64_t kSideCheckNodesMin = 256;
constexpr uint64_t kSideCheckNodesMax = 16000;
constexpr int kMaxRounds = 64;

}  // namespace

bool CDfpnSolver::ProveAgain(CBoard& b, int ply, CNode& self, uint64_t nodes) {
    const uint64_t savedLimit = m_nNodeLimit;
    if (nodes > 0) m_nNodeLimit = m_nNodes + nodes;
    while (!m_bStop && self.m_nPn != 0 && self.m_nDn != 0) Mid(b, ply, kInf, kInf, self);
    m_nNodeLimit = savedLimit;
    if (!m_bHardStop) m_bStop = false;
    return self.m_nPn == 0;
}

// One walk down the line: returns false when the line could not be followed to a mate.
bool CDfpnSolver::WalkLine(CBoard& b, std::vector<CSST>& line, bool& changed) {
    line.clear();
    changed = false;
    CNode node{};
    node.m_nKey = b.m_nHash;
    node.m_nHand = HandOf(b, m_nAttacker);
    node.m_bKnown = true;
    CUndoInfo undo[kMaxPly + 1];
    int pick[kMaxPly + 1];
    int ply = 0;
    bool mated = false;
    while (ply < kMaxPly && !m_bStop) {
        const bool orNode = (ply & 1) == 0;
        m_PathKey[ply] = node.m_nKey;
        m_PathHand[ply] = node.m_nHand;
        m_PathMove[ply] = node.m_Move;
        Expand(b, ply, node);
        CFrame& f = m_pFrames[ply];
        if (!orNode && f.m_nCount == 0) {
            mated = true;
            break;
        }
        // Other checks get their look once; a later round finds what that look proved.
        const bool look = !orNode || m_Looked.insert(node.m_nKey ^ node.m_nHand).second;
        for (int i = 0; i < f.m_nCount && !m_bStop && look; ++i) {
            CNode& c = f.m_Child[i];
            if (c.m_nPn == 0 || c.m_nDn == 0) continue;
            const CUndoInfo u = b.SaveUndo();
            b.Move(c.m_Move);
            // Every answer must be proven; another check only gets a look.
            ProveAgain(b, ply + 1, c, orNode ? m_nSideCheckNodes : 0);
            b.Undo(u, c.m_Move);
        }
        int best = -1;
        bool stale = false;
        for (int i = 0; i < f.m_nCount; ++i) {
            const CNode& c = f.m_Child[i];
            if (c.m_nPn != 0) {
                stale = stale || !orNode;  // an answer that holds: the proof does not hold on this path
                continue;
            }
            if (!orNode && IsFutileDrop(c, KingSquare(b, b.m_nSide))) continue;
            if (best < 0 ||
                (orNode ? c.m_nDist < f.m_Child[best].m_nDist : c.m_nDist > f.m_Child[best].m_nDist))
                best = i;
        }
        if (!orNode && best < 0 && !stale) {
            mated = true;  // only drops that are taken with mate are left
            break;
        }
        if (best < 0 || stale) break;
        pick[ply] = best;
        node = f.m_Child[best];
        line.push_back(node.m_Move);
        undo[ply] = b.SaveUndo();
        b.Move(node.m_Move);
        ++ply;
    }
    // Back up: each node's length from its children as they stand now; a walk that did not reach
    // the mate only takes its moves back.
    uint32_t dist = 0;
    while (ply > 0) {
        --ply;
        b.Undo(undo[ply], line[ply]);
        if (!mated || m_bStop) continue;
        CFrame& f = m_pFrames[ply];
        CNode& chosen = f.m_Child[pick[ply]];
        if (chosen.m_nDist != dist) {
            // Under the hand the line had: its proof pieces belong to another, maybe longer, mate.
            chosen.m_nDist = dist;
            chosen.m_nPieces = chosen.m_nHand;
            m_Table.Store(chosen.m_nKey, chosen.m_nHand, 0, kInf, dist, 1);
            changed = true;
        }
        const bool orNode = (ply & 1) == 0;
        uint32_t d = orNode ? kInf : 0;
        for (int i = 0; i < f.m_nCount; ++i) {
            const CNode& c = f.m_Child[i];
            if (c.m_nPn != 0) continue;
            if (orNode) {
                d = std::min(d, c.m_nDist + 1);
            } else if (!IsFutileDrop(c, KingSquare(b, b.m_nSide))) {
                d = std::max(d, c.m_nDist + 1);
            }
        }
        dist = d;
    }
    return mated && !m_bStop;
}

void CDfpnSolver::BuildLine(CBoard& b, std::vector<CSST>& line) {
    line.clear();
    m_nSideCheckNodes = std::clamp<uint64_t>(m_nNodes / 16, kSideCheckNodesMin, kSideCheckNodesMax);
    m_Looked.clear();
    std::vector<CSST> walk;
    for (int round = 0; round < kMaxRounds; ++round) {
        bool changed = false;
        if (!WalkLine(b, walk, changed)) break;
        const bool same = walk == line;
        line = walk;
        if (same && !changed) break;
    }
}

}  // namespace marovan
