// The game-record analysis with the scripted engine: notes, marks, rows, the closing line with the
// measured benchmark, and the commands that end a running analysis.
#include "app/kifanalysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/benchmark.h"
#include "app/game_harness.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "platform/infowindow.h"

namespace marovan::test {
namespace {

const char* const kMoves[6] = {"7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e"};

// A human game of the six moves, then Black resigns; each move shows `eval` when not 0.
void PlayRecord(GameHarness& h, int eval = 0) {
    h.doc.m_Cond = GameHarness::Players(PlayerKind::Human, PlayerKind::Human);
    h.doc.Init(0);
    h.view->GameStart();
    for (const char* usi : kMoves) {
        CSST m;
        auto copy = std::make_unique<CBoard>(h.doc.Board());
        ASSERT_TRUE(ReadUsiMove(*copy, usi, m));
        m.m_nResultScore = static_cast<int16_t>(eval);
        h.view->DoMove(m, 0);
    }
    h.view->Resign();
}

// The results for the six moves (scores in Black's view), by the number of moves played before:
// 1 even, 2 a loss of 650 for White, 3 a loss of 350 for Black, 4 a book move, 5 the only move,
// 6 a mate found.
CSearchResult Verdicts(const CSearchRequest& r) {
    const size_t n = r.m_Moves.size();
    EXPECT_TRUE(r.m_FixedSST.IsOrdinary());
    EXPECT_EQ(GetUsiMove(r.m_FixedSST), kMoves[n]);
    static const char* const kBest[6] = {"7g7f", "8c8d", "7i6h", "8c8d", "2f2e", "8d8e"};
    static const int kBestScore[6] = {50, 0, 100, 0, 0, -29999};
    static const int kFixedScore[6] = {50, 650, -250, 0, 0, -29999};
    CSearchResult res = PlayUsi(r, kBest[n], kBestScore[n]);
    res.m_bHaveFixedScore = true;
    res.m_nFixedScore = kFixedScore[n];
    res.m_bBookMove = n == 3;
    if (n == 3) res.m_BookNote = "###[定跡候補] " + GetString(r.m_FixedSST) + " [定跡](3/5) 勝率:0.600\r\n";
    res.m_bOnlyMove = n == 4;
    res.m_bMateFound = n == 5;
    return res;
}

struct AnalysisHarness : GameHarness {
    AnalysisHarness()
        : analysis(doc, *view, CViewServices{ui, queue, scheduler, engine, links, nullptr, {}},
                   [this] { return scheduler.now(); }) {
        engine.m_Nps = [](int threads) { return threads == 1 ? uint64_t{100000} : uint64_t{170000}; };
        engine.m_nThreads = 2;
    }
    void Run(bool fromCurrent = false) {
        analysis.Form().SetStartFromCurrent(fromCurrent);
        analysis.Form().Start();
        Pump();
    }
    CKifAnalysis analysis;
};

// The row without its evaluation and marks: what the analysis must leave as it is.
std::string RowHead(CMoveListRow row) {
    row.m_Eval.clear();
    row.m_Marks.clear();
    return RowText(row);
}

TEST(KifAnalysis, NotesMarksAndTheClosingLineOnALoadedRecord) {
    GameHarness played;
    PlayRecord(played);
    AnalysisHarness h;
    h.ui.m_Clipboard = played.doc.RecordText(RecordKind::Kif);
    h.view->Paste();
    h.engine.m_Script = &Verdicts;
    COutputCapture capture;
    h.Run();

    ASSERT_FALSE(h.analysis.Running());
    EXPECT_FALSE(h.analysis.Form().Running());
    EXPECT_EQ(h.engine.m_Requests.size(), 6u);
    EXPECT_EQ(h.doc.Comment(1), "#指し手[50] " + GetString(h.doc.Record().m_Moves[0]));
    EXPECT_EQ(h.doc.Comment(2).rfind("#指し手[650] 悪手 ", 0), 0u) << h.doc.Comment(2);
    EXPECT_NE(h.doc.Comment(2).find("\r\n#推奨手[0] "), std::string::npos);
    EXPECT_EQ(h.doc.Comment(3).rfind("#指し手[-250] 疑問 ", 0), 0u) << h.doc.Comment(3);
    // A book move: the book's candidates, then the note naming the move.
    EXPECT_EQ(h.doc.Comment(4), "###[定跡候補] " + GetString(h.doc.Record().m_Moves[3]) +
                                    " [定跡](3/5) 勝率:0.600\r\n#定跡手 " +
                                    GetString(h.doc.Record().m_Moves[3]));
    EXPECT_EQ(h.doc.Comment(5), "#1手のみ");
    EXPECT_EQ(h.doc.Comment(6).rfind("### 詰み\r\n#指し手[-29999] ", 0), 0u) << h.doc.Comment(6);
    // The benchmark searched once on one thread and once on two: both figures measured.
    EXPECT_EQ(h.engine.m_BenchThreads, (std::vector<int>{1, 2}));
    EXPECT_TRUE(capture.Contains("【zaベンチ】 1スレッド:100  2スレッド:170\r\n"));
    const std::string closing = "\r\n#棋譜解析 Marovan v.3.6.0(Win) Lv.7 2コア zaベンチ:170";
    ASSERT_GE(h.doc.Comment(6).size(), closing.size());
    EXPECT_EQ(h.doc.Comment(6).substr(h.doc.Comment(6).size() - closing.size()), closing);
    EXPECT_EQ(h.view->CommentBox(), h.doc.Comment(6));
    EXPECT_EQ(h.doc.CurrentPly(), 6);
    EXPECT_EQ(h.ui.m_Messages.back(), "棋譜解析が終了しました");
    // The graph has the best scores.
    EXPECT_EQ(h.doc.Eval(2), 0);
    EXPECT_EQ(h.doc.Eval(3), 100);

    const std::vector<std::string> rows = h.view->MoveListTexts();
    EXPECT_EQ(rows[2].substr(rows[2].size() - 11), "    650 悪");
    EXPECT_EQ(rows[3].substr(rows[3].size() - 11), "   -250 疑");
    EXPECT_EQ(rows[4].substr(rows[4].size() - 11), "        定");
    // Rows keep their layout: the analysed record read back shows the same list.
    AnalysisHarness again;
    again.ui.m_Clipboard = h.doc.RecordText(RecordKind::Kif);
    again.view->Paste();
    EXPECT_EQ(again.view->MoveListTexts(), rows);
}

TEST(KifAnalysis, RowsOfAJustPlayedRecordKeepTheirHead) {
    AnalysisHarness h;
    PlayRecord(h, 123);
    std::vector<std::string> heads;
    for (const CMoveListRow& row : h.view->MoveListRows()) heads.push_back(RowHead(row));
    h.engine.m_Script = &Verdicts;
    h.Run();
    const auto& rows = h.view->MoveListRows();
    ASSERT_EQ(rows.size(), heads.size());
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(RowHead(rows[i]), heads[i]) << i;
    EXPECT_EQ(rows[2].m_Eval + rows[2].m_Marks, "    650 悪");
    EXPECT_EQ(rows[4].m_Eval + rows[4].m_Marks, "        定");
    EXPECT_EQ(rows[5].m_Eval, "    123");  // the only move leaves its row alone
}

TEST(KifAnalysis, ReanalysisReplacesOnlyTheNoteLines) {
    AnalysisHarness h;
    PlayRecord(h);
    h.doc.SetComment(2, "序盤の分かれ道\r\n#古い解析\r\n  #字下げは残る  \r\n");
    h.engine.m_Script = &Verdicts;
    h.Run();
    const std::string first = h.doc.Comment(2);
    EXPECT_EQ(first.rfind("序盤の分かれ道\r\n  #字下げは残る\r\n#指し手[650] 悪手 ", 0), 0u) << first;
    const std::string last = h.doc.Comment(6);
    const std::string book = h.doc.Comment(4);
    h.Run();
    EXPECT_EQ(h.doc.Comment(2), first);
    EXPECT_EQ(h.doc.Comment(4), book);  // the book's candidates are not doubled
    EXPECT_EQ(h.doc.Comment(6), last);  // one closing line, not two
}

TEST(KifAnalysis, RefusedStarts) {
    struct Case {
        bool record;
        bool fromCurrent;
        const char* message;
    } cases[] = {{false, false, "棋譜が読み込まれていません"},
                 {true, true, "最終局面です。解析対象がありません。"}};
    for (const Case& c : cases) {
        AnalysisHarness h;
        if (c.record) PlayRecord(h);  // the record stands at its last ply
        h.engine.m_Script = &Verdicts;
        h.Run(c.fromCurrent);
        ASSERT_FALSE(h.ui.m_Messages.empty());
        EXPECT_EQ(h.ui.m_Messages.back(), c.message);
        EXPECT_TRUE(h.engine.m_Requests.empty());
        EXPECT_FALSE(h.analysis.Form().Running());
        EXPECT_TRUE(h.analysis.Form().CanStart());
        EXPECT_FALSE(h.analysis.Running());
    }
}

TEST(KifAnalysis, FromTheShownPositionOnly) {
    AnalysisHarness h;
    PlayRecord(h);
    h.view->Navigate(1000 + 4);
    h.engine.m_Script = &Verdicts;
    h.Run(true);
    EXPECT_EQ(h.engine.m_Requests.size(), 2u);
    EXPECT_TRUE(h.doc.Comment(3).empty());
    EXPECT_EQ(h.doc.Comment(5), "#1手のみ");
}

// Commands that change the record or use the engine end a running analysis first; a result on its
// way then lands nowhere.
TEST(KifAnalysis, CommandsEndARunningAnalysis) {
    GameHarness other;
    PlayRecord(other);
    const std::string pasted = other.doc.RecordText(RecordKind::Kif);
    struct Command {
        const char* name;
        std::function<void(AnalysisHarness&)> run;
    } commands[] = {
        {"paste",
         [&](AnalysisHarness& h) {
             h.ui.m_Clipboard = pasted;
             h.view->Paste();
         }},
        {"new game",
         [](AnalysisHarness& h) {
             h.ui.m_NewGame = GameHarness::Players(PlayerKind::Human, PlayerKind::Human);
             h.view->NewGame();
         }},
        {"resume", [](AnalysisHarness& h) { h.view->Resume(); }},
        {"navigation", [](AnalysisHarness& h) { h.view->Navigate(-1); }},
        {"answer", [](AnalysisHarness& h) { h.view->AnswerNextMove(); }},
    };
    for (const Command& c : commands) {
        AnalysisHarness h;
        PlayRecord(h);
        h.Run();
        ASSERT_TRUE(h.analysis.Running()) << c.name;
        EXPECT_EQ(h.analysis.Form().Status(), "棋譜解析中");
        ASSERT_EQ(h.engine.m_Requests.size(), 1u);
        // The result is on its way when the command comes.
        h.engine.Answer(Verdicts(h.engine.m_Requests[0]));
        c.run(h);
        h.Pump();
        EXPECT_FALSE(h.analysis.Running()) << c.name;
        EXPECT_FALSE(h.analysis.Form().Running()) << c.name;
        EXPECT_EQ(h.analysis.Form().Status(), "") << c.name;
        for (int ply = 0; ply <= h.doc.LastPly(); ++ply)
            EXPECT_EQ(h.doc.Comment(ply).find("#指し手"), std::string::npos) << c.name << " ply " << ply;
    }
}

TEST(KifAnalysis, StopFinishesTheDialog) {
    AnalysisHarness h;
    PlayRecord(h);
    h.Run();
    EXPECT_TRUE(h.analysis.Form().CanStop());
    EXPECT_FALSE(h.analysis.Form().CanStart());
    h.Advance(65000);
    EXPECT_EQ(h.analysis.Form().ElapsedText(), "1:05 / 1:05");
    COutputCapture capture;
    h.analysis.Form().Stop();
    h.engine.Answer(Verdicts(h.engine.m_Requests[0]));
    h.Pump();
    EXPECT_FALSE(h.analysis.Running());
    EXPECT_TRUE(h.analysis.Form().CanStart());
    EXPECT_TRUE(capture.Contains("棋譜解析終了:::::::::::::::::::::::::\r\n"));
    EXPECT_TRUE(h.doc.Comment(1).empty());
    // The dialog's timer has ended with the analysis.
    EXPECT_FALSE(h.scheduler.isRunning(CKifAnalysisForm::kTimer));
}

// The root search leaves out moves it never plays (a bishop that could promote and does not): such a
// recorded move is worth the best reply to it, not the best move's score.
TEST(KifAnalysis, ARecordedMoveTheSearchLeftOutIsScoredByTheReply) {
    AnalysisHarness h;
    h.ui.m_Clipboard = "V2.2\r\nPI\r\n+\r\n+7776FU\r\n-3334FU\r\n+8833KA\r\n-2233KA\r\n";
    h.view->Paste();
    ASSERT_EQ(h.doc.MoveCount(), 4);
    h.engine.m_Script = [](const CSearchRequest& r) {
        static const char* const kBest[4] = {"7g7f", "3c3d", "2g2f", "2b3c"};
        static const int kScore[4] = {0, 0, 24, -2174};
        const size_t n = r.m_Moves.size();
        CSearchResult res = PlayUsi(r, kBest[n], kScore[n]);
        // The recorded 8h3c is not among the searched root moves.
        res.m_bHaveFixedScore = r.m_FixedSST.IsValid() && n != 2;
        res.m_nFixedScore = res.m_nScore;
        return res;
    };
    std::vector<CAnalysedMove> moves;
    h.analysis.m_OnMove = [&moves](const CAnalysedMove& m) { moves.push_back(m); };
    h.Run();
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(GetUsiMove(moves[2].m_Move), "8h3c");
    EXPECT_TRUE(moves[2].m_bScored);
    EXPECT_EQ(moves[2].m_nScore, -2174);
    EXPECT_EQ(moves[2].m_Mark, "悪手");
}

TEST(KifAnalysisForm, TheTablesAreClearedOnlyAfterTheSearchStopped) {
    CManualUiQueue queue;
    CVirtualScheduler scheduler;
    CScriptedEngine engine(queue);
    CKifAnalysisForm form(scheduler, engine, nullptr, [] { return int64_t{0}; });
    engine.SetThinking();
    form.Start();
    EXPECT_EQ(engine.m_nClearedWhileThinking, 0);
}

TEST(KifAnalysisForm, LevelsOneToThirty) {
    CManualUiQueue queue;
    CVirtualScheduler scheduler;
    CScriptedEngine engine(queue);
    CKifAnalysisForm form(scheduler, engine, nullptr, [] { return int64_t{0}; });
    const std::vector<std::string> items = form.LevelItems();
    ASSERT_EQ(items.size(), 30u);
    EXPECT_EQ(items.front(), "Lv1");
    EXPECT_EQ(items.back(), "Lv30");
    form.SetLevel(30);
    EXPECT_EQ(form.Level(), 30);
    form.SetLevel(31);
    EXPECT_EQ(form.Level(), 30);
}

TEST(ZaBench, MeasuresOneAndNThreads) {
    CManualUiQueue queue;
    CScriptedEngine engine(queue);
    engine.m_Nps = [](int threads) { return threads == 1 ? uint64_t{100000} : uint64_t{170000}; };
    for (int threads : {1, 4}) {
        engine.m_nThreads = threads;
        engine.m_BenchThreads.clear();
        COutputCapture capture;
        const int figure = RunZaBench(engine);
        EXPECT_EQ(figure, threads == 1 ? 100 : 170);
        EXPECT_EQ(engine.m_BenchThreads, (threads == 1 ? std::vector<int>{1} : std::vector<int>{1, 4}));
        EXPECT_TRUE(capture.Contains(BenchLine(100, threads, figure) + "\r\n")) << capture.Text();
    }
    EXPECT_EQ(BenchLine(100, 2, 170), "【zaベンチ】 1スレッド:100  2スレッド:170");
}

// The menu command takes the engine from a game that is thinking: the game stops first.
TEST(ZaBench, TheCommandStopsAThinkingGameFirst) {
    GameHarness h;
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Engine, PlayerKind::Human);
    h.view->NewGame();
    h.Pump();
    ASSERT_EQ(h.view->State(), GameState::EngineThinking);
    ASSERT_TRUE(h.engine.IsThinking());
    h.engine.m_Nps = [](int) { return uint64_t{250000}; };
    EXPECT_EQ(ZaBenchCommand(*h.view, h.engine), 250);
    EXPECT_EQ(h.view->State(), GameState::Stopped);
    EXPECT_FALSE(h.engine.IsThinking());
}

}  // namespace
}  // namespace marovan::test
