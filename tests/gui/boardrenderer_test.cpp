#include "gui/boardrenderer.h"

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/sfen.h"
#include "gui/datafiles.h"
#include "gui/piecesprites.h"
#include "gui/qtapp.h"
#include "platform/infowindow.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

constexpr QRgb kBlackPixel = qRgb(0, 0, 0);
constexpr QRgb kWhitePixel = qRgb(255, 255, 255);

CBoardViewState StateOf(const char* sfen) {
    CBoard board;
    EXPECT_EQ(ReadSFEN(board, sfen), 1);
    CBoardViewState state;
    state.SetPosition(board);
    return state;
}

bool IsDark(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

class BoardRendererTest : public ::testing::Test {
protected:
    BoardRendererTest()
        : m_Sheet(QString::fromStdString((test::SourceData() / "Koma_一文字.png").string())),
          m_Renderer(CBoardImages::Load(test::SourceData(), datafile::kGothicPieces)) {}

    QImage Paint(const CBoardViewState& state) const {
        QImage window(1032, 705, QImage::Format_RGB32);
        m_Renderer.PaintWindow(window, state, m_Layout);
        return window;
    }
    // Whether the piece at window point (x, y) is sheet cell `index`, pixel for pixel where the cell is
    // not magenta.
    ::testing::AssertionResult ShowsCell(const QImage& window, int x, int y, int index) const {
        const QRect cell = SpriteCell(index);
        int compared = 0;
        for (int dy = 0; dy < kSpriteHeight; ++dy) {
            for (int dx = 0; dx < kSpriteWidth; ++dx) {
                const QRgb want = m_Sheet.pixel(cell.left() + dx, cell.top() + dy);
                if ((want | 0xFF000000) == kTransparentKey) continue;
                ++compared;
                if (window.pixel(x + dx, y + dy) != (want | 0xFF000000)) {
                    return ::testing::AssertionFailure()
                           << "cell " << index << " differs at " << dx << "," << dy;
                }
            }
        }
        if (compared < 1000) return ::testing::AssertionFailure() << "cell " << index << " is nearly empty";
        return ::testing::AssertionSuccess();
    }

    QImage m_Sheet;
    CBoardLayout m_Layout{96};
    CBoardRenderer m_Renderer;
};

TEST_F(BoardRendererTest, BackgroundShadowsGridAndStarPointsStandWhereTheyBelong) {
    const QImage w = Paint(StateOf(kStartSFEN));
    EXPECT_EQ(w.pixel(88, 300), qRgb(255, 240, 200));  // between the top-left hand and the board
    EXPECT_EQ(w.pixel(700, 20), qRgb(255, 240, 200));  // above the bottom-right hand
    const QRgb shadow = qRgb(140, 120, 80);
    for (const auto& [x, y] : {std::pair{633, 22},
                               {635, 598},
                               {94, 597},
                               {634, 599},
                               {736, 149},
                               {738, 597},
                               {662, 596},
                               {737, 598},
                               {82, 22},
                               {84, 470},
                               {8, 469},
                               {83, 471}}) {
        EXPECT_EQ(w.pixel(x, y), shadow) << x << "," << y;
    }
    EXPECT_NE(w.pixel(632, 21), shadow);  // the board's own last column
    // Grid lines through the empty middle ranks; the outer frame.
    for (int i = 0; i <= 9; ++i) EXPECT_EQ(w.pixel(92 + i * 60, 20 + 4 * 64 + 20), kBlackPixel) << i;
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(w.pixel(92 + 30, 20 + i * 64), kBlackPixel) << i;
    EXPECT_EQ(w.pixel(300, 20), kBlackPixel);
    EXPECT_EQ(w.pixel(300, 596), kBlackPixel);
    // Star points: a filled disc of radius 3 round each inner corner of the central 3 x 3.
    for (const auto& [gx, gy] : {std::pair{3, 3}, {6, 3}, {3, 6}, {6, 6}}) {
        const int cx = 92 + gx * 60, cy = 20 + gy * 64;
        for (const auto& [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1, 1}, {-1, -1}}) {
            EXPECT_TRUE(IsDark(w.pixel(cx + dx, cy + dy))) << gx << "," << gy << " " << dx << "," << dy;
        }
        EXPECT_FALSE(IsDark(w.pixel(cx + 6, cy + 6)));
    }
}

