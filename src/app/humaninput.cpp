// Human move input: picking a piece and its destination, the promotion question, the checks that
// refuse a move, and the resignation and declaration commands.
#include <cstdlib>

#include "app/boardlayout.h"
#include "app/gameui.h"
#include "app/marovanview.h"
#include "board/legalmoves.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/rules.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Maps a board column and row to an index of the board arrays, rows 17 entries apart: column 1,
// row 2 gives 1 + 34 + 38 = 73.
constexpr int SquareOf(int column, int row) { return column + 17 * row + 38; }

// Rows counted from the mover's far edge: 0 is the last row.
int RowFromFar(int side, int sq) { return side == 0 ? RankRow(sq) : 8 - RankRow(sq); }

}  // namespace

void CMarovanView::LeftButtonDown(int x, int y) {
    m_bPressed = true;
    m_nPressX = x;
    m_nPressY = y;
}

void CMarovanView::MouseMove(int x, int y) {
    if (!m_bPressed) return;
    const bool humanToMove = m_Doc.m_Cond.m_nPlayer[m_Doc.Board().m_nSide] == PlayerKind::Human;
    const bool mayPick = State() == GameState::WaitPick || (State() == GameState::Stopped && humanToMove);
    // Moving more than 2 pixels on either axis with the button held counts as a click at the
    // current point, so pressing on a piece and dragging picks it up; this is allowed while
    // waiting for a pick, or in a stopped game with a human to move.
    if (mayPick && (std::abs(x - m_nPressX) > 2 || std::abs(y - m_nPressY) > 2)) LeftButtonClick(x, y);
}

void CMarovanView::LeftButtonUp(int x, int y) {
    // The release is a click too, so a drag ends by dropping on the square under the pointer, and
    // a press and release without movement clicks once.
    LeftButtonClick(x, y);
    m_bPressed = false;
}

void CMarovanView::LeftButtonClick(int x, int y) {
    Output("LeftButtonClick()\r\n", colour::kTeal, 9);
    // A point outside the board and both hands hits nothing; the status line is still refreshed.
    if (const auto hit = CBoardLayout::HitTest(x, y, Flipped())) {
        if (hit->m_Area == CBoardHit::Area::kBoard)
            ClickSquare(hit->m_nColumn, hit->m_nRow, hit->m_nGrabX, hit->m_nGrabY);
        else
            ClickHand(hit->m_nHandSide, hit->m_nHandKind, hit->m_nGrabX, hit->m_nGrabY);
    }
    Output("LeftButtonClick() 1\r\n", colour::kTeal, 9);
    Output("LeftButtonClick() END\r\n", colour::kTeal, 9);
    UpdateStatusLine();
}

void CMarovanView::ClickSquare(int column, int row, int grabX, int grabY) {
    const int side = m_Doc.Board().m_nSide;
    // A click in a stopped game with a human to move resumes it first, so the checks below see the
    // state Resume leaves.
    if (State() == GameState::Stopped && m_Doc.m_Cond.m_nPlayer[side] == PlayerKind::Human) Resume();
    const CBoard& b = m_Doc.Board();
    const int sq = SquareOf(column, row);
    if (State() == GameState::WaitPick) {
        Output("   ... WAITING\r\n", colour::kBlack, 9);
        const uint8_t code = b.m_BoardInfo[sq];
        if (code == kEmpty || code == kOffBoard || CodeOwner(code) != b.m_nSide) {
            m_StatusLine = "その駒は動かせません。";
            m_S.ui.Redraw();
            return;
        }
        Output("   ... OK\r\n", colour::kBlack, 9);
        // A hand kind of -1 marks a pick from the board.
        m_nPickHandKind = -1;
        m_nPickColumn = column;
        m_nPickRow = row;
        m_nGrabX = grabX;
        m_nGrabY = grabY;
        m_Doc.m_nState = GameState::WaitDestination;
        UpdateStatusLine();
        return;
    }
    if (State() != GameState::WaitDestination) return;
    Output("   ... WAITING2\r\n", colour::kBlack, 9);
    // Clicking the picked square again drops the pick; a hand pick has no square to match.
    if (m_nPickHandKind < 0 && column == m_nPickColumn && row == m_nPickRow) {
        CancelPick();
        Output("移動前と同じ場所が指定されたらキャンセル\r\n");
        return;
    }
    if (RecordFull()) {
        CancelPick();
        EndBecauseRecordFull();
        return;
    }
    // A refused destination keeps WaitDestination, so the user may click another square.
    if (!TryHumanMove(column, row)) {
        m_StatusLine = "そこには置けません。移動先を指定してください";
        m_S.ui.Redraw();
    }
}

