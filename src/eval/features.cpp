/*
 * Computes the board features that the evaluation adds up: king defence over the eight neighbours
 * and the 5 x 5 box, promotion threats, rook, bishop and lance line freedom, pawn ranks, silvers,
 * lance pins, slider lines aimed at each king, golds and silvers outside the king, entering-king
 * terms, pawn drops on the king's file and knights. Features that read parameters are templates
 * over V and go through CParamRead<V>, so one body yields both the integer score and its linear
 * form; both instantiations are at the end. Most results are signed from side 0's view by
 * Sign(side) and summed over both sides. Nearly every feature reads the per-side attack counts
 * m_pKiki, so they must match the position. Apart from the output structs and the optional detail
 * text, the functions only read the board.
 */
#include "eval/features.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "board/board.h"
#include "eval/linearform.h"
#include "eval/param.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

using namespace param;

// Side 0 advances toward lower square numbers. One row in the board array is 17 squares apart,
// which is also how Openness and kRing step between rows.
constexpr int Forward(int side) { return side == 0 ? -17 : 17; }
// Rows 0..2 in the owner's view.
constexpr bool InZone(int side, int sq) { return OwnRow(side, sq) <= 2; }
// The trailing space separates the side label from the bracketed value in the detail text.
constexpr const char* SideText(int side) { return side == 0 ? "先手 " : "後手 "; }

// Position-table class, with the king as 0 and rook .. と as 1 .. 13 (the knight-target table).
constexpr int kTargetClass[2][kKindNum] = {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 9, 3, 10, 11, 12, 13}};

// The king square of `side`, or -1 when it is not on the board.
int KingSquare(const CBoard& b, int side) {
    const CKoma* k = b.King(side);
    return k != nullptr && k->OnBoard() ? k->m_nPos : -1;
}

bool IsEmpty(const CBoard& b, int sq) { return b.m_Board[sq] == kEmpty; }
bool OffBoard(const CBoard& b, int sq) { return b.m_Board[sq] == kOffBoard; }
// Holds a piece of `side`.
bool Holds(const CBoard& b, int sq, int side) {
    // Occupied squares hold piece ids below kEmpty in m_Board, while the owner is decoded from the
    // piece code in m_BoardInfo.
    return b.m_Board[sq] < kEmpty && CodeOwner(b.m_BoardInfo[sq]) == side;
}
// A square a piece of `side` may move to: empty or holding an enemy piece.
bool Target(const CBoard& b, int sq, int side) { return IsEmpty(b, sq) || Holds(b, sq, side ^ 1); }
// This is meaningful only on an occupied square, because the piece id is read straight from
// m_Board.
int ValueAt(const CBoard& b, int sq) { return CBoard::KomaScore(b.m_Koma[b.m_Board[sq]]); }

// Calls f(id) for every piece of `kind` on the board.
template <class F>
void ForKind(const CBoard& b, int kind, F f) {
    // The pieces of one kind have consecutive ids starting at m_nKindFirst. Pieces that are not
    // OnBoard, such as those held in hand, are skipped.
    for (int i = 0; i < b.m_nKindCount[kind]; ++i) {
        const int id = b.m_nKindFirst[kind] + i;
        if (b.m_Koma[id].OnBoard()) f(id);
    }
}

// The eight neighbours in the order the defence tables read them.
constexpr int kRing[8] = {-18, -17, -16, -1, +1, +16, +17, +18};

// Free for a king of `side`: on the board, not attacked by the enemy, empty or an enemy piece.
bool FreeForKing(const CBoard& b, int sq, int side) {
    // An enemy piece counts as free only when the enemy does not attack its square, so taking it
    // does not walk into an attack.
    return !OffBoard(b, sq) && b.m_pKiki[side ^ 1][sq] == 0 && Target(b, sq, side);
}

// Openness: free neighbours count 100, free squares of the second ring next to them 75 each.
int Openness(const CBoard& b, int king, int side) {
    // The seen array is indexed by the offset from the king plus 2. This counts each second-ring
    // square once, even when it touches several free neighbours.
    bool seen[5][5] = {};
    int sum = 0;
    for (int ny = -1; ny <= 1; ++ny) {
        for (int nx = -1; nx <= 1; ++nx) {
            if ((nx == 0 && ny == 0) || !FreeForKing(b, king + 17 * ny + nx, side)) continue;
            sum += 100;
            for (int dy = ny - 1; dy <= ny + 1; ++dy) {
                for (int dx = nx - 1; dx <= nx + 1; ++dx) {
                    // The offsets dy and dx are measured from the king, so only squares exactly
                    // two steps away count. These are the second ring around the free neighbour.
                    if (std::max(std::abs(dx), std::abs(dy)) != 2 || seen[dy + 2][dx + 2]) continue;
                    seen[dy + 2][dx + 2] = true;
                    if (FreeForKing(b, king + 17 * dy + dx, side)) sum += 75;
                }
            }
        }
    }
    // The sum is rounded to hundreds and capped at 15. For example, 3 free neighbours and 4 free
    // outer squares give 300 + 300 = 600, and (600 + 50) / 100 = 6. The maximum raw sum, 800 + 16
    // * 75 = 2000, would give 20, so the cap matters.
    return std::min((sum + 50) / 100, 15);
}

// Walks from `from` in steps of `step` over empty squares; returns the first square that is not.
int FirstStop(const CBoard& b, int from, int step) {
    // The walk stops on the first occupied or off-board square. The returned square may therefore
    // lie off the board, and callers test it with Holds or OffBoard.
    int sq = from + step;
    while (IsEmpty(b, sq)) sq += step;
    return sq;
}

