// Starting and ending games, and series of games: the new-game command, GameStart, GameEnd, the
// record files of a series and the start positions read from a file.
#include <ctime>
#include <system_error>

#include "app/gameengine.h"
#include "app/gameui.h"
#include "app/linkprovider.h"
#include "app/marovanview.h"
#include "app/settings.h"
#include "board/positiontext.h"
#include "platform/datafolder.h"
#include "platform/infowindow.h"
#include "platform/mask.h"
#include "platform/scheduler.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/uiqueue.h"

namespace marovan {

namespace {

// Formats a time as local year, two-digit month and day, an underscore, then two-digit hour,
// minute and second, so the stamps sort in time order; tm_year counts from 1900 and tm_mon from 0,
// hence the +1900 and +1.
std::string SeriesStamp(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return Format("%d%02d%02d_%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
}

// True when either side is played by kind k.
bool HasKind(const CGameConditions& c, PlayerKind k) { return c.m_nPlayer[0] == k || c.m_nPlayer[1] == k; }

}  // namespace

// Default folder for series records, a "KIF" folder in the parent of the data folder;
// SaveSeriesRecord uses it only when m_S.kifFolder is empty.
std::filesystem::path SeriesRecordFolder() { return DataFolder().parent_path() / "KIF"; }

// Stops any series waiting for its next game and asks whether to discard the current one. It then
// offers the last game's players, applies the chosen conditions, resets the series counters and
// stamp, and logs and saves the conditions. It starts the game only if the board can be set up.
void CMarovanView::NewGame() {
    m_S.scheduler.kill(kNextGameTimer);  // a series waiting for its next game ends here
    TheInfoWindow().SetWritingEnabled(true);
    // The timer is already killed and writing enabled, so declining here still ends a waiting
    // series.
    if (!ConfirmDiscard()) return;
    Navigate(kNavStop, true);
    // A record read since names its own players; the dialog offers those of the last game.
    CGameConditions offered = m_Doc.m_Cond;
    for (int side = 0; side < 2; ++side) {
        offered.m_nPlayer[side] = m_LastPlayers.m_nPlayer[side];
        offered.m_Name[side] = m_LastPlayers.m_Name[side];
        offered.m_nLevel[side] = m_LastPlayers.m_nLevel[side];
    }
    // An empty result means the dialog was cancelled; the document's conditions are then left
    // unchanged.
    auto chosen = m_S.ui.AskNewGame(offered, m_S.links.LibraryAvailable());
    if (!chosen) return;
    CMarovanDoc& d = m_Doc;
    d.m_Cond = *chosen;
    // Copied before the adjustments below; the next NewGame reads back only its players, names and
    // levels.
    m_LastPlayers = d.m_Cond;
    d.m_Cond.m_bBookSearch = false;
    // A series length below 1 becomes 1, so remaining is never negative: a series of 10 leaves 9
    // games after this one, and a single game leaves 0.
    if (d.m_Cond.m_nSeriesLength < 1) d.m_Cond.m_nSeriesLength = 1;
    d.m_nSeriesRemaining = d.m_Cond.m_bSeries ? d.m_Cond.m_nSeriesLength - 1 : 0;
    d.m_nSeriesWins = d.m_nSeriesLosses = d.m_nSeriesDraws = 0;
    // One stamp per series names every record file of that series.
    d.m_SeriesStamp = SeriesStamp(std::time(nullptr));
    if (IsMachinePlayer(d.m_Cond.m_nPlayer[0]) && IsMachinePlayer(d.m_Cond.m_nPlayer[1]))
        d.m_Cond.m_bExpectThink = false;
    // The log shows the conditions after the adjustments above.
    WriteConditions();
    if (m_S.settings) {
        d.m_Cond.WriteTo(*m_S.settings);
        m_S.settings->WriteGame();
        m_S.settings->WriteNetwork();
    }
    // If Init fails, the conditions are already logged and saved, but no game starts.
    if (!d.Init(d.m_Cond.m_nStartIdx)) return;
    m_S.ui.GraphChanged();
    GameStart();
}

// Writes every condition to the output as one CRLF-ended label and value line between two rule
// lines; enums and flags print as integers.
void CMarovanView::WriteConditions() const {
    const CGameConditions& c = m_Doc.m_Cond;
    std::string t = "対局条件 ---------------------------------\r\n";
    t += Format("                先手ID：%d\r\n", static_cast<int>(c.m_nPlayer[0]));
    t += Format("                後手ID：%d\r\n", static_cast<int>(c.m_nPlayer[1]));
    t += Format("            先手レベル：%d\r\n", c.m_nLevel[0]);
    t += Format("            後手レベル：%d\r\n", c.m_nLevel[1]);
    t += Format("  開始局面インデックス：%d\r\n", c.m_nStartIdx);
    t += Format("              定跡使用：%d\r\n", c.m_bUseBook);
    t += Format("  複数定跡の選択に読み：%d\r\n", c.m_bBookSearch);
    t += Format("              乱数使用：%d\r\n", c.m_bRandom);
    t += Format("              予測読み：%d\r\n", c.m_bExpectThink);
    t += Format("    入玉宣言勝ちルール：%d\r\n", c.m_bNyuugyoku);
    t += Format("                  先手：%s\r\n", c.m_Name[0].c_str());
    t += Format("                  後手：%s\r\n", c.m_Name[1].c_str());
    t += Format("              先手戦型：%s\r\n", c.m_Form[0].c_str());
    t += Format("              後手戦型：%s\r\n", c.m_Form[1].c_str());
    t += Format("         先手COMポート：%d\r\n", c.m_nComPort[0]);
    t += Format("         後手COMポート：%d\r\n", c.m_nComPort[1]);
    t += Format("             TCPモード：%d\r\n", c.m_nTcpMode);
    t += Format("        クライアントIP：%s\r\n", c.m_TcpClientIp.c_str());
    t += Format("    クライアントポート：%d\r\n", c.m_nTcpClientPort);
    t += Format("          サーバポート：%d\r\n", c.m_nTcpServerPort);
    t += Format("              ユーザID：%s\r\n", c.m_TcpUserName.c_str());
    // The log is a file: the password never goes there.
    t += Format("            パスワード：%s\r\n", std::string(kMaskedPassword).c_str());
    t += Format("      パスワードを保存：%d\r\n", c.m_bTcpKeepPasswd);
    t += Format("         TCP拡張モード：%d\r\n", c.m_bTcpExtMode);
    t += Format("        GameNameモード：%d\r\n", c.m_nTcpGameNameMode);
    t += Format("              GameName：%s\r\n", c.m_TcpGameName.c_str());
    t += Format("              連続対局：%d\r\n", c.m_bSeries);
    t += Format("            連続対局数：%d\r\n", c.m_nSeriesLength);
    t += Format("          開始局面指定：%d\r\n", c.m_bFixedStartPositions);
    t += Format("      棋譜コメント出力：%d\r\n", c.m_bKifCommentDisp);
    t += "------------------------------------------\r\n";
    Output(t);
}

// m_StartPositions keeps its read position between calls, so each call continues after the last
// board read. Lines starting with '#' are skipped even inside a board, and lines before "<BOARD>"
// are ignored. Lines up to "</BOARD>" are collected, each ending in "\n". Returns nullopt at end
// of stream, for a board with no closing tag, or after reporting a diagram that does not parse.
std::optional<std::string> CMarovanView::ReadNextStartPosition() {
    std::string line, diagram;
    bool inside = false;
    while (std::getline(m_StartPositions, line)) {
        if (line.rfind("#", 0) == 0) continue;
        if (!inside) {
            // rfind(x, 0) == 0 is a prefix test; anything after "<BOARD>" on its line is dropped.
            inside = line.rfind("<BOARD>", 0) == 0;
            continue;
        }
        if (line.rfind("</BOARD>", 0) == 0) {
            // A scratch board only checks that the diagram parses; it is discarded and the text is
            // returned.
            auto board = std::make_unique<CBoard>();
            if (!BoardInit(*board, diagram)) {
                OutputError(Format("[%s]はうまく読みこめませんでした。\r\n", diagram.c_str()));
                return std::nullopt;
            }
            return diagram;
        }
        diagram += line + "\n";
    }
    return std::nullopt;
}

// Opens a link for each serial side that has none, and a fresh library link whenever either side
// is Library. On the first failure it reports and returns false, leaving links opened earlier in
// place. Clearing m_RetiredLinks first destroys the links closed since the previous call.
bool CMarovanView::OpenLinks() {
    m_RetiredLinks.clear();
    const CGameConditions& c = m_Doc.m_Cond;
    for (int side = 0; side < 2; ++side) {
        // A serial port already open is kept across games.
        if (c.m_nPlayer[side] != PlayerKind::Serial || m_pSerial[side]) continue;
        m_pSerial[side] = m_S.links.OpenSerial(c.m_nComPort[side]);
        if (!m_pSerial[side]) {
            OutputError(Format("COM PORT初期化失敗[COM%d]\r\n", c.m_nComPort[side]));
            return false;
        }
        // Captures side so each port's lines reach OnSerialReceived with its own index; the int
        // argument is ignored.
        m_pSerial[side]->SetLineHandler(
            [this, side](const std::string& line, int) { OnSerialReceived(side, line); });
    }
    if (HasKind(c, PlayerKind::Library)) {
        // The library is initialised for every game, also when the last one was only stopped.
        if (m_pLibrary) {
            m_pLibrary->Close();
            m_RetiredLinks.push_back(std::move(m_pLibrary));
        }
        // From the record's start: the library replays the record's moves from there.
        m_pLibrary = m_S.links.OpenLibrary(m_Doc.StartBoard());
        if (!m_pLibrary) {
            OutputError("【SIKOU.DLL】 初期化失敗\r\n");
            return false;
        }
        m_pLibrary->SetLineHandler(
            [this](const std::string& line, int value) { OnLibraryReceived(line, value); });
    }
    return true;
}

// Closes both serial ports, and the library link when library is true, skipping null ones. Each
// closed link is moved into m_RetiredLinks rather than destroyed here, leaving its member null so
// OpenLinks opens it again.
void CMarovanView::CloseLinks(bool library) {
    auto retire = [this](std::unique_ptr<ILineLink>& link) {
        if (!link) return;
        link->Close();
        m_RetiredLinks.push_back(std::move(link));
    };
    for (auto& port : m_pSerial) retire(port);
    if (library) retire(m_pLibrary);
}

// Marks a game as started and logs its start. With m_nNetworkState at 0 and a network side, it
// either reuses the connection for a later series game or connects, then returns early. The common
// start below runs only when entered with a non-zero network state or with no network side.
void CMarovanView::GameStart() {
    m_bGameStarted = true;
    CMarovanDoc& d = m_Doc;
    const CGameConditions& c = d.m_Cond;
    Output("■ 対局開始処理 -------------------- \r\n", colour::kTeal);
    m_S.engine.ClearTables();
    SetTitle(true);
    // True only before StartNextGame's first decrement: a series of 4 is at 3 remaining during its
    // first game. A single game (length 1, remaining 0) also counts as first.
    const bool firstGame = d.m_nSeriesRemaining == c.m_nSeriesLength - 1;
    if (d.m_nNetworkState == 0) {
        if (c.m_bSeries) TheInfoWindow().Clear();
        // Only the first game of a fixed-position series reopens the file from its start; close
        // and clear reset the stream's state. Later games read on in StartNextGame.
        if (HasKind(c, PlayerKind::TcpServer) && c.m_bSeries && firstGame && c.m_bFixedStartPositions) {
            m_StartPositions.close();
            m_StartPositions.clear();
            m_StartPositions.open(m_S.startPositionFile, std::ios::binary);
            if (!m_StartPositions) {
                OutputError("[EvenBoard.txt]がオープンできませんでした\r\n");
                return;
            }
            const auto diagram = ReadNextStartPosition();
            if (!diagram) {
                OutputError("開始盤面ファイルから次の盤面の読み込みに失敗しました\r\n");
                return;
            }
            // Kept so the second game from this position can reuse it.
            if (!d.InitDiagram(*diagram)) return;
            m_StartDiagram = *diagram;
        }
        const bool client = HasKind(c, PlayerKind::TcpClient), server = HasKind(c, PlayerKind::TcpServer);
        // A shogi server in standard mode closes the connection after each game: log in anew.
        const bool reconnect = client && c.m_nTcpMode == 0 && !m_Csa.m_bExtendedConfirmed;
        if (c.m_bSeries && !firstGame && (client || server) && m_pNetwork && !reconnect) {
            if (client && m_Csa.m_bExtendedConfirmed) {
                d.m_nNetworkState = csa::kClientWaitSummary;
                // In mode 0 the game is requested anew. Otherwise %%GAME is resent with the side
                // mark, flipped between "+" and "-" when the opponent accepts any mark and side
                // change is on.
                if (c.m_nTcpGameNameMode == 0) {
                    RequestGame();  // the mark follows the sides, exchanged after every game
                } else {
                    if (d.m_bOpponentMarkAny && c.m_bTcpChangeSide)
                        d.m_SideMark = d.m_SideMark == "+" ? "-" : "+";
                    m_pNetwork->SendLine("%%GAME " + d.m_SelectedGameName + " " + d.m_SideMark);
                    Output("TCP:【拡張モード】GameName送信完了->対局待ち\r\n");
                    m_StatusLine = "TCP:【拡張モード】GameName送信完了->対局待ち";
                }
            } else if (client) {
                d.m_nNetworkState = csa::kClientWaitLogin;
                m_Csa.m_bLoggedIn = false;
                // One-shot timer: after 1000 ms it sends LOGIN, reading the conditions as they are
                // when it fires. It reports an error if there is no connection or the send fails.
                m_S.scheduler.start(kLoginTimer, 1000, false, [this] {
                    const CGameConditions& cc = m_Doc.m_Cond;
                    if (!m_pNetwork ||
                        !m_pNetwork->SendLine("LOGIN " + cc.m_TcpUserName + " " + cc.m_TcpPassword))
                        OutputError("TCP:ログイン 送信エラー\r\n");
                });
            } else {
                d.m_nNetworkState = csa::kServerWaitLogin;
            }
            return;
        }
        if (client || server) {
            if (!ConnectNetwork(client)) {
                OutputError("TCP初期化失敗\r\n");
                return;
            }
            d.m_nNetworkState = client ? csa::kClientWaitLogin : csa::kServerWaitLogin;
            return;
        }
    }
    // Set only for a series, and not in TCP mode 0 when the first side is a TCP server or the
    // second side is any network player.
    m_bContinuousGames =
        c.m_bSeries &&
        !(c.m_nTcpMode == 0 && (c.m_nPlayer[0] == PlayerKind::TcpServer || IsNetworkPlayer(c.m_nPlayer[1])));
    RebuildMoveList();
    m_S.ui.GraphChanged();
    m_PredictSlot = CSST::Invalid();
    m_S.ui.Redraw();
    d.m_StartDate = RecordDate(std::time(nullptr));
    std::string t = "■■■■■■　対局開始　■■■■■■\r\n";
    t += "　先手：" + d.PlayerName(0) + "\r\n";
    t += "　後手：" + d.PlayerName(1) + "\r\n";
    t += "　開始日時：" + d.m_StartDate + "\r\n";
    t += "　開始盤面：\r\n" + GetBoardDiagram(d.Board(), false) + "\r\n";
    if (c.m_bSeries)
        t += Format("【連続通信対局】 残り回数[%d]  %d勝 %d敗 %d分\r\n", d.m_nSeriesRemaining,
                    d.m_nSeriesWins, d.m_nSeriesLosses, d.m_nSeriesDraws);
    Output(t);
    // Links open after the start text is logged; on failure m_bGameStarted stays true but no turn
    // is started.
    if (!OpenLinks()) return;
    RestartTurnTimer();
    d.SetStateForSideToMove(true);
    StartSideToMove();
    UpdateStatusLine();
    SetComment("");
    m_PendingComment.clear();
}

void CMarovanView::SaveSeriesRecord() {
    const CMarovanDoc& d = m_Doc;
    // Counts games begun, including this one: a series of 10 with 9 remaining saves game 1, and
    // with 8 remaining game 2.
    const int number = d.m_Cond.m_nSeriesLength - d.m_nSeriesRemaining;
    // m_nWinner & 1 picks the winning side. The word marks a draw with no winner, a win when that
    // side is Engine, and a loss otherwise.
    const char* word = d.m_nWinner == kNoWinner                                    ? "分"
                       : d.m_Cond.m_nPlayer[d.m_nWinner & 1] == PlayerKind::Engine ? "勝"
                                                                                   : "負";
    const std::filesystem::path folder = m_S.kifFolder.empty() ? SeriesRecordFolder() : m_S.kifFolder;
    // Game 3 gives "<stamp>_003_<word>.kif"; %03d keeps the numbers sorting up to 999.
    const std::filesystem::path file =
        folder / Format("%s_%03d_%s.kif", d.m_SeriesStamp.c_str(), number, word);
    Output(Format("KIFファイル保存 [%s]\r\n", file.string().c_str()));
    // The folder is made on first use; a record that cannot be written is reported and the series goes on.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !WriteTextFile(file, d.RecordText(RecordKind::Kif))) {
        OutputError(Format("KIFファイル[%s]が書き込みオープンできません。\r\n", file.string().c_str()));
    }
}

// Stops the engine, clears the game and network states, logs the statistics and the record, saves
// it for a series, and closes the links. If series games remain, it swaps sides and schedules
// StartNextGame.
void CMarovanView::GameEnd() {
    CMarovanDoc& d = m_Doc;
    Output("CMarovanView::GameEnd() 対局終了処理\r\n", colour::kTeal);
    TheInfoWindow().SetWritingEnabled(true);
    StopEngine();
    d.m_nState = GameState::NoGame;
    d.m_nNetworkState = 0;
    // Guarded against zero predictions; integer division rounds down, so 7 of 9 gives 77.
    const int percent = d.m_nPredictCount > 0 ? d.m_nPredictHits * 100 / d.m_nPredictCount : 0;
    std::string t =
        Format("相手の手予想 正解数:%d/%d (%d%%)\r\n", d.m_nPredictHits, d.m_nPredictCount, percent);
    // Clocks are seconds shown as minutes and seconds: 125 prints as 2:05.
    t += Format("消費時間：　先手:%d:%02d 後手:%d:%02d\r\n", d.m_nClock[0] / 60, d.m_nClock[0] % 60,
                d.m_nClock[1] / 60, d.m_nClock[1] % 60);
    d.m_EndDate = RecordDate(std::time(nullptr));
    t += "終了日時：" + d.m_EndDate + "\r\n■■■■■■　対局終了　■■■■■■\r\n";
    if (d.m_Cond.m_bSeries)
        t += Format("連続通信対局 %d勝 %d敗 %d分\r\n", d.m_nSeriesWins, d.m_nSeriesLosses, d.m_nSeriesDraws);
    t += "\r\n" + d.RecordText(RecordKind::Kif) + "\r\n";
    Output(t);
    if (d.m_Cond.m_bSeries) SaveSeriesRecord();
    // The library is ended whenever it played, not only when it played both sides.
    const bool library = HasKind(d.m_Cond, PlayerKind::Library);
    CloseLinks(library);
    Output("シリアルポートCLOSE完了\r\n", colour::kTeal);
    if (library) Output("【SIKOU.DLL」 終了処理完了\r\n", colour::kTeal);
    UpdateStatusLine();
    // A single game, or the last game of a series, ends here.
    if (!d.m_Cond.m_bSeries || d.m_nSeriesRemaining <= 0) return;

    d.SwapSides();
    // Pauses only when the second side after the swap is serial and the first is not.
    const bool pause =
        d.m_Cond.m_nPlayer[0] != PlayerKind::Serial && d.m_Cond.m_nPlayer[1] == PlayerKind::Serial;
    // The next game starts from the timer or the queue, after the handler that ended this one is done.
    if (pause)
        m_S.scheduler.start(kNextGameTimer, kSeriesPauseMs, false, [this] { StartNextGame(); });
    else
        m_S.queue.post([this] { StartNextGame(); });
}

void CMarovanView::StartNextGame() {
    CMarovanDoc& d = m_Doc;
    if (d.m_nState != GameState::NoGame || d.m_nSeriesRemaining <= 0)
        return;  // a new game was chosen meanwhile
    // Decremented before each later game starts, so remaining counts games not yet begun.
    --d.m_nSeriesRemaining;
    const bool fixed = d.m_Cond.m_bFixedStartPositions && HasKind(d.m_Cond, PlayerKind::TcpServer);
    // Each start position is played twice, once from either side.
    if (fixed && (d.m_nSeriesWins + d.m_nSeriesLosses + d.m_nSeriesDraws) % 2 == 0) {
        auto diagram = ReadNextStartPosition();
        if (!diagram) {
            // At end of file, clear() resets the eof and fail bits so seekg can rewind; the file
            // is read from the top once more.
            Output("＝＝＝開始盤面ファイルの先頭から再実行\r\n");
            m_StartPositions.clear();
            m_StartPositions.seekg(0);
            diagram = ReadNextStartPosition();
            if (!diagram) {
                OutputError("開始盤面ファイルから次の盤面の読み込みに失敗しました\r\n");
                return;
            }
        }
        m_StartDiagram = *diagram;
    }
    // Without fixed positions, or when the stored diagram fails, the board starts from index 0
    // rather than the chosen m_nStartIdx.
    if (!fixed || !d.InitDiagram(m_StartDiagram)) d.Init(0);
    Output("対局開始\r\n", colour::kTeal);
    GameStart();
}

}  // namespace marovan
