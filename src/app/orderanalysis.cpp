/*
 * Measures how well move ordering ranks the moves actually played in a folder of KIF/KI2 records.
 * Each game is replayed, and in every position the legal moves are generated, scored and sorted;
 * the played move's rank and the clamped scores are summed into per-stage statistics chosen by
 * CalcProgress. Run resets the state, rotates and opens the missed-positions file, keeps the form
 * list loaded across all files, and builds the report at the end. m_Text gathers the progress
 * shown to the user, while m_FileText gathers missed positions and the report for the file.
 */
#include "app/orderanalysis.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "app/orderedmoves.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "board/progress.h"
#include "eval/nodeknowledge.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "records/record.h"
#include "records/recordfile.h"

namespace marovan {

namespace {

constexpr int kScoreLimit = 50;    // scores are summed limited to -50..50
constexpr int kMissedBelow = -20;  // a played move scored below this is a missed position
constexpr int kTopMoves = 20;      // the moves of the top average
constexpr const char* kRule = "---------------------------------------------------------\r\n";
// Report columns: 序盤, 中盤, 終盤 (stage codes 0, 2, 1).
constexpr Stage kColumns[3] = {Stage::kJoban, Stage::kChuuban, Stage::kShuuban};

int Limited(int score) { return std::clamp(score, -kScoreLimit, kScoreLimit); }

// "読みもれ局面.txt" becomes 00, 00 becomes 01 ... 04 is dropped.
void RotateMissedFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto numbered = [&folder](int n) { return folder / Format("読みもれ局面%02d.txt", n); };
    // 04 is removed first so 03 can take its name, then each file moves up one number; errors such
    // as a missing file are ignored through ec.
    std::filesystem::remove(numbered(4), ec);
    for (int n = 3; n >= 0; --n) std::filesystem::rename(numbered(n), numbered(n + 1), ec);
    std::filesystem::rename(folder / kMissedPositionsFile, numbered(0), ec);
}

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

double Ratio(long sum, long count) {
    // A zero count yields 0 rather than a division by zero.
    return count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0;
}

}  // namespace

double COrderStageStats::AverageRank() const {
    long weighted = 0;
    // Bins hold 1-based ranks, the last also holding every lower rank, and the divisor is all
    // positions, including those whose played move was never found: counts 3 and 1 in bins 0 and 1
    // over 4 positions give (3+2)/4 = 1.25.
    for (int r = 0; r < kBins; ++r) weighted += (r + 1) * m_nRank[r];
    return Ratio(weighted, m_nPositions);
}

COrderAnalysis::COrderAnalysis(const CShogiParamManager& params, std::filesystem::path formFile)
    : m_Params(params), m_FormFile(std::move(formFile)) {}