// Freedom of a slider's line: empty squares the enemy does not attack, plus one when the line ends
// on an undefended enemy piece.
int LineFreedom(const CBoard& b, int from, int step, int side) {
    const int enemy = side ^ 1;
    int n = 0;
    int sq = from + step;
    // Each empty square adds 1 only when the enemy does not attack it.
    for (; IsEmpty(b, sq); sq += step) n += b.m_pKiki[enemy][sq] == 0;
    // For example, three empty squares with one of them attacked, ending on an undefended enemy
    // pawn, give 2 + 1 = 3.
    if (Holds(b, sq, enemy) && b.m_pKiki[enemy][sq] == 0) ++n;
    return n;
}

// A slider threatens to promote along a line: some square it reaches that it may move to, the
// enemy does not attack and (when `zoneOnly`) lies in the zone.
bool LineThreat(const CBoard& b, int from, int step, int side, bool zoneOnly) {
    // The square that stops the walk is tested before the break, so capturing the first enemy
    // piece on the line also counts as a threat.
    for (int sq = from + step; !OffBoard(b, sq); sq += step) {
        if (Target(b, sq, side) && b.m_pKiki[side ^ 1][sq] == 0 && (!zoneOnly || InZone(side, sq)))
            return true;
        if (!IsEmpty(b, sq)) break;
    }
    return false;
}

// Gain of a threat to promote of piece `id`, 0 when it has none.
int PromotionGain(const CBoard& b, int id) {
    const CKoma& k = b.m_Koma[id];
    // The row is counted in the owner's view, so rows 0..2 are the promotion zone.
    const int side = k.m_nOwner, enemy = side ^ 1, sq = k.m_nPos, row = OwnRow(side, sq);
    const int fwd = Forward(side);
    switch (k.m_nKind) {
        case kRook:
            // A piece already in the zone promotes on any move, so a reachable unattacked square
            // on any of the four lines counts.
            if (row <= 2) {
                for (int d : {-17, -1, 1, 17})
                    if (LineThreat(b, sq, d, side, false)) return 20;
                return 0;
            }
            // Outside the zone, only the forward line counts, and the square reached must lie in
            // the zone.
            return LineThreat(b, sq, fwd, side, true) ? 20 : 0;
        case kBishop:
            if (row <= 2) {
                for (int d : {-18, -16, 16, 18})
                    if (LineThreat(b, sq, d, side, false)) return 20;
                return 0;
            }
            // The offsets fwd - 1 and fwd + 1 are the two forward diagonals.
            return LineThreat(b, sq, fwd - 1, side, true) || LineThreat(b, sq, fwd + 1, side, true) ? 20 : 0;
        case kSilver:
            // Silvers count from rows 0..3. From row 3, the destination must itself be in the
            // zone.
            if (row > 3) return 0;
            for (int dir : {0, 1, 2, 5, 7}) {
                const int t = sq + DirOffset(dir, side);
                if (!OffBoard(b, t) && Target(b, t, side) && b.m_pKiki[enemy][t] == 0 &&
                    (row <= 2 || InZone(side, t)))
                    return 5;
            }
            return 0;
        case kKnight:
            if (row > 4) return 0;
            for (int dir : {8, 9}) {
                const int t = sq + DirOffset(dir, side);
                // A knight needs its side's attacks on the landing square to outnumber the
                // enemy's.
                if (!OffBoard(b, t) && Target(b, t, side) && b.m_pKiki[enemy][t] < b.m_pKiki[side][t])
                    return 10;
            }
            return 0;
        case kLance:
            for (int t = sq + fwd; !OffBoard(b, t); t += fwd) {
                // The lance requires enemy attacks below max(1, own attacks), so an unattacked
                // zone square is enough even when the lance's side has no count there.
                if (InZone(side, t) && Target(b, t, side) &&
                    b.m_pKiki[enemy][t] < std::max(1, int{b.m_pKiki[side][t]}))
                    return 13;
                if (!IsEmpty(b, t)) break;
            }
            return 0;
        case kPawn: {
            if (row > 3) return 0;
            const int t = sq + fwd;
            // Pawns count from rows 0..3, using only the square directly ahead.
            return !OffBoard(b, t) && Target(b, t, side) && b.m_pKiki[enemy][t] < b.m_pKiki[side][t] ? 20 : 0;
        }
        default:
            return 0;
    }
}

// Slider features shared by rooks and bishops: the four lines of every piece of `kind`.
struct CSliderCounts {
    int m_nForward = 0, m_nSide = 0, m_nBack = 0, m_nImmobile = 0;
};
// One-side promoted flag: +1 when 先手 has the promoted piece and 後手 an unpromoted one at home,
// -1 the other way round.
int OneSidePromoted(const CBoard& b, int kind) {
    // A piece is at home when its row is 6 or more in its owner's view. Promoted pieces are never
    // counted as at home.
    bool promoted[2] = {}, home[2] = {};
    ForKind(b, kind, [&](int id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_bNari)
            promoted[k.m_nOwner] = true;
        else if (OwnRow(k.m_nOwner, k.m_nPos) >= 6)
            home[k.m_nOwner] = true;
    });
    // When both patterns hold at once, side 0's case is checked first and wins.
    if (promoted[0] && home[1]) return 1;
    if (home[0] && promoted[1]) return -1;
    return 0;
}

