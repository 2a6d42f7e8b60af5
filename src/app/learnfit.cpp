#include "app/learnfit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <type_traits>
#include <unordered_map>

#include "app/trainingfile.h"
#include "board/board.h"
#include "board/exchange.h"
#include "board/legalmoves.h"
#include "board/sfen.h"
#include "eval/evaluate.h"
#include "eval/formchoice.h"
#include "eval/linearform.h"
#include "eval/param.h"
#include "platform/filebytes.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

constexpr size_t kLabelFileLimit = size_t{1} << 31;
// The form choice among start forms draws from this seed, so that a fit is the same every time.
constexpr uint32_t kFormSeed = 12345;
// Every form allowed, as the settings have it by default.
constexpr const char* kAllForms = "全戦型";
// Scores beyond this are mates in disguise.
constexpr long kLabelLimit = 100000;
// Probabilities are kept this far from 0 and 1, so that a confident wrong score costs much, not all.
constexpr double kEdge = 1e-12;
// Adam's constants, as its authors give them.
constexpr double kBeta1 = 0.9, kBeta2 = 0.999, kAdamEps = 1e-8;

double Sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

double CrossEntropy(double p, double t) {
    p = std::clamp(p, kEdge, 1 - kEdge);
    return -(t * std::log(p) + (1 - t) * std::log(1 - p));
}

// FNV-1a: a game's side of the split must not depend on the library's hash.
uint64_t GameHash(const std::string& game) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : game) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Dense numbering of the four sets: P0, P1, P2 one after the other, then PC.
int Dense(int32_t param) {
    const int set = param / kLinearSetStride, index = param % kLinearSetStride;
    return set * kPhaseSetValues + index;
}
int16_t& Stored(CShogiParamManager& params, int dense) {
    if (dense < 3 * kPhaseSetValues)
        return params.Phase(dense / kPhaseSetValues).m_Values[dense % kPhaseSetValues];
    return params.Position().m_Values[dense - 3 * kPhaseSetValues];
}

template <class... I>
int PhaseDense(int set, param::PhaseArray a, I... idx) {
    return set * kPhaseSetValues + ParamIndex(kPhaseArrays[a], idx...);
}
template <class... I>
int PositionDense(param::PositionArray a, I... idx) {
    return 3 * kPhaseSetValues + ParamIndex(kPositionArrays[a], idx...);
}

std::unique_ptr<CBoard> Rebuilt(const CFitSample& s) {
    auto board = std::make_unique<CBoard>();
    UnpackPosition(s.m_Packed, s.m_nTesuu, *board);
    return board;
}

// Positions the teacher already calls won or lost say little about which move is better.
bool Decided(const CFitSample& s, const CFitOptions& o) {
    return o.m_fMaxTeacher > 0 && std::abs(s.m_fTeacher) > o.m_fMaxTeacher;
}

double Target(const CFitSample& s, double teacherScale, double lambda) {
    return lambda * Sigmoid(s.m_fTeacher / teacherScale) + (1 - lambda) * s.m_fResult;
}

// One position's moves as the move term sees them: the linear form (先手's view) of the position after
// the teacher's move and after some of the others. A move after which the opponent wins material at
// once is left out on both sides: the search answers those, not the evaluation.
struct CMoveComparison {
    CLinearValue m_Teacher;
    std::vector<CLinearValue> m_Others;
    int m_nSign = 1;  // +1 when 先手 moves: the mover's view of a form is m_nSign times it
};

bool CompareMoves(const CEvalContext& ctx, const CFitSample& sample, int index, const CFitOptions& o,
                  CMoveComparison& out) {
    out.m_Others.clear();
    if (sample.m_strMove.empty()) return false;
    auto board = Rebuilt(sample);
    CSST teacher;
    if (!ReadUsiMove(*board, sample.m_strMove, teacher)) return false;
    CSSTList600 moves;
    GenerateLegalMoves(*board, moves);
    out.m_nSign = board->m_nSide == 0 ? 1 : -1;
    // The same others every epoch: a generator of the fit's seed and the position's number.
    std::vector<int> order;
    for (int i = 0; i < moves.Size(); ++i) {
        if (!moves[i].SameMove(teacher)) order.push_back(i);
    }
    std::mt19937 rng(o.m_nSeed * 2654435761u + static_cast<uint32_t>(index));
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng() % i]);
    auto child = [&](const CSST& move, CLinearValue& form) {
        const CUndoInfo undo = board->SaveUndo();
        board->Move(move);
        const bool quiet = !CaptureWinsMaterial(*board);
        if (quiet) {
            form = EvaluateLinear(ctx, *board, sample.m_pForm[0], sample.m_pForm[1]);
            form.Merge();
        }
        board->Undo(undo, move);
        return quiet;
    };
    bool found = false;
    for (int i = 0; i < moves.Size() && !found; ++i) {
        if (moves[i].SameMove(teacher)) found = child(moves[i], out.m_Teacher);
    }
    if (!found) return false;
    for (int i : order) {
        if (static_cast<int>(out.m_Others.size()) >= o.m_nMoveSample) break;
        CLinearValue form;
        if (child(moves[i], form)) out.m_Others.push_back(std::move(form));
    }
    return !out.m_Others.empty();
}

