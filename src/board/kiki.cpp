// Incremental upkeep of the attack maps. Every write goes through the undo journal.
#include <algorithm>

#include "board/board.h"
#include "board/material.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

// Removes `id` from the listed attackers of `sq` by shifting the later entries down through the
// journal. The count is left alone for the caller to lower. Only the first min(count,
// kKikiListSize) entries are searched, and a piece not found there produces an error report and
// changes nothing.
void CBoard::DeleteKikiList(int owner, int sq, int id) {
    const int n = m_pKiki[owner][sq];
    uint8_t* list = m_pKikiKomaList[owner][sq];
    const int listed = std::min(n, kKikiListSize);
    int i = 0;
    while (i < listed && list[i] != id) ++i;
    if (i == listed) {
        std::string text =
            Format("DeleteKikiList(): 利きが登録されていません  ki:%d KikiNum:%d\r\n", id, n + 1);
        text += Format("駒:%s\r\n", GetKomaText(m_Koma[id]).c_str());
        text += GetBoardDiagram(*this, false);
        text += "利き駒:";
        for (int j = 0; j < listed; ++j)
            text += Format("%s(%d) ", GetKomaText(m_Koma[list[j]]).c_str(), list[j]);
        text += "----------------------------------------------------\r\n\r\n";
        OutputError(text);
        return;
    }
    // The last listed slot keeps its old value, but it falls outside the list once the caller
    // lowers the count.
    for (int j = i + 1; j < listed; ++j) J(&list[j - 1], list[j]);
}

// The count always rises, but the id is stored only while the list has room. A count above
// kKikiListSize therefore means some attackers go unlisted, and readers cap their loops with min.
void CBoard::AddAttacker(int owner, int t, int id) {
    const int n = m_pKiki[owner][t];
    if (n < kKikiListSize) J(&m_pKikiKomaList[owner][t][n], static_cast<uint8_t>(id));
    J(&m_pKiki[owner][t], static_cast<uint8_t>(n + 1));
}

void CBoard::AddStep(int id, int owner, int t) {
    AddAttacker(owner, t, id);
    J(&m_pKomaKiki[id][t], 1);
}

// The list is cleaned before the count is lowered because DeleteKikiList reads the count to find
// the listed length.
void CBoard::RemoveStep(int id, int owner, int t) {
    DeleteKikiList(owner, t, id);
    J(&m_pKiki[owner][t], static_cast<uint8_t>(m_pKiki[owner][t] - 1));
    J(&m_pKomaKiki[id][t], 0);
}

// Removes a piece's entries from t onwards along a line, up to its first square without one.
void CBoard::RemoveBackedFrom(int id, int owner, int t, int off) {
    while (m_Board[t] != kOffBoard && m_pKomaKiki[id][t] != 0) {
        // On a slider's line an entry is either 2 + dir, which also counts in m_pTobiKiki, or 128
        // + dir, which never did.
        if (m_pKomaKiki[id][t] < 128)
            J(&m_pTobiKiki[owner][t], static_cast<uint8_t>(m_pTobiKiki[owner][t] - 1));
        RemoveStep(id, owner, t);
        t += off;
    }
}

// Adds or removes every attack entry of piece `id` as if it stood on `pos`. A step direction
// touches one square. A slide covers each square up to and including the first occupied one. When
// adding, a friendly blocker is extended through with backed entries. When removing, backed
// entries beyond the blocker are stripped.
void CBoard::AddKiki(int id, int pos, bool add) {
    const CKoma& k = m_Koma[id];
    const int owner = k.m_nOwner;
    const int cls = MoveClass(k.m_bNari, k.m_nKind);
    for (const int8_t* dp = kDirList[cls]; *dp >= 0; ++dp) {
        const int d = *dp;
        const int off = DirOffset(d, owner);
        int t = pos + off;
        if (kMovePower[cls][d] == 1) {
            // Steps onto the off-board border are not recorded.
            if (m_Board[t] == kOffBoard) continue;
            if (add)
                AddStep(id, owner, t);
            else
                RemoveStep(id, owner, t);
            continue;
        }
        for (; m_Board[t] != kOffBoard; t += off) {
            if (add) {
                AddAttacker(owner, t, id);
                J(&m_pTobiKiki[owner][t], static_cast<uint8_t>(m_pTobiKiki[owner][t] + 1));
                J(&m_pKomaKiki[id][t], static_cast<uint8_t>(2 + d));
            } else {
                J(&m_pTobiKiki[owner][t], static_cast<uint8_t>(m_pTobiKiki[owner][t] - 1));
                RemoveStep(id, owner, t);
            }
            if (m_Board[t] == kEmpty) continue;
            if (add) {
                if (CodeOwner(m_BoardInfo[t]) == owner) ExtendBacked(id, t, d);
            } else {
                const int next = t + off;
                // The entries beyond the blocker can only be the backed ones that ExtendBacked
                // added for this line.
                if (m_Board[next] != kOffBoard && m_pKomaKiki[id][next] != 0)
                    RemoveBackedFrom(id, owner, next, off);
            }
            break;
        }
    }
}

