/*
 * Tests the least-squares fit, the reader of regression data texts and the file-level run that
 * appends coefficients. Each row's last column is the value being fitted and the columns before it
 * are the inputs, so data with n columns gives n - 1 coefficients. The fit is checked on noisy
 * synthetic data and on columns that add nothing. The reader is checked on a table of texts and
 * the status each one must give. The file run is checked for appending and for its two file
 * errors.
 */
#include "eval/regression.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/strformat.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// Flattens the rows one after another into m_Values and takes the row count from the vector; the
// column count is passed in and is not checked against the row lengths.
CRegressionData Data(int columns, const std::vector<std::vector<double>>& rows) {
    CRegressionData d;
    d.m_nColumns = columns;
    d.m_nRows = static_cast<int>(rows.size());
    for (const auto& row : rows) d.m_Values.insert(d.m_Values.end(), row.begin(), row.end());
    return d;
}

// Each row holds four uniform inputs in [-50, 50) and then y = 2.5 x0 - 3 x1 + 0.125 x2 + 40 x3
// plus noise with a standard deviation of 0.01, so 400 rows pin each coefficient to well within
// 1e-3.
TEST(RegressionTest, RecoversSyntheticCoefficients) {
    const double truth[] = {2.5, -3.0, 0.125, 40.0};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(-50, 50);
    std::normal_distribution<double> noise(0, 0.01);
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 400; ++i) {
        std::vector<double> row;
        double y = noise(rng);
        for (double t : truth) {
            row.push_back(x(rng));
            y += t * row.back();
        }
        row.push_back(y);
        rows.push_back(row);
    }
    // Five columns, with the last being y, give four coefficients.
    const std::vector<double> c = FitLeastSquares(Data(5, rows));
    ASSERT_EQ(c.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], truth[i], 1e-3) << i;
}

TEST(RegressionTest, ColumnsTheEarlierOnesExplainOrThatAreZeroGetZero) {
    // Column 1 repeats column 0, column 2 is all zero, column 3 is twice column 0: only column 0 fits.
    std::vector<std::vector<double>> rows;
    // Row i is (i, i, 0, 2i | 3i), so y is exactly 3 times column 0 and the other three columns
    // are either copies or zero.
    for (int i = 1; i <= 6; ++i) rows.push_back({double(i), double(i), 0, 2.0 * i, 3.0 * i});
    const std::vector<double> c = FitLeastSquares(Data(5, rows));
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c[0], 3.0, 1e-9);
    // An exact comparison: a dependent or zero column must get 0 itself, not a value near it.
    EXPECT_EQ(c[1], 0.0);
    EXPECT_EQ(c[2], 0.0);
    EXPECT_EQ(c[3], 0.0);
}

TEST(RegressionTest, DataTextsAndTheirVerdicts) {
    struct Case {
        const char* text;
        RegressionStatus status;
        int columns;
    };
    // The column count is compared only for texts that must read as Ok.
    const Case cases[] = {
        {"", RegressionStatus::NoRows, 0},
        {"1 2 3\n4 5 6\n", RegressionStatus::Ok, 3},
        {"1 2 3\n4 5 6", RegressionStatus::Ok, 3},            // no line end after the last row
        {"1 . 3\n4 5 6\n", RegressionStatus::BadData, 3},     // a missing value
        {"1 2 3\n4 5\n", RegressionStatus::BadData, 3},       // short
        {"1 2 3\n4 5x 6\n", RegressionStatus::BadData, 3},    // a token that is no number ends the data
        {"1 ab 2 3\n4 5 6\n", RegressionStatus::Ok, 3},       // words are skipped
        {"1 2 3\n4 5 1e99\n", RegressionStatus::BadData, 3},  // beyond the largest value
        {"1 2 3\n\n4 5 6\n", RegressionStatus::BadData, 3},   // an empty line is a row without values
        {"-1.5 +2 .5\n", RegressionStatus::Ok, 3},
    };
    for (const Case& c : cases) {
        CRegressionData d;
        EXPECT_EQ(ParseRegressionData(c.text, d), c.status) << c.text;
        if (c.status == RegressionStatus::Ok) {
            EXPECT_EQ(d.m_nColumns, c.columns) << c.text;
        }
    }
}

class RegressionFileTest : public test::TempFolderTest {};

TEST_F(RegressionFileTest, EachRunAppendsOneLineOfCoefficients) {
    // The rows fit y = 2 x0 - 3 x1 exactly: (1, 0) gives 2, (0, 1) gives -3 and (1, 1) gives -1.
    test::WriteBytes(m_dir / "in.txt", "    1     0     2\n    0     1    -3\n    1     1    -1\n");
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(RunRegression(m_dir / "in.txt", m_dir / "out.txt", ""), RegressionStatus::Ok);
    // Each coefficient is written with a space for its sign, kept trailing zeros and
    // left-justified to 11 places, then a comma; two runs must leave two such lines, not one.
    const std::string line = Format("% #-11g,% #-11g,\n", 2.0, -3.0);
    EXPECT_EQ(test::ReadBytes(m_dir / "out.txt"), line + line);
    EXPECT_EQ(RunRegression(m_dir / "missing.txt", m_dir / "out.txt", ""), RegressionStatus::NoDataFile);
    // The result path lies in a folder the test never creates, so the result file cannot be
    // opened.
    EXPECT_EQ(RunRegression(m_dir / "in.txt", m_dir / "no" / "out.txt", ""), RegressionStatus::NoResultFile);
}

}  // namespace
}  // namespace marovan
