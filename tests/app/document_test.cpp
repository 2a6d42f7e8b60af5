// The document's records: opening, pasting, saving and the players read from names.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "app/game_harness.h"
#include "board/handicap.h"
#include "board/positiontext.h"
#include "board/sfen.h"
#include "platform/infowindow.h"
#include "platform/text.h"
#include "records/recordfile.h"
#include "support/board_fixture.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

// A KIF text whose start diagram lacks eight of its rows.
const std::string kBrokenDiagramKif =
    "後手の持駒：なし\r\n  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n+---------------------------+\r\n"
    "| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\r\n+---------------------------+\r\n先手の持駒：なし\r\n"
    "手数----指手---------消費時間--\r\n   1 ７六歩(77)\r\n";

// This is an absolute folder of public records, which the file tests need to exist on the machine.
const std::filesystem::path kCorpus = "/work/shared/corpus/records/public";

// Each played move is followed by a space, so four moves take 4 × 5 = 20 characters. The paste
// test compares exactly that prefix.
std::string UsiMoves(const CMarovanDoc& doc) {
    std::string line;
    for (int i = 0; i < doc.MoveCount(); ++i) line += GetUsiMove(doc.Record().m_Moves[i]) + " ";
    return line;
}

// A short game of the record formats' making: KIF, KI2, CSA and the web format read the same moves.
TEST(DocumentPaste, EveryRecordFormatReadsTheSameMoves) {
    GameHarness h;
    h.doc.m_Cond = GameHarness::Players(PlayerKind::Human, PlayerKind::Human);
    // Init(0) starts the even game between two humans. Each move is read on a copy of the board,
    // leaving the document's board to DoMove.
    h.doc.Init(0);
    h.view->GameStart();
    for (const char* usi : {"7g7f", "3c3d", "2g2f", "8c8d"}) {
        CSST m;
        auto copy = std::make_unique<CBoard>(h.doc.Board());
        ASSERT_TRUE(ReadUsiMove(*copy, usi, m));
        h.view->DoMove(m, 0);
    }
    h.view->Resign();
    const std::string want = UsiMoves(h.doc);
    const std::string web =
        "先手：A\r\n後手：B\r\n▲７六歩(77)\r\n△３四歩(33)\r\n▲２六歩(27)\r\n△８四歩(83)\r\n";
    for (const std::string& text : {h.doc.RecordText(RecordKind::Kif), h.doc.RecordText(RecordKind::Ki2),
                                    h.doc.RecordText(RecordKind::Csa), web}) {
        GameHarness other;
        other.ui.m_Clipboard = text;
        other.view->Paste();
        EXPECT_TRUE(other.ui.m_Messages.empty()) << text;
        // Only the four moves' 20 characters are compared, so whatever follows the moves in each
        // format does not matter.
        EXPECT_EQ(UsiMoves(other.doc).substr(0, 20), want.substr(0, 20)) << text;
        // A pasted record leaves the shown position at its start.
        EXPECT_EQ(other.doc.CurrentPly(), 0);
    }
}

TEST(DocumentPaste, DiagramsGetTheirStartIndex) {
    auto start = std::make_unique<CBoard>();
    SetHandicap(*start, 0);
    CBoard problem;
    // The problem position must set up without error, returning 1, before its diagram is used.
    ASSERT_EQ(SetupFromTokens(problem,
                              "-OU11 +KI32 +KE24 +FU00 +OU59 +HI28 +KA88 +GI77 +GI67 +KI69 +KI49 -FU13 -FU23 "
                              "-KY21 -KE31 -GI41 -KA33 -HI82 -FU53 -FU63",
                              0, true),
              1);
    struct Case {
        std::string text;
        int index;
    } cases[] = {{GetHandicapDiagram(1), 1},
                 {GetBoardDiagram(*start, false), -1},
                 {GetBoardDiagram(problem, false), -2}};
    // A handicap diagram keeps its index (1), the board of the even game reads back as −1, and any
    // other position as −2. Each paste makes side 0 human and side 1 the engine.
    for (const Case& c : cases) {
        GameHarness h;
        h.ui.m_Clipboard = c.text;
        h.view->Paste();
        EXPECT_TRUE(h.ui.m_Messages.empty()) << c.text;
        EXPECT_EQ(h.doc.StartIdx(), c.index) << c.text;
        EXPECT_EQ(h.doc.m_Cond.m_nPlayer[0], PlayerKind::Human);
        EXPECT_EQ(h.doc.m_Cond.m_nPlayer[1], PlayerKind::Engine);
    }
}