// Carries a slider's line through the friendly piece on p as far as that piece itself moves along dir.
void CBoard::ExtendBacked(int attacker, int p, int dir) {
    const int owner = m_Koma[attacker].m_nOwner;
    const int off = DirOffset(dir, owner);
    for (;;) {
        const uint8_t code = m_BoardInfo[p];
        const int power = kMovePower[MoveClass(CodeNari(code), CodeKind(code))][dir];
        // The line ends at a king, or at a piece that cannot move in `dir`.
        if (CodeKind(code) == kKing || power == 0) return;
        int q = p;
        for (;;) {
            q += off;
            if (m_Board[q] == kOffBoard) return;
            // A square that already holds an entry of this attacker keeps it and is not listed
            // again.
            if (m_pKomaKiki[attacker][q] == 0) {
                AddAttacker(owner, q, attacker);
                J(&m_pKomaKiki[attacker][q], static_cast<uint8_t>(128 + dir));
            }
            // A piece that only steps in `dir` carries the line one square.
            if (power == 1) return;
            if (m_Board[q] != kEmpty) break;
        }
        // The line goes on only through the next friendly piece; an opponent's piece or the edge
        // ends it.
        if (CodeOwner(m_BoardInfo[q]) != owner) return;
        p = q;
    }
}

namespace {
// The sliders whose line runs through sq, cheapest first.
int CollectSliders(const CBoard& b, int sq, uint8_t* ids) {
    // Gathers both sides' entries above 1, direct or backed. The buffer of 2 * kKikiListSize is
    // enough because each side lists at most kKikiListSize. It then sorts them by board value,
    // lowest first.
    int n = 0;
    for (int s = 0; s < 2; ++s) {
        const int listed = std::min<int>(b.m_pKiki[s][sq], CBoard::kKikiListSize);
        for (int i = 0; i < listed; ++i) {
            const int id = b.m_pKikiKomaList[s][sq][i];
            if (b.m_pKomaKiki[id][sq] > 1) ids[n++] = static_cast<uint8_t>(id);
        }
    }
    for (int i = 0; i < n - 1; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j) {
            const CKoma& a = b.m_Koma[ids[j]];
            const CKoma& c = b.m_Koma[ids[best]];
            if (kBoardValue[a.m_bNari][a.m_nKind] < kBoardValue[c.m_bNari][c.m_nKind]) best = j;
        }
        std::swap(ids[i], ids[best]);
    }
    return n;
}
}  // namespace

// One slider's line through a square: its direction and step, and whether the entry is backed.
struct SliderLine {
    int id, owner, dir, off;
    bool backed;
};

namespace {
SliderLine LineThrough(const CBoard& b, int id, int sq) {
    const int owner = b.m_Koma[id].m_nOwner;
    const int entry = b.m_pKomaKiki[id][sq];
    const bool backed = entry >= 128;
    // Backed entries hold 128 + dir and direct ones 2 + dir; the step offset is oriented for the
    // slider's owner.
    const int dir = backed ? entry - 128 : entry - 2;
    return {id, owner, dir, DirOffset(dir, owner), backed};
}
}  // namespace

