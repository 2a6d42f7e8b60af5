// The external-library adapter: the kifu and answer encodings, loading only from the program's own
// folder, whole requests through a real library built from our board code, and libraries that
// misbehave.
#include "search/sikouadapter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "platform/datafolder.h"
#include "platform/infowindow.h"
#include "platform/uiqueue.h"
#include "support/board_fixture.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Holds one subfolder per built test library variant (for example full and noend), each with its
// own sikou.so.
const fs::path kLibs = MAROVAN_TEST_LIBS;

// A kifu entry is two bytes: the destination code, plus 100 when the move promotes, then the
// source code. Squares are coded as (rank - 1) * 9 + file, so Sq(5, 5) gives 36 + 5 = 41 and Sq(7,
// 7) gives 54 + 7 = 61. The promotion to Sq(7, 6) therefore gives 52 + 100 = 152 followed by 61. A
// drop's source is above 100, here 105 for the gold.
TEST(SikouEncoding, KifuEntriesOfDropsAndPromotions) {
    CSST drop;
    drop.m_nSrcOwner = 0;
    drop.m_nSrcPos = kInHand;
    drop.m_nSrcKind = kGold;
    drop.m_nAfterPos = static_cast<uint8_t>(Sq(5, 5));
    EXPECT_EQ(SikouKifuEntry(drop), (std::array<uint8_t, 2>{41, 105}));

    CSST promote;
    promote.m_nSrcOwner = 0;
    promote.m_nSrcPos = static_cast<uint8_t>(Sq(7, 7));
    promote.m_nSrcKind = kSilver;
    promote.m_nAfterPos = static_cast<uint8_t>(Sq(7, 6));
    promote.m_bAfterNari = 1;
    EXPECT_EQ(SikouKifuEntry(promote), (std::array<uint8_t, 2>{152, 61}));

    // Every code from 1 to 81 survives the round trip through both conversions, and every code
    // outside that range becomes -1.
    for (int code = 1; code <= 81; ++code) EXPECT_EQ(SikouSquare(SikouBoardSquare(code)), code);
    for (int code : {-1, 0, 82, 99, 255}) EXPECT_EQ(SikouBoardSquare(code), -1);
}

// An answer carries the evaluation shifted by kSikouEvalOffset, a source code, a destination code
// and a promotion flag. In place of the evaluation, special values stand for resigning, a draw and
// a win declaration; these give % texts with evaluation 0. An evaluation beyond the score range is
// clamped, so 2000000000 gives 30000.
TEST(SikouEncoding, AnswersBecomeCsaTextsWithTheirEvaluation) {
    CBoard b;
    // The silver on 4d can promote on 4c and the dragon on 2b is already promoted, so both the set
    // and the unset promotion flag are exercised.
    ASSERT_TRUE(SetupFromTokens(b, "+OU59 -OU51 +GI77 +GI44 +KI00 -FU00 +RY22", 0));
    struct Case {
        CSikouAnswer answer;
        const char* text;
        int eval;
    } cases[] = {
        {{kSikouEvalOffset, 61, 52, 0}, "+7776GI", 0},
        {{kSikouEvalOffset + 250, 31, 22, 1}, "+4443NG", 250},
        {{kSikouEvalOffset - 40, 105, 41, 0}, "+0055KI", -40},
        {{kSikouEvalOffset, 11, 10, 1}, "+2212RY", 0},  // already promoted: the promoted name
        {{kSikouResign, 0, 0, 0}, "%TORYO", 0},
        {{kSikouDraw, 0, 0, 0}, "%HIKIWAKE", 0},
        {{kSikouDeclare, 0, 0, 0}, "%KACHI", 0},
        {{2000000000, 61, 52, 0}, "+7776GI", 30000},  // the evaluation stays a score
    };
    for (const Case& c : cases) {
        const CSikouReply r = ConvertSikouAnswer(b, c.answer);
        EXPECT_EQ(r.m_Text, c.text) << c.text;
        EXPECT_EQ(r.m_nEval, c.eval) << c.text;
        EXPECT_EQ(r.m_Error, "") << c.text;
    }
}