TEST_F(BoardRendererTest, StartPositionPiecesAreTheirSpriteCellsBottomPlayerTwoPixelsLower) {
    const QImage w = Paint(StateOf(kStartSFEN));
    // (file, rank, cell): Black upright and 2 px lower, White turned; 玉 for Black's king, 王 for White's.
    struct Case {
        int file, rank, index;
    } cases[] = {
        {5, 9, 8}, {5, 1, 16}, {9, 9, 6}, {1, 1, 22}, {8, 8, 2}, {2, 8, 1},  {8, 2, 17}, {2, 2, 18},
        {7, 7, 7}, {3, 3, 23}, {6, 9, 3}, {4, 1, 19}, {7, 9, 4}, {3, 1, 20}, {8, 9, 5},  {2, 1, 21},
    };
    for (const Case& c : cases) {
        const int x = 92 + (9 - c.file) * 60, y = 20 + (c.rank - 1) * 64 + (c.index < 16 ? 2 : 0);
        EXPECT_TRUE(ShowsCell(w, x, y, c.index)) << c.file << c.rank;
    }
    // Every occupied square of the start position.
    const CBoardViewState state = StateOf(kStartSFEN);
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 9; ++column) {
            const uint8_t code = state.m_nCell[row][column];
            if (code == kEmpty) continue;
            const bool bottom = CodeOwner(code) == 0;
            EXPECT_TRUE(
                ShowsCell(w, 92 + column * 60, 20 + row * 64 + (bottom ? 2 : 0), SpriteIndex(code, !bottom)))
                << column << "," << row;
        }
    }
}

TEST_F(BoardRendererTest, LastMoveTriangleMarksTheDestinationCorner) {
    CBoard board;
    ReadSFEN(board, kStartSFEN);
    CSST move;
    ASSERT_TRUE(ReadUsiMove(board, "7g7f", move));
    board.Move(move);
    CBoardViewState state;
    state.SetPosition(board);
    state.m_nLastMoveSquare = move.m_nAfterPos;
    for (const bool flipped : {false, true}) {
        state.m_bFlipped = flipped;
        const QImage w = Paint(state);
        // 7六 is column 2, row 5 from Black's side; column 6, row 3 when flipped.
        const int x = flipped ? 92 + 6 * 60 : 92 + 2 * 60, y = flipped ? 20 + 3 * 64 : 20 + 5 * 64;
        EXPECT_EQ(w.pixel(x + 5, y + 5), qRgb(255, 80, 60)) << flipped;
        EXPECT_EQ(w.pixel(x + 2, y + 8), kBlackPixel) << flipped;  // the outline
        EXPECT_NE(w.pixel(x + 12, y + 12), qRgb(255, 80, 60)) << flipped;
    }
    EXPECT_NE(Paint(StateOf(kStartSFEN)).pixel(92 + 2 * 60 + 5, 20 + 5 * 64 + 5), qRgb(255, 80, 60));
}

TEST_F(BoardRendererTest, FlippedBoardDrawsWhiteUprightBelowAndTurnsTheLabels) {
    CBoardViewState state = StateOf(kStartSFEN);
    const QImage normal = Paint(state);
    state.m_bFlipped = true;
    state.m_strBottomLabel = "△後手";
    state.m_strTopLabel = "▼先手";
    const QImage flipped = Paint(state);
    // White's king (5一) stands upright at the bottom, 2 px lower; Black's king turned at the top.
    EXPECT_TRUE(ShowsCell(flipped, 92 + 4 * 60, 20 + 8 * 64 + 2, 0));
    EXPECT_TRUE(ShowsCell(flipped, 92 + 4 * 60, 20, 24));
    // White's rook (8二) lands on column 7, row 7 of the window.
    EXPECT_TRUE(ShowsCell(flipped, 92 + 7 * 60, 20 + 7 * 64 + 2, 1));
    // Coordinates and labels are redrawn: the areas differ from the normal board's.
    const auto differs = [&](QRect r) { return normal.copy(r) != flipped.copy(r); };
    EXPECT_TRUE(differs({92, 0, 540, 19}));    // files
    EXPECT_TRUE(differs({637, 20, 30, 576}));  // ranks
    EXPECT_TRUE(differs({660, 120, 76, 26}));  // bottom label
    EXPECT_TRUE(differs({6, 470, 76, 30}));    // top label
}

// Columns 56..75 of the pawn row of the bottom-right hand: where a count is written.
int FirstInkColumn(const QImage& w) {
    for (int x = 660 + 54; x < 660 + 75; ++x) {
        for (int y = 531 + 10; y < 531 + 50; ++y) {
            if (IsDark(w.pixel(x, y))) return x - 660;
        }
    }
    return -1;
}

