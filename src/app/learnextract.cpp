/*
 * Turns game records into training positions appended to one file. ExtractToFile loads the file's
 * state and works through each record not yet marked done. It reads the record, keeps only
 * even-game starts with a result, replays it through ExtractGamePositions, and appends its
 * positions with a done line. The key set loaded with the file is shared across all games, so a
 * position already in the file or met in an earlier game is written once.
 */
#include "app/learnextract.h"

#include <algorithm>
#include <memory>

#include "app/progresslearning.h"
#include "board/board.h"
#include "board/exchange.h"
#include "board/legalmoves.h"
#include "board/sfen.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "records/record.h"
#include "records/recordcut.h"
#include "records/recordfile.h"

namespace marovan {

// A winner decides first; otherwise a sennichite, jishogi or draw status on the end record gives
// 0.5.
std::optional<double> GameResultForBlack(const CGameRecord& rec) {
    switch (GameWinner(rec)) {
        case kWinnerSente:
            return 1.0;
        case kWinnerGote:
            return 0.0;
        default:
            break;
    }
    const CSST* end = rec.EndRecord();
    if (end != nullptr && (end->m_nStatus == kStatusSennichite || end->m_nStatus == kStatusJishogi ||
                           end->m_nStatus == kStatusDraw))
        return 0.5;
    return std::nullopt;
}

std::vector<CTrainingPosition> ExtractGamePositions(const CGameRecord& rec, const std::string& game,
                                                    double result, int fromPly,
                                                    std::unordered_set<std::string>& seen) {
    std::vector<CTrainingPosition> out;
    auto board = std::make_unique<CBoard>(rec.m_StartBoard);
    // The position before move i is examined, and once more after the last move: a game of 3 moves
    // offers 4 positions.
    for (int i = 0;; ++i) {
        if (board->m_nTesuu >= fromPly && HasLegalMove(*board) && !CaptureWinsMaterial(*board)) {
            std::string key = TrainingKey(board->m_nHash, board->m_nMochigomaPack);
            if (seen.insert(key).second)
                out.push_back({GetStandardSFEN(*board), result, game, board->m_nTesuu, std::move(key)});
        }
        if (i >= rec.m_Moves.Size()) break;
        const CSST& move = rec.m_Moves[i];
        // The replay ends at a record that is not an ordinary move, is played by the wrong side,
        // or is refused by the board; no positions after it are taken.
        if (!move.IsOrdinary() || move.m_nSrcOwner != board->m_nSide || board->Move(move) != 0) break;
        board->CommitMoves();
    }
    return out;
}

std::vector<std::filesystem::path> RecordFilesOf(const std::vector<std::filesystem::path>& inputs) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& input : inputs) {
        std::error_code ec;
        // A path that is not a folder, a missing one included, goes through as a file.
        if (!std::filesystem::is_directory(input, ec)) {
            files.push_back(input);
            continue;
        }
        std::vector<std::filesystem::path> found;
        // Only the folder's own entries are listed, not subfolders; an error stops the listing and
        // keeps what was found.
        for (std::filesystem::directory_iterator it(input, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && CProgressLearning::IsLearnRecordName(it->path()))
                found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

std::string TrainingGameName(const std::filesystem::path& file) {
    const std::filesystem::path folder = std::filesystem::absolute(file).lexically_normal().parent_path();
    // Example: "match1/game0001.kif" run from /data resolves to /data/match1 and gives
    // "match1/game0001.kif", with forward slashes.
    return (folder.filename() / file.filename()).generic_string();
}

CExtractSummary ExtractToFile(const std::filesystem::path& out,
                              const std::vector<std::filesystem::path>& records, int fromPly) {
    CExtractSummary summary;
    CTrainingFileState state;
    std::string error;
    if (!OpenTrainingFile(out, state, error)) {
        OutputError(error + "\r\n");
        summary.m_bWriteFailed = true;
        return summary;
    }
    summary.m_nTotal = static_cast<int>(state.m_Positions.size());
    state.m_Positions.clear();  // only the keys and games are needed from here on
    auto rec = NewGameRecord();
    for (const std::filesystem::path& file : records) {
        const std::string game = TrainingGameName(file);
        // A game counts as done by its name alone, so the games of a renamed folder are extracted
        // again.
        if (state.m_DoneGames.contains(game)) {
            ++summary.m_nDone;
            continue;
        }
        rec->Clear();
        if (!ReadRecordFile(file, *rec, &error)) {
            OutputError(file.string() + ": " + error + "\r\n");
            ++summary.m_nSkipped;
            continue;
        }
        // Handicap games would teach the even game's values from lopsided material.
        if (rec->m_nStartIdx != 0 && rec->m_nStartIdx != kStartOtherFull) {
            OutputError(file.string() + ": 平手の棋譜ではありません\r\n");
            ++summary.m_nSkipped;
            continue;
        }
        const std::optional<double> result = GameResultForBlack(*rec);
        if (!result) {
            OutputError(file.string() + ": 勝敗がありません\r\n");
            ++summary.m_nSkipped;
            continue;
        }
        const std::vector<CTrainingPosition> positions =
            ExtractGamePositions(*rec, game, *result, fromPly, state.m_Keys);
        std::string text;
        for (const CTrainingPosition& p : positions) text += TrainingLine(p);
        // The done line goes out in the same append as the game's positions.
        text += TrainingDoneLine(game, static_cast<int>(positions.size()));
        if (!AppendTrainingText(out, text, error)) {
            OutputError(error + "\r\n");
            // A write failure ends the run at once, returning the counts so far.
            summary.m_bWriteFailed = true;
            return summary;
        }
        state.m_DoneGames.insert(game);
        ++summary.m_nGames;
        summary.m_nPositions += static_cast<int>(positions.size());
        summary.m_nTotal += static_cast<int>(positions.size());
    }
    return summary;
}

}  // namespace marovan
