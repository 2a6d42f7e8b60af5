#include "board/mate1.h"

#include "board/legalmoves.h"
#include "board/movetemplate.h"

namespace marovan {

namespace {

// A mailbox offset as (rank step, file column step).
struct Rel {
    int dr, dc;
};

constexpr Rel Decode(int offset) {
    for (int dr = -2; dr <= 2; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if (17 * dr + dc == offset) return {dr, dc};
        }
    }
    return {99, 99};
}

constexpr int NeighbourAt(int dr, int dc) {
    for (int i = 0; i < 8; ++i) {
        const Rel n = Decode(kTsume1Neighbour[i]);
        if (n.dr == dr && n.dc == dc) return i;
    }
    return -1;
}

// Walks the piece's directions from neighbour square i around an empty king square; slides go on
// through the king's square.
constexpr uint16_t ComputeMask(int cls, int i) {
    const Rel p = Decode(kTsume1Neighbour[i]);
    uint16_t mask = 0;
    for (int d = 0; d < kDirectionNum; ++d) {
        const int power = kMovePower[cls][d];
        if (power == 0) continue;
        const Rel step = Decode(kDirOffset[d]);
        // From a neighbour, three steps leave the king's surroundings.
        for (int n = 1; n <= (power == 1 ? 1 : 3); ++n) {
            const int r = p.dr + n * step.dr, c = p.dc + n * step.dc;
            if (r == 0 && c == 0) {
                mask |= kTsume1CheckBit;
            } else if (const int j = NeighbourAt(r, c); j >= 0) {
                mask |= static_cast<uint16_t>(1u << j);
            }
        }
    }
    return (mask & kTsume1CheckBit) ? mask : 0;
}

struct MaskTable {
    uint16_t m[16][8];
    constexpr MaskTable() : m() {
        for (int cls = 0; cls < 16; ++cls) {
            for (int i = 0; i < 8; ++i) m[cls][i] = ComputeMask(cls, i);
        }
    }
};
constexpr MaskTable kMasks;

// The gold drop on the square in front of the king covers the four squares beside it and checks.
static_assert(kMasks.m[kGold][0] == (kTsume1CheckBit | 0b00011110));
// A lance checks only from the front, and reaches through the king to the square behind.
static_assert(kMasks.m[kLance][0] == (kTsume1CheckBit | 1u << 6) && kMasks.m[kLance][1] == 0);
static_assert(kMasks.m[kKnight][0] == 0);

constexpr uint16_t kAllNeighbours = 0xFF;
constexpr int kDropKinds[] = {kRook, kBishop, kGold, kSilver, kLance};

class CTsume1 {
public:
    CTsume1(CBoard& b, int side) : m_b(b), m_s(side), m_t(side ^ 1) {}

    int Run(CSST& out, Tsume1Proof* proof);

private:
    bool Accept(const CSST& m, bool byPattern, CSST& out, Tsume1Proof* proof);
    bool Mates(const CSST& m);
    bool OnBoard(int sq) const { return sq >= 0 && sq < 256 && m_b.m_Board[sq] != kOffBoard; }
    bool EmptyOrDefender(int sq) const {
        return m_b.m_Board[sq] == kEmpty || CodeOwner(m_b.m_BoardInfo[sq]) == m_t;
    }