// The argument m is the bishop's total line freedom from BishopFeatures. The head is the square
// directly ahead; when it lies off the board, both attack counts there are 0.
int BishopHead(const CBoard& b, int id, int m) {
    const CKoma& k = b.m_Koma[id];
    const int side = k.m_nOwner, enemy = side ^ 1, head = k.m_nPos + Forward(side);
    const bool onBoard = !OffBoard(b, head);
    const int o = onBoard ? b.m_pKiki[side][head] : 0, e = onBoard ? b.m_pKiki[enemy][head] : 0;
    int h = 0;
    // A mobile bishop (m > 2) loses 4 unless its own attacks on the head are nonzero and at least
    // equal to the enemy's.
    if (m > 2) {
        h = o >= e && o > 0 ? 0 : -4;
    } else if (onBoard) {
        // For a bishop with freedom 2 or less, the outcome depends on the attacks on its head. If
        // the enemy outnumbers, the penalty is -10, or -28 when it cannot move at all. An immobile
        // bishop with an empty, evenly contested head gets -24. Otherwise the result is -8 when
        // the enemy attacks at all, +6 when only the owner does, and 0 when nobody does.
        if (o < e)
            h = m > 0 ? -10 : -28;
        else if (m == 0 && IsEmpty(b, head) && o == e)
            h = -24;
        else
            h = e > 0 ? -8 : o > 0 ? 6 : 0;
    }
    // A big piece right behind the bishop is what a blow at the head forks.
    if (!onBoard || IsEmpty(b, head) || !Holds(b, head, side) || o == 0) {
        // This walks backward from the bishop to the first piece behind it, which may be an
        // off-board square.
        const int sq = FirstStop(b, k.m_nPos, -Forward(side));
        if (Holds(b, sq, side)) {
            const int kind = CodeKind(b.m_BoardInfo[sq]);
            if (kind == kKing || kind == kRook || kind == kBishop || kind == kGold || kind == kSilver) {
                // The king uses a fixed 92 in place of a piece value. The total is halved, then
                // doubled when the enemy holds a lance in hand. For example, a rook behind would
                // cost ValueAt / 2, or its full value against a lance in hand.
                int v = (kind == kKing ? 92 : ValueAt(b, sq)) / 2;
                if (b.m_nMochigomaNum[enemy][kLance] > 0) v *= 2;
                h -= v;
            }
        }
    }
    return h;
}

// Sum of one enemy slider's line to the king: -16 plus what stands between, never above 0.
int LineToKing(const CBoard& b, int king, int attackerSq, int step, int defender) {
    // For example, one defended own piece and one enemy piece between give -16 + 8 + 1 = -7. Two
    // defended own pieces give 0 after the min.
    int total = -16;
    // The caller must pass a step that actually reaches the king, as StepToward guarantees;
    // otherwise the loop never meets the king.
    for (int sq = attackerSq + step; sq != king; sq += step) {
        if (IsEmpty(b, sq)) continue;
        if (Holds(b, sq, defender))
            total += b.m_pKiki[defender][sq] > 0 ? 8 : 4;
        else
            total += 1;
    }
    return std::min(total, 0);
}

// The step from `from` toward `to` along a rank, file (rook) or diagonal (bishop); 0 when none.
int StepToward(int from, int to, bool diagonal) {
    const int dr = RankRow(to) - RankRow(from), dc = FileColumn(to) - FileColumn(from);
    if (dr == 0 && dc == 0) return 0;
    const int sr = (dr > 0) - (dr < 0), sc = (dc > 0) - (dc < 0);
    // A rook needs a shared rank or file, and a bishop needs equal row and column distances. For
    // example, dr = 3 and dc = 3 give the diagonal step 17 * 1 + 1 = 18. For a rook, both being
    // nonzero gives 0.
    if (diagonal ? std::abs(dr) != std::abs(dc) : (dr != 0 && dc != 0)) return 0;
    return 17 * sr + sc;
}

}  // namespace