TEST_F(BoardRendererTest, HandCountsAreWrittenFromTwoAndAtFiftySixFromTen) {
    CBoardViewState state = StateOf("4k4/9/9/9/9/9/9/9/4K4 b 12P2L 1");
    QImage w = Paint(state);
    EXPECT_TRUE(ShowsCell(w, 660, 531, 7));  // pawns in the bottom row
    EXPECT_TRUE(ShowsCell(w, 660, 467, 6));  // lances above them
    const int twelve = FirstInkColumn(w);
    EXPECT_GE(twelve, 56);
    EXPECT_LT(twelve, 60);
    // The count's white outline.
    bool outlined = false;
    for (int x = 660 + 55; x < 660 + 75 && !outlined; ++x) {
        for (int y = 547; y < 571 && !outlined; ++y) outlined = w.pixel(x, y) == kWhitePixel;
    }
    EXPECT_TRUE(outlined);
    state.m_nHand[0][kPawn] = 9;
    const int nine = FirstInkColumn(Paint(state));
    EXPECT_GE(nine, 60);
    state.m_nHand[0][kPawn] = 1;
    EXPECT_EQ(FirstInkColumn(Paint(state)), -1);
    // White's hand at the top-left: turned, kind 1 at the bottom up to pawns at the top.
    state = StateOf("4k4/9/9/9/9/9/9/9/4K4 w r3p 1");
    w = Paint(state);
    EXPECT_TRUE(ShowsCell(w, 6, 20, 23));
    EXPECT_TRUE(ShowsCell(w, 6, 20 + 6 * 64, 17));
}

TEST_F(BoardRendererTest, PickLiftsTheBoardPieceOrTakesOneFromTheHand) {
    CBoardViewState state = StateOf("4k4/9/9/9/9/9/9/9/4K4 b P 1");
    state.m_nGameState = 5;
    state.m_nPickedColumn = 4;
    state.m_nPickedRow = 8;
    QImage w = Paint(state);
    const int x = 92 + 4 * 60, y = 20 + 8 * 64;
    EXPECT_EQ(w.pixel(x, y), kWhitePixel);
    EXPECT_EQ(w.pixel(x + 60, y + 30), kWhitePixel);
    const QImage board(QString::fromStdString((test::SourceData() / datafile::kBoardImage).string()));
    EXPECT_EQ(w.pixel(x + 30, y + 30), board.pixel(4 * 60 + 30, 8 * 64 + 30));  // the king is lifted
    state.m_nPickedColumn = state.m_nPickedRow = -1;
    state.m_nPickedHandKind = kPawn;
    state.m_nPickedHandSide = 0;
    w = Paint(state);
    EXPECT_EQ(w.pixel(660, 531), kWhitePixel);
    EXPECT_EQ(w.pixel(660 + 30, 531 + 63), kWhitePixel);
    EXPECT_FALSE(ShowsCell(w, 660, 531, 7));  // the only pawn is in the hand of the mouse
    EXPECT_TRUE(ShowsCell(w, 92 + 4 * 60, 20 + 8 * 64 + 2, 8));
}

class BoardImagesTest : public test::TempFolderTest {};

TEST_F(BoardImagesTest, MissingAndBrokenImagesAreReportedAndLeaveTheBoardColour) {
    {
        COutputCapture capture;
        const CBoardImages images = CBoardImages::Load(m_dir, "駒_１文字");
        EXPECT_TRUE(images.m_Board.isNull());
        EXPECT_TRUE(images.m_Sheet.isNull());
        EXPECT_TRUE(capture.Contains("盤画像データ読み込みに失敗しました\r\n"));
        EXPECT_TRUE(capture.Contains("駒画像データ読み込みに失敗しました\r\n"));
        const QImage board = CBoardRenderer(images).ComposeBoard(StateOf(kStartSFEN));
        EXPECT_EQ(board.pixel(30, 300), viewcolour::kBoard);
    }
    test::WriteBytes(m_dir / "board.jpg", "not a picture");
    std::filesystem::copy_file(test::SourceData() / "Koma_一文字.png", m_dir / "Koma_一文字.png");
    COutputCapture capture;
    const CBoardImages images =
        CBoardImages::Load(m_dir, "駒_１文字");  // missing: the gothic sheet stands in
    EXPECT_TRUE(images.m_Board.isNull());
    EXPECT_TRUE(capture.Contains("[ERR] GDI+ Bitmap::FromFile\r\n"));
    EXPECT_FALSE(images.m_Sheet.isNull());
    EXPECT_TRUE(capture.Contains("駒画像データ読み込み [" + (m_dir / "Koma_一文字.png").string() + "]\r\n"));
}

}  // namespace
}  // namespace marovan
