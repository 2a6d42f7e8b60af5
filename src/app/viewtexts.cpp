// What the board window shows as text: the information panel, the status line, the hand labels, the
// title and the move list.
#include <algorithm>

#include "app/gameui.h"
#include "app/marovanview.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// The first `count` characters of a UTF-8 text.
std::string FirstChars(const std::string& s, int count) {
    // Steps over each character's lead byte, then its continuation bytes (10xxxxxx). For "先手" with
    // count 1 the result is the first three bytes.
    size_t i = 0;
    for (int n = 0; i < s.size() && n < count; ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

// Indexed by the state code masked to 0..7; codes 4 and 5 both show waiting for input.
const char* const kStateText[8] = {
    "<コンピュータ思考中>", "<COMポート待ち>", "<TCPポート待ち>", "<SIKOU.DLL待ち>",
    "<入力待ち>",           "<入力待ち>",      "<停止中>",        "<対局終了>"};

}  // namespace

std::string CMarovanView::Role(int side) const {
    if (m_Doc.HandicapRoles()) return side == 0 ? "下手" : "上手";
    return side == 0 ? "先手" : "後手";
}

std::array<std::string, 6> CMarovanView::PanelLines() const {
    const int state = StateCode(State());
    const CBoard& b = m_Doc.Board();
    int bracket[2] = {0, 0};
    int total[2] = {m_Doc.m_nClock[0], m_Doc.m_nClock[1]};
    // While a game runs, the side to move's running think time is shown in brackets and added to
    // its clock total. Network states other than 0 and 10 show only the stored clocks.
    if (state <= 5 && (m_Doc.m_nNetworkState == 0 || m_Doc.m_nNetworkState == 10)) {
        const int thinking = static_cast<int>((m_NowMs() - m_nTurnStartMs) / 1000);
        bracket[b.m_nSide] = thinking;
        total[b.m_nSide] += thinking;
    } else if (state >= 6 && m_Doc.CurrentPly() >= 3) {
        const int ply = m_Doc.CurrentPly();
        const int mover = m_Doc.Record().m_Moves[ply - 1].m_nSrcOwner & 1;
        bracket[mover] = m_Doc.CumulativeTime(ply) - m_Doc.CumulativeTime(ply - 2);
    }
    std::array<std::string, 6> lines;
    for (int side = 0; side < 2; ++side) {
        const PlayerKind k = m_Doc.m_Cond.m_nPlayer[side];
        const char* prefix = k == PlayerKind::TcpServer   ? "TCP_S/"
                             : k == PlayerKind::TcpClient ? "TCP_C/"
                                                          : "";
        lines[side * 2] =
            Role(side) + "：" + prefix + FirstChars(m_Doc.PlayerName(side), prefix[0] ? 20 : 26);
        // Seconds become m:ss: a total of 125 shows "  2:05", and a bracket of 7 shows "(00:07)".
        lines[side * 2 + 1] = Format("  %3d:%02d (%02d:%02d)", total[side] / 60, total[side] % 60,
                                     bracket[side] / 60, bracket[side] % 60);
    }
    // The ply shown is the one about to be played, one past the current ply.
    lines[4] = Format("第%d手", m_Doc.CurrentPly() + 1) + " " + Role(b.m_nSide) + "番" +
               (b.InCheck() ? " [王手]" : "");
    // Before the first game of the session nothing has ended.
    lines[5] = State() == GameState::NoGame && !m_bGameStarted ? "<対局なし>" : kStateText[state & 7];
    return lines;
}

void CMarovanView::UpdateStatusLine() {
    const int side = m_Doc.Board().m_nSide;
    switch (State()) {
        case GameState::EngineThinking:
            m_StatusLine = Role(side) + Format("(Marovan LV%d) 思考中", m_Doc.m_Cond.m_nLevel[side]);
            break;
        case GameState::WaitPick:
            m_StatusLine = Role(side) + "  動かす駒を指定してください";
            break;
        case GameState::WaitDestination:
            // A negative hand kind means a board piece was picked; otherwise a piece in hand is
            // being dropped.
            m_StatusLine = m_nPickHandKind < 0 ? "移動先を指定してください(右クリックでキャンセル)"
                                               : "置き先を指定してください";
            break;
        case GameState::Stopped:
            m_StatusLine = "停止中 再開を選択してください";
            break;
        case GameState::NoGame:
            m_StatusLine = m_Doc.m_nWinner == kNoWinner ? "新規対局は[対局]-[新規対局開始]です"
                                                        : "対局終了 " + Role(m_Doc.m_nWinner) + "の勝ち!";
            break;
        default:
            m_StatusLine.clear();
            break;
    }
    m_S.ui.Redraw();
}

std::string CMarovanView::BottomLabel() const {
    if (Flipped()) return "△" + Role(1);
    return "▲" + Role(0);
}

std::string CMarovanView::TopLabel() const {
    if (Flipped()) return "▼" + Role(0);
    return "▽" + Role(1);
}

int CMarovanView::LastMoveSquare() const {
    // A closing record (resignation and the like) leaves the marker on the move before it.
    for (int ply = std::min(m_Doc.CurrentPly(), m_Doc.MoveCount()); ply > 0; --ply) {
        const CSST& m = m_Doc.Record().m_Moves[ply - 1];
        if (m.IsOrdinary()) return m.m_nAfterPos;
        if (!IsGameEndStatus(m.m_nStatus)) return -1;
    }
    return -1;
}

std::vector<std::string> CMarovanView::MoveListTexts() const {
    std::vector<std::string> texts;
    for (const CMoveListRow& row : m_Rows) texts.push_back(RowText(row));
    return texts;
}

void CMarovanView::RebuildMoveList() {
    m_Rows = BuildMoveListRows(m_Doc);
    // The selected row is the current ply's, the same indexing SetRowNote uses.
    m_nSelectedRow = m_Doc.CurrentPly();
    m_S.ui.MoveListChanged();
}

void CMarovanView::SelectRow(int row) {
    m_nSelectedRow = row;
    m_S.ui.MoveListChanged();
}

void CMarovanView::SetRowNote(int ply, std::string eval, std::string marks) {
    // Ply 0 and plies past the last row are ignored.
    if (ply <= 0 || ply >= static_cast<int>(m_Rows.size())) return;
    m_Rows[ply].m_Eval = std::move(eval);
    m_Rows[ply].m_Marks = std::move(marks);
    m_S.ui.MoveListChanged();
}

void CMarovanView::SetComment(std::string text) {
    m_CommentBox = std::move(text);
    // Text set by the program is no user edit, so StoreEditedComment will not write it back.
    m_bCommentEdited = false;
    m_S.ui.CommentBoxChanged();
}

void CMarovanView::SetCommentBox(std::string text) {
    // The edit control hands back "\n" where the game wrote "\r\n": that is no edit.
    std::string shown = m_CommentBox;
    std::erase(shown, '\r');
    std::string typed = text;
    std::erase(typed, '\r');
    if (typed == shown) return;
    m_CommentBox = std::move(text);
    m_bCommentEdited = true;
}

void CMarovanView::StoreEditedComment() {
    // Writes to the current ply only after a user edit. The flag is cleared either way, so a
    // second call writes nothing.
    if (m_bCommentEdited) m_Doc.SetComment(m_Doc.CurrentPly(), m_CommentBox);
    m_bCommentEdited = false;
}

std::string CMarovanView::SeriesTitle() const {
    const CMarovanDoc& d = m_Doc;
    const int decided = d.m_nSeriesWins + d.m_nSeriesLosses;
    // Draws are left out of the rate: 3 wins, 1 loss and 2 draws give 75.00. With no decided game
    // the rate is 0.
    const double rate = decided > 0 ? d.m_nSeriesWins * 100.0 / decided : 0.0;
    return Format("       ＊＊＊ %d勝 %d敗 %d分 勝率:%.2f (残:%d) ＊＊＊", d.m_nSeriesWins, d.m_nSeriesLosses,
                  d.m_nSeriesDraws, rate, d.m_nSeriesRemaining);
}

void CMarovanView::SetTitle(bool series) {
    m_Title = Format("Marovan Ver%s (64bit版)", CMarovanDoc::kVersion);
    // The series score is added only when asked for and the conditions are a series.
    if (series && m_Doc.m_Cond.m_bSeries) m_Title += SeriesTitle();
    m_S.ui.SetTitle(m_Title);
}

}  // namespace marovan
