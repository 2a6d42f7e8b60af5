// The learning tools' text files, chosen by the first byte modulo 3: the progress learning's regression
// data (0), the training-position file (1), the teacher's labels (2).
#include <cmath>
#include <string>

#include "app/learnfit.h"
#include "app/trainingfile.h"
#include "eval/regression.h"
#include "fuzz/fuzztargets.h"

namespace marovan::fuzz {

void FuzzLearnData(std::string_view bytes) {
    if (bytes.empty()) return;
    const std::string_view text = bytes.substr(1);
    const int kind = static_cast<unsigned char>(bytes[0]) % 3;
    if (kind == 2) {
        for (const auto& entry : ParseTeacherLabels(text))
            Require(std::fabs(entry.second.m_fScore) <= 100000, "a label is a score, not a mate");
        return;
    }
    if (kind == 0) {
        CRegressionData data;
        if (ParseRegressionData(text, data) != RegressionStatus::Ok) return;
        Require(data.m_Values.size() == size_t(data.m_nRows) * size_t(data.m_nColumns),
                "a read fills every row");
        // Thousands of columns from a long first line would only make the fit slow, not wrong.
        if (data.m_nColumns > 64) return;
        Require(FitLeastSquares(data).size() == size_t(data.m_nColumns - 1), "one coefficient a column");
        return;
    }
    const CTrainingFileState state = ParseTrainingFile(text);
    Require(state.m_nClosedBytes <= text.size(), "the closed part lies inside the text");
    // What the parser accepted writes back to lines that read the same.
    std::string again;
    for (const CTrainingPosition& p : state.m_Positions) again += TrainingLine(p);
    again += TrainingDoneLine("g", 0);
    const CTrainingFileState reread = ParseTrainingFile(again);
    Require(reread.m_Positions.size() == state.m_Positions.size() && reread.m_nBadLines == 0,
            "written training lines read back");
}

}  // namespace marovan::fuzz
