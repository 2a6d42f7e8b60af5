/*
 * Fits the last column of a whitespace-separated numeric table by least squares on the other
 * columns and appends the coefficients as one text line to a result file. RunRegression reads the
 * file, then ParseRegressionData takes the column count from the first line and the row count from
 * the newlines. The values are read as one flat stream, whatever the line breaks, until rows times
 * columns have been read. FitLeastSquares then applies Householder reflections column by column,
 * skips columns that are all zero or dependent, and back-substitutes. No intercept is added, so a
 * constant term is fitted only if the data has a constant column.
 */
#include "eval/regression.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/filebytes.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// The first line is read into a buffer of this size; columns past it are not seen.
constexpr size_t kFirstLineBuffer = 2048;
// Tokens longer than this are cut; the rest of the token is skipped.
constexpr size_t kTokenLength = 81;
// A value beyond this ends the data, as a value the number format cannot hold would.
constexpr double kLargestValue = 9.7e36;
// A column whose sum of squares left after the earlier reflections is below this share of its
// own is a combination of earlier columns.
constexpr double kDependentShare = 1e-12;

// '+' is not a number character, but "+3" still counts as a column because the '3' starts a run.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Counts maximal runs of number characters, so any other character separates columns: "1.5 -2,3"
// gives 3.
int CountColumns(std::string_view firstLine) {
    int columns = 0;
    bool inRun = false;
    for (char c : firstLine) {
        const bool number = IsNumberChar(c);
        if (number && !inRun) ++columns;
        inRun = number;
    }
    return columns;
}

// Newlines plus one for an unterminated last line, so "1 2\n3 4" gives 2. Blank lines count too
// and raise the number of values expected.
int CountLines(std::string_view text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

}  // namespace

const char* RegressionMessage(RegressionStatus status) {
    switch (status) {
        case RegressionStatus::Ok:
            // Ok maps to an empty message; the final return covers values outside the enumeration.
            return "";
        case RegressionStatus::NoDataFile:
            return "データファイルが開きません.";
        case RegressionStatus::NoRows:
            return "データが一行も無い";
        case RegressionStatus::BadData:
            return "データ不良";
        case RegressionStatus::NoResultFile:
            return "出力ファイルが開けません。";
    }
    return "";
}

RegressionStatus ParseRegressionData(std::string_view text, CRegressionData& data) {
    if (text.empty()) return RegressionStatus::NoRows;
    // Without a newline, find returns npos and the whole text is the first line.
    std::string_view first = text.substr(0, text.find('\n'));
    // At most 2047 characters, one less than the buffer size.
    first = first.substr(0, kFirstLineBuffer - 1);
    data.m_nColumns = CountColumns(first);
    data.m_nRows = CountLines(text);
    data.m_Values.clear();
    const size_t wanted = static_cast<size_t>(data.m_nRows) * data.m_nColumns;
    // Zero when the first line has no number run or there are no lines; both are reported as bad
    // data.
    if (wanted == 0) return RegressionStatus::BadData;
    data.m_Values.reserve(wanted);
    size_t i = 0;
    while (data.m_Values.size() < wanted) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        // Running out of text leaves fewer values than wanted, which gives BadData below.
        if (i >= text.size()) break;
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        // At most kTokenLength characters are kept, but i jumps past the whole token, so the rest
        // is skipped rather than read as a new token.
        const std::string token(text.substr(i, std::min(end - i, kTokenLength)));
        i = end;
        const char c = token[0];
        // Tokens starting with other characters, such as words, are skipped without being counted.
        if (!IsNumberChar(c) && c != '+') continue;
        if (token == ".") return RegressionStatus::BadData;  // a missing value
        errno = 0;
        char* stop = nullptr;
        const double v = std::strtod(token.c_str(), &stop);
        // Trailing characters ("1.2x"), overflow, inf, nan or an out-of-range value stop reading;
        // the shortfall then reports BadData.
        if (*stop != '\0' || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > kLargestValue) break;
        data.m_Values.push_back(v);
    }
    return data.m_Values.size() == wanted ? RegressionStatus::Ok : RegressionStatus::BadData;
}