// The move term of one position at the values `theta`: the mean over the other moves of
// sigma((e_other - e_teacher) / T), scores from the mover's view. With `add`, each form gets its factor
// of the weighted gradient (the teacher's form once, with the others' factors negated and added up).
double MoverScore(const CMoveComparison& c, const CLinearValue& f, const std::vector<double>& theta) {
    return c.m_nSign * f.At([&](int32_t p) { return theta[Dense(p)]; });
}

template <class Add>
double MoveLoss(const CMoveComparison& c, const CFitOptions& o, const std::vector<double>& theta, Add&& add) {
    auto at = [&](const CLinearValue& f) { return MoverScore(c, f, theta); };
    const double teacher = at(c.m_Teacher);
    const double n = static_cast<double>(c.m_Others.size());
    double loss = 0, teacherFactor = 0;
    for (const CLinearValue& f : c.m_Others) {
        const double p = Sigmoid((at(f) - teacher) / o.m_fMoveTemperature);
        loss += p;
        const double g = o.m_fMoveWeight * p * (1 - p) / o.m_fMoveTemperature / n * c.m_nSign;
        if constexpr (!std::is_same_v<std::decay_t<Add>, std::nullptr_t>) add(f, g);
        teacherFactor -= g;
    }
    if constexpr (!std::is_same_v<std::decay_t<Add>, std::nullptr_t>) add(c.m_Teacher, teacherFactor);
    return loss / n;
}

}  // namespace

int FitParamCount() { return 3 * kPhaseSetValues + kPositionSetValues; }

bool KeptParams(const std::vector<std::string>& names, std::vector<char>& kept, std::string& error) {
    kept.assign(FitParamCount(), 0);
    for (const std::string& name : names) {
        bool found = false;
        for (int set = 0; set < 3; ++set) {
            for (const CParamArray& a : kPhaseArrays) {
                if (name != a.m_pszName) continue;
                std::fill_n(kept.begin() + set * kPhaseSetValues + a.m_nOffset, a.Size(), 1);
                found = true;
            }
            for (int n = 0; n < param::kNamedCount; ++n) {
                if (name != param::kNamedNames[n]) continue;
                kept[set * kPhaseSetValues + kPhaseArrays[param::kNamed].m_nOffset + n] = 1;
                found = true;
            }
        }
        for (const CParamArray& a : kPositionArrays) {
            if (name != a.m_pszName) continue;
            std::fill_n(kept.begin() + 3 * kPhaseSetValues + a.m_nOffset, a.Size(), 1);
            found = true;
        }
        if (!found) {
            error = "no parameter table or value named " + name;
            return false;
        }
    }
    return true;
}

bool ScaleParams(CShogiParamManager& params, const std::string& name, double factor, std::string& error) {
    std::vector<char> mask;
    if (!KeptParams({name}, mask, error)) return false;
    for (int dense = 0; dense < FitParamCount(); ++dense) {
        if (!mask[dense]) continue;
        int16_t& v = Stored(params, dense);
        v = static_cast<int16_t>(std::clamp<long>(std::lround(v * factor), -32768, 32767));
    }
    return true;
}