// The range, flag and side-to-move checks leave the text empty. Once the source names a real piece
// of the side to move, the text is built and kept even when the move then proves illegal, as in
// the +7775GI case.
TEST(SikouEncoding, BadAnswersAreReportedBeforeTheBoardIsRead) {
    CBoard b;
    ASSERT_TRUE(SetupFromTokens(b, "+OU59 -OU51 +GI77 +KI00 -FU00", 0));
    struct Case {
        CSikouAnswer answer;
        const char* error;
        const char* text;
    } cases[] = {
        {{kSikouEvalOffset, -5, 52, 0}, "移動元が範囲外", ""},
        {{kSikouEvalOffset, 100000, 52, 0}, "移動元が範囲外", ""},
        {{kSikouEvalOffset, 108, 52, 0}, "移動元が範囲外", ""},  // 108 - 0: the king is never dropped
        {{kSikouEvalOffset, 61, 82, 0}, "移動先が範囲外", ""},
        {{kSikouEvalOffset, 61, 52, 7}, "成りの指定が不正", ""},
        {{kSikouEvalOffset, 62, 53, 0}, "移動元に手番の駒がない", ""},
        {{kSikouEvalOffset, 5, 14, 0}, "移動元に手番の駒がない", ""},  // White's king
        {{kSikouEvalOffset, 61, 43, 0}, "合法手ではない", "+7775GI"},
        {{kSikouEvalOffset, 107, 41, 0}, "合法手ではない", "+0055HI"},  // no rook in hand
        {{kSikouEvalOffset, 61, 70, 1}, "合法手ではない", "+7778NG"},   // no silver move, no zone
    };
    for (const Case& c : cases) {
        const CSikouReply r = ConvertSikouAnswer(b, c.answer);
        EXPECT_EQ(r.m_Error, c.error) << c.answer.m_nMoto << " " << c.answer.m_nSaki;
        EXPECT_EQ(r.m_Text, c.text) << c.answer.m_nMoto << " " << c.answer.m_nSaki;
    }
}

// Runs in a fresh temporary folder (the current directory there); restores the directory after.
class SikouAdapterTest : public TempFolderTest {
protected:
    // Each test starts with an empty program folder and with MAROVAN_TEST_SIKOU unset, so no
    // library is found until Install puts one there.
    void SetUp() override {
        TempFolderTest::SetUp();
        m_Previous = fs::current_path();
        m_Program = m_dir / "program";
        fs::create_directories(m_Program);
        unsetenv("MAROVAN_TEST_SIKOU");
    }
    void TearDown() override {
        // The directory is restored before the base class removes the temporary folder, so later
        // tests do not run inside a deleted directory.
        fs::current_path(m_Previous);
        // The variable is cleared again here so that a mode set by one test does not carry over to
        // the next.
        unsetenv("MAROVAN_TEST_SIKOU");
        TempFolderTest::TearDown();
    }
    // Puts a built test library as sikou.so into a program folder of its own: a library stays loaded
    // in the process, and the loader hands out the one it has for a path it saw before.
    void Install(const char* variant) {
        // After this, m_Program points at the variant's folder, and both LoadLibrary(m_Program)
        // and Probe use that folder.
        m_Program = m_dir / variant;
        fs::create_directories(m_Program);
        fs::copy_file(kLibs / variant / "sikou.so", m_Program / "sikou.so");
    }
    // Asks for a move in the position after `moves` from m_Start and waits for the answer (or none).
    bool Think(CSikouAdapter& adapter, const std::vector<CSST>& moves, const std::vector<int>& seconds,
               std::chrono::milliseconds wait = 10s) {
        // The position is rebuilt from m_Start on a local board, while the adapter is given the
        // same moves and times as the game record.
        CBoard b;
        ReadSFEN(b, m_Start);
        // Each move is committed before the next one, so the board matches the record handed to
        // the adapter.
        for (const CSST& m : moves) b.Move(m), b.CommitMoves();
        m_bAnswered = false;
        // StartThinking returns false at once when the adapter refuses the request. Otherwise
        // Think reports whether the callback ran within `wait` while m_Queue was being pumped.
        if (!adapter.StartThinking(b, moves, seconds, [this](const std::string& text, int eval) {
                m_Text = text;
                m_nEval = eval;
                m_bAnswered = true;
            }))
            return false;
        return m_Queue.pumpUntil([this] { return m_bAnswered; }, wait);
    }
    // A function the test library exports for the tests, reached through the same loaded library.
    template <typename Fn>
    Fn Probe(const char* name) {
        // Opening the path the adapter loaded returns that same loaded instance, so the symbols
        // read here see the state the request left behind.
        std::string error;
        EXPECT_TRUE(m_Probe.Open(m_Program / "sikou.so", error)) << error;
        return reinterpret_cast<Fn>(m_Probe.Symbol(name));
    }

