#include "search/dfpn.h"

#include <algorithm>
#include <cstdlib>

#include "board/hashkeys.h"
#include "board/legalmoves.h"
#include "board/mate1.h"
#include "board/movegen.h"
#include "board/movegen_util.h"

namespace marovan {

namespace {

constexpr uint32_t kInf = kDfpnInfinite;
constexpr uint64_t kLongSolveNodes = uint64_t{1} << 18;
// The loop key of a refutation that rests on more than one repetition (or the path's end).
constexpr uint64_t kManyLoops = ~uint64_t{0};

uint32_t SatAdd(uint32_t a, uint32_t b) {
    const uint64_t s = uint64_t{a} + b;
    return s >= kInf ? kInf - 1 : static_cast<uint32_t>(s);
}

// 1+ε with ε = 1/4: a child keeps the turn until it is a quarter worse than its sibling.
uint32_t Widened(uint32_t second) { return second >= kInf / 2 ? kInf : second + second / 4 + 1; }

uint64_t ChildKey(const CBoard& b, const CSST& m) {
    const int side = m.m_nSrcOwner;
    uint64_t h = b.m_nHash;
    if (!m.IsDrop()) h ^= HashKey(PieceCode(side, m.m_bSrcNari, m.m_nSrcKind), m.m_nSrcPos);
    h ^= HashKey(PieceCode(side, m.NariAfter(), m.m_nSrcKind), m.m_nAfterPos);
    if (m.IsCapture()) h ^= HashKey(PieceCode(side ^ 1, m.m_bGetNari, m.m_nGetKind), m.m_nAfterPos);
    return ~h;
}

// The attacker's hand after an attacker's move (the defender's moves leave it alone).
MochigomaPack HandAfter(MochigomaPack hand, const CSST& m) {
    if (m.IsDrop()) return HandAdd(hand, m.m_nSrcKind, -1);
    if (m.IsCapture()) return HandAdd(hand, m.m_nGetKind, 1);
    return hand;
}

// Proof pieces through an attacker's move: a dropped piece must be there, a captured one need not.
MochigomaPack ProofBefore(MochigomaPack pieces, const CSST& m) {
    if (m.IsDrop()) return HandAdd(pieces, m.m_nSrcKind, 1);
    if (m.IsCapture() && PackCount(pieces, m.m_nGetKind) > 0) return HandAdd(pieces, m.m_nGetKind, -1);
    return pieces;
}

MochigomaPack DisproofBefore(MochigomaPack pieces, const CSST& m) {
    if (m.IsDrop()) {
        const int n = PackCount(pieces, m.m_nSrcKind);
        return n < kFullSetCount[m.m_nSrcKind] ? HandAdd(pieces, m.m_nSrcKind, 1) : pieces;
    }
    if (m.IsCapture()) return HandAdd(pieces, m.m_nGetKind, -1);
    return pieces;
}

MochigomaPack HandMax(MochigomaPack a, MochigomaPack b) {
    MochigomaPack r = 0;
    for (int k = kRook; k <= kPawn; ++k) r = PackWithCount(r, k, std::max(PackCount(a, k), PackCount(b, k)));
    return r;
}

MochigomaPack HandMin(MochigomaPack a, MochigomaPack b) {
    MochigomaPack r = 0;
    for (int k = kRook; k <= kPawn; ++k) r = PackWithCount(r, k, std::min(PackCount(a, k), PackCount(b, k)));
    return r;
}

MochigomaPack FullHand() {
    MochigomaPack r = 0;
    for (int k = kRook; k <= kPawn; ++k) r = PackWithCount(r, k, kFullSetCount[k]);
    return r;
}

// The defender to move may answer the check by dropping a piece between the checker and the king.
bool DropCanInterpose(const CBoard& b) {
    const int me = b.m_nSide, opp = me ^ 1;
    const int ksq = KingSquare(b, me);
    if (ksq < 0) return false;
    const int n = std::min<int>(b.m_pKiki[opp][ksq], CBoard::kKikiListSize);
    int checkers = 0;
    bool gap = false;
    for (int i = 0; i < n; ++i) {
        const int id = b.m_pKikiKomaList[opp][ksq][i];
        const uint8_t e = b.m_pKomaKiki[id][ksq];
        if (!IsDirectEntry(e)) continue;
        ++checkers;
        gap = e >= 2 && b.m_Koma[id].m_nPos != ksq - DirOffset(e - 2, opp);
    }
    return checkers == 1 && gap;
}

// Proof pieces of a defender's node: what every answer needed and, where a drop could stand in the
// checker's line, every kind the defender lacks (with less of it the attacker would hand it over).
MochigomaPack AnswerProof(const CBoard& b, MochigomaPack hand, MochigomaPack pieces) {
    if (!DropCanInterpose(b)) return pieces;
    const int me = b.m_nSide;
    for (int k = kRook; k <= kPawn; ++k) {
        if (b.m_nMochigomaNum[me][k] == 0) pieces = PackWithCount(pieces, k, PackCount(hand, k));
    }
    return pieces;
}

// The squares from which some piece could attack `king`: its file, rank, diagonals and the
// knight squares of either side.
bool OnKingLine(int sq, int king) {
    const int dx = FileColumn(sq) - FileColumn(king);
    const int dy = RankRow(sq) - RankRow(king);
    const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    return dx == 0 || dy == 0 || ax == ay || (ax == 1 && ay == 2);
}

// Only a move onto a line or knight square of the king, or off such a line past a slider of its
// own, can check; the full test is for those.
bool MayCheck(const CBoard& b, const CSST& m, int oking) {
    if (OnKingLine(m.m_nAfterPos, oking)) return true;
    return !m.IsDrop() && b.m_pTobiKiki[m.m_nSrcOwner][m.m_nSrcPos] != 0 && OnKingLine(m.m_nSrcPos, oking);
}

bool IsDefenderUnderpromotion(const CSST& m) {
    if (m.IsDrop() || m.m_bAfterNari || m.m_bSrcNari) return false;
    if (m.m_nSrcKind != kRook && m.m_nSrcKind != kBishop && m.m_nSrcKind != kPawn) return false;
    const int side = m.m_nSrcOwner;
    return InZoneOf(side, m.m_nSrcPos) || InZoneOf(side, m.m_nAfterPos);
}

}  // namespace

void CDfpnSolver::GenChecks(CBoard& b, CSSTBase& out) {
    out.Clear();
    const int me = b.m_nSide;
    const int oking = KingSquare(b, me ^ 1);
    if (oking < 0) return;
    int kept = 0;
    if (KingSquare(b, me) >= 0) {
        // With a king of its own the attacker's moves need the full legality test: every legal
        // move, kept when it checks.
        GenerateLegalMoves(b, out);
        for (int i = 0; i < out.Size(); ++i) {
            if (MayCheck(b, out[i], oking) && IsOute(b, out[i])) out[kept++] = out[i];
        }
        out.m_nSize = kept;
        return;
    }
    // Problems mostly have no attacking king: the drops that attack the king, and the board moves
    // with every promotion choice (the search's generator leaves out a rook, bishop or pawn that
    // stays unpromoted, or a lance that stops unpromoted on the second rank; in a problem that can
    // matter, since it keeps a later pawn drop from being a mate by pawn drop).
    GenCheckDrops(b, out, false);
    const int drops = out.Size();
    GenAllBoardMoves(b, out);
    const int n = out.Size();
    for (int i = drops; i < n; ++i) {
        CSST m = out[i];
        if (!m.m_bAfterNari) continue;
        const int row = FarRowOf(me, m.m_nAfterPos);
        const bool stays = m.m_nSrcKind == kRook || m.m_nSrcKind == kBishop ||
                           (m.m_nSrcKind == kPawn && row > 0) || (m.m_nSrcKind == kLance && row == 1);
        if (!stays) continue;
        m.m_bAfterNari = 0;
        out.Add(m);
    }
    for (int i = 0; i < out.Size(); ++i) {
        if ((i < drops || MayCheck(b, out[i], oking)) && IsOute(b, out[i])) out[kept++] = out[i];
    }
    out.m_nSize = kept;
}

void CDfpnSolver::GenAnswers(CBoard& b, CSSTBase& out) {
    out.Clear();
    GenerateLegalMoves(b, out);
    int kept = 0;
    for (int i = 0; i < out.Size(); ++i) {
        if (!IsDefenderUnderpromotion(out[i])) out[kept++] = out[i];
    }
    out.m_nSize = kept;
}

CDfpnSolver::CDfpnSolver(CDfpnTable& table)
    : m_Table(table),
      m_pFrames(new CFrame[kMaxPly + 1]),
      m_pScratch(std::make_unique<CSSTList<kMaxChildren>>()) {}

CDfpnSolver::~CDfpnSolver() = default;

bool CDfpnSolver::IsFutileDrop(const CNode& answer, int king) {
    if (!answer.m_Move.IsDrop() || answer.m_nDist != 1 || king < 0) return false;
    const int sq = answer.m_Move.m_nAfterPos;
    return std::abs(FileColumn(sq) - FileColumn(king)) > 1 || std::abs(RankRow(sq) - RankRow(king)) > 1;
}

bool CDfpnSolver::KeyOnPath(int ply, uint64_t key) const {
    for (int i = ply; i >= 0; --i) {
        if (m_PathKey[i] == key) return true;
    }
    return false;
}

bool CDfpnSolver::OnPath(int ply, uint64_t key, MochigomaPack hand) const {
    // The same position with no more in the attacker's hand: the checks went round in a circle.
    for (int i = ply - 2; i >= 0; i -= 2) {
        if (m_PathKey[i] == key && HandDominates(m_PathHand[i], hand)) return true;
    }
    return false;
}

void CDfpnSolver::Poll() {
    // About a second of solving: a long solve from here on.
    if (m_nNodes == kLongSolveNodes) m_Table.AdviseLargePages();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
    if (m_pLimits->m_Stop && m_pLimits->m_Stop()) m_bStop = m_bHardStop = true;
    if (m_pLimits->m_dSeconds > 0 && seconds >= m_pLimits->m_dSeconds)
        m_bStop = m_bHardStop = m_bTimeOut = true;
    if (m_nNodeLimit > 0 && m_nNodes >= m_nNodeLimit) m_bStop = true;
    if (m_pLimits->m_Progress && seconds >= m_dNextProgress) {
        m_dNextProgress = seconds + m_pLimits->m_dProgressSeconds;
        CDfpnProgress p;
        p.m_nNodes = m_nNodes;
        p.m_dSeconds = seconds;
        p.m_nPn = m_pRoot != nullptr ? m_pRoot->m_nPn : 0;
        p.m_nDn = m_pRoot != nullptr ? m_pRoot->m_nDn : 0;
        p.m_pLine = m_PathMove + 1;
        p.m_nLineLength = m_nCurrentPly;
        m_pLimits->m_Progress(p);
    }
}

void CDfpnSolver::Expand(CBoard& b, int ply, const CNode& self) {
    const bool orNode = (ply & 1) == 0;
    CSSTBase& moves = *m_pScratch;
    if (orNode) {
        GenChecks(b, moves);
    } else {
        GenAnswers(b, moves);
    }
    CFrame& f = m_pFrames[ply];
    f.m_nCount = 0;
    // Keys first, so that the table's cache lines are on their way while the next ones are made.
    for (const CSST& m : moves) {
        CNode& c = f.m_Child[f.m_nCount++];
        c.m_Move = m;
        c.m_nKey = ChildKey(b, m);
        m_Table.Prefetch(c.m_nKey);
    }
    for (int i = 0; i < f.m_nCount; ++i) {
        CNode& c = f.m_Child[i];
        c.m_nHand = orNode ? HandAfter(self.m_nHand, c.m_Move) : self.m_nHand;
        c.m_nDist = 0;
        c.m_nLoopKey = 0;
        if (OnPath(ply + 1, c.m_nKey, c.m_nHand)) {
            c.m_nPn = kInf;
            c.m_nDn = 0;
            c.m_nPieces = c.m_nHand;
            c.m_nLoopKey = c.m_nKey;
            c.m_bKnown = true;
            continue;
        }
        CDfpnProbe p = m_Table.Probe(c.m_nKey, c.m_nHand);
        if (p.m_nLoopKey != 0 && !KeyOnPath(ply, p.m_nLoopKey)) p = CDfpnProbe{};
        c.m_nLoopKey = p.m_nLoopKey;
        c.m_nPn = p.m_nPn;
        c.m_nDn = p.m_nDn;
        c.m_nDist = p.m_nDist;
        c.m_nPieces = p.m_nPieces;
        c.m_bKnown = p.m_bFound;
    }
}

void CDfpnSolver::Mid(CBoard& b, int ply, uint32_t thpn, uint32_t thdn, CNode& self) {
    if ((++m_nNodes & 1023) == 0) Poll();
    if (m_bStop) return;
    const uint64_t startNodes = m_nNodes;
    const bool orNode = (ply & 1) == 0;
    m_PathKey[ply] = self.m_nKey;
    m_PathHand[ply] = self.m_nHand;
    m_PathMove[ply] = self.m_Move;
    m_nCurrentPly = ply;
    if (ply >= kMaxPly) {
        self.m_nPn = kInf;
        self.m_nDn = 0;
        self.m_nPieces = self.m_nHand;
        self.m_nLoopKey = kManyLoops;
        return;
    }
    if (orNode && !self.m_bKnown) {
        CSST mate;
        if (Tsume1(b, b.m_nSide, mate) != 0) {
            // The pattern test only finds contact and knight checks, which no drop can answer.
            self.m_nPn = 0;
            self.m_nDn = kInf;
            self.m_nDist = 1;
            self.m_nPieces = ProofBefore(0, mate);
            m_Table.Store(self.m_nKey, self.m_nPieces, 0, kInf, 1, 1);
            return;
        }
    }
    Expand(b, ply, self);
    CFrame& f = m_pFrames[ply];
    for (;;) {
        uint32_t pn, dn, first = kInf, second = kInf;
        int best = -1;
        if (orNode) {
            pn = kInf;
            dn = 0;
            for (int i = 0; i < f.m_nCount; ++i) {
                const CNode& c = f.m_Child[i];
                dn = SatAdd(dn, c.m_nDn);
                if (c.m_nPn < first) {
                    second = first;
                    first = c.m_nPn;
                    best = i;
                } else if (c.m_nPn < second) {
                    second = c.m_nPn;
                }
            }
            pn = first;
            if (f.m_nCount == 0) dn = 0;
        } else {
            pn = 0;
            dn = kInf;
            // Drops of different kinds on one square mostly fall to the same capture: the group
            // counts with its hardest member (the generator gives them one after another).
            uint32_t group = 0;
            for (int i = 0; i < f.m_nCount; ++i) {
                const CNode& c = f.m_Child[i];
                const bool sameSquare = i > 0 && c.m_Move.IsDrop() && f.m_Child[i - 1].m_Move.IsDrop() &&
                                        f.m_Child[i - 1].m_Move.m_nAfterPos == c.m_Move.m_nAfterPos;
                if (!sameSquare) {
                    pn = SatAdd(pn, group);
                    group = 0;
                }
                group = std::max(group, c.m_nPn);
                if (c.m_nDn < first) {
                    second = first;
                    first = c.m_nDn;
                    best = i;
                } else if (c.m_nDn < second) {
                    second = c.m_nDn;
                }
            }
            pn = SatAdd(pn, group);
            dn = first;
        }
        self.m_nPn = pn;
        self.m_nDn = dn;
        if (pn == 0 || dn == 0 || pn >= thpn || dn >= thdn) break;
        CNode& c = f.m_Child[best];
        uint32_t cthpn, cthdn;
        if (orNode) {
            cthpn = std::min(thpn, Widened(second));
            cthdn = SatAdd(thdn >= kInf ? kInf - 1 : thdn - dn, c.m_nDn);
            if (thdn >= kInf) cthdn = kInf;
        } else {
            cthdn = std::min(thdn, Widened(second));
            cthpn = SatAdd(thpn >= kInf ? kInf - 1 : thpn - pn, c.m_nPn);
            if (thpn >= kInf) cthpn = kInf;
        }
        const CSST m = c.m_Move;
        const CUndoInfo undo = b.SaveUndo();
        b.Move(m);
        Mid(b, ply + 1, cthpn, cthdn, c);
        b.Undo(undo, m);
        m_nCurrentPly = ply;
        if (m_bStop) return;
    }
    Finish(b, ply, self, startNodes);
}

void CDfpnSolver::Finish(CBoard& b, int ply, CNode& self, uint64_t startNodes) {
    const bool orNode = (ply & 1) == 0;
    const CFrame& f = m_pFrames[ply];
    const uint32_t work = static_cast<uint32_t>(std::min<uint64_t>(m_nNodes - startNodes + 1, 0xFFFFFFFFu));
    self.m_nLoopKey = 0;
    if (self.m_nPn == 0) {
        const int king = KingSquare(b, b.m_nSide);
        uint32_t dist = orNode ? kInf : 0;
        MochigomaPack pieces = 0;
        for (int i = 0; i < f.m_nCount; ++i) {
            const CNode& c = f.m_Child[i];
            if (c.m_nPn != 0) continue;
            if (orNode) {
                if (c.m_nDist + 1 < dist) {
                    dist = c.m_nDist + 1;
                    pieces = ProofBefore(c.m_nPieces, c.m_Move);
                }
            } else {
                if (!IsFutileDrop(c, king)) dist = std::max(dist, c.m_nDist + 1);
                pieces = HandMax(pieces, c.m_nPieces);
            }
        }
        if (!orNode) pieces = AnswerProof(b, self.m_nHand, pieces);
        self.m_nDist = dist;
        self.m_nPieces = pieces;
        m_Table.Store(self.m_nKey, pieces, 0, kInf, dist, work);
        return;
    }
    if (self.m_nDn == 0) {
        MochigomaPack pieces;
        uint64_t loop = 0;
        if (orNode) {
            // A kind the attacker lacks could give new drops; more of a kind it holds gives none.
            pieces = FullHand();
            for (int k = kRook; k <= kPawn; ++k) {
                if (PackCount(self.m_nHand, k) == 0) pieces = PackWithCount(pieces, k, 0);
            }
            for (int i = 0; i < f.m_nCount; ++i) {
                const CNode& c = f.m_Child[i];
                if (c.m_nLoopKey != 0) loop = loop == 0 || loop == c.m_nLoopKey ? c.m_nLoopKey : kManyLoops;
                pieces = HandMin(pieces, DisproofBefore(c.m_nPieces, c.m_Move));
            }
        } else {
            int pick = -1;
            for (int i = 0; i < f.m_nCount; ++i) {
                const CNode& c = f.m_Child[i];
                if (c.m_nDn != 0) continue;
                if (pick < 0 || (f.m_Child[pick].m_nLoopKey != 0 && c.m_nLoopKey == 0)) pick = i;
            }
            const CNode& c = f.m_Child[pick];
            loop = c.m_nLoopKey;
            pieces = c.m_nPieces;
            // With more of the dropped kind the attacker might leave the defender none to drop.
            if (c.m_Move.IsDrop()) {
                pieces =
                    PackWithCount(pieces, c.m_Move.m_nSrcKind, PackCount(self.m_nHand, c.m_Move.m_nSrcKind));
            }
        }
        // A return to this very position refutes it on any path. A refutation through a return to
        // another position holds wherever that one is on the path; through several, only here.
        if (loop == self.m_nKey) loop = 0;
        self.m_nPieces = loop != 0 ? self.m_nHand : pieces;
        self.m_nLoopKey = loop;
        if (loop != kManyLoops) m_Table.Store(self.m_nKey, self.m_nPieces, kInf, 0, 0, work, loop);
        return;
    }
    m_Table.Store(self.m_nKey, self.m_nHand, self.m_nPn, self.m_nDn, 0, work);
}

CDfpnResult CDfpnSolver::Solve(CBoard& b, const CDfpnLimits& limits) {
    CDfpnResult r;
    m_pLimits = &limits;
    m_Start = std::chrono::steady_clock::now();
    m_nNodes = 0;
    m_nNodeLimit = limits.m_nMaxNodes;
    m_bStop = m_bHardStop = m_bTimeOut = false;
    m_dNextProgress = limits.m_dProgressSeconds;
    m_nAttacker = b.m_nSide;
    CNode root{};
    root.m_Move = CSST::Invalid();
    root.m_nKey = b.m_nHash;
    root.m_nHand = HandOf(b, m_nAttacker);
    const CDfpnProbe p = m_Table.Probe(root.m_nKey, root.m_nHand);
    root.m_nPn = p.m_nPn;
    root.m_nDn = p.m_nDn;
    root.m_bKnown = p.m_bFound;
    m_pRoot = &root;
    while (!m_bStop && root.m_nPn != 0 && root.m_nDn != 0) Mid(b, 0, kInf, kInf, root);
    if (root.m_nPn == 0 && !m_bStop) {
        BuildLine(b, r.m_Line);
        r.m_eOutcome = r.m_Line.empty() ? (m_bTimeOut ? DfpnOutcome::kTimeOut : DfpnOutcome::kStopped)
                                        : DfpnOutcome::kMate;
    } else if (root.m_nDn == 0 && !m_bStop) {
        r.m_eOutcome = DfpnOutcome::kNoMate;
    } else {
        r.m_eOutcome = m_bTimeOut ? DfpnOutcome::kTimeOut : DfpnOutcome::kStopped;
    }
    m_pRoot = nullptr;
    r.m_nNodes = m_nNodes;
    r.m_dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
    return r;
}

}  // namespace marovan
