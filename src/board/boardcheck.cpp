// The full consistency check: everything the board keeps incrementally, rebuilt and compared.
#include <memory>

#include "board/board.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {
// A per-piece reach value counts toward m_pTobiKiki only when it lies in 2..9; 0, 1 and anything
// above 9 do not.
bool IsDirectSlide(uint8_t v) { return v >= 2 && v <= 9; }
}  // namespace

// Returns 1 when every check passes and 0 otherwise, logging each failure. The first two stages
// stop at their first error, while the later stages report every mismatch they find. The state is
// restored from the snapshot before returning.
int CBoard::CheckConsistency() {
    // Works on a snapshot so that the check has no effect besides its output.
    const auto snapshot = std::make_unique<CBoard>(*this);
    int ok = 1;

    for (int s = 0; s < 2 && ok; ++s) {
        for (int sq = 0; sq < 256; ++sq) {
            if (m_Board[sq] == kOffBoard) continue;
            int direct = 0;
            // Only the first kKikiListSize list entries exist, so a count above that is capped
            // before the list is read.
            const int listed = std::min<int>(m_pKiki[s][sq], kKikiListSize);
            for (int i = 0; i < listed; ++i)
                direct += IsDirectSlide(m_pKomaKiki[m_pKikiKomaList[s][sq][i]][sq]);
            // m_pTobiKiki must equal the number of listed pieces whose reach here is in 2..9. For
            // example, two listed pieces with reach 1 and 3 give a count of 1.
            if (direct != m_pTobiKiki[s][sq]) {
                OutputError(
                    Format("★ 飛び利きの数が誤っています 先後:[%d](X:%d Y:%d) m_pKikiKomaList:%d "
                           "m_pTobiKiki:%d \r\n",
                           s, SquareX(sq), SquareY(sq), direct, m_pTobiKiki[s][sq]));
                Output("☆ 盤面------------------\r\n" + GetBoardDiagram(*this, false));
                Output("☆ 飛び駒の利き------------------\r\n" + DumpKiki(*this, s, true));
                ok = 0;
                // The break leaves this side's squares; the ok condition on the outer loop then
                // skips the other side.
                break;
            }
        }
    }

    for (int sq = 0; sq < 256 && ok; ++sq) {
        if (m_Board[sq] == kOffBoard) continue;
        // Every piece with a nonzero reach on the square must appear among its owner's listed
        // pieces there. A piece listed past the kKikiListSize cap is reported as missing.
        for (int id = 0; id < m_nKomaNum; ++id) {
            if (m_pKomaKiki[id][sq] == 0) continue;
            const int s = m_Koma[id].m_nOwner;
            const int listed = std::min<int>(m_pKiki[s][sq], kKikiListSize);
            bool found = false;
            for (int i = 0; i < listed; ++i) found |= m_pKikiKomaList[s][sq][i] == id;
            if (!found) {
                OutputError(Format("★ 利きリストが誤っています (X:%d Y:%d)\r\n", SquareX(sq), SquareY(sq)));
                Output(GetBoardDiagram(*this, false) + "☆ 利きリスト------------------\r\n" +
                       DumpKikiList(*this, s));
                ok = 0;
                break;
            }
        }
    }

    // RebuildKiki recomputes the reach tables in *this, while the snapshot keeps the incremental
    // values. In the messages, 正 is the rebuilt value and 誤 is the snapshot's.
    RebuildKiki();
    bool kikiWrong = false;
    for (int s = 0; s < 2; ++s) {
        for (int sq = 0; sq < 256; ++sq) {
            if (m_Board[sq] == kOffBoard || m_pKiki[s][sq] == snapshot->m_pKiki[s][sq]) continue;
            OutputError(Format(" *** m_pKiki利きエラー *** 手番:%d X:%d Y:%d 正:%d 誤:%d\r\n", s, SquareX(sq),
                               SquareY(sq), m_pKiki[s][sq], snapshot->m_pKiki[s][sq]));
            kikiWrong = true;
        }
    }
    for (int id = 0; id < m_nKomaNum; ++id) {
        for (int sq = 0; sq < 256; ++sq) {
            if (m_Board[sq] == kOffBoard || m_pKomaKiki[id][sq] == snapshot->m_pKomaKiki[id][sq]) continue;
            OutputError(Format(" *** m_pKomaKiki利きエラー *** KomaID:%d X:%d Y:%d 正:%d 誤:%d\r\n", id,
                               SquareX(sq), SquareY(sq), m_pKomaKiki[id][sq], snapshot->m_pKomaKiki[id][sq]));
            kikiWrong = true;
        }
    }
    if (kikiWrong) {
        std::string text =
            "★ 利きが誤っています＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊\r\n" + GetBoardDiagram(*this, false);
        // Dumps both sides' reach maps and the reach of each on-board piece. It is called once on
        // the rebuilt tables and once after the snapshot is restored, so the log shows both
        // versions.
        auto maps = [this](std::string& out) {
            out += DumpKiki(*this, 0, false) + "-----\r\n" + DumpKiki(*this, 1, false) + "-----\r\n";
            for (int id = 0; id < m_nKomaNum; ++id) {
                if (m_Koma[id].OnBoard())
                    out += Format("NO:%d ", id) + GetKomaText(m_Koma[id]) + "\r\n" + DumpKomaKiki(*this, id);
            }
        };
        text += "☆ 正しい利き-------------\r\n";
        maps(text);
        *this = *snapshot;
        text += "☆ 誤った利き-------------\r\n";
        maps(text);
        OutputError(text);
        ok = 0;
    }

    // Piece to board: each on-board piece's square must hold its id in m_Board and its code in
    // m_BoardInfo.
    for (int id = 0; id < m_nKomaNum; ++id) {
        const CKoma& k = m_Koma[id];
        if (!k.OnBoard()) continue;
        if (m_Board[k.m_nPos] != id) {
            OutputError(
                Format("★ Koma -> Board, BoardInfoのチェックエラー1\r\n    IDX:%d %d\r\n    POS:%d %d\r\n    "
                       "駒情報：%s\r\n    BoardInfo駒情報：%s\r\n",
                       id, m_Board[k.m_nPos], k.m_nPos, k.m_nPos, GetKomaText(k).c_str(),
                       GetCodeText(m_BoardInfo[k.m_nPos]).c_str()));
            ok = 0;
        } else if (m_BoardInfo[k.m_nPos] != k.Code()) {
            OutputError("★ Koma -> Board, BoardInfoのチェックエラー2\r\n");
            ok = 0;
        }
    }
    // Board to piece: each square holds kEmpty in both arrays, or an id below m_nKomaNum whose
    // piece records this square and matches the code in m_BoardInfo.
    for (int sq = 0; sq < 256; ++sq) {
        if (m_Board[sq] == kOffBoard) continue;
        if (m_Board[sq] == kEmpty) {
            if (m_BoardInfo[sq] != kEmpty) {
                OutputError("★ Board, BoardInfo -> Komaのチェックエラー1\r\n");
                ok = 0;
            }
            continue;
        }
        const CKoma& k = m_Koma[m_Board[sq] % kMaxPieces];
        if (m_Board[sq] >= m_nKomaNum || k.m_nPos != sq) {
            OutputError(Format("★ Board, BoardInfo -> Komaのチェックエラー2\r\n  nPos:%d  pk->m_nPos:%d\r\n",
                               sq, k.m_nPos));
            ok = 0;
        } else if (m_BoardInfo[sq] != k.Code()) {
            OutputError("★ Board, BoardInfo -> Komaのチェックエラー3\r\n");
            ok = 0;
        }
    }

    // Hand counts are recounted from the off-board pieces, by owner and kind, and compared with
    // m_nMochigomaNum.
    int counts[2][kKindNum] = {};
    for (int id = 0; id < m_nKomaNum; ++id) {
        if (!m_Koma[id].OnBoard()) ++counts[m_Koma[id].m_nOwner][m_Koma[id].m_nKind];
    }
    for (int s = 0; s < 2; ++s) {
        for (int kind = 0; kind < kKindNum; ++kind) {
            if (counts[s][kind] == m_nMochigomaNum[s][kind]) continue;
            OutputError(
                Format("★ 持ち駒の数チェックエラー\r\n  nOwner:%d  nKind:%d  持ち駒数再計算:%d  値:%d\r\n", s,
                       kind, counts[s][kind], m_nMochigomaNum[s][kind]));
            ok = 0;
        }
    }
    // The pack holds only side 0's hand, so it is compared against m_nMochigomaNum[0] alone,
    // stopping at the first mismatch.
    for (int kind = kRook; kind <= kPawn; ++kind) {
        if (PackCount(m_nMochigomaPack, kind) != m_nMochigomaNum[0][kind]) {
            OutputError("★ 持ち駒数とパック持ち駒数チェックエラー\r\n");
            ok = 0;
            break;
        }
    }

    *this = *snapshot;
    return ok;
}

}  // namespace marovan