std::vector<std::pair<int, int>> AntisymmetricPairs() {
    using namespace param;
    std::vector<std::pair<int, int>> pairs;
    auto add = [&](int a, int b) {
        if (a <= b) pairs.emplace_back(a, b);
    };
    for (int set = 0; set < 3; ++set) {
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 4; ++b)
                add(PhaseDense(set, kMochigomaFuCount, a, b), PhaseDense(set, kMochigomaFuCount, b, a));
        }
        for (int a = 0; a < 32; ++a) {
            for (int b = 0; b < 32; ++b) {
                add(PhaseDense(set, kKikiSumOwn, a, b), PhaseDense(set, kKikiSumOwn, b, a));
                add(PhaseDense(set, kKikiSumEnemy, a, b), PhaseDense(set, kKikiSumEnemy, b, a));
            }
        }
    }
    // KK: 先手's king on rows 5..8 and 後手's on rows 0..3; turning the board swaps them.
    for (int r0 = 5; r0 <= 8; ++r0) {
        for (int c0 = 0; c0 < 9; ++c0) {
            for (int r1 = 0; r1 <= 3; ++r1) {
                for (int c1 = 0; c1 < 9; ++c1)
                    add(PositionDense(kKkAbs, r0 - 5, c0, r1, c1),
                        PositionDense(kKkAbs, 8 - r1 - 5, 8 - c1, 8 - r0, 8 - c0));
            }
        }
    }
    return pairs;
}

std::unordered_map<std::string, CTeacherLabel> ParseTeacherLabels(std::string_view text) {
    std::unordered_map<std::string, CTeacherLabel> teacher;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        const size_t t1 = line.find('\t');
        const size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        const size_t t3 = t2 == std::string_view::npos ? t2 : line.find('\t', t2 + 1);
        if (t3 == std::string_view::npos) continue;
        const std::string cp(line.substr(t2 + 1, t3 - t2 - 1));
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(cp.c_str(), &end, 10);
        // "mate", a damaged line, or a score no search gives: not a label.
        if (cp.empty() || *end != '\0' || errno == ERANGE || v < -kLabelLimit || v > kLabelLimit) continue;
        teacher[std::string(line.substr(0, t1))] = {static_cast<double>(v), std::string(line.substr(t3 + 1))};
    }
    return teacher;
}

bool LoadFitSamples(const std::filesystem::path& positions, const std::filesystem::path& labels,
                    int validationEvery, const CFormList* forms, std::vector<CFitSample>& out,
                    std::string& error) {
    std::string bytes;
    if (!ReadFileBytes(labels, kLabelFileLimit, bytes, &error)) return false;
    const std::unordered_map<std::string, CTeacherLabel> teacher = ParseTeacherLabels(bytes);
    if (!ReadFileBytes(positions, kLabelFileLimit, bytes, &error)) return false;
    const CTrainingFileState state = ParseTrainingFile(bytes);
    auto board = std::make_unique<CBoard>();
    std::mt19937 rng(kFormSeed);
    const std::function<int()> random = [&rng] { return static_cast<int>(rng() % 32768); };
    out.clear();
    for (const CTrainingPosition& p : state.m_Positions) {
        const auto it = teacher.find(p.m_Key);
        if (it == teacher.end() || !ReadSFEN(*board, p.m_Sfen)) continue;
        CFitSample s;
        s.m_Packed = PackPosition(*board);
        s.m_nTesuu = p.m_nPly;
        s.m_fTeacher = it->second.m_fScore;
        s.m_strMove = it->second.m_strMove;
        s.m_fResult = p.m_fResult;
        s.m_bValidation = validationEvery > 0 && GameHash(p.m_Game) % validationEvery == 0;
        if (forms != nullptr) {
            for (int side = 0; side < 2; ++side)
                s.m_pForm[side] = ChooseForm(*board, side, *forms, kAllForms, false, random);
        }
        out.push_back(s);
    }
    return true;
}

double FitLogisticScale(const std::vector<double>& x, const std::vector<double>& r) {
    auto loss = [&](double logScale) {
        const double s = std::exp(logScale);
        double sum = 0;
        for (size_t i = 0; i < x.size(); ++i) sum += CrossEntropy(Sigmoid(x[i] / s), r[i]);
        return sum;
    };
    // Golden-section search over log s: scores from a tenth of a pawn to a thousand pawns.
    double lo = std::log(10.0), hi = std::log(100000.0);
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = loss(a), fb = loss(b);
    for (int i = 0; i < 80; ++i) {
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = loss(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = loss(b);
        }
    }
    return std::exp((lo + hi) / 2);
}

