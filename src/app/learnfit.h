#pragma once
// The fit of every evaluation table to a teacher and to game results. Each position's score is the
// linear form of the parameters that the evaluation itself extracts (EvaluateLinear); the loss is the
// cross-entropy between sigma(e / s) and t = lambda sigma(v / s_t) + (1 - lambda) r, e the form, v the
// teacher's score, r the game's result, plus rho |theta - theta0|^2 toward the starting values;
// mini-batch Adam in double, fixed seed and order, so the same data give the same files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "eval/compactposition.h"

namespace marovan {

class CFormList;
class CShogiParamManager;
class IOpeningTable;
struct CForm;

struct CFitOptions {
    double m_fLambda = 0.5;  // weight of the teacher against the result
    double m_fRho = 1e-6;    // pull toward the starting values, per squared unit
    double m_fRate = 0.5;    // Adam step, in parameter units
    int m_nEpochs = 8;
    int m_nBatch = 1024;
    uint32_t m_nSeed = 1;
    int m_nValidationEvery = 10;                // one game in this many goes to validation, never split
    const IOpeningTable* m_pOpening = nullptr;  // the opening position table the engine reads, if any
    std::vector<char> m_Kept;                   // by dense parameter number: keeps its starting value
    double m_fMaxTeacher = 0;  // above 0: positions the teacher scores beyond this either way fit nothing
    // The move term: weight (0: none), temperature T in evaluation units, and how many of the other
    // moves each position compares with the teacher's.
    double m_fMoveWeight = 0;
    double m_fMoveTemperature = 50;
    int m_nMoveSample = 16;
};

struct CFitSample {
    CCompactPosition m_Packed{};
    int m_nTesuu = 0;
    double m_fTeacher = 0;   // v, centipawns from 先手's view
    std::string m_strMove;   // the teacher's move (USI), "" when the label has none
    double m_fResult = 0.5;  // r from 先手's view
    bool m_bValidation = false;
    const CForm* m_pForm[2] = {nullptr, nullptr};  // the strategy forms the think driver would choose
};

struct CTeacherLabel {
    double m_fScore = 0;  // centipawns from 先手's view
    std::string m_strMove;
};

// The labels of scripts/learn/label (KEY \t DEPTH \t CP \t MOVE) by key; mate labels and damaged lines
// are left out.
std::unordered_map<std::string, CTeacherLabel> ParseTeacherLabels(std::string_view text);

// Joins the positions of `learn extract` with the labels of scripts/learn/label by key; positions
// without a label or with a mate label are left out. With `forms`, each position gets the forms both
// sides would build toward when every form is allowed (the choice among start forms from a generator
// with a fixed seed). False with a message when a file cannot be read.
bool LoadFitSamples(const std::filesystem::path& positions, const std::filesystem::path& labels,
                    int validationEvery, const CFormList* forms, std::vector<CFitSample>& out,
                    std::string& error);

struct CFitReport {
    int m_nTrain = 0, m_nValidation = 0;
    double m_fScale = 0, m_fTeacherScale = 0;           // s and s_t
    std::vector<double> m_TrainLoss, m_ValidationLoss;  // per epoch, of the linear forms
    double m_fStartLoss = 0, m_fEndLoss = 0;  // validation loss through Evaluate: theta0, written files
    int m_nBestEpoch = 0;  // the epoch whose values are kept: best on validation, else the last
    int m_nClamped = 0;    // values rounded beyond 16 bits
    int m_nTouched = 0;    // parameters some position reads
    // With the move term, per epoch: the share of validation positions where the teacher's move scores
    // best among the moves compared (linear forms, one ply, quiet replies only).
    std::vector<double> m_ValidationMoveShare;
    double m_fStartMoveShare = 0;  // the same at the starting values
};

// The scale s minimising the cross-entropy between sigma(x / s) and r: a logistic regression of the
// results on the scores without a constant.
double FitLogisticScale(const std::vector<double>& x, const std::vector<double>& r);

// The pairs of values that absolute-side tables tie (X[a][b] = -X[b][a], KK's mirrored cell negated), as
// dense parameter numbers (FitParamIndex); a value tied to itself is paired with itself and stays 0.
std::vector<std::pair<int, int>> AntisymmetricPairs();
int FitParamCount();

// The mask of CFitOptions::m_Kept for a list of table names (KOMA_VAL, MOCHIGOMA_VAL, ...) and named
// values (KOMA_KOKAN_K, ...), in every set that holds them; false with the unknown name in `error`.
bool KeptParams(const std::vector<std::string>& names, std::vector<char>& kept, std::string& error);

// Multiplies a table or named value (as for KeptParams), in every set that holds it, by `factor`, rounded
// and clamped to 16 bits: a starting value that the fit may then keep (--keep) or move from.
bool ScaleParams(CShogiParamManager& params, const std::string& name, double factor, std::string& error);

// Fits the sets of `params` (theta0 on entry, the rounded result on return) and writes nothing. With
// validation games the values of the epoch with the lowest validation loss are kept.
CFitReport RunFit(const std::vector<CFitSample>& samples, CShogiParamManager& params,
                  const CFitOptions& options);

// The loss of the validation positions scored by Evaluate itself (full level, no cache) with `params`.
double EvaluatedLoss(const std::vector<CFitSample>& samples, const CShogiParamManager& params, double scale,
                     double teacherScale, const CFitOptions& options);

}  // namespace marovan