bool COrderAnalysis::Run(const std::filesystem::path& recordFolder, const std::filesystem::path& outFolder) {
    m_Stats = {};
    m_nMissed = 0;
    m_Text.clear();
    m_FileText = NowText() + "\r\n";
    RotateMissedFiles(outFolder);
    const std::filesystem::path missedPath = outFolder / kMissedPositionsFile;
    // Writing the timestamp now also proves the output file can be opened before any record is
    // read.
    if (!WriteTextFile(missedPath, m_FileText)) {
        m_Text += "      ... 出力ファイルが開けません\r\n";
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    m_Text += "\r\n";
    m_Text += kRule;
    m_Text += "指し手解析を開始します\r\n";
    const std::vector<std::filesystem::path> files = KiRecordFiles(recordFolder);
    const std::string countLine = Format("対象ファイル数：%d\r\n", static_cast<int>(files.size()));
    m_Text += countLine;
    m_FileText += countLine;

    // m_pForms exists only during the loop, because AnalysePosition dereferences it.
    m_pForms = std::make_unique<CFormList>();
    m_pForms->Load(m_FormFile);
    for (size_t i = 0; i < files.size(); ++i) {
        m_Text += Format("  %4d/%4d  %s\r\n", static_cast<int>(i + 1), static_cast<int>(files.size()),
                         files[i].string().c_str());
        AnalyseFile(files[i]);
    }
    m_pForms.reset();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_Text += "\r\n指し手解析が終了しました\r\n";
    const std::string report = Report(seconds);
    m_Text += report;
    m_Text += kRule;
    m_FileText += report;
    // The file is rewritten whole with the timestamp, file count, missed positions and report; the
    // result tells whether that write worked.
    return WriteTextFile(missedPath, m_FileText);
}

bool COrderAnalysis::AnalyseFile(const std::filesystem::path& file) {
    std::string utf8;
    std::string error;
    if (!ReadTextFile(file, utf8, &error)) {
        m_Text += "      ... ファイルが開けません\r\n";
        return false;
    }
    // The last three characters are upper-cased in ASCII, so "game.kif" and "game.KIF" both read
    // as KIF.
    std::string kind = file.string().substr(file.string().size() - 3);
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    RecordFormat format;
    if (kind == "KIF") {
        format = RecordFormat::Kif;
    } else if (kind == "KI2") {
        format = RecordFormat::Ki2;
    } else {
        m_Text += Format("      ... 不明な拡張子:[%s]\r\n", kind.c_str());
        return false;
    }
    auto rec = NewGameRecord();
    if (!ReadRecordText(utf8, format, *rec)) {
        m_Text += "      ... 読み込みに失敗しました。棋譜ファイル内容に問題があります。\r\n";
        m_Text += "      ... 読み込み失敗\r\n";
        return false;
    }
    auto board = std::make_unique<CBoard>(rec->m_StartBoard);
    const CSST* last = nullptr;
    for (const CSST& played : rec->m_Moves) {
        // A game-ending record or a pass ends the replay: the positions after it are no game.
        if (!played.IsOrdinary() || played.m_nSrcOwner != board->m_nSide) break;
        // The position is analysed before the played move is made; last points into rec->m_Moves,
        // which stays unchanged, and is null for the first move.
        AnalysePosition(*board, played, last);
        board->Move(played);
        board->CommitMoves();
        last = &played;
    }
    return true;
}

void COrderAnalysis::AnalysePosition(CBoard& board, const CSST& played, const CSST* last) {
    // The stage code indexes m_Stats directly.
    COrderStageStats& st = m_Stats[static_cast<int>(CalcProgress(board))];
    const CEvalNodeKnowledge knowledge(m_Params);
    CSSTList600 moves;
    GeneratePolicyLegalMoves(board, moves);
    ScoreAndSortMoves(board, last, *m_pForms, knowledge, moves);

    // Every generated move's clamped score feeds the stage average, and the first kTopMoves of the
    // sorted list feed the top average.
    for (int i = 0; i < moves.Size(); ++i) {
        const int score = moves[i].m_nScore;
        st.m_nScoreSum += Limited(score);
        ++st.m_nMoves;
        if (i < kTopMoves) {
            st.m_nTopSum += Limited(score);
            ++st.m_nTopCount;
        }
        if (!moves[i].SameMove(played)) continue;
        // i is the 0-based place in the sorted list; places at kBins - 1 or beyond all share the
        // last bin.
        ++st.m_nRank[std::min(i, COrderStageStats::kBins - 1)];
        st.m_nPlayedSum += Limited(score);
        // The score is clamped first, so -120 counts as -50 and is missed, while exactly -20 is
        // not; the entry prints the raw score and the 0-based rank.
        if (Limited(score) < kMissedBelow) {
            ++m_nMissed;
            m_FileText += GetBoardDiagram(board, true);
            m_FileText += "\r\n";
            m_FileText += Format("NO.%d\r\n最善手：%s\r\n順位：%d\r\nスコア：%d\r\n", m_nMissed,
                                 GetString(played).c_str(), i, score);
            m_FileText += "---------------------------------------------\r\n\r\n";
        }
    }
    ++st.m_nPositions;
}

std::string COrderAnalysis::Report(double seconds) const {
    std::string text = "順位\t序盤\t中盤\t終盤\r\n";
    const auto share = [](const COrderStageStats& s, int r) {
        // The share is of all the stage's positions, so a column can sum below 100% when played
        // moves were not found.
        return 100.0 * Ratio(s.m_nRank[r], s.m_nPositions);
    };
    for (int r = 0; r < COrderStageStats::kBins; ++r) {
        text += Format("%3d  %4.1f%%   %4.1f%%   %4.1f%%\r\n", r + 1, share(Stats(kColumns[0]), r),
                       share(Stats(kColumns[1]), r), share(Stats(kColumns[2]), r));
    }
    // A stage without positions prints 0 in every average.
    const auto row = [this](const char* head, int decimals, auto&& value) {
        std::string line = head;
        for (int c = 0; c < 3; ++c) {
            const COrderStageStats& s = Stats(kColumns[c]);
            line += Format(c == 0 ? "%6.*f" : "     %6.*f", decimals, s.m_nPositions > 0 ? value(s) : 0.0);
        }
        return line + "\r\n";
    };
    const auto top = [](const COrderStageStats& s) { return Ratio(s.m_nTopSum, s.m_nTopCount); };
    const auto playedAvg = [](const COrderStageStats& s) { return Ratio(s.m_nPlayedSum, s.m_nPositions); };
    text += row("平均順位   ", 3, [](const COrderStageStats& s) { return s.AverageRank(); });
    text += row("評価平均   ", 2, [](const COrderStageStats& s) { return Ratio(s.m_nScoreSum, s.m_nMoves); });
    text += row("上位平均   ", 2, top);
    text += row("最善手平均 ", 2, playedAvg);
    // E.g. average rank 2.0, played average 30 and top average 20 give (10 - 2) * 15 + (30 - 20) *
    // 1.2 = 132.
    text += row("総合評価   ", 2, [&](const COrderStageStats& s) {
        return (10 - s.AverageRank()) * 15 + (playedAvg(s) - top(s)) * 1.2;
    });
    text += Format("処理時間 : %.1f秒\r\n", seconds);
    return text;
}

std::string OrderAnalysisText(const CShogiParamManager& params, const std::filesystem::path& dataFolder) {
    COrderAnalysis analysis(params, dataFolder / "Form.dat");
    const std::filesystem::path beside = dataFolder.parent_path();
    // Records are read from kOrderAnalysisFolder beside the data folder, and the missed-positions
    // file goes into the data folder's parent; a failed Run shows only in the returned text.
    analysis.Run(beside / kOrderAnalysisFolder, beside);
    return analysis.Text();
}

}  // namespace marovan