// 局面SFENコピー writes standard SFEN, and the paste takes it back, as it takes USI position lines.
TEST(DocumentPaste, SfenCopiesAreStandardAndPasteBack) {
    GameHarness h;
    h.view->Copy(CopyKind::Sfen);
    EXPECT_EQ(*h.ui.m_Clipboard, kStartSFEN);
    h.ui.m_Clipboard = "position startpos moves 7g7f 3c3d 8h2b+ 3a2b";
    h.view->Paste();
    ASSERT_TRUE(h.ui.m_Messages.empty());
    EXPECT_EQ(h.doc.StartIdx(), 0);
    EXPECT_EQ(h.doc.MoveCount(), 4);
    // Unlike a pasted record, a pasted USI position line leaves the shown position at its last
    // move.
    EXPECT_EQ(h.doc.CurrentPly(), 4);
    h.view->Copy(CopyKind::Sfen);
    const std::string sfen = "lnsgkg1nl/1r5s1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL b Bb 5";
    EXPECT_EQ(*h.ui.m_Clipboard, sfen);

    // The bare SFEN, the "sfen" form with CR LF, and the "position sfen" form must all give the
    // same position hash and pieces in hand, and copy back the same text.
    for (const std::string& text : {sfen, "sfen " + sfen + "\r\n", "position sfen " + sfen}) {
        GameHarness other;
        other.ui.m_Clipboard = text;
        other.view->Paste();
        EXPECT_TRUE(other.ui.m_Messages.empty()) << text;
        EXPECT_EQ(other.doc.Board().m_nHash, h.doc.Board().m_nHash) << text;
        EXPECT_EQ(other.doc.Board().m_nMochigomaPack, h.doc.Board().m_nMochigomaPack) << text;
        other.view->Copy(CopyKind::Sfen);
        EXPECT_EQ(*other.ui.m_Clipboard, sfen) << text;
    }
    // A move that is not legal there refuses the whole line.
    GameHarness bad;
    // The second 7g7f is not legal after the first, and the whole line is refused: one message and
    // no moves.
    bad.ui.m_Clipboard = "position startpos moves 7g7f 7g7f";
    bad.view->Paste();
    ASSERT_EQ(bad.ui.m_Messages.size(), 1u);
    EXPECT_EQ(bad.doc.MoveCount(), 0);
}

TEST(Document, CsaPositionsStartARecord) {
    auto lance = std::make_unique<CBoard>();
    SetHandicap(*lance, 1);
    CMarovanDoc doc;
    // A CSA board text of handicap 1 is recognised as index 1 with the same hash.
    ASSERT_TRUE(doc.InitCSA(GetCSABoard(*lance, false)));
    EXPECT_EQ(doc.StartIdx(), 1);
    EXPECT_EQ(doc.Board().m_nHash, lance->m_nHash);
    COutputCapture capture;
    EXPECT_FALSE(doc.InitCSA("P1-XX\n+\n"));
    EXPECT_TRUE(capture.Contains("CMarovanDoc::InitCSA : 盤面文字列が不正\r\n"));
    // The failed InitCSA leaves the earlier start index of 1 in place.
    EXPECT_EQ(doc.StartIdx(), 1);
}

// A text that reads as nothing leaves the record and the players as they were.
TEST(DocumentPaste, GarbageChangesNothing) {
    for (const std::string& text :
         {std::string("hello world"), kBrokenDiagramKif, std::string("P1-XX\r\n+\r\n+7776FU\r\n")}) {
        GameHarness h;
        h.doc.m_Cond = GameHarness::Players(PlayerKind::Engine, PlayerKind::Serial);
        h.doc.m_Cond.m_Name[0] = "keep";
        h.doc.Init(2);
        h.ui.m_Clipboard = text;
        h.view->Paste();
        ASSERT_EQ(h.ui.m_Messages.size(), 1u) << text;
        EXPECT_EQ(h.doc.StartIdx(), 2) << text;
        EXPECT_EQ(h.doc.m_Cond.m_nPlayer[0], PlayerKind::Engine) << text;
        EXPECT_EQ(h.doc.m_Cond.m_nPlayer[1], PlayerKind::Serial) << text;
        EXPECT_EQ(h.doc.m_Cond.m_Name[0], "keep") << text;
    }
    GameHarness h;
    h.ui.m_Clipboard = "";
    h.view->Paste();
    ASSERT_EQ(h.ui.m_Messages.size(), 1u);
    EXPECT_EQ(h.ui.m_Messages[0], "テキストデータはありません。");
}