template <class V>
V KingDefence(const CBoard& b, const CShogiParamManager& param, int side, std::string* detail) {
    using R = CParamRead<V>;
    // Without a king on the board, the score is 0. The value t is 1 when `side` is not the side to
    // move; it selects the turn-dependent tables.
    const int king = KingSquare(b, side);
    if (king < 0) return 0;
    const CShogiParamPosition& pc = param.Position();
    const int enemy = side ^ 1, s = Sign(side), t = side != b.m_nSide ? 1 : 0;
    const int column = FileColumn(king);
    const bool atHome = OwnRow(side, king) >= 6;
    const bool innerFile = column == 1 || column == 2 || column == 6 || column == 7;
    // For files 1 and 2 this is the next file toward 9, and for files 6 and 7 the next toward 1.
    // It is used only when innerFile holds.
    const int inward = column <= 2 ? column + 1 : column - 1;

    int walls = 0, pattern = 0, candidates = 0, innerSafe = 0, outerSafe = 0, attacked = 0;
    int losing = 0, equal = 0;
    bool moreEmpty = false, equalEmpty = false, leftBlocked = true, rightBlocked = true;
    for (int i = 0; i < 8; ++i) {
        const int d = kRing[i], sq = king + d;
        if (OffBoard(b, sq)) {
            // These three offsets are the squares behind the king for its owner. When the king is
            // at home, such off-board squares along its back edge are not counted as walls.
            const bool behind = side == 0 ? d >= 16 : d <= -16;
            if (!(atHome && behind)) ++walls;
            continue;
        }
        const int e = b.m_pKiki[enemy][sq], w = b.m_pKiki[side][sq];
        // kRing is symmetric (kRing[7 - i] == -kRing[i]), so mirroring the bit index gives both
        // sides the same bit for the same direction in their own view. The pattern therefore
        // ranges over 0..255.
        if (e > 0) pattern |= 1 << (side == 0 ? 7 - i : i);
        if (IsEmpty(b, sq)) {
            // Candidates are the squares the king might step to: every empty neighbour, plus enemy
            // pieces the enemy does not attack.
            ++candidates;
            if (e == 0) {
                if (innerFile && FileColumn(sq) == inward)
                    ++innerSafe;
                else
                    ++outerSafe;
                // The two straight file squares decide neither side. An unattacked empty square on
                // the left or right clears that side's blocked flag, and the board offsets are
                // mapped to left or right according to `side`.
                if (d != -17 && d != 17) {
                    const bool file9Side = d == -18 || d == -1 || d == 16;
                    (file9Side == (side == 0) ? leftBlocked : rightBlocked) = false;
                }
            } else {
                ++attacked;
                // These flags record whether any attacked empty neighbour has more enemy attacks
                // than own attacks, or an equal number. They select `a` below.
                moreEmpty |= e > w;
                equalEmpty |= e == w;
            }
        } else if (Holds(b, sq, enemy) && e == 0) {
            ++candidates;
        }
        // Unlike the counts above, these two cover every on-board neighbour, occupied ones
        // included.
        if (w < e)
            ++losing;
        else if (w == e)
            ++equal;
    }
    const int open = Openness(b, king, side);
    // The corner flag is 1 for a king on the back edge (board row 8 for side 0, row 0 for side 1)
    // in an edge file.
    const int corner = RankRow(king) == (side == 0 ? 8 : 0) && (column == 0 || column == 8) ? 1 : 0;
    // The value is 0 when the enemy holds a gold in hand, else 1 when it holds a silver, else 2.
    const int h = b.m_nMochigomaNum[enemy][kGold] > 0 ? 0 : b.m_nMochigomaNum[enemy][kSilver] > 0 ? 1 : 2;
    const int a = moreEmpty ? 0 : equalEmpty ? 1 : 2;
    // Trapped means every candidate is an attacked empty square. With no candidates it is
    // vacuously true, which is why noEscapeEntry also requires candidates > 0.
    const bool trapped = candidates == attacked;

    // Each count is capped at 5 to stay inside the table ranges.
    V wallEntry =
        R::Pc(pc, kOuWall, std::min(walls, 5)) + R::Pc(pc, kOuSafeEmptyOuter, std::min(outerSafe, 5));
    if (innerFile) wallEntry += R::Pc(pc, kOuSafeEmptyInner, std::min(innerSafe, 5));
    wallEntry *= s;
    const V openEntry = s * R::Pc(pc, kOuOpen, corner, open);
    V attackedEntry = 0, noEscapeEntry = 0, losingEntry = 0, sideEntry = 0;
    if (attacked > 0) {
        // The tables are indexed by n - 1, so 1..5 attacked squares map to entries 0..4.
        const int n = std::min(attacked, 5);
        attackedEntry =
            s * (R::Pc(pc, kOuAttackedEmptyTurn, t, h, a, n - 1) + R::Pc(pc, kOuAttackedEmpty, h, a, n - 1));
    }
    if (candidates > 0 && trapped)
        noEscapeEntry = s * (R::Pc(pc, kOuNoEscapeTurn, t, h, a) + R::Pc(pc, kOuNoEscape, h, a));
    if (losing > 0) {
        // Losing neighbours use row 0 of the table when trapped and row 1 otherwise. Equal
        // neighbours use row 2 of the same table.
        const int n = std::min(losing, 5), row = trapped ? 0 : 1;
        losingEntry += s * (R::Pc(pc, kOuKikiCountTurn, t, row, n - 1) + R::Pc(pc, kOuKikiCount, row, n - 1));
    }
    if (equal > 0) {
        const int n = std::min(equal, 5);
        losingEntry += s * (R::Pc(pc, kOuKikiCountTurn, t, 2, n - 1) + R::Pc(pc, kOuKikiCount, 2, n - 1));
    }
    const int ownColumn = OwnColumn(side, king);
    if (leftBlocked) sideEntry += s * R::Pc(pc, kOuSideLeft, ownColumn);
    if (rightBlocked) sideEntry += s * R::Pc(pc, kOuSideRight, ownColumn);
    const V patternEntry = s * R::Pc(pc, kOuKikiPattern, pattern);

    const V total =
        wallEntry + openEntry + attackedEntry + noEscapeEntry + losingEntry + sideEntry + patternEntry;
    if (detail != nullptr) {
        const auto v = [](const V& x) { return static_cast<int>(ValueOf(x)); };
        detail->append(std::string("玉守評価 ") + SideText(side) +
                       Format("[%d] 玉開放度:%d(%d) 玉周:%d 相手利き空:%d 移動できない空:%d 利き負け:%d "
                              "玉が左右に動けない:%d 玉8近傍の相手の利きパターン:%d(IDX:%d)\r\n",
                              v(total), v(openEntry), open, v(wallEntry), v(attackedEntry), v(noEscapeEntry),
                              v(losingEntry), v(sideEntry), v(patternEntry), pattern));
    }
    return total;
}