    // Callbacks are checked only while this queue is pumped, in Think or in an explicit pumpUntil.
    CManualUiQueue m_Queue;
    // Think rebuilds its position from this value, so a test that changes it must do so before
    // calling Think.
    std::string m_Start = kStartSFEN;
    fs::path m_Previous;
    fs::path m_Program;
    CDynamicLibrary m_Probe;
    std::string m_Text;
    int m_nEval = 0;
    bool m_bAnswered = false;
};

// The planted copy sits in the current directory, the place a bare library name could be resolved
// against.
TEST_F(SikouAdapterTest, APlantedLibraryInTheCurrentFolderIsNeverLoaded) {
    fs::copy_file(kLibs / "full" / "sikou.so", m_dir / "sikou.so");
    fs::current_path(m_dir);
    COutputCapture out;
    CSikouAdapter adapter(m_Queue);
    // Only the program folder is searched, and it is empty, so the load fails despite the copy in
    // the current directory.
    EXPECT_FALSE(adapter.LoadLibrary(m_Program));  // the program's folder has none
    EXPECT_FALSE(adapter.Available());
    EXPECT_TRUE(out.Contains("sikou.dllが読み込めません → sikou.dllは使用しません\r\n"));
    // Not even a relative name reaches the loader.
    std::string error;
    CDynamicLibrary bare;
    // Both a bare name and a ./ name are refused by CDynamicLibrary itself, so neither can pick up
    // the planted file.
    EXPECT_FALSE(bare.Open("sikou.so", error));
    EXPECT_FALSE(bare.Open("./sikou.so", error));
    // /proc/self/maps lists the files mapped into the process, so the planted path must not appear
    // in it.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_EQ(mapped.find((m_dir / "sikou.so").string()), std::string::npos);
    // Without the program folder's library a game cannot start.
    CBoard b;
    ReadSFEN(b, kStartSFEN);
    // InitGame refuses to start a game and logs that no usable library is loaded.
    EXPECT_FALSE(adapter.InitGame(b));
    EXPECT_TRUE(out.Contains("【SIKOU.DLL】 SIKOU.DLLが無効です\r\n"));
}

TEST_F(SikouAdapterTest, ALibraryWithoutARequiredEntryPointStaysUnused) {
    Install("noend");
    COutputCapture out;
    CSikouAdapter adapter(m_Queue);
    // The noend variant lacks sikou_end, so LoadLibrary rejects it and logs the missing function.
    EXPECT_FALSE(adapter.LoadLibrary(m_Program));
    EXPECT_TRUE(out.Contains("【SIKOU.DLL】 関数[sikou_end]がありません → sikou.dllは使用しません\r\n"));
    // EndGame on an adapter without a library logs its start line and the invalid-library line,
    // and does nothing else.
    adapter.EndGame();
    EXPECT_TRUE(out.Contains("【SIKOU.DLL】 思考終了処理 開始\r\n【SIKOU.DLL】 SIKOU.DLLが無効です\r\n"));
}