void CMarovanView::ClickHand(int handSide, int kind, int grabX, int grabY) {
    const int side = m_Doc.Board().m_nSide;
    if (State() == GameState::Stopped && m_Doc.m_Cond.m_nPlayer[side] == PlayerKind::Human) Resume();
    // Only the hand of the side to move, kinds 1 to 7, holding at least one piece; column and row
    // -1 then mark a hand pick.
    if (State() != GameState::WaitPick || handSide != side || kind < 1 || kind > 7) return;
    if (m_Doc.Board().m_nMochigomaNum[side][kind] <= 0) return;
    m_nPickHandKind = kind;
    m_nPickColumn = m_nPickRow = -1;
    m_nGrabX = grabX;
    m_nGrabY = grabY;
    m_Doc.m_nState = GameState::WaitDestination;
    UpdateStatusLine();
}

void CMarovanView::CancelPick() {
    m_Doc.m_nState = GameState::WaitPick;
    m_nPickHandKind = -1;
    m_nPickColumn = m_nPickRow = -1;
    m_S.ui.Redraw();
}

void CMarovanView::RightButtonUp() {
    if (State() == GameState::WaitDestination) CancelPick();
    UpdateStatusLine();
}

void CMarovanView::Wheel(bool towardsUser) {
    // The wheel browses the record only outside a running game: towards the user is one step
    // forward.
    if (State() != GameState::Stopped && State() != GameState::NoGame) return;
    Navigate(towardsUser ? 1 : -1, true);
}