CFitReport RunFit(const std::vector<CFitSample>& samples, CShogiParamManager& params, const CFitOptions& o) {
    CFitReport report;
    const int count = FitParamCount();
    std::vector<double> theta0(count), theta(count), m(count, 0.0), v(count, 0.0), grad(count, 0.0);
    for (int i = 0; i < count; ++i) theta0[i] = theta[i] = Stored(params, i);
    const std::vector<std::pair<int, int>> pairs = AntisymmetricPairs();
    auto tie = [&](std::vector<double>& x) {
        for (const auto& [a, b] : pairs) {
            if (a == b) {
                x[a] = 0;
            } else {
                x[b] = -x[a];
            }
        }
    };
    tie(theta);
    tie(theta0);

    CEvalContext ctx;
    ctx.m_pParam = &params;
    ctx.m_pCache = nullptr;  // the parameters change under it
    ctx.m_pOpening = o.m_pOpening;
    std::vector<int> train, validation;
    for (int i = 0; i < static_cast<int>(samples.size()); ++i)
        (samples[i].m_bValidation ? validation : train).push_back(i);
    report.m_nTrain = static_cast<int>(train.size());
    report.m_nValidation = static_cast<int>(validation.size());

    // s and s_t: the results against our own starting score and against the teacher's.
    {
        std::vector<double> e, t, r;
        for (int i : train) {
            auto board = Rebuilt(samples[i]);
            e.push_back(Evaluate(ctx, *board, samples[i].m_pForm[0], samples[i].m_pForm[1], false));
            t.push_back(samples[i].m_fTeacher);
            r.push_back(samples[i].m_fResult);
        }
        report.m_fScale = FitLogisticScale(e, r);
        report.m_fTeacherScale = FitLogisticScale(t, r);
    }
    const double s = report.m_fScale, st = report.m_fTeacherScale;
    // The scales above come from every position: on the close ones alone the results hardly follow
    // our starting score.
    if (o.m_fMaxTeacher > 0) {
        auto decided = [&](int i) { return Decided(samples[i], o); };
        std::erase_if(train, decided);
        std::erase_if(validation, decided);
        report.m_nTrain = static_cast<int>(train.size());
        report.m_nValidation = static_cast<int>(validation.size());
    }

    auto store = [&] {
        for (int i = 0; i < count; ++i) {
            const double rounded = std::round(theta[i]);
            Stored(params, i) = static_cast<int16_t>(std::clamp(rounded, -32768.0, 32767.0));
        }
    };
    auto formLoss = [&](const std::vector<int>& which) {
        double sum = 0;
        for (int i : which) {
            auto board = Rebuilt(samples[i]);
            const CLinearValue form =
                EvaluateLinear(ctx, *board, samples[i].m_pForm[0], samples[i].m_pForm[1]);
            const double e = form.At([&](int32_t p) { return theta[Dense(p)]; });
            sum += CrossEntropy(Sigmoid(e / s), Target(samples[i], st, o.m_fLambda));
        }
        return which.empty() ? 0.0 : sum / static_cast<double>(which.size());
    };

    // The move term of the validation positions: its mean loss and the share of positions where the
    // teacher's move scores best among those compared.
    CMoveComparison compared;
    auto validationMoves = [&]() -> std::pair<double, double> {
        double sum = 0;
        int n = 0, best = 0;
        for (int i : validation) {
            if (!CompareMoves(ctx, samples[i], i, o, compared)) continue;
            sum += MoveLoss(compared, o, theta, nullptr);
            const double teacher = MoverScore(compared, compared.m_Teacher, theta);
            bool top = true;
            for (const CLinearValue& f : compared.m_Others)
                top = top && MoverScore(compared, f, theta) <= teacher;
            best += top;
            ++n;
        }
        return {n == 0 ? 0.0 : sum / n, n == 0 ? 0.0 : static_cast<double>(best) / n};
    };

    if (o.m_fMoveWeight > 0) report.m_fStartMoveShare = validationMoves().second;

    std::mt19937 rng(o.m_nSeed);
    std::vector<char> touched(count, 0);
    int step = 0;
    // The epochs are chosen on the validation games: the values of the best epoch are kept.
    std::vector<double> best;
    double bestLoss = 0;
    for (int epoch = 0; epoch < o.m_nEpochs; ++epoch) {
        // The switches that hang on parameters follow the values of this epoch.
        store();
        // Fisher-Yates with the generator's own numbers: the order is the same on every library.
        for (size_t i = train.size(); i > 1; --i) std::swap(train[i - 1], train[rng() % i]);
        double epochLoss = 0, epochMoveLoss = 0;
        int epochMoveCount = 0;
        for (size_t start = 0; start < train.size(); start += o.m_nBatch) {
            const size_t end = std::min(train.size(), start + o.m_nBatch);
            std::fill(grad.begin(), grad.end(), 0.0);
            for (size_t k = start; k < end; ++k) {
                const CFitSample& sample = samples[train[k]];
                auto board = Rebuilt(sample);
                CLinearValue form = EvaluateLinear(ctx, *board, sample.m_pForm[0], sample.m_pForm[1]);
                form.Merge();
                const double e = form.At([&](int32_t p) { return theta[Dense(p)]; });
                const double t = Target(sample, st, o.m_fLambda);
                const double p = Sigmoid(e / s);
                epochLoss += CrossEntropy(p, t);
                const double d = (p - t) / s / static_cast<double>(end - start);
                for (const CLinearTerm& term : form.m_Terms) {
                    const int i = Dense(term.m_nParam);
                    grad[i] += d * term.m_fCoef;
                    touched[i] = 1;
                }
                if (o.m_fMoveWeight > 0 && CompareMoves(ctx, sample, train[k], o, compared)) {
                    epochMoveLoss += MoveLoss(compared, o, theta, [&](const CLinearValue& f, double g) {
                        for (const CLinearTerm& term : f.m_Terms) {
                            const int i = Dense(term.m_nParam);
                            grad[i] += g * term.m_fCoef / static_cast<double>(end - start);
                            touched[i] = 1;
                        }
                    });
                    ++epochMoveCount;
                }
            }
            // A tied pair moves as one value: the second is minus the first.
            for (const auto& [a, b] : pairs) {
                grad[a] = a == b ? 0 : grad[a] - grad[b];
                grad[b] = 0;
                touched[a] |= touched[b];
            }
            ++step;
            const double c1 = 1 - std::pow(kBeta1, step), c2 = 1 - std::pow(kBeta2, step);
            for (int i = 0; i < count; ++i) {
                // No position reads it, or the caller keeps it: it stays at theta0.
                if (!touched[i] || (!o.m_Kept.empty() && o.m_Kept[i])) continue;
                const double g = grad[i] + 2 * o.m_fRho * (theta[i] - theta0[i]);
                m[i] = kBeta1 * m[i] + (1 - kBeta1) * g;
                v[i] = kBeta2 * v[i] + (1 - kBeta2) * g * g;
                theta[i] -= o.m_fRate * (m[i] / c1) / (std::sqrt(v[i] / c2) + kAdamEps);
            }
            tie(theta);
        }
        report.m_TrainLoss.push_back(train.empty() ? 0.0 : epochLoss / static_cast<double>(train.size()));
        report.m_ValidationLoss.push_back(formLoss(validation));
        Output(Format("epoch %d: train %.6f validation %.6f\r\n", epoch + 1, report.m_TrainLoss.back(),
                      report.m_ValidationLoss.back()));
        double selection = report.m_ValidationLoss.back();
        if (o.m_fMoveWeight > 0) {
            const auto [moveLoss, share] = validationMoves();
            report.m_ValidationMoveShare.push_back(share);
            selection += o.m_fMoveWeight * moveLoss;
            Output(Format("   moves: train %.6f validation %.6f, teacher's move best in %.1f %%\r\n",
                          epochMoveCount > 0 ? epochMoveLoss / epochMoveCount : 0.0, moveLoss, 100 * share));
        }
        if (!validation.empty() && (best.empty() || selection < bestLoss)) {
            best = theta;
            bestLoss = selection;
            report.m_nBestEpoch = epoch + 1;
        }
    }
    if (!best.empty()) {
        theta = best;
    } else {
        report.m_nBestEpoch = o.m_nEpochs;
    }
    report.m_nTouched = static_cast<int>(std::count(touched.begin(), touched.end(), 1));
    for (double x : theta) report.m_nClamped += std::round(x) < -32768 || std::round(x) > 32767;
    store();
    return report;
}

double EvaluatedLoss(const std::vector<CFitSample>& samples, const CShogiParamManager& params, double scale,
                     double teacherScale, const CFitOptions& options) {
    CEvalContext ctx;
    ctx.m_pParam = &params;
    ctx.m_pOpening = options.m_pOpening;
    const double lambda = options.m_fLambda;
    double sum = 0;
    int n = 0;
    for (const CFitSample& sample : samples) {
        if (!sample.m_bValidation || Decided(sample, options)) continue;
        auto board = Rebuilt(sample);
        const int e = Evaluate(ctx, *board, sample.m_pForm[0], sample.m_pForm[1], false);
        sum += CrossEntropy(Sigmoid(e / scale), Target(sample, teacherScale, lambda));
        ++n;
    }
    return n == 0 ? 0.0 : sum / n;
}

}  // namespace marovan
