#pragma once
// Ordinary least squares without a constant term, by Householder reflections, over a text data
// file whose last column is fitted by the others. The progress learning writes such files.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace marovan {

enum class RegressionStatus { Ok, NoDataFile, NoRows, BadData, NoResultFile };

// The message box text of a failure ("" for Ok).
const char* RegressionMessage(RegressionStatus status);

// Row-major data: `rows` rows of `columns` numbers.
struct CRegressionData {
    int m_nRows = 0;
    int m_nColumns = 0;
    std::vector<double> m_Values;
};

// Reads the data text: the column count from the first line's runs of "-.0123456789", one row a line.
// Fails with NoRows for an empty text and BadData for a missing value or a short text.
RegressionStatus ParseRegressionData(std::string_view text, CRegressionData& data);

// The coefficients of columns 0..c-2 fitting column c-1. A column that is 0 throughout, or that the
// columns before it already explain (its remaining sum of squares below 1e-12 of its own), gets 0.
std::vector<double> FitLeastSquares(const CRegressionData& data);

// Reads `dataFile`, fits, and appends one line to `resultFile`: each coefficient as "% #-11g,", then
// `trailer` and "\n".
RegressionStatus RunRegression(const std::filesystem::path& dataFile, const std::filesystem::path& resultFile,
                               std::string_view trailer);

}  // namespace marovan