template <class V>
V KingBox(const CBoard& b, const CShogiParamManager& param, int side, CKingBox& box, std::string* detail) {
    using R = CParamRead<V>;
    // The box is reset first, so a missing king returns 0 with an empty box.
    box = CKingBox{};
    const int king = KingSquare(b, side);
    if (king < 0) return 0;
    const CShogiParamPosition& pc = param.Position();
    const int enemy = side ^ 1, s = Sign(side), t = side != b.m_nSide ? 1 : 0;
    const int fwd = Forward(side);
    V own = 0, opp = 0, state = 0;
    int ownTotal = 0, oppTotal = 0;
    bool left = false, right = false, strongLeft = false, strongRight = false;
    // Rows front to back and columns from the owner's left, both in the owner's view.
    const int colStep = side == 0 ? 1 : -1;
    for (int k = 0; k < 5; ++k) {
        for (int c = -2; c <= 2; ++c) {
            // When k = 0 the square is two rows ahead of the king, and when k = 4 it is two rows
            // behind. Multiplying c by colStep maps the owner's left to board columns, and x = |c|
            // is the distance from the king's file.
            const int sq = king + (2 - k) * fwd + c * colStep;
            if (sq == king || OffBoard(b, sq)) continue;
            const int x = std::abs(c);
            const int w = b.m_pKiki[side][sq], e = b.m_pKiki[enemy][sq];
            // Piece ids of every non-king piece in the box are collected for Kpp24, up to
            // kMaxPieces.
            if (!IsEmpty(b, sq) && CodeKind(b.m_BoardInfo[sq]) != kKing &&
                box.m_nPieceNum < CKingBox::kMaxPieces)
                box.m_nPieces[box.m_nPieceNum++] = b.m_Board[sq];
            own += s * R::Pc(pc, kBoxOwnKiki, std::min(w, 5), k, x);
            opp += s * R::Pc(pc, kBoxEnemyKiki, std::min(e, 5), k, x);
            if (e > 0) {
                // For example, e = 1 and w = 3 give state 0, e = 2 and w = 3 give 1, equal counts
                // give 2, and any enemy majority gives 3.
                const int hstate = e + 1 < w ? 0 : e < w ? 1 : e == w ? 2 : 3;
                const int behind = sq - fwd;
                // This checks whether the square behind, toward the owner, holds the owner's
                // unpromoted pawn.
                const int pawn =
                    Holds(b, behind, side) && b.m_BoardInfo[behind] == PieceCode(side, 0, kPawn) ? 1 : 0;
                // The index j packs turn, pawn and state into 0..15. For example, t = 1, pawn = 0
                // and hstate = 2 give 4 * 2 + 2 = 10.
                const int j = 4 * (2 * t + pawn) + hstate;
                state +=
                    s * (R::Pc(pc, kBoxKikiState, j, k, x) + R::Pc(pc, kBoxKikiStateFu, pawn, hstate, k, x));
                const bool file9Side = FileColumn(sq) < FileColumn(king);
                // Only squares off the king's file mark a side. The first pincer flag needs enemy
                // attacks on both sides, and the second needs the enemy to outnumber on both.
                if (FileColumn(sq) != FileColumn(king)) {
                    (file9Side ? left : right) = true;
                    if (e > w) (file9Side ? strongLeft : strongRight) = true;
                }
            }
            ownTotal += w;
            oppTotal += e;
        }
    }
    const V value = own + opp + state;
    box.m_nValue = static_cast<int>(ValueOf(value));
    // Both attack totals are capped at 31.
    box.m_nOwnTotal = std::min(ownTotal, 31);
    box.m_nEnemyTotal = std::min(oppTotal, 31);
    box.m_bPincer1 = left && right ? 1 : 0;
    box.m_bPincer2 = strongLeft && strongRight ? 1 : 0;
    if (detail != nullptr) {
        detail->append(std::string("玉の守り(24近傍) ") + SideText(side) +
                       Format("[%d] 自分の利き:%d 相手の利き:%d 相手の利きがある場合の利き状態:%d \r\n",
                              box.m_nValue, static_cast<int>(ValueOf(own)), static_cast<int>(ValueOf(opp)),
                              static_cast<int>(ValueOf(state))));
    }
    return value;
}

int KingDefenceOwnView(const CBoard& board, const CShogiParamManager& param, int side) {
    // Multiplying by Sign(side) turns the side-signed value back into `side`'s own view.
    return Sign(side) * static_cast<int>(KingDefence(board, param, side, nullptr));
}

int KingBoxOwnView(const CBoard& board, const CShogiParamManager& param, int side) {
    CKingBox box;
    KingBox(board, param, side, box, nullptr);
    return Sign(side) * box.m_nValue;
}

int PromotionThreats(const CBoard& b) {
    // Each side's nonzero gains are collected, sorted in descending order, and then taken
    // alternately starting with the side to move, each pick weighted by the next entry of kWeight.
    int gains[2][kMaxPieces];
    int n[2] = {};
    for (int kind : {kRook, kBishop, kSilver, kKnight, kLance, kPawn}) {
        ForKind(b, kind, [&](int id) {
            const CKoma& k = b.m_Koma[id];
            if (k.m_bNari) return;
            int g = PromotionGain(b, id);
            if (g == 0) return;
            const int side = k.m_nOwner;
            // A loose piece of the side not to move may be taken before it gets there.
            if (side != b.m_nSide && b.m_pKiki[side][k.m_nPos] == 0 && b.m_pKiki[side ^ 1][k.m_nPos] > 0)
                g = g * 4 / 10;
            gains[side][n[side]++] = g;
        });
    }
    for (int side = 0; side < 2; ++side) std::sort(gains[side], gains[side] + n[side], std::greater<int>());
    constexpr int kWeight[6] = {256, 77, 26, 13, 8, 5};
    int used[2] = {};
    int value = 0;
    // Even picks belong to the side to move and odd picks to the other side. A side that has run
    // out contributes 0 but still uses up a weight. For example, with side 0 to move, gains {20,
    // 5} against side 1's {13} give 20 * 256 - 13 * 77 + 5 * 26 = 4249, and the loop then stops
    // because both lists are used.
    for (int i = 0; i < 6; ++i) {
        if (used[0] == n[0] && used[1] == n[1]) break;
        const int side = b.m_nSide ^ (i & 1);
        const int g = used[side] < n[side] ? gains[side][used[side]++] : 0;
        value += Sign(side) * g * kWeight[i];
    }
    return value;
}