// Runs after a piece lands on `sq` with its code already in m_BoardInfo. Each slider through `sq`
// loses its entries beyond `sq`. A slider of the new piece's owner is then carried on through the
// new piece with ExtendBacked.
void CBoard::OnPlaced(int sq) {
    if (m_pTobiKiki[0][sq] == 0 && m_pTobiKiki[1][sq] == 0) return;
    uint8_t ids[2 * kKikiListSize];
    const int n = CollectSliders(*this, sq, ids);
    for (int i = 0; i < n; ++i) {
        const SliderLine l = LineThrough(*this, ids[i], sq);
        const int next = sq + l.off;
        if (m_Board[next] != kOffBoard && m_pKomaKiki[l.id][next] != 0)
            RemoveBackedFrom(l.id, l.owner, next, l.off);
        if (CodeOwner(m_BoardInfo[sq]) != l.owner) continue;
        if (l.backed) {
            // The line goes on through the new piece only if the piece behind it slides this way.
            int q = sq - l.off;
            while (m_Board[q] == kEmpty) q -= l.off;
            const uint8_t code = m_BoardInfo[q];
            if (kMovePower[MoveClass(CodeNari(code), CodeKind(code))][l.dir] != 2) continue;
        }
        ExtendBacked(l.id, sq, l.dir);
    }
}

// Runs after `sq` becomes empty. A backed line is rebuilt from the nearest occupied square behind
// `sq`. A direct line is pushed past `sq` up to the next occupied square and, through a friendly
// piece there, extended with backed entries.
void CBoard::OnVacated(int sq) {
    if (m_pTobiKiki[0][sq] == 0 && m_pTobiKiki[1][sq] == 0) return;
    uint8_t ids[2 * kKikiListSize];
    const int n = CollectSliders(*this, sq, ids);
    for (int i = 0; i < n; ++i) {
        const SliderLine l = LineThrough(*this, ids[i], sq);
        const int a = l.id, owner = l.owner, d = l.dir, off = l.off;
        if (l.backed) {
            int q = sq - off;
            while (m_Board[q] == kEmpty) q -= off;
            ExtendBacked(a, q, d);
            continue;
        }
        for (int t = sq + off; m_Board[t] != kOffBoard; t += off) {
            const int old = m_pKomaKiki[a][t];
            if (old == 0) {
                AddAttacker(owner, t, a);
            }
            // Squares that had no entry or only a backed one were not counted in m_pTobiKiki, so
            // they are counted now. Each entry becomes 2 + d, which turns a backed one into a
            // direct one.
            if (old == 0 || old >= 128)
                J(&m_pTobiKiki[owner][t], static_cast<uint8_t>(m_pTobiKiki[owner][t] + 1));
            J(&m_pKomaKiki[a][t], static_cast<uint8_t>(2 + d));
            if (m_Board[t] == kEmpty) continue;
            if (CodeOwner(m_BoardInfo[t]) == owner) ExtendBacked(a, t, d);
            break;
        }
    }
}

// Recomputes every attack map from the pieces on the board. Off-board squares are filled with 255
// and all others start at 0 before each on-board piece is added. These writes bypass the journal,
// so its length is reset at the end and no undo reaches back across the rebuild.
void CBoard::RebuildKiki() {
    for (int s = 0; s < 2; ++s) {
        for (int sq = 0; sq < 256; ++sq) {
            const uint8_t v = m_Board[sq] == kOffBoard ? 255 : 0;
            m_pKiki[s][sq] = v;
            m_pTobiKiki[s][sq] = v;
        }
    }
    for (int id = 0; id < kMaxPieces; ++id) {
        for (int sq = 0; sq < 256; ++sq) m_pKomaKiki[id][sq] = m_Board[sq] == kOffBoard ? 255 : 0;
    }
    std::fill(&m_pKikiKomaList[0][0][0], &m_pKikiKomaList[0][0][0] + sizeof m_pKikiKomaList, uint8_t{0});
    for (int id = 0; id < m_nKomaNum; ++id) {
        if (m_Koma[id].OnBoard()) AddKiki(id, m_Koma[id].m_nPos, true);
    }
    m_nJournalLen = 0;
}

}  // namespace marovan
