// The デバッグ menu's position changes and tree path, the dumps' headers, and the book files.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "app/bookcommands.h"
#include "app/debugcommands.h"
#include "app/debugtexts.h"
#include "app/game_harness.h"
#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "eval/openinglookup.h"
#include "eval/param.h"
#include "platform/infowindow.h"
#include "records/recordfile.h"
#include "search/searchbooks.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

// Positions are compared by side to move, hash and the packed pieces in hand, not by move count.
bool SamePosition(const CBoard& a, const CBoard& b) {
    return a.m_nSide == b.m_nSide && a.m_nHash == b.m_nHash && a.m_nMochigomaPack == b.m_nMochigomaPack;
}

// The USI text is parsed on a copy, so the document's board is changed only by DoMove.
void Play(GameHarness& h, const char* usi) {
    CSST m;
    auto copy = std::make_unique<CBoard>(h.doc.Board());
    ASSERT_TRUE(ReadUsiMove(*copy, usi, m)) << usi;
    h.view->DoMove(m, 0);
}

class PositionChangeTest : public TempFolderTest {};

// After a change, a game played on and saved reads back to the position shown.
TEST_F(PositionChangeTest, AChangedPositionStartsTheRecord) {
    // Each case pairs a change with two replies that are legal in the changed position.
    struct Case {
        PositionChange change;
        const char* replies[2];
    } cases[] = {{PositionChange::Rotate, {"7g7f", "8c8d"}},
                 {PositionChange::Mirror, {"3c3d", "2g2f"}},
                 {PositionChange::SideToMove, {"3g3f", "3c3d"}}};
    for (const Case& c : cases) {
        GameHarness h;
        h.doc.m_Cond = GameHarness::Players(PlayerKind::Human, PlayerKind::Human);
        h.doc.Init(0);
        h.view->GameStart();
        Play(h, "7g7f");
        // After a change the record restarts: no moves, and the start board is the one shown.
        ASSERT_TRUE(ChangePosition(*h.view, c.change));
        const auto shown = std::make_unique<CBoard>(h.doc.Board());
        EXPECT_EQ(h.doc.MoveCount(), 0);
        EXPECT_TRUE(SamePosition(h.doc.StartBoard(), *shown)) << static_cast<int>(c.change);

        CGameConditions cond = GameHarness::Players(PlayerKind::Human, PlayerKind::Human);
        cond.m_nStartIdx = -1;  // from the position shown
        h.ui.m_NewGame = cond;
        h.view->NewGame();
        for (const char* usi : c.replies) Play(h, usi);
        // The saved file must read back with the shown start, two moves that replay legally, and
        // the same final position as the document.
        const std::filesystem::path kif = m_dir / "changed.kif";
        h.ui.m_SavePath = kif.string();
        h.view->SaveRecord();

        auto rec = NewGameRecord();
        ASSERT_TRUE(ReadRecordFile(kif, *rec));
        EXPECT_TRUE(SamePosition(rec->m_StartBoard, *shown));
        auto replay = std::make_unique<CBoard>(rec->m_StartBoard);
        ASSERT_EQ(rec->MoveCount(), 2);
        for (const CSST& m : rec->m_Moves) {
            // IsLegalMove is given a mutable copy, so the move read from the record is left as it
            // was.
            CSST legal = m;
            ASSERT_TRUE(IsLegalMove(*replay, legal));
            replay->Move(legal);
        }
        EXPECT_TRUE(SamePosition(*replay, h.doc.Board()));
    }
}

// Rotating the start position hands the move to White, and changing the side to move then gives
// back the start exactly.
TEST(PositionChange, TheRotatedStartIsTheStartWithWhiteToMove) {
    auto board = std::make_unique<CBoard>();
    SetHandicap(*board, 0);
    auto turned = std::make_unique<CBoard>(*board);
    ASSERT_TRUE(RotatePosition(*turned));
    EXPECT_EQ(turned->m_nSide, 1);
    ASSERT_TRUE(ChangeSideToMove(*turned));
    EXPECT_TRUE(SamePosition(*turned, *board));
}