bool CMarovanView::TryHumanMove(int column, int row) {
    CBoard& board = m_Doc.Board();
    const int side = board.m_nSide;
    const int to = SquareOf(column, row);
    // Every move the pieces can make, moves into check and pawn-drop mates included, so that each
    // refusal can say why.
    CSSTList600 moves;
    GenAllMoves(board, moves);
    const int from = m_nPickHandKind < 0 ? SquareOf(m_nPickColumn, m_nPickRow) : kInHand;
    const CSST* found = nullptr;
    // The first generated move to this square from the picked square, or for a hand pick a drop of
    // the picked kind, is taken; its promotion is set below.
    for (const CSST& m : moves) {
        if (m.m_nAfterPos != to) continue;
        if (m_nPickHandKind < 0 ? m.m_nSrcPos == from : (m.IsDrop() && m.m_nSrcKind == m_nPickHandKind)) {
            found = &m;
            break;
        }
    }
    // The generator leaves pawn-drop mates out; they are refused with their reason.
    if (m_nPickHandKind == kPawn && board.m_Board[to] == kEmpty && RowFromFar(side, to) > 0 &&
        board.m_nFuFile[side][FileColumn(to)] == 0 && IsPawnDropMate(board, to)) {
        // A pawn from the hand onto an empty square short of the far edge, on a file without the
        // mover's pawn, that IsPawnDropMate reports; tested before the match because the list
        // lacks such drops.
        Output("打ち歩詰めです。\r\n");
        m_S.ui.ShowMessage("打ち歩詰めです。その手は指せません。");
        return false;
    }
    if (found == nullptr) return false;
    CSST move = *found;

    bool promote = false;
    // Drops and promoted pieces never promote. Pawns and lances reaching the last row and knights
    // reaching the last two must; otherwise a promotable piece whose destination or origin lies in
    // the far three rows asks.
    if (!move.IsDrop() && !move.m_bSrcNari) {
        const int kind = move.m_nSrcKind;
        const int toRow = RowFromFar(side, to);
        const bool compulsory =
            ((kind == kPawn || kind == kLance) && toRow == 0) || (kind == kKnight && toRow <= 1);
        if (compulsory) {
            promote = true;
        } else if (CanPromote(kind) && (toRow <= 2 || RowFromFar(side, from) <= 2)) {
            promote = m_S.ui.AskYesNo("成りますか？");
        }
    }
    move.m_bAfterNari = promote ? 1 : 0;
    m_S.ui.Redraw();

    // The move is tried and undone at once, so the board is unchanged whatever the verdict.
    const CUndoInfo undo = board.SaveUndo();
    board.Move(move);
    const bool ownKingAttacked = board.Oute(board.m_nSide) != 0;
    board.Undo(undo, move);
    if (ownKingAttacked) {
        Output("玉が取られます。\r\n");
        m_S.ui.ShowMessage("玉が取られます。その手は指せません。");
        return false;
    }
    // The complete rules decide; the generator's move with the chosen promotion must be one of them.
    if (!IsLegalMove(board, move)) {
        m_S.ui.ShowMessage("致命的なエラー : 指し手検索で、あるはずの手が見つからなかった。\n");
        return false;
    }
    // Repetition by continuous check is refused; a drawing repetition is played only if the user
    // agrees.
    const int rep = CheckSennnichiteAfter(board, move, m_Doc.History(), m_Doc.HistoryCount());
    if (rep == kSennnichiteOuteLoss) {
        m_S.ui.ShowMessage("千日手（連続王手）です。その手は指せません。");
        return false;
    }
    if (rep == kSennnichiteDraw && !m_S.ui.AskYesNo("千日手（引き分け）です。続行しますか？")) return false;
    m_nPickHandKind = -1;
    m_nPickColumn = m_nPickRow = -1;
    DoMove(move, 0);
    return true;
}

void CMarovanView::Resign() {
    if (!CanResign()) return;
    if (!m_S.ui.AskYesNo("投了しますか？")) return;
    Navigate(kNavStop, true);
    // In a server game we may resign while the opponent thinks: the resignation is still ours.
    int side = m_Doc.Board().m_nSide;
    if (IsNetworkPlayer(m_Doc.m_Cond.m_nPlayer[side])) side ^= 1;
    const PlayerKind other = m_Doc.m_Cond.m_nPlayer[side ^ 1];
    if (other == PlayerKind::Serial) Output("COM PORT 投了送信\r\n");
    if (IsNetworkPlayer(other)) Output("TCP投了送信\r\n");
    // The resigning side's opponent wins and is counted in the series.
    m_Doc.m_nWinner = side ^ 1;
    CountSeriesResult(side ^ 1);
    SpecialMove(kStatusResign, side);
    GameEnd();
}

void CMarovanView::Declare() {
    // The side to move declares and wins; the notices depend on the opponent's kind, as in Resign.
    if (!CanDeclare()) return;
    const int side = m_Doc.Board().m_nSide;
    m_S.ui.ShowMessage(Role(side) + " 入玉で勝ちを宣言します");
    Output(Role(side) + " 入玉宣言勝ち\r\n");
    m_Doc.m_nWinner = side;
    Navigate(kNavStop, true);
    const PlayerKind other = m_Doc.m_Cond.m_nPlayer[side ^ 1];
    if (other == PlayerKind::Serial) Output("COM PORT 勝ち送信\r\n");
    if (IsNetworkPlayer(other)) Output("TCP勝ち送信\r\n");
    CountSeriesResult(side);
    SpecialMove(kStatusNyuugyoku);
    GameEnd();
}

}  // namespace marovan