void RookFeatures(const CBoard& b, CRookFeatures& out) {
    out = CRookFeatures{};
    ForKind(b, kRook, [&](int id) {
        const CKoma& k = b.m_Koma[id];
        const int side = k.m_nOwner, s = Sign(side), fwd = Forward(side);
        // The forward and backward lines are counted separately and the two sideways lines are
        // added together. A rook counts as immobile only when all four are 0. Promoted rooks are
        // included.
        const int f = LineFreedom(b, k.m_nPos, fwd, side), back = LineFreedom(b, k.m_nPos, -fwd, side);
        const int sideways = LineFreedom(b, k.m_nPos, -1, side) + LineFreedom(b, k.m_nPos, 1, side);
        out.m_nForward += s * f;
        out.m_nSideways += s * sideways;
        out.m_nBackward += s * back;
        if (f + back + sideways == 0) out.m_nImmobile += s;
    });
    out.m_nOneSideRyu = OneSidePromoted(b, kRook);
}

void BishopFeatures(const CBoard& b, CBishopFeatures& out) {
    out = CBishopFeatures{};
    ForKind(b, kBishop, [&](int id) {
        const CKoma& k = b.m_Koma[id];
        const int side = k.m_nOwner, s = Sign(side), fwd = Forward(side);
        // The forward value sums the two forward diagonals and the backward value the two rear
        // ones.
        const int f = LineFreedom(b, k.m_nPos, fwd - 1, side) + LineFreedom(b, k.m_nPos, fwd + 1, side);
        const int back = LineFreedom(b, k.m_nPos, -fwd - 1, side) + LineFreedom(b, k.m_nPos, -fwd + 1, side);
        out.m_nForward += s * f;
        out.m_nBackward += s * back;
        if (f + back == 0) out.m_nImmobile += s;
        // The head term is computed only for an unpromoted bishop, passing its total freedom as m.
        if (!k.m_bNari) out.m_nHead += s * BishopHead(b, id, f + back);
    });
    out.m_nOneSideUma = OneSidePromoted(b, kBishop);
}

int LanceFreedom(const CBoard& b) {
    int value = 0;
    ForKind(b, kLance, [&](int id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_bNari) return;
        const int side = k.m_nOwner, fwd = Forward(side);
        // Each unpromoted lance starts at -2 and gains 1 for each square of its own attack line
        // where its side's attacks outnumber the enemy's. The walk includes the first piece it
        // meets.
        int v = -2;
        for (int sq = k.m_nPos + fwd; !OffBoard(b, sq) && b.m_pKomaKiki[id][sq] != 0; sq += fwd) {
            v += b.m_pKiki[side][sq] > b.m_pKiki[side ^ 1][sq];
            if (!IsEmpty(b, sq)) break;
        }
        value += Sign(side) * v;
    });
    return value;
}

template <class V>
V PawnRanks(const CBoard& b, const CShogiParamManager& param) {
    using R = CParamRead<V>;
    const CShogiParamPosition& pc = param.Position();
    V value = 0;
    ForKind(b, kPawn, [&](int id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_bNari) return;
        const int side = k.m_nOwner, fwd = Forward(side), sq = k.m_nPos;
        const int d = b.m_pKiki[side][sq] > 0 ? 1 : 0;
        // The value c is 1 when the next square is empty and the one after is empty or off the
        // board.
        const int c = IsEmpty(b, sq + fwd) && (IsEmpty(b, sq + 2 * fwd) || OffBoard(b, sq + 2 * fwd)) ? 1 : 0;
        const int column = FileColumn(sq);
        // The file class is 1 for the centre file (column 4), 0 for the edge files and 2 for the
        // rest. Together with 2 * d + c and the own row, it indexes kFuKurai.
        const int fileClass = column == 4 ? 1 : column == 0 || column == 8 ? 0 : 2;
        value += Sign(side) * R::Pc(pc, kFuKurai, 2 * d + c, fileClass, OwnRow(side, sq));
    });
    return value;
}

template <class V>
V Silvers(const CBoard& b, const CShogiParamManager& param) {
    using R = CParamRead<V>;
    const CShogiParamPosition& pc = param.Position();
    V value = 0;
    ForKind(b, kSilver, [&](int id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_bNari) return;
        const int side = k.m_nOwner, sq = k.m_nPos;
        const auto winning = [&](int dir) {
            const int t = sq + DirOffset(dir, side);
            return !OffBoard(b, t) && b.m_pKiki[side][t] > b.m_pKiki[side ^ 1][t];
        };
        const int front = winning(0) || winning(1) || winning(2) ? 1 : 0;
        const int back = winning(5) || winning(7) ? 1 : 0;
        // The row is raised to at least 2, so silvers on rows 0..2 share one entry.
        const int row = std::max(OwnRow(side, sq), 2);
        value += Sign(side) * (R::Pc(pc, kGinAdvance, front, row) + R::Pc(pc, kGinRetreat, back, row));
    });
    return value;
}