// Handing the move to the other side here would leave a king in check, so the change is refused,
// the board keeps its hash and a line is printed.
TEST(PositionChange, LeavingAKingInCheckIsRefused) {
    GameHarness h;
    h.StartFrom("+OU59 -OU51 +HI58 -FU00", 1, PlayerKind::Human, PlayerKind::Human);
    const uint64_t hash = h.doc.Board().m_nHash;
    COutputCapture capture;
    EXPECT_FALSE(ChangePosition(*h.view, PositionChange::SideToMove));
    EXPECT_EQ(h.doc.Board().m_nHash, hash);
    EXPECT_TRUE(capture.Contains("局面を変更できません\r\n"));
}

TEST(SearchBoard, TheEngineGetsTheShownPositionAndADepthInRange) {
    GameHarness h;
    h.doc.m_Cond = GameHarness::Players(PlayerKind::Human, PlayerKind::Human);
    h.doc.Init(0);
    h.view->GameStart();
    Play(h, "7g7f");
    COutputCapture capture;
    // Depths just outside the range are refused with one message, and the engine is left
    // untouched, as its iteration stays 0.
    for (int depth : {0, kMaxInvestigatedDepth + 1}) EXPECT_FALSE(SetSearchBoard(*h.view, h.engine, depth));
    EXPECT_TRUE(capture.Contains("探索深度は1～30で指定してください\r\n"));
    EXPECT_EQ(h.engine.m_nInvestigatedIteration, 0);
    ASSERT_TRUE(SetSearchBoard(*h.view, h.engine, 3));
    EXPECT_EQ(h.engine.m_nInvestigatedHash, h.doc.Board().m_nHash);
    EXPECT_EQ(h.engine.m_nInvestigatedIteration, 3);
}

TEST(TreePath, ThePathsPositionStartsTheRecord) {
    GameHarness h;
    auto board = std::make_unique<CBoard>(h.doc.Board());
    CSST m;
    ASSERT_TRUE(ReadUsiMove(*board, "7g7f", m));
    board->Move(m);
    COutputCapture capture;
    // A path of one move is accepted with the result 1, and the position after it becomes both the
    // board shown and the record's start.
    EXPECT_EQ(ShowTreePath(*h.view, {GetString(m), ""}), 1);
    EXPECT_TRUE(SamePosition(h.doc.Board(), *board));
    EXPECT_TRUE(SamePosition(h.doc.StartBoard(), *board));
    char line[64];
    // The hash is printed in upper-case hexadecimal and the pack in lower case, matching the
    // dump's own line.
    std::snprintf(line, sizeof line, "HASH:%llX PACK:%x\r\n", static_cast<unsigned long long>(board->m_nHash),
                  static_cast<unsigned>(board->m_nMochigomaPack));
    EXPECT_TRUE(capture.Contains(line)) << capture.Text();
}

// An opening table that favours Black wherever it is asked.
class CBlackOpeningTable : public IOpeningTable {
public:
    // Every lookup succeeds with the same values and is counted. The counter is mutable because
    // Lookup is const.
    bool Lookup(const CBoard&, int, COpeningLookup& out) const override {
        out = {1000, 10, 1.0};
        ++m_nLookups;
        return true;
    }
    mutable int m_nLookups = 0;
};

