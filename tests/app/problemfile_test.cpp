// Problem files: the tags, the kind that stays until changed, comments, answers and the writer.
#include "app/problemfile.h"

#include <gtest/gtest.h>

#include <memory>

#include "board/handicap.h"
#include "board/positiontext.h"

namespace marovan::test {
namespace {

TEST(ProblemFile, TagsKindsAndAnswersAreReadAsWritten) {
    auto board = std::make_unique<CBoard>();
    SetHandicap(*board, 0);
    const std::string diagram = GetBoardDiagram(*board, false);
    // The text mixes CRLF and LF endings, '#' comment lines (one of them hiding a <NO>), a number
    // with trailing spaces, and a problem produced by the writer.
    const std::string text =
        "# a comment\r\n<TYPE>TSUME\r\n<NO>A1  \r\n<BEST> 歩76-77 ,飛26-28,  \r\n<BOARD>\r\n" + diagram +
        "</BOARD>\r\n# <NO>ignored\r\n<NO>A2\r\n<BOARD>\n" + diagram + "</BOARD>\n<TYPE>NORMAL\r\n" +
        ProblemText("A3", {"歩76-77"}, *board, false);
    CProblemReader reader(text);
    CProblem p;
    ASSERT_EQ(reader.Next(p), ProblemRead::kProblem);
    EXPECT_TRUE(p.m_bTsume);
    EXPECT_EQ(p.m_No, "A1");
    // The raw text keeps its leading and inner spaces and loses only the trailing ones. The
    // answers are split at commas and trimmed, and the empty piece after the last comma is
    // dropped.
    EXPECT_EQ(p.m_BestText, " 歩76-77 ,飛26-28,");
    EXPECT_EQ(p.m_Answers, (std::vector<std::string>{"歩76-77", "飛26-28"}));
    // The answer is matched despite its trailing spaces.
    EXPECT_TRUE(IsAcceptedAnswer(p, "飛26-28  "));
    EXPECT_FALSE(IsAcceptedAnswer(p, "歩26-27"));
    EXPECT_EQ(p.m_Diagram, diagram);

    ASSERT_EQ(reader.Next(p), ProblemRead::kProblem);
    EXPECT_TRUE(p.m_bTsume);  // the kind stays
    EXPECT_EQ(p.m_No, "A2");
    EXPECT_TRUE(p.m_Answers.empty());  // answers belong to one problem
    auto read = std::make_unique<CBoard>();
    // The diagram read back gives the same hash as the board it was drawn from.
    EXPECT_EQ(BoardInit(*read, p.m_Diagram), 1);
    EXPECT_EQ(read->m_nHash, board->m_nHash);

    ASSERT_EQ(reader.Next(p), ProblemRead::kProblem);
    EXPECT_FALSE(p.m_bTsume);
    EXPECT_EQ(p.m_No, "A3");
    EXPECT_EQ(p.m_Answers, std::vector<std::string>{"歩76-77"});
    EXPECT_EQ(reader.Next(p), ProblemRead::kEnd);
}

TEST(ProblemFile, AnUnclosedBoardAndOverlongLinesEndQuietly) {
    // A board that is never closed ends the file with no problem returned.
    CProblemReader reader("<NO>" + std::string(5000, 'x') + "\r\n<BOARD>\r\n| ・|\r\n");
    CProblem p;
    EXPECT_EQ(reader.Next(p), ProblemRead::kEnd);
    CProblemReader cut("<NO>" + std::string(5000, 'x') + "\r\n</BOARD>\r\n");
    ASSERT_EQ(cut.Next(p), ProblemRead::kProblem);
    // The over-long line is cut to kMaxLine, leaving kMaxLine - 4 characters after the 4 of
    // "<NO>". A close tag without an open one leaves the diagram empty.
    EXPECT_EQ(p.m_No.size(), CProblemReader::kMaxLine - 4);
    EXPECT_TRUE(p.m_Diagram.empty());
}

}  // namespace
}  // namespace marovan::test
