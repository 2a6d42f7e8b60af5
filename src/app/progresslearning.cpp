/*
 * Gathers training positions for progress learning and fits weights to them. Collect lists the
 * folder's record files, sizes the position table at 130 per file and has ReadRecord parse each
 * one. StorePositions then replays the record and stores every position packed with its ply count
 * and a target spread from 0 to 220. Run unpacks each stored position, writes its progress
 * features and target as one line of PhaseIN.txt, and passes PhaseIN.txt and PhaseOUT.txt to
 * RunRegression. The stop flag is checked between files and between positions, and Run reports its
 * result as an outcome for the dialog rather than showing boxes itself.
 */
#include "app/progresslearning.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "board/board.h"
#include "eval/progressfeatures.h"
#include "eval/regression.h"
#include "platform/filebytes.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "records/record.h"
#include "records/recordcut.h"
#include "records/recordfile.h"

namespace marovan {

namespace {

const char* const kDashLine = "---------------------------------------------------------\r\n";

// Formats whole seconds as h:mm:ss, treating negative seconds as 0; 3725.9 gives 1:02:05.
std::string Clock(double seconds) {
    const long long s = static_cast<long long>(std::max(seconds, 0.0));
    return Format("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
}

const char* WinnerTag(int winner) {
    return winner == kWinnerSente ? " [先手勝ち] " : winner == kWinnerGote ? " [後手勝ち] " : " [不明] ";
}

// The last three characters of the file name, upper-cased; only ASCII letters change, and a name
// shorter than three characters is used whole.
std::string UpperEnding(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    std::string end = name.size() >= 3 ? name.substr(name.size() - 3) : name;
    for (char& c : end) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return end;
}

// An error opening or stepping through the folder ends the listing quietly with what was found so
// far; the sort makes the order the same from run to run.
std::vector<std::filesystem::path> LearnRecordFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (CProgressLearning::IsLearnRecordName(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Starts timing when it is constructed.
class CStopwatch {
public:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
    }

private:
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
};

}  // namespace

CProgressLearning::CProgressLearning(std::filesystem::path dataFolder, std::filesystem::path recordFolder)
    : m_DataFolder(std::move(dataFolder)), m_RecordFolder(std::move(recordFolder)) {}

std::filesystem::path CProgressLearning::LearnFolder(const std::filesystem::path& dataFolder) {
    // The path is made absolute and normalised so a trailing separator does not change which
    // folder is the parent; "/x/data/" gives "/x/LEARN".
    std::filesystem::path data = std::filesystem::absolute(dataFolder).lexically_normal();
    if (!data.has_filename()) data = data.parent_path();
    return data.parent_path() / "LEARN";
}

bool CProgressLearning::IsLearnRecordName(const std::filesystem::path& path) {
    const std::string end = UpperEnding(path);
    return end == "KIF" || end == "KI2" || end == "CSA";
}

// Drops every stored position and reserves room for exactly `capacity`, which StorePositions
// treats as a hard limit.
void CProgressLearning::SetCapacity(size_t capacity) {
    m_Positions.clear();
    m_Positions.shrink_to_fit();
    m_Positions.reserve(capacity);
    m_nCapacity = capacity;
}

bool CProgressLearning::StorePositions(const CGameRecord& rec) {
    // Positions before each record up to the closing one; only ordinary moves are made, so a pass or
    // a game-ending record in the middle ends the game there.
    int n = rec.m_Moves.Size();
    // n counts positions: a non-ordinary move at index i keeps position i, the one it is played
    // from, and nothing after it.
    for (int i = 0; i < n; ++i) {
        if (!rec.m_Moves[i].IsOrdinary()) {
            n = i + 1;
            break;
        }
    }
    // One position cannot spread 0..220 over its game.
    if (n < 2) {
        OutputError(Format("      ... 手数が%d手しかないため使いません\r\n", n));
        return false;
    }
    auto board = std::make_unique<CBoard>(rec.m_StartBoard);
    for (int i = 0; i < n; ++i) {
        // A full table stops the record midway; the positions already pushed stay stored.
        if (m_Positions.size() >= m_nCapacity) {
            OutputError("局面数が確保した数を超えた！！！\r\n");
            return false;
        }
        // The packed position rebuilds progress and stage from scratch, as the set-up does.
        m_Positions.push_back({PackPosition(*board), board->m_nTesuu, kProgressTargetEnd * i / (n - 1)});
        const CSST& move = rec.m_Moves[i];
        if (!move.IsOrdinary()) break;
        // A move by the side not to move, or one that Move refuses, ends the record with an error;
        // the positions already stored stay.
        if (move.m_nSrcOwner != board->m_nSide || board->Move(move) != 0) {
            OutputError(Format("      ... %d手目が指せません\r\n", i + 1));
            return false;
        }
        board->CommitMoves();
    }
    return true;
}

bool CProgressLearning::ReadRecord(const std::filesystem::path& path) {
    std::string bytes;
    if (!ReadFileBytes(path, kTextFileLimit, bytes, nullptr)) {
        OutputError("      ... ファイルが開けません\r\n");
        return false;
    }
    const std::string end = UpperEnding(path);
    RecordFileKind kind;
    if (end == "KIF") {
        kind.m_nFormat = RecordFormat::Kif;
    } else if (end == "KI2") {
        kind.m_nFormat = RecordFormat::Ki2;
    } else if (end == "CSA") {
        kind.m_nFormat = RecordFormat::Csa;
    } else {
        OutputError("      ... 不明な拡張子:[" + end + "]\r\n");
        return false;
    }
    auto rec = NewGameRecord();
    std::string error;
    if (!ReadRecordBytes(bytes, kind, *rec, &error, path.string())) {
        OutputError("      ... 読み込みに失敗しました。棋譜ファイル内容に問題があります。\r\n");
        return false;
    }
    Output(WinnerTag(GameWinner(*rec)));
    // A record whose m_nStartIdx is not zero returns false with no error line of its own, so
    // Collect prints only its generic failure line.
    if (rec->m_nStartIdx != 0) return false;
    return StorePositions(*rec);
}

void CProgressLearning::Collect(const std::filesystem::path& folder, const std::atomic<bool>& stop) {
    Output("\r\n");
    Output(kDashLine);
    Output("KIFファイルの読み込みを開始します\r\n");
    Output("対象フォルダ：" + folder.string() + "\r\n");
    const std::vector<std::filesystem::path> files = LearnRecordFiles(folder);
    const int count = static_cast<int>(files.size());
    Output(Format("対象ファイル数：%d\r\n", count));
    // Capacity is 130 positions per file found, so 10 files give room for 1300 positions.
    SetCapacity(static_cast<size_t>(kPositionsPerRecord) * files.size());
    for (int k = 0; k < count && !stop; ++k) {
        Output(Format("    %3d/%3d ", k + 1, count) + files[k].string() + "\r\n");
        if (!ReadRecord(files[k])) OutputError("      ... 読み込み失敗\r\n");
        Output("\r\n");
    }
    Output("\r\n");
    Output("KIFファイルの読み込みが完了しました\r\n");
    const long long used =
        m_nCapacity == 0 ? 0 : static_cast<long long>(m_Positions.size() * 100 / m_nCapacity);
    Output(Format("登録局面数：%d   領域使用率：%lld%%\r\n", static_cast<int>(m_Positions.size()), used));
    Output(kDashLine);
}

CProgressLearningOutcome CProgressLearning::Run(const std::atomic<bool>& stop) {
    CProgressLearningOutcome outcome;
    // Stays Stopped for each early return on `stop`; every other path sets Done or Failed.
    outcome.m_eKind = CProgressLearningOutcome::Kind::Stopped;
    const CStopwatch watch;
    Output("進行度 機械学習 開始\r\n", colour::kNavy);
    Collect(m_RecordFolder, stop);
    if (stop) return outcome;

    Output("回帰分析用ファイル作成\r\n", colour::kNavy);
    const std::filesystem::path in = m_DataFolder / "PhaseIN.txt";
    // fclose runs when `file` goes out of scope on every return, including the stop returns inside
    // the loop.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(in.c_str(), "wb"), &std::fclose);
    if (!file) {
        outcome.m_eKind = CProgressLearningOutcome::Kind::Failed;
        outcome.m_MessageBox = in.string() + "が書き込みオープンできません";
        return outcome;
    }
    auto board = std::make_unique<CBoard>();
    const int total = static_cast<int>(m_Positions.size());
    for (int g = 0; g < total; ++g) {
        if (stop) return outcome;
        const double elapsed = watch.Seconds();
        // Remaining time assumes each position takes the average so far: after 10 s at g = 9 of
        // 100, it shows (100-9)*10/10 = 91 s.
        Output(Format("%d / %d  ", g, total) + "経過 : " + Clock(elapsed) +
                   "  残り : " + Clock((total - g) * elapsed / (g + 1)) + "\r\n",
               colour::kNavy);
        const CProgressPosition& p = m_Positions[g];
        // A position that fails to unpack is skipped and writes no line.
        if (!UnpackPosition(p.m_Packed, p.m_nTesuu, *board)) continue;
        std::string line;
        // Each feature is padded to width 5 and followed by the target, one position per line.
        for (int64_t x : ProgressFeatures(*board)) line += Format("%5lld ", static_cast<long long>(x));
        line += Format("%5d\n", p.m_nTarget);
        std::fputs(line.c_str(), file.get());
    }
    // Write errors are seen only at the flush; the file is closed before RunRegression reads it.
    const bool written = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    file.reset();
    if (!written) {
        outcome.m_eKind = CProgressLearningOutcome::Kind::Failed;
        outcome.m_MessageBox = in.string() + "が書き込みオープンできません";
        return outcome;
    }
    Output("回帰分析用ファイル作成完了\r\n", colour::kNavy);
    Output("回帰分析開始\r\n", colour::kNavy);
    const RegressionStatus status = RunRegression(in, m_DataFolder / "PhaseOUT.txt", "");
    if (status != RegressionStatus::Ok) {
        outcome.m_eKind = CProgressLearningOutcome::Kind::Failed;
        outcome.m_RegressionBox = RegressionMessage(status);
        outcome.m_MessageBox = "回帰分析中にエラー";
        return outcome;
    }
    Output("回帰分析完了\r\n", colour::kNavy);
    Output("処理時間 : " + Clock(watch.Seconds()) + "\r\n", colour::kNavy);
    outcome.m_eKind = CProgressLearningOutcome::Kind::Done;
    outcome.m_MessageBox = "進行度 機械学習終了";
    outcome.m_bInformation = true;
    return outcome;
}

}  // namespace marovan