class DocumentFiles : public TempFolderTest {};

// The problem-collection records open, with one warning, and their moves replay to the end.
TEST_F(DocumentFiles, NineFuRecordsOpenAndReplay) {
    // Each file opens with exactly one warning, has more than 10 plies, and once at its last ply
    // shows a move number equal to the played moves.
    for (const char* name :
         {"Kifu-for-JS_examples_files_ki2_9fu.ki2", "json-kifu-format_test_files_csa_9fu.csa",
          "json-kifu-format_test_files_csa_9fu_komabetsu.csa", "json-kifu-format_test_files_ki2_9fu.ki2",
          "json-kifu-format_test_files_kif_9fu.kif"}) {
        CMarovanDoc doc;
        COutputCapture capture;
        ASSERT_TRUE(doc.ReadFile((kCorpus / name).string())) << name << capture.Text();
        int warnings = 0;
        // A bool added to an int counts output runs that contain the word, not how many times it
        // occurs.
        for (const OutputRun& run : capture.Runs()) warnings += run.text.find("警告") != std::string::npos;
        EXPECT_EQ(warnings, 1) << name;
        ASSERT_GT(doc.LastPly(), 10) << name;
        doc.GoToPly(doc.LastPly());
        EXPECT_EQ(doc.Board().m_nTesuu, doc.Record().PlayedMoveCount()) << name;
    }
}

TEST_F(DocumentFiles, EveryCorpusFormatOpens) {
    for (const char* name :
         {"json-kifu-format_test_files_kif_jt201409130101.kif",
          "json-kifu-format_test_files_kif_shogidb2.kifu", "json-kifu-format_test_files_ki2_8mai.ki2u",
          "json-kifu-format_test_files_ki2_20091203.ki2", "json-kifu-format_test_files_csa_example.csa",
          "json-kifu-format_test_files_kif_20081220kyoochi.kif"}) {
        CMarovanDoc doc;
        COutputCapture quiet;
        EXPECT_TRUE(doc.ReadFile((kCorpus / name).string())) << name;
        EXPECT_GT(doc.LastPly(), 0) << name;
        // The document keeps the path it read from.
        EXPECT_EQ(doc.FilePath(), kCorpus / name);
    }
}

TEST_F(DocumentFiles, BrokenFilesChangeNothing) {
    // The five inputs are a broken diagram in CP932, bytes that do not decode, a bad CSA board, an
    // unknown extension and a missing file.
    WriteBytes(m_dir / "broken.kif", Utf8ToCp932(kBrokenDiagramKif));
    WriteBytes(m_dir / "bytes.kif", "\xff\xfe\x80\x80\x81");
    WriteBytes(m_dir / "bad.csa", "P1-XX\r\n+\r\n+7776FU\r\n");
    WriteBytes(m_dir / "notes.txt", "anything");
    CMarovanDoc doc;
    doc.m_Cond.m_nPlayer[0] = PlayerKind::Engine;
    doc.m_Cond.m_nPlayer[1] = PlayerKind::Serial;
    doc.Init(3);
    COutputCapture capture;
    // Every failure keeps the start index of 3 from Init(3) and the two player kinds.
    for (const char* name : {"broken.kif", "bytes.kif", "bad.csa", "notes.txt", "missing.kif"}) {
        EXPECT_FALSE(doc.ReadFile((m_dir / name).string())) << name;
        EXPECT_EQ(doc.StartIdx(), 3);
        EXPECT_EQ(doc.m_Cond.m_nPlayer[0], PlayerKind::Engine);
        EXPECT_EQ(doc.m_Cond.m_nPlayer[1], PlayerKind::Serial);
    }
    EXPECT_TRUE(capture.Contains("不明な拡張子:["));
    // A path wrapped in double quotes still opens.
    EXPECT_TRUE(doc.ReadFile("\"" + (kCorpus / "json-kifu-format_test_files_kif_8mai.kif").string() + "\""));
}

// A record whose comment line is longer than any line buffer reads whole.
TEST_F(DocumentFiles, LongLinesReadWhole) {
    const std::string comment(3000, 'a');
    // The '*' line before move 1 is a 3000-character comment, which lands on ply 0.
    WriteBytes(m_dir / "long.KIF",
               "手数----指手---------消費時間--\r\n*" + comment + "\r\n   1 ７六歩(77)\r\n");
    CMarovanDoc doc;
    ASSERT_TRUE(doc.ReadFile((m_dir / "long.KIF").string()));
    EXPECT_EQ(doc.Comment(0), comment);
    EXPECT_EQ(doc.LastPly(), 1);
}