int LancePin(const CBoard& b) {
    // Only lances of the side that just moved are scored, and only when the enemy does not attack
    // them.
    const int side = b.m_nSide ^ 1, enemy = b.m_nSide, s = Sign(side);
    const auto& hand = b.m_nMochigomaNum[enemy];
    const auto stops = [&](int sq) {
        // The first piece ahead must be an enemy piece other than an unpromoted enemy pawn.
        return OffBoard(b, sq) || Holds(b, sq, side) || b.m_BoardInfo[sq] == PieceCode(enemy, 0, kPawn);
    };
    int value = 0;
    ForKind(b, kLance, [&](int id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != side || k.m_bNari || b.m_pKiki[enemy][k.m_nPos] > 0) return;
        const int fwd = Forward(side);
        const int first = FirstStop(b, k.m_nPos, fwd);
        if (stops(first)) return;
        // An enemy bishop in front earns 6 and goes on to the pin test even when the enemy could
        // drop a piece between.
        if (b.m_BoardInfo[first] == PieceCode(enemy, 0, kBishop)) {
            value += s * 6;
        } else if (hand[kLance] > 0 || hand[kKnight] > 0 ||
                   (hand[kPawn] > 0 && b.m_nFuFile[enemy][FileColumn(k.m_nPos)] == 0)) {
            return;  // the enemy can put a piece between
        }
        const int f = ValueAt(b, first);
        // The lance pins only a front piece worth more than itself.
        if (CBoard::KomaScore(k) >= f) return;
        const int second = FirstStop(b, first, fwd);
        if (stops(second)) return;
        // The piece behind must also be an enemy piece. A king there counts as 80, and the gain is
        // the smaller of the two values.
        const int v = CodeKind(b.m_BoardInfo[second]) == kKing ? 80 : ValueAt(b, second);
        value += s * std::min(f, v);
    });
    return value;
}

void KingLines(const CBoard& b, CKingLines& out) {
    out = CKingLines{};
    for (int side = 0; side < 2; ++side) {
        const int king = KingSquare(b, side);
        if (king < 0) continue;
        const int enemy = side ^ 1;
        for (int kind : {kBishop, kRook}) {
            // Enemy bishops and rooks on a line through the king each add LineToKing, whatever
            // stands between. Promoted ones are included.
            int& sum = kind == kBishop ? out.m_nBishop[side] : out.m_nRook[side];
            ForKind(b, kind, [&](int id) {
                const CKoma& k = b.m_Koma[id];
                if (k.m_nOwner != enemy) return;
                const int step = StepToward(k.m_nPos, king, kind == kBishop);
                if (step != 0) sum += LineToKing(b, king, k.m_nPos, step, side);
            });
        }
        ForKind(b, kLance, [&](int id) {
            const CKoma& k = b.m_Koma[id];
            if (k.m_nOwner != enemy || k.m_bNari || FileColumn(k.m_nPos) != FileColumn(king)) return;
            // The lance points at the king when the king lies ahead of it.
            const int fwd = Forward(enemy);
            // A positive product means the king lies ahead of the lance in the lance's direction
            // of travel.
            if ((king - k.m_nPos) * fwd <= 0) return;
            int pawns = 0;
            for (int sq = k.m_nPos + fwd; sq != king; sq += fwd)
                pawns += Holds(b, sq, side) && CodeKind(b.m_BoardInfo[sq]) == kPawn;
            // For example, one own pawn between gives -9, and four or more give 0.
            out.m_nLance[side] += std::min(-12 + 3 * pawns, 0);
        });
    }
}

int GoldSilverOutside(const CBoard& b) {
    int value = 0;
    for (int kind : {kGold, kSilver}) {
        ForKind(b, kind, [&](int id) {
            const CKoma& k = b.m_Koma[id];
            const int side = k.m_nOwner, king = KingSquare(b, side);
            if (king < 0) return;
            // A positive value means the piece stands further back than its king in its owner's
            // view. Only pieces within two rows of their own king are considered.
            const int rows = OwnRow(side, k.m_nPos) - OwnRow(side, king);
            if (std::abs(rows) > 2) return;
            const int kc = FileColumn(king), pcol = FileColumn(k.m_nPos);
            // The penalty applies only when the king is on files 0..2 or 6..8 and the piece is
            // further toward the edge. It costs 6 when the piece is behind the king and 4
            // otherwise, and promoted silvers count too.
            if ((kc <= 2 && pcol < kc) || (kc >= 6 && pcol > kc)) value += Sign(side) * (rows > 0 ? -6 : -4);
        });
    }
    return value;
}