// The last column is the response; the result has c - 1 coefficients, and skipped columns keep 0.
std::vector<double> FitLeastSquares(const CRegressionData& data) {
    const int n = data.m_nRows;
    const int c = data.m_nColumns;
    if (c < 1) return {};
    // Column-major working copy: the reflections run down columns.
    std::vector<std::vector<double>> a(c, std::vector<double>(n));
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < c; ++col) a[col][row] = data.m_Values[static_cast<size_t>(row) * c + col];
    }
    std::vector<int> kept;  // retained columns in order; kept[k] has its diagonal at row k
    std::vector<double> v(n);
    // col + 1 < c leaves the response column out; at most n columns can be kept, one per row.
    for (int col = 0; col + 1 < c; ++col) {
        const int r = static_cast<int>(kept.size());
        if (r >= n) break;
        double original = 0;
        for (int row = 0; row < n; ++row) {
            const double x = data.m_Values[static_cast<size_t>(row) * c + col];
            original += x * x;
        }
        // A column that is entirely zero is skipped, so its coefficient stays 0.
        if (original == 0) continue;
        double rest = 0;
        for (int row = r; row < n; ++row) rest += a[col][row] * a[col][row];
        // Relative test: a column equal to twice an earlier one keeps almost none of its sum of
        // squares below row r and is skipped.
        if (rest < kDependentShare * original) continue;
        // Reflection taking a[col][r..] to (alpha, 0, ..., 0).
        const double norm = std::sqrt(rest);
        // Giving alpha the opposite sign of a[col][r] keeps v[r] = a[col][r] - alpha from
        // cancelling.
        const double alpha = a[col][r] > 0 ? -norm : norm;
        for (int row = r; row < n; ++row) v[row] = a[col][row];
        v[r] -= alpha;
        double vv = 0;
        for (int row = r; row < n; ++row) vv += v[row] * v[row];
        // The reflection is also applied to the response column c - 1, so it ends up holding Q^T
        // y.
        for (int later = col; later < c; ++later) {
            double dot = 0;
            for (int row = r; row < n; ++row) dot += v[row] * a[later][row];
            // H a = a - 2 (v·a / v·v) v; vv is positive here because rest passed the test above.
            const double f = 2 * dot / vv;
            for (int row = r; row < n; ++row) a[later][row] -= f * v[row];
        }
        kept.push_back(col);
    }
    std::vector<double> coefficients(c - 1, 0.0);
    const std::vector<double>& y = a[c - 1];
    // Back substitution on the upper triangle formed by the kept columns; row k holds the diagonal
    // entry of kept[k].
    for (int k = static_cast<int>(kept.size()) - 1; k >= 0; --k) {
        double s = y[k];
        for (int j = k + 1; j < static_cast<int>(kept.size()); ++j)
            s -= a[kept[j]][k] * coefficients[kept[j]];
        coefficients[kept[k]] = s / a[kept[k]][k];
    }
    return coefficients;
}

RegressionStatus RunRegression(const std::filesystem::path& dataFile, const std::filesystem::path& resultFile,
                               std::string_view trailer) {
    std::string bytes;
    // Files up to 1 << 30 bytes are read; any read failure reports NoDataFile.
    if (!ReadFileBytes(dataFile, size_t{1} << 30, bytes, nullptr)) return RegressionStatus::NoDataFile;
    CRegressionData data;
    const RegressionStatus parsed = ParseRegressionData(bytes, data);
    if (parsed != RegressionStatus::Ok) return parsed;
    const std::vector<double> coefficients = FitLeastSquares(data);
    // "ab" appends, so each run adds one line after the earlier results; the unique_ptr closes the
    // file on every return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(resultFile.c_str(), "ab"), &std::fclose);
    if (!out) return RegressionStatus::NoResultFile;
    std::string line;
    // A space in place of a plus sign, the decimal point kept, left-justified to width 11, then a
    // comma: 0.5 gives " 0.500000  ,".
    for (double x : coefficients) line += Format("% #-11g,", x);
    line += trailer;
    line += "\n";
    // A short write is reported as NoResultFile.
    if (std::fwrite(line.data(), 1, line.size(), out.get()) != line.size())
        return RegressionStatus::NoResultFile;
    return RegressionStatus::Ok;
}

}  // namespace marovan
