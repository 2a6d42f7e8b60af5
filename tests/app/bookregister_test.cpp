/*
 * Runs the book registration over a temporary root that holds a tree folder BOOK00_1 and a game
 * folder BOOK00_2. The vetting search is replaced by a lambda that counts its calls and scores
 * only 6g6f as bad. RegisterBook reads the record files, adds their moves to the in-memory book,
 * writes the book to the save folder and lists each finished file in the done list, which a later
 * run uses to skip that file.
 */
#include "app/bookregister.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/sfen.h"
#include "platform/infowindow.h"
#include "search/searchbooks.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

const char* const kLine =
    "手合割：平手\r\n"
    "手数----指手---------消費時間--\r\n"
    "   1 ７六歩(77)\r\n"
    "   2 ３四歩(33)\r\n"
    "変化：2手\r\n"
    "   2 ８四歩(83)\r\n";

// A game won by 先手; its third move is the one the fake search calls bad for 先手.
const char* const kGame =
    "手合割：平手\r\n"
    "手数----指手---------消費時間--\r\n"
    "   1 ７六歩(77)\r\n"
    "   2 ３四歩(33)\r\n"
    "   3 ６六歩(67)\r\n"
    "   4 ８四歩(83)\r\n"
    "まで4手で先手の勝ち\r\n";

class BookRegister : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(m_dir / "BOOK00_1");
        std::filesystem::create_directories(m_dir / "BOOK00_2");
        std::filesystem::create_directories(m_dir / "Data");
        ASSERT_TRUE(m_Book.Init(size_t{1} << 20, 0));
        m_Reg.m_Root = m_dir;
        m_Reg.m_SaveFolder = m_dir / "Data";
        m_Reg.m_DoneList = m_dir / "Data" / "done.txt";
        // Returning true lets the registration go on; the -300 for 6g6f is what makes the
        // registration end the game file at that move.
        m_Reg.m_Vet = [this](const CBoard&, const std::vector<CSST>& moves, int& score) {
            ++m_nSearches;
            score = GetUsiMove(moves.back()) == "6g6f" ? -300 : 0;
            return true;
        };
    }
    // The root's moves as "usi win/lose class" texts.
    std::string RootText() {
        // Each root move is turned back into a move on the start board so it can be printed in USI
        // form with its win, loss and class numbers.
        auto board = std::make_unique<CBoard>();
        m_Book.StartBoard(*board);
        std::string text;
        for (int i = 0; i < m_Book.Root()->m_nCount; ++i) {
            const CBookMove& bm = m_Book.Moves(*m_Book.Root())[i];
            CSST m;
            ConvertBookMove(*board, bm, m);
            text += GetUsiMove(m) + " " + std::to_string(bm.m_nWin) + "/" + std::to_string(bm.m_nLose) + " " +
                    std::to_string(bm.m_nClass) + "; ";
        }
        return text;
    }

    CBook m_Book;
    CBookRegistration m_Reg;
    int m_nSearches = 0;
};

TEST_F(BookRegister, TreesGoInWithoutGamesAndGamesAreVettedMoveByMove) {
    WriteBytes(m_dir / "BOOK00_1" / "lines.KIF", kLine);
    // kLine + 20 drops kLine's own handicap line, so this record starts from a lance handicap and
    // does not match the book's start position.
    WriteBytes(m_dir / "BOOK00_1" / "lance.kif", std::string("手合割：香落ち\r\n") + (kLine + 20));
    WriteBytes(m_dir / "BOOK00_1" / "notes.txt", "not a record");
    WriteBytes(m_dir / "BOOK00_2" / "game.kif", kGame);
    COutputCapture capture;
    ASSERT_TRUE(RegisterBook(m_Book, m_Reg));
    EXPECT_TRUE(capture.Contains("対象ファイル数：2\r\n"));
    EXPECT_TRUE(capture.Contains("      ... 開始局面が合っていません\r\n"));
    EXPECT_TRUE(capture.Contains("■登録済の指し手 : 1 "));
    EXPECT_TRUE(capture.Contains("■初めての指し手 : 3 "));
    EXPECT_TRUE(capture.Contains("■悪手のためこの棋譜ファイルは終了\r\n"));
    // The line's moves have no games; the game's first two moves were counted for their sides.
    EXPECT_EQ(RootText(), "7g7f 1/0 1; ");
    // The game stops at its bad third move, so its fourth move never reaches the vet.
    EXPECT_EQ(m_nSearches, 1);
    EXPECT_EQ(m_Book.Positions(), 3);

    CBook saved;
    saved.Init(size_t{1} << 20, 0);
    // The file written to the save folder reloads into a book whose saved bytes equal those of the
    // book in memory.
    ASSERT_TRUE(saved.Load(m_dir / "Data" / "Book00_.dat"));
    EXPECT_EQ(saved.SaveBytes(), m_Book.SaveBytes());
}

TEST_F(BookRegister, AResumedRunSkipsTheFilesItHasDone) {
    WriteBytes(m_dir / "BOOK00_2" / "game.kif", kGame);
    COutputCapture quiet(0);
    ASSERT_TRUE(RegisterBook(m_Book, m_Reg));
    // The done list holds each finished file's path relative to the root, written with a forward
    // slash.
    EXPECT_EQ(ReadBytes(m_Reg.m_DoneList), "BOOK00_2/game.kif\n");
    const int searches = m_nSearches;
    ASSERT_TRUE(RegisterBook(m_Book, m_Reg));
    // The second run skips game.kif, so no search runs and the root's win and loss counts stay at
    // 1/0.
    EXPECT_EQ(m_nSearches, searches);
    EXPECT_EQ(RootText(), "7g7f 1/0 2; ");
}

TEST_F(BookRegister, AStoppedSearchStopsTheRegistration) {
    WriteBytes(m_dir / "BOOK00_2" / "game.kif", kGame);
    m_Reg.m_Vet = [](const CBoard&, const std::vector<CSST>&, int&) { return false; };
    COutputCapture capture;
    EXPECT_FALSE(RegisterBook(m_Book, m_Reg));
    EXPECT_TRUE(capture.Contains("■■ 停止しました\r\n"));
    // A vet that returns false stops the run before any move is kept, so the root has no moves.
    EXPECT_EQ(m_Book.Root()->m_nCount, 0);
}

}  // namespace
}  // namespace marovan::test