template <class V>
CEnteringKingTerms<V> EnteringKing(const CBoard& b, const CShogiParamManager& param, const CBlend& blend,
                                   int defence0, int defence1, CEnteringKing& out) {
    using R = CParamRead<V>;
    out = CEnteringKing{};
    CEnteringKingTerms<V> terms;
    static constexpr int kPlacement[9] = {16, 16, 16, 12, 8, 5, 3, 2, 1};
    static constexpr int kKingFactor[9] = {16, 16, 16, 12, 9, 6, 4, 3, 2};
    static constexpr int kKingY[9] = {20, 19, 17, 13, 10, 8, 6, 5, 4};
    const auto& phases = param.Phases();
    int row[2];
    for (int side = 0; side < 2; ++side) {
        const int king = KingSquare(b, side);
        // A missing king is treated as standing on own row 8.
        row[side] = king < 0 ? 8 : OwnRow(side, king);
    }
    // The material sums and both NYUGYOKU terms are computed only when blend.m_nM is at least 120.
    // Otherwise they stay 0, but the rank table below is always computed.
    if (blend.m_nM >= 120) {
        int64_t v[2] = {};
        for (int side = 0; side < 2; ++side) {
            if (KingSquare(b, side) < 0) continue;
            for (int id = 0; id < b.m_nKomaNum; ++id) {
                const CKoma& k = b.m_Koma[id];
                if (k.m_nOwner != side || k.m_nKind == kKing) continue;
                const bool big = k.m_nKind == kRook || k.m_nKind == kBishop;
                if (!k.OnBoard())
                    v[side] += big ? 80 : 16;
                else
                    v[side] += kPlacement[OwnRow(side, k.m_nPos)] * (big ? 5 : 1);
            }
            // The piece sum is scaled by the factor at the king's own row. For example, a sum of
            // 96 with the king on row 4 gives 96 * 9 = 864.
            v[side] *= kKingFactor[row[side]];
        }
        (defence0 < 0 ? out.m_nSoft : out.m_nHard) += v[0];
        (defence1 < 1 ? out.m_nHard : out.m_nSoft) -= v[1];
        out.m_nSente = v[0];
        out.m_nGote = v[1];
        // Each bucket is weighted by its named parameter and the sum is divided by 32768. Side 1's
        // value was subtracted, so the buckets are already signed from side 0's view.
        terms.m_Value = (out.m_nSoft * R::Named(blend, phases, NYUGYOKU_DEF_SOFT) +
                         out.m_nHard * R::Named(blend, phases, NYUGYOKU_DEF_HARD)) /
                        32768;
        // For example, side 0's king on row 2 (17) and side 1's on row 8 (4) give 13 times the
        // parameter, divided by 128.
        terms.m_RankBonus = (kKingY[row[0]] - kKingY[row[1]]) * R::Named(blend, phases, NYUGYOKU_OU_Y) / 128;
    }
    terms.m_RankTable = (R::Phase(blend, phases, kOuY, row[0]) - R::Phase(blend, phases, kOuY, row[1])) / 128;
    out.m_nValue = ValueOf(terms.m_Value);
    out.m_nRankBonus = ValueOf(terms.m_RankBonus);
    out.m_nRankTable = ValueOf(terms.m_RankTable);
    return terms;
}

void PawnDropOnKingFile(const CBoard& b, int u[2]) {
    for (int side = 0; side < 2; ++side) {
        u[side] = 0;
        const int king = KingSquare(b, side ^ 1);
        // The result is 0 unless `side` holds a pawn in hand and the enemy king is on the board.
        if (king < 0 || b.m_nMochigomaNum[side][kPawn] == 0) continue;
        const int c = FileColumn(king);
        const auto& pawns = b.m_nFuFile[side];
        const bool open = pawns[c] == 0;
        int v = open ? 8 : 0;
        // The open-file value is 8. An open file toward column 0 replaces it with 12, or with 4
        // when the king's own file is not open, and an open file toward column 8 adds 4. For
        // example, a king on column 4 with all three files open gives 16.
        if (c > 0 && pawns[c - 1] == 0) v = open ? 12 : 4;
        if (c < 8 && pawns[c + 1] == 0) v += 4;
        u[side] = v;
    }
}

template <class V>
V Knights(const CBoard& b, const CShogiParamManager& param, const CBlend& blend) {
    using R = CParamRead<V>;
    const auto& phases = param.Phases();
    V table = 0;
    int stuck = 0;
    ForKind(b, kKnight, [&](int id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_bNari) return;
        const int side = k.m_nOwner, enemy = side ^ 1, s = Sign(side);
        bool canJump = false;
        for (int dir : {8, 9}) {
            const int sq = k.m_nPos + DirOffset(dir, side);
            if (OffBoard(b, sq)) continue;
            if (Holds(b, sq, enemy)) {
                const uint8_t code = b.m_BoardInfo[sq];
                // The row index is 0 when the knight's side is to move and 2 otherwise, plus 1
                // when the enemy defends the target. The column comes from kTargetClass by the
                // target's promotion and kind.
                const int row = (side == b.m_nSide ? 0 : 2) + (b.m_pKiki[enemy][sq] > 0 ? 1 : 0);
                table += s * R::Phase(blend, phases, kKeimaTarget, row,
                                      kTargetClass[CodeNari(code)][CodeKind(code)]);
            }
            if (Target(b, sq, side) && b.m_pKiki[enemy][sq] < b.m_pKiki[side][sq]) canJump = true;
        }
        // A knight with no landing square where its side's attacks outnumber the enemy's reads the
        // row table and also counts toward the KEIMA_NOT_MOVABLE term.
        if (!canJump) {
            table += s * R::Phase(blend, phases, kKeimaCantJump, OwnRow(side, k.m_nPos));
            stuck += s;
        }
    });
    // The phase-table values and the stuck count times its parameter are added first and divided
    // by 128 only once at the end.
    return (table + stuck * R::Named(blend, phases, KEIMA_NOT_MOVABLE)) / 128;
}

// The features that read parameters, for the score and for its linear form.
#define MAROVAN_FEATURES_FOR(V)                                                                             \
    template V KingDefence<V>(const CBoard&, const CShogiParamManager&, int, std::string*);                 \
    template V KingBox<V>(const CBoard&, const CShogiParamManager&, int, CKingBox&, std::string*);          \
    template V PawnRanks<V>(const CBoard&, const CShogiParamManager&);                                      \
    template V Silvers<V>(const CBoard&, const CShogiParamManager&);                                        \
    template CEnteringKingTerms<V> EnteringKing<V>(const CBoard&, const CShogiParamManager&, const CBlend&, \
                                                   int, int, CEnteringKing&);                               \
    template V Knights<V>(const CBoard&, const CShogiParamManager&, const CBlend&);
// The templates are defined only in this file, so every parameter-reading feature needs an
// explicit instantiation here for both value types.
MAROVAN_FEATURES_FOR(int64_t)
MAROVAN_FEATURES_FOR(CLinearValue)
#undef MAROVAN_FEATURES_FOR

}  // namespace marovan