TEST_F(DocumentFiles, AnOpenedCsaFileIsSavedAsKif) {
    GameHarness h;
    const std::filesystem::path csa = m_dir / "game.csa";
    std::filesystem::copy_file(kCorpus / "json-kifu-format_test_files_csa_example.csa", csa);
    h.ui.m_OpenPath = csa.string();
    h.view->OpenRecord();
    ASSERT_GT(h.doc.LastPly(), 0);
    const std::string csaBytes = ReadBytes(csa);
    // Saving after opening a CSA file proposes the .kif name that the fake UI then accepts.
    h.ui.m_SavePath = (m_dir / "game.kif").string();
    h.view->SaveRecord();
    EXPECT_EQ(h.ui.m_ProposedSave, (m_dir / "game.kif").string());
    EXPECT_EQ(ReadBytes(csa), csaBytes);  // the CSA file is never overwritten
    CMarovanDoc back;
    ASSERT_TRUE(back.ReadFile((m_dir / "game.kif").string()));
    EXPECT_EQ(UsiMoves(back), UsiMoves(h.doc));
    // A name with another record extension gets its format.
    h.ui.m_SavePath = (m_dir / "again.csa").string();
    h.view->SaveRecord();
    // Choosing a .csa name writes CSA, whose first line is a comment starting with the quote
    // character.
    EXPECT_EQ(ReadBytes(m_dir / "again.csa").substr(0, 1), "'");
}

TEST(Document, ProposedNameFromTheClock) {
    // tm_mon counts from zero, so the value 1 shows as 02 in the name. tm_isdst -1 lets mktime
    // work out daylight saving itself.
    std::tm tm{};
    tm.tm_year = 2017 - 1900;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_isdst = -1;
    CMarovanDoc doc;
    EXPECT_EQ(doc.ProposedSaveName(std::mktime(&tm)), "Marovan_20170203_0905.kif");
}

TEST(Document, PlayersFromNames) {
    struct Case {
        const char* name;
        PlayerKind kind;
        int level;
    } cases[] = {{"Marovan_LV12_Ver3.6.0", PlayerKind::Engine, 12},
                 {"Marovan_LV37", PlayerKind::Engine, 37},
                 {"Marovan_LV34_Ver3.6.0", PlayerKind::Human, 3},
                 {"Marovan_LV0", PlayerKind::Human, 3},
                 {"Marovan_LV99999999999", PlayerKind::Human, 3},
                 {"Marovan_LV", PlayerKind::Human, 3},
                 {"あなた", PlayerKind::Human, 3},
                 {"羽生善治", PlayerKind::Human, 3}};
    // Only LV12 and LV37 give engines at their level. LV34, LV0, an overflowing number, a missing
    // number and other names all leave a human with the default level 3.
    for (const Case& c : cases) {
        CMarovanDoc doc;
        doc.m_Cond.m_Name[1] = c.name;
        doc.DetectPlayersFromNames();
        EXPECT_EQ(doc.m_Cond.m_nPlayer[1], c.kind) << c.name;
        EXPECT_EQ(doc.m_Cond.m_nLevel[1], c.level) << c.name;
    }
}

// A game continued from the shown position keeps the moves up to it and their comments.
TEST(Document, ContinuingFromTheShownPositionKeepsTheMovesBeforeIt) {
    GameHarness h;
    h.PlayRepetitionGame();
    // Row 6 puts the shown position at ply 6 of the repetition game.
    h.view->Navigate(kNavRowBase + 6);
    h.doc.SetComment(6, "six");
    h.doc.SetComment(7, "seven");
    // Init(-1) keeps the six moves before the shown position and the comment on ply 6, but drops
    // the comment on ply 7.
    ASSERT_TRUE(h.doc.Init(-1));
    EXPECT_EQ(h.doc.LastPly(), 6);
    EXPECT_EQ(h.doc.MoveCount(), 6);
    EXPECT_EQ(h.doc.Comment(6), "six");
    EXPECT_EQ(h.doc.Comment(7), "");
    COutputCapture capture;
    // −2 is refused by Init, with a logged error.
    EXPECT_FALSE(h.doc.Init(-2));
    EXPECT_TRUE(capture.Contains("エラー ::: CMarovanDoc::Init  nStartIdxが不正\r\n"));
}

}  // namespace
}  // namespace marovan::test