TEST_F(SikouAdapterTest, ARequestIsAnsweredWithALegalMoveAndEveryLogLine) {
    Install("full");
    COutputCapture out;
    CSikouAdapter adapter(m_Queue);
    ASSERT_TRUE(adapter.LoadLibrary(m_Program));
    CBoard b;
    ReadSFEN(b, kStartSFEN);
    ASSERT_TRUE(adapter.InitGame(b));
    // The request comes from the start position with no moves and no times, which the log line
    // below shows as tesu:0 and zero timers.
    ASSERT_TRUE(Think(adapter, {}, {}));
    CBoard check = b;
    CSST move;
    // The text is parsed against a copy, so b stays at the start position.
    EXPECT_EQ(ReadCSAMove(m_Text, check, move), CsaReadResult::kOk) << m_Text;
    for (const char* line : {"【SIKOU.DLL】 思考初期化開始\r\n", "【SIKOU.DLL】 思考初期化終了\r\n",
                             "【SIKOU.DLL】 開始 === tesu:0  timer_sec[0]:0  timer_sec[1]:0\r\n",
                             "【SIKOU.DLL】 終了 === return:32601", "【SIKOU.DLL】 変換後["})
        EXPECT_TRUE(out.Contains(line)) << line;
    // The thread's own closing line is checked only after EndGame, which waits for that thread.
    adapter.EndGame();
    EXPECT_TRUE(
        out.Contains("【SIKOU.DLL】 思考終了\r\n"));  // written by the thread, which EndGame waits for
    EXPECT_TRUE(out.Contains("【SIKOU.DLL】 思考終了処理 終了\r\n"));
}

TEST_F(SikouAdapterTest, ALongRandomGameIsHandedOverWhole) {
    Install("full");
    CSikouAdapter adapter(m_Queue);
    ASSERT_TRUE(adapter.LoadLibrary(m_Program));
    auto b = std::make_unique<CBoard>();
    ReadSFEN(*b, kStartSFEN);
    ASSERT_TRUE(adapter.InitGame(*b));
    // A random legal walk of 1,500 plies, more than the 1000 moves older libraries had room for.
    std::mt19937 rng(25);
    std::vector<CSST> moves;
    std::vector<int> seconds;
    // The generator fills this 600-entry buffer, and it is reused on every ply.
    CSST list[600];
    while (moves.size() < 1500) {
        CSSTBase legal(list, 600);
        GenerateLegalMoves(*b, legal);
        if (legal.Size() == 0) {  // a mate: start the walk again
            ReadSFEN(*b, kStartSFEN);
            // The moves and times are cleared along with the board, so the record always runs from
            // the start position.
            moves.clear();
            seconds.clear();
            continue;
        }
        const CSST m = *legal.Get(static_cast<int>(rng() % legal.Size()));
        b->Move(m);
        b->CommitMoves();
        moves.push_back(m);
        // Move n is given n * 3 seconds as its side's running total, so Black's moves get 3, 9, 15
        // and White's get 6, 12, 18.
        seconds.push_back(static_cast<int>(moves.size()) * 3);
    }
    // A 1500-move record gets a 60 s wait instead of the default 10 s.
    ASSERT_TRUE(Think(adapter, moves, seconds, 60s));
    // testsikou_replayed reports how many moves the library replayed from the record, which must
    // be all 1500.
    EXPECT_EQ(Probe<int32_t (*)()>("testsikou_replayed")(), 1500);
    // The last move was White's (its total 4500 seconds), the one before Black's.
    auto timer = Probe<int32_t (*)(int)>("testsikou_timer");
    EXPECT_EQ(timer(0), 1499 * 3);
    EXPECT_EQ(timer(1), 1500 * 3);
    CSST move;
    // The answer is parsed against the final position of the walk, since the answer is a move from
    // that position.
    EXPECT_EQ(ReadCSAMove(m_Text, *b, move), CsaReadResult::kOk) << m_Text;
}