    CBoard& m_b;
    const int m_s, m_t;
    // The attacker's own king is in check or the defender's already is: nothing is taken on trust.
    bool m_bCareful = false;
};

bool CTsume1::Mates(const CSST& m) {
    const CUndoInfo saved = m_b.SaveUndo();
    bool mate = false;
    if (m_b.Move(m) == 0) {
        mate = m_b.Oute(m_t) == 0 && m_b.Oute(m_s) != 0 && !HasLegalMove(m_b);
    }
    m_b.Undo(saved, m);
    return mate;
}

bool CTsume1::Accept(const CSST& m, bool byPattern, CSST& out, Tsume1Proof* proof) {
    if (byPattern && !m_bCareful) {
        if (proof) *proof = Tsume1Proof::kPattern;
    } else if (Mates(m)) {
        if (proof) *proof = Tsume1Proof::kSearch;
    } else {
        return false;
    }
    out = m;
    return true;
}

int CTsume1::Run(CSST& out, Tsume1Proof* proof) {
    const CKoma* king = m_b.King(m_t);
    if (king == nullptr || !king->OnBoard()) return 0;
    const int kp = king->m_nPos;
    m_bCareful = m_b.Oute(m_t) != 0 || m_b.Oute(m_s) != 0;
    const uint8_t* kikiS = m_b.m_pKiki[m_s];
    const uint8_t* kikiT = m_b.m_pKiki[m_t];

    // 1. Squares the king cannot go to, and the squares a contact drop could take.
    int nb[8];
    uint16_t blocked = 0, candidate = 0;
    for (int i = 0; i < 8; ++i) {
        const int sq = kp + (m_s == 0 ? kTsume1Neighbour[i] : -kTsume1Neighbour[i]);
        nb[i] = sq;
        const uint16_t bit = static_cast<uint16_t>(1u << i);
        const uint8_t cell = m_b.m_Board[sq];
        if (cell == kOffBoard) {
            blocked |= bit;
        } else if (cell != kEmpty && CodeOwner(m_b.m_BoardInfo[sq]) == m_t) {
            blocked |= bit;
        } else if (kikiS[sq] != 0) {
            blocked |= bit;
            if (cell == kEmpty && kikiT[sq] == 1) candidate |= bit;
        }
    }

    // 2. Contact drops. Without a slide of the attacker through the square, the drop takes away no
    // attack on the other neighbours, so the masks alone prove the mate.
    for (int i = 0; i < 8; ++i) {
        if (!(candidate & (1u << i))) continue;
        for (const int kind : kDropKinds) {
            if (m_b.m_nMochigomaNum[m_s][kind] == 0) continue;
            const uint16_t mask = kMasks.m[kind][i];
            if (!(mask & kTsume1CheckBit) || ((blocked | mask) & kAllNeighbours) != kAllNeighbours) continue;
            if (IsDeadEnd(m_s, kind, nb[i])) continue;
            if (Accept(MakeDropMove(m_b, kind, nb[i]), m_b.m_pTobiKiki[m_s][nb[i]] == 0, out, proof))
                return 1;
        }
    }

    // 3. Knights, when the king has no square at all.
    if (blocked == kAllNeighbours) {
        const int knightSq[2] = {kp - DirOffset(8, m_s), kp - DirOffset(9, m_s)};
        if (m_b.m_nMochigomaNum[m_s][kKnight] > 0) {
            for (const int sq : knightSq) {
                if (!OnBoard(sq) || m_b.m_Board[sq] != kEmpty || kikiT[sq] != 0 ||
                    IsDeadEnd(m_s, kKnight, sq))
                    continue;
                if (Accept(MakeDropMove(m_b, kKnight, sq), m_b.m_pTobiKiki[m_s][sq] == 0, out, proof))
                    return 1;
            }
        }
        for (const int sq : knightSq) {
            if (!OnBoard(sq) || !EmptyOrDefender(sq) || kikiT[sq] != 0 || kikiS[sq] == 0) continue;
            // Copied: trying a move rewrites the list while it is walked.
            uint8_t attackers[CBoard::kKikiListSize];
            const int n = kikiS[sq] < CBoard::kKikiListSize ? kikiS[sq] : CBoard::kKikiListSize;
            for (int a = 0; a < n; ++a) attackers[a] = m_b.m_pKikiKomaList[m_s][sq][a];
            for (int a = 0; a < n; ++a) {
                const CKoma& k = m_b.m_Koma[attackers[a]];
                if (k.m_nKind != kKnight || k.m_bNari || m_b.m_pKomaKiki[attackers[a]][sq] != 1) continue;
                if (IsDeadEnd(m_s, kKnight, sq)) continue;
                if (Accept(MakeBoardMove(m_b, k.m_nPos, sq, false), false, out, proof)) return 1;
            }
        }
    }

    // 4. A supported pawn push onto the square in front of the king.
    const int front = nb[0];
    const int forward = DirOffset(1, m_s);
    if (OnBoard(front) && OnBoard(front - forward)) {
        const int pawnSq = front - forward;
        const uint8_t id = m_b.m_Board[pawnSq];
        if (id != kEmpty && m_b.m_BoardInfo[pawnSq] == PieceCode(m_s, 0, kPawn) && EmptyOrDefender(front) &&
            kikiS[front] >= 2 && kikiT[front] == 1) {
            const bool promote = InZone(m_s, front);
            const uint16_t cover =
                promote ? kMasks.m[kGold][0] : static_cast<uint16_t>(kTsume1CheckBit | 1u << 6);
            if (((blocked | cover) & kAllNeighbours) == kAllNeighbours &&
                Accept(MakeBoardMove(m_b, pawnSq, front, promote), false, out, proof)) {
                return 1;
            }
        }
    }

    // 5. A king on its first rank: any piece onto the square in front of it, held by one more piece.
    if (FarRow(m_s, kp) == 0 && OnBoard(front) && EmptyOrDefender(front) && kikiS[front] == 2 &&
        kikiT[front] == 1) {
        uint8_t attackers[2] = {m_b.m_pKikiKomaList[m_s][front][0], m_b.m_pKikiKomaList[m_s][front][1]};
        for (const uint8_t a : attackers) {
            const CKoma& k = m_b.m_Koma[a];
            const uint8_t kiki = m_b.m_pKomaKiki[a][front];
            if (k.m_nKind == kKing || kiki == 0 || kiki >= 128) continue;
            const bool promote = !k.m_bNari && CanPromote(k.m_nKind);
            if (Accept(MakeBoardMove(m_b, k.m_nPos, front, promote), false, out, proof)) return 1;
        }
    }
    return 0;
}

}  // namespace

uint16_t Tsume1CoverMask(int moveClass, int square) {
    if (moveClass < 0 || moveClass >= 16 || square < 0 || square >= 8) return 0;
    return kMasks.m[moveClass][square];
}

int Tsume1(CBoard& board, int side, CSST& move, Tsume1Proof* proof) {
    move = CSST::Invalid();
    if (proof) *proof = Tsume1Proof::kNone;
    if (side != board.m_nSide) {
        // Asked for the side not to move (the opponent's threat): look from a position where it is.
        const CSST pass = CSST::Pass(board.m_nSide);
        const CUndoInfo saved = board.SaveUndo();
        board.Move(pass);
        const int found = CTsume1(board, side).Run(move, proof);
        board.Undo(saved, pass);
        return found;
    }
    return CTsume1(board, side).Run(move, proof);
}

}  // namespace marovan
