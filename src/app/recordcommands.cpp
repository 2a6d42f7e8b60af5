// The record commands of the board window: open, save, copy, paste, dropped files and the rotation.
#include <ctime>

#include "app/gameui.h"
#include "app/marovanview.h"
#include "app/usiposition.h"
#include "board/positiontext.h"
#include "board/progress.h"
#include "board/sfen.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "records/csa.h"
#include "records/ki2.h"
#include "records/kif.h"
#include "records/recordfile.h"

namespace marovan {

namespace {

// The first `lines` lines of a text, for a message box.
std::string FirstLines(const std::string& text, int lines) {
    size_t pos = 0;
    for (int i = 0; i < lines && pos != std::string::npos; ++i) {
        pos = text.find('\n', pos);
        if (pos != std::string::npos) ++pos;
    }
    return pos == std::string::npos ? text : text.substr(0, pos);
}

}  // namespace

// Shared by the loading paths. It moves to the first or last ply before the move list and graph
// are rebuilt, and matches names to players before the title is set.
void CMarovanView::AfterRecordLoaded(bool toLast) {
    m_Doc.GoToPly(toLast ? m_Doc.LastPly() : 0);
    RebuildMoveList();
    m_S.ui.GraphChanged();
    m_Doc.DetectPlayersFromNames();
    SetComment(m_Doc.Comment(m_Doc.CurrentPly()));
    SetTitle();
    UpdateStatusLine();
    m_S.ui.Redraw();
}

// Asks only when the document has unsaved changes; true means the caller may replace the record.
bool CMarovanView::ConfirmDiscard() {
    if (!m_Doc.Unsaved()) return true;
    return m_S.ui.AskYesNo("棋譜が保存されていません。破棄してもよろしいですか？");
}

void CMarovanView::OpenRecord() {
    if (!ConfirmDiscard()) return;
    Navigate(kNavStop, true);
    const auto path = m_S.ui.AskOpenPath();
    if (!path) return;
    // A failed read keeps the current record; a message is shown only if the document left error
    // text.
    if (!m_Doc.ReadFile(*path)) {
        if (!m_Doc.LastError().empty()) m_S.ui.ShowMessage(m_Doc.LastError());
        return;
    }
    AfterRecordLoaded(false);
}

void CMarovanView::SaveRecord() {
    Navigate(kNavStop, true);
    // The proposed name is derived from the current time.
    const auto path = m_S.ui.AskSavePath(m_Doc.ProposedSaveName(std::time(nullptr)).string());
    if (!path) return;
    // WithRecordExtension may change the typed name, which is why the overwrite question below
    // compares the target with it.
    std::filesystem::path target = WithRecordExtension(*path);
    // When some characters cannot be written in CP932, the user is offered the UTF-8 path if
    // Utf8RecordPath gives one; otherwise the user is only told.
    if (const int missing = m_Doc.UnwritableCharacters(target)) {
        // Said where the user looks: the output window may be closed or show errors only.
        const auto utf8 = Utf8RecordPath(target);
        const std::string lost =
            Format("棋譜にShift_JIS (CP932) で書けない文字が%d個あり、「？」に置き換わります。", missing);
        if (!utf8)
            m_S.ui.ShowMessage(lost);
        else if (m_S.ui.AskYesNo(lost + "\n代わりにUTF-8の " + utf8->filename().string() +
                                 " で保存しますか？\n(いいえ: 「？」に置き換えて保存します)"))
            target = *utf8;
    }
    // The dialog asked about the name typed, not about the one the file gets.
    std::error_code ec;
    if (target != std::filesystem::path(*path) && std::filesystem::exists(target, ec) &&
        !m_S.ui.AskYesNo(target.filename().string() + " は既に存在します。上書きしますか？"))
        return;
    std::string error;
    // Only a successful save clears the unsaved state.
    if (m_Doc.SaveFile(target, &error)) {
        m_Doc.MarkSaved();
    } else {
        m_S.ui.ShowMessage(error);
    }
}

void CMarovanView::Copy(CopyKind kind) {
    std::string text;
    switch (kind) {
        case CopyKind::Diagram:
            text = GetBoardDiagram(m_Doc.Board(), false);
            break;
        case CopyKind::Sfen:
            text = GetStandardSFEN(m_Doc.Board());
            break;
        case CopyKind::Kif:
            text = m_Doc.RecordText(RecordKind::Kif);
            break;
        case CopyKind::Ki2:
            text = m_Doc.RecordText(RecordKind::Ki2);
            break;
        case CopyKind::Ki2NoComments:
            text = m_Doc.RecordText(RecordKind::Ki2NoComments);
            break;
        case CopyKind::Csa:
            text = m_Doc.RecordText(RecordKind::Csa);
            break;
    }
    // Every kind goes through the same clipboard call, and a failed write is reported in a box.
    if (!m_S.ui.WriteClipboard(text)) m_S.ui.ShowMessage("クリップボードが開けませんでした。");
}

void CMarovanView::Paste() {
    if (!ConfirmDiscard()) return;
    Navigate(kNavStop, true);
    const auto clip = m_S.ui.ReadClipboard();
    if (!clip) {
        m_S.ui.ShowMessage("クリップボードが開けませんでした。");
        return;
    }
    const std::string& text = *clip;
    if (text.empty()) {
        m_S.ui.ShowMessage("テキストデータはありません。");
        return;
    }
    struct Kind {
        bool (*recognise)(std::string_view);
        RecordKind kind;
        const char* name;
    };
    // The kinds are tried in this order and the first recogniser that accepts the text wins, so a
    // text that both the KIF and KI2 recognisers accept loads as KIF.
    static const Kind kKinds[] = {{&RecogniseKif, RecordKind::Kif, " (KIF形式)\r\n"},
                                  {&RecogniseKi2, RecordKind::Ki2, " (KI2形式)\r\n"},
                                  {&RecogniseCsa, RecordKind::Csa, " (CSA形式)\r\n"},
                                  {&RecogniseWebRecord, RecordKind::Web, " (Yahoo形式)\r\n"}};
    // An SFEN or a USI position line is a position, whatever a record reader might make of it.
    const bool usi = RecogniseUsiPosition(text);
    for (const Kind& k : kKinds) {
        // When the text is a USI position, every record kind is skipped and control falls through
        // to the position import.
        if (usi || !k.recognise(text)) continue;
        Output(std::string("棋譜の取り込みを開始します") + k.name);
        if (!m_Doc.Load(text, k.kind)) {
            m_S.ui.ShowMessage("棋譜の取り込みに失敗しました\r\n\r\n" + FirstLines(text, 10));
            return;
        }
        AfterRecordLoaded(false);
        Output("棋譜の取り込み成功\r\n");
        return;
    }
    // A position: Black is the human and White the engine, unless the diagram does not read.
    CGameConditions before = m_Doc.m_Cond;
    m_Doc.m_Cond.m_nPlayer[0] = PlayerKind::Human;
    m_Doc.m_Cond.m_nPlayer[1] = PlayerKind::Engine;
    m_Doc.m_Cond.m_Name[0].clear();
    m_Doc.m_Cond.m_Name[1].clear();
    Output(usi ? "盤面の取り込みを開始します (SFEN)\r\n" : "盤面の取り込みを開始します\r\n");
    // SFEN or USI lines go to InitUsiPosition; anything else goes to the board diagram reader.
    if (usi ? m_Doc.InitUsiPosition(text) : m_Doc.InitDiagram(text)) {
        ShowNewPosition();
        Output("盤面の取り込み成功\r\n");
        return;
    }
    m_Doc.m_Cond = before;
    const std::string dashes = "---------------------------------------- \r\n";
    Output("クリップボードからのペースト失敗\r\n" + dashes + text + "\r\n" + dashes);
    // The box shows at most 1024 bytes of the text, while the output window gets all of it.
    m_S.ui.ShowMessage("盤面の取り込みに失敗しました\r\n\r\n" + text.substr(0, 1024));
}

bool CMarovanView::StartRecordFrom(const std::string& diagram) {
    if (!m_Doc.InitDiagram(diagram)) return false;
    ShowNewPosition();
    return true;
}

// Unlike AfterRecordLoaded, it lands on the last ply, clears both the comment and the pending
// comment, and recomputes progress for the new board.
void CMarovanView::ShowNewPosition() {
    m_Doc.GoToPly(m_Doc.LastPly());
    RebuildMoveList();
    m_S.ui.GraphChanged();
    SetComment("");
    m_PendingComment.clear();
    CalcProgress(m_Doc.Board(), true);
    UpdateStatusLine();
    m_S.ui.Redraw();
}

// Only the first path is loaded; the notice about extra files is written before the discard
// question, so it appears even when the user cancels.
void CMarovanView::DropFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (paths.size() > 1) Output("複数のファイルには対応しません。\r\n");
    Output(Format("ファイルDROP [%s]\r\n", paths[0].c_str()));
    if (!ConfirmDiscard()) return;
    Navigate(kNavStop, true);
    if (!m_Doc.ReadFile(paths[0])) {
        Output("読み込みに失敗しました。\r\n");
        if (!m_Doc.LastError().empty()) m_S.ui.ShowMessage(m_Doc.LastError());
        return;
    }
    // A dropped record opens at its last ply, while Open and Paste start at ply 0.
    AfterRecordLoaded(true);
}

void CMarovanView::RefreshAfterLoad() {
    // The engine is stopped before the view is rebuilt for the new record.
    StopEngine();
    AfterRecordLoaded(false);
}

void CMarovanView::ToggleFlip() {
    // Only the display orientation changes; the board and record stay as they are.
    m_Doc.m_bFlipped = !m_Doc.m_bFlipped;
    m_S.ui.Redraw();
}

}  // namespace marovan
