/*
 * Builds the opening position table from a folder of game records and measures how well a built
 * table covers other games. BuildOpeningTable lists the record files, reads each one into a single
 * reused record and passes it to AddGameFormations. AddGameFormations and AddOpeningCoverage both
 * walk a game through ReplayOpening, which hands them the board before each move. The table must
 * be cleared before the adds and recounted after them, before its statistics are written and it is
 * saved.
 */
#include "records/openingbuild.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "board/progress.h"
#include "eval/openingtable.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "records/record.h"
#include "records/recordcut.h"
#include "records/recordfile.h"

namespace marovan {

namespace {

// Progress bounds of the build: formations before 30 are the start's, after 119 the opening is over.
constexpr int kProgressFrom = 29;
constexpr int kProgressUntil = 119;

// King start squares by side: index 0 (先手) on 5九, index 1 (後手) on 5一; a king still there adds no
// formation.
constexpr int kKingStart[2] = {SquareIndex(5, 9), SquareIndex(5, 1)};

// Log tag for a read file; any winner value other than the two sides gives the unknown tag.
const char* ResultText(int winner) {
    return winner == kWinnerSente ? " [先手勝ち] " : winner == kWinnerGote ? " [後手勝ち] " : " [不明] ";
}

}  // namespace

// The path is made absolute and normalized first, so a relative or dotted folder still has a real
// parent: "/x/app/data/" has no filename, becomes "/x/app/data", and the result is "/x/app/BOOK2".
std::filesystem::path DefaultOpeningRecordFolder(const std::filesystem::path& dataFolder) {
    std::filesystem::path data = std::filesystem::absolute(dataFolder).lexically_normal();
    if (!data.has_filename()) data = data.parent_path();
    return data.parent_path() / "BOOK2";
}

namespace {

// Replays a record from its start and calls `visit` with the board before each move while the progress
// is at most `until`; the replay ends at the first record that is not a move.
template <typename Visit>
void ReplayOpening(const CGameRecord& rec, int until, Visit visit) {
    // The board lives on the heap, and each visited position is this one board before the move is
    // made on it.
    auto board = std::make_unique<CBoard>(rec.m_StartBoard);
    for (int i = 0; i < rec.m_Moves.Size(); ++i) {
        const CSST& move = rec.m_Moves[i];
        // A pass, a game-end record or a move by the side not to move stops the replay, so no
        // later position is visited.
        if (!move.IsOrdinary() || move.m_nSrcOwner != board->m_nSide) return;
        // Moves keep the progress the board was set up with: each position gets its own.
        CalcProgress(*board);
        // Progress rises as the game goes on, so once it passes `until` no later position is
        // visited either.
        if (board->m_nProgress > until) return;
        visit(*board);
        // A move the board refuses (nonzero return) ends the replay before CommitMoves.
        if (board->Move(move) != 0) return;
        board->CommitMoves();
    }
}

}  // namespace

// Every formation of one game carries the same weight, the game's winner cast to the table's
// result type.
void AddGameFormations(COpeningTable& table, const CGameRecord& rec) {
    const auto result = static_cast<OpeningResult>(GameWinner(rec));
    ReplayOpening(rec, kProgressUntil, [&](const CBoard& board) {
        // Only positions with progress 30..119 are added: ReplayOpening already stops above 119.
        if (board.m_nProgress <= kProgressFrom) return;
        for (int side = 0; side < 2; ++side) {
            const CKoma* king = board.King(side);
            // A side with no king on the board, or with its king still on the start square, adds
            // nothing for that position.
            if (king != nullptr && king->m_nPos != kKingStart[side]) table.AddFormation(board, side, result);
        }
    });
}

// Counts a game even when none of its positions reaches progress 30, so m_nGames can exceed the
// games that add positions.
void AddOpeningCoverage(const COpeningTable& table, const CGameRecord& rec, COpeningCoverage& coverage) {
    ++coverage.m_nGames;
    ReplayOpening(rec, kCoverageUntil, [&](const CBoard& board) {
        if (board.m_nProgress < kCoverageFrom) return;
        ++coverage.m_nPositions;
        for (int side = 0; side < 2; ++side) {
            // A zero key stands for no formation and is not looked up; a cell that is found but
            // empty also counts as not found.
            const uint64_t key = board.KingAreaKeyOwn(side);
            const COpeningCell* cell = key != 0 ? table.Find(key, side) : nullptr;
            if (cell != nullptr && !cell->Empty()) ++coverage.m_nFound[side];
        }
    });
}

// Files that cannot be read are logged and counted in m_nFailed, and the build goes on with the
// next file.
COpeningBuildResult BuildOpeningTable(COpeningTable& table, const std::filesystem::path& folder,
                                      const std::filesystem::path& savePath) {
    COpeningBuildResult r;
    const std::vector<std::filesystem::path> files = KiRecordFiles(folder);
    r.m_nFiles = static_cast<int>(files.size());
    Output("=========================================================\r\n");
    Output("【序盤局面表作成】KIFファイルの読み込みを開始します\r\n");
    Output("対象フォルダ：" + folder.string() + "\r\n");
    Output(Format("対象ファイル数：%d\r\n", r.m_nFiles));
    // Cleared before any file is read, so the table holds only this folder's games, even when no
    // file is found.
    table.Clear();

    // One heap record serves every file; Clear before each read keeps the previous game's moves
    // out of the next.
    auto rec = NewGameRecord();
    for (int i = 0; i < r.m_nFiles; ++i) {
        const std::filesystem::path& file = files[i];
        std::string line = Format("    %3d/%3d ", i + 1, r.m_nFiles) + file.filename().string();
        const auto kind = RecordKindFromPath(file);
        // Files with no known record kind, and CSA files, take the unknown-extension message and
        // count as failed.
        if (!kind || kind->m_nFormat == RecordFormat::Csa) {
            Output(line + "\r\n");
            OutputError("      ... 不明な拡張子:[" + file.extension().string() + "]\r\n");
            OutputError("      ... 読み込み失敗\r\n");
            ++r.m_nFailed;
            continue;
        }
        std::string error;
        rec->Clear();
        // A file that fails to read adds nothing; the reader's error text follows when it gave
        // one.
        if (!ReadRecordFile(file, *rec, &error)) {
            Output(line + "\r\n");
            OutputError("      ... 読み込みに失敗しました。棋譜ファイル内容に問題があります。\r\n");
            if (!error.empty()) OutputError("      ... " + error + "\r\n");
            OutputError("      ... 読み込み失敗\r\n");
            ++r.m_nFailed;
            continue;
        }
        Output(line + ResultText(GameWinner(*rec)) + "\r\n");
        AddGameFormations(table, *rec);
    }

    // Recount runs once after all games are added, before the statistics and the save use the
    // totals.
    table.Recount();
    Output("【序盤局面表作成】ファイルの読み込みが終了しました\r\n");
    Output(table.StatsText() + "\r\n");
    // The result reports the save; the message names the save path when the save fails.
    r.m_bSaved = table.Save(savePath);
    r.m_strMessage = r.m_bSaved ? std::string(kOpeningBuildDone)
                                : "序盤局面表を保存できませんでした: " + savePath.string();
    return r;
}

}  // namespace marovan