// 盤面の価値 and 指し手候補表示 evaluate as the engine does: with its opening table (and forms).
TEST(DebugTexts, TheDumpsEvaluateWithTheEnginesOpeningTable) {
    auto board = std::make_unique<CBoard>();
    SetHandicap(*board, 0);
    const auto params = std::make_unique<CShogiParamManager>("");
    CBlackOpeningTable table;
    const std::string without = BoardValueText(*board, {params.get(), nullptr, nullptr});
    // The same board is scored once without a table and once with one, and the table must be
    // consulted on the second pass.
    const std::string with = BoardValueText(*board, {params.get(), nullptr, &table});
    EXPECT_GT(table.m_nLookups, 0);
    // The table's line of the breakdown: its counts went into the score.
    const auto tableLine = [](const std::string& text) {
        const size_t at = text.find("序盤局面表:");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    // This keeps the comparison below from passing on two empty strings.
    ASSERT_NE(tableLine(without), "") << without;
    EXPECT_NE(tableLine(with), tableLine(without)) << with;
    table.m_nLookups = 0;
    // The candidate list consults the table too.
    CandidateMovesText(*board, {params.get(), nullptr, &table}, false);
    EXPECT_GT(table.m_nLookups, 0);
}

TEST(DebugTexts, HeadersAndTheUpperCaseHash) {
    auto board = std::make_unique<CBoard>();
    SetHandicap(*board, 0);
    const std::string info = BoardInfoText(*board);
    char hash[64];
    std::snprintf(hash, sizeof hash, "ハッシュ Hash:%llX  Pack:0\r\n",
                  static_cast<unsigned long long>(board->m_nHash));
    // rfind(x, 0) == 0 is a starts-with test, so each dump must open with its header.
    EXPECT_EQ(info.rfind(hash, 0), 0u) << info;
    EXPECT_EQ(KikiText(*board, 1).rfind("後手利き表示 ##############################\r\n", 0), 0u);
    const std::string moves = CandidateMovesText(*board, {}, true);
    // The node analysis the list was scored with comes first.
    EXPECT_EQ(moves.rfind("局面解析結果 ====================\r\n王手をかけている駒：なし\r\n", 0), 0u)
        << moves;
    EXPECT_NE(
        moves.find("=================================\r\n 指し手  1手目評価  指手評価  盤面評価  減点\r\n"
                   "---------------+--+----\r\n"),
        std::string::npos);
    // The start position has 30 legal moves, so entry 30 is listed and entry 31 is not.
    EXPECT_NE(moves.find(" 30: "), std::string::npos);  // the start position's thirty moves
    EXPECT_EQ(moves.find(" 31: "), std::string::npos);
}

// Books whose third file cannot be written whole.
class CFailingBooks : public CSearchOpeningBooks {
public:
    // Every table but 3 is written normally. Table 3 gets partial output and a failure, as a disk
    // error would produce.
    explicit CFailingBooks(CBook* books) : CSearchOpeningBooks(books) {}
    bool Write(int table, std::ostream& out) const override {
        if (table != 3) return CSearchOpeningBooks::Write(table, out);
        out << "half a book";
        return false;
    }
};

class BookFiles : public TempFolderTest {};

// The file of table 3 exists beforehand. The failed save must leave its bytes, leave no .tmp file
// behind and print the failure line.
TEST_F(BookFiles, AFailedSaveLeavesTheOldFileWhole) {
    const std::string old = "the old book, whole";
    WriteBytes(BookPath(m_dir, 3), old);
    COutputCapture capture;
    CBook tables[kBookCount];
    InitBooks(tables, 1);
    EXPECT_FALSE(SaveBooks(CFailingBooks(tables), m_dir));
    EXPECT_EQ(ReadBytes(BookPath(m_dir, 3)), old);
    EXPECT_TRUE(capture.Contains("      ... 書き込めません\r\n"));
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    // The other books were saved, and read back.
    CSearchOpeningBooks books(tables);
    EXPECT_TRUE(books.Load(11, BookPath(m_dir, 11)));
    // The other tables were written, each 37 bytes after InitBooks, and a second full save writes
    // table 3 at that size too.
    EXPECT_EQ(ReadBytes(BookPath(m_dir, 0)).size(), 37u);
    EXPECT_TRUE(SaveBooks(books, m_dir));
    EXPECT_EQ(ReadBytes(BookPath(m_dir, 3)).size(), 37u);
    // A missing file and a 40-byte file of the wrong form both fail to load, and the second prints
    // the format message.
    EXPECT_FALSE(books.Load(0, m_dir / "missing.dat"));
    WriteBytes(m_dir / "other.dat", std::string(40, 'x'));
    EXPECT_FALSE(books.Load(0, m_dir / "other.dat"));
    EXPECT_TRUE(capture.Contains("      ... 定跡ファイルフォーマットが異なります\r\n"));
}

TEST(BookDisplay, FollowsTheRecordOrSearchesTheWholeBook) {
    GameHarness h;
    CBook tables[kBookCount];
    InitBooks(tables, 1);
    CSearchOpeningBooks books(tables);
    // From the initial game, the display follows the record's moves and finds no book entry.
    EXPECT_EQ(BookDisplayText(books, h.doc)
                  .rfind("+++ 定跡の探索\r\n+++ 指し手に従って定跡を検索\r\n■■■定跡なし\r\n処理時間：", 0),
              0u);
    // From a position set up directly, it searches the whole book instead.
    h.StartFrom("+OU59 -OU51 +HI28 -FU00", 0, PlayerKind::Human, PlayerKind::Human);
    EXPECT_NE(BookDisplayText(books, h.doc).find("+++ 定跡を全件検索\r\n"), std::string::npos);
}

}  // namespace
}  // namespace marovan::test