// Each mode in MAROVAN_TEST_SIKOU makes the full test library give one bad or special answer. A
// range error leaves the text empty and logs the raw fields, while an illegal move still gives its
// text.
TEST_F(SikouAdapterTest, MisbehavingLibrariesGiveTheirLinesAndNoCrash) {
    Install("full");
    struct Case {
        const char* mode;
        const char* text;
        const char* line;
    } cases[] = {
        {"range", "",
         "【SIKOU.DLL】 回答が不正です：移動元が範囲外 return:32601 i_moto:99 i_saki:200 i_naru:0\r\n"},
        {"illegal", "+0059KI", "【SIKOU.DLL】 回答が不正です：合法手ではない"},
        {"resign", "%TORYO", "【SIKOU.DLL】 変換後[%TORYO] 評価値[0]\r\n"},
        {"declare", "%KACHI", "【SIKOU.DLL】 変換後[%KACHI] 評価値[0]\r\n"},
    };
    CSikouAdapter adapter(m_Queue);
    ASSERT_TRUE(adapter.LoadLibrary(m_Program));
    CBoard b;
    ReadSFEN(b, kStartSFEN);
    for (const Case& c : cases) {
        // The mode is set before the game and the request of this case begin.
        setenv("MAROVAN_TEST_SIKOU", c.mode, 1);
        COutputCapture out;
        // Each case runs a whole game, from InitGame here to EndGame at the end of the loop, on
        // the one loaded adapter.
        ASSERT_TRUE(adapter.InitGame(b));
        ASSERT_TRUE(Think(adapter, {}, {})) << c.mode;
        EXPECT_EQ(m_Text, c.text) << c.mode;
        EXPECT_TRUE(out.Contains(c.line)) << c.mode << "\n" << out.Text();
        adapter.EndGame();
    }
}

TEST_F(SikouAdapterTest, AStopEndsTheRequestAndDropsItsAnswer) {
    Install("full");
    CSikouAdapter adapter(m_Queue);
    ASSERT_TRUE(adapter.LoadLibrary(m_Program));
    CBoard b;
    ReadSFEN(b, kStartSFEN);
    // The think mode keeps working until it is stopped, while the slow mode ignores the stop flag
    // and answers late.
    for (const char* mode : {"think", "slow"}) {
        setenv("MAROVAN_TEST_SIKOU", mode, 1);
        COutputCapture out;
        ASSERT_TRUE(adapter.InitGame(b));
        // Within 300 ms neither mode answers, so Think returns false with the request still
        // running.
        EXPECT_FALSE(Think(adapter, {}, {}, 300ms)) << mode;
        EXPECT_TRUE(adapter.IsThinking()) << mode;
        const auto start = std::chrono::steady_clock::now();
        // StopThinking returns only once the request has ended, which takes more than a second
        // with the slow library.
        adapter.StopThinking();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(adapter.IsThinking());
        EXPECT_TRUE(out.Contains("【SIKOU.DLL】 思考停止\r\n"));
        // The library that ignores the flag answers late; its answer is not wanted any more.
        if (std::string(mode) == "slow") {
            EXPECT_GT(took, 1s);
        }
        // Pumping for 100 ms with a predicate that never holds lets a late answer reach the queue;
        // the callback must still not run.
        m_Queue.pumpUntil([] { return false; }, 100ms);
        EXPECT_FALSE(m_bAnswered) << mode;
        // The game is ended before the next mode's InitGame.
        adapter.EndGame();
    }
}

TEST_F(SikouAdapterTest, AnotherStartPositionNeedsTheExtendedInitialisation) {
    Install("full");
    COutputCapture out;
    CSikouAdapter adapter(m_Queue);
    ASSERT_TRUE(adapter.LoadLibrary(m_Program));
    CBoard b;
    // White moves first from a handicap position, so the adapter cannot use the ordinary start and
    // initialises in the extended mode.
    m_Start = "lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1";  // 角落ち
    ASSERT_TRUE(ReadSFEN(b, m_Start));
    ASSERT_TRUE(adapter.InitGame(b));
    EXPECT_TRUE(out.Contains("【SIKOU.DLL】 拡張モードで初期局面を指定して初期化\r\n"));
    ASSERT_TRUE(Think(adapter, {}, {}));
    CSST move;
    EXPECT_EQ(ReadCSAMove(m_Text, b, move), CsaReadResult::kOk) << m_Text;
    // A CSA move text starting with '-' is White's move, the side to move in this position.
    EXPECT_EQ(m_Text[0], '-');
}

}  // namespace
}  // namespace marovan::test
