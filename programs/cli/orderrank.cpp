// marovan-cli order-rank [--data DIR] FILE|FOLDER ...: how well the move ordering predicts the moves
// of even-game records. For every position of the main lines, the legal moves are scored as the
// search's generator scores them (the node analysis made with the opponent's form, the mover's form,
// the last move), sorted, and the played move's rank (0 = first) is counted.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/orderedmoves.h"
#include "board/legalmoves.h"
#include "board/progress.h"
#include "cli/command.h"
#include "eval/nodeknowledge.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "records/record.h"
#include "records/recordfile.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli order-rank [--data DIR] FILE|FOLDER ...\n"
    "  ranks the played move of every position of the even-game records (KIF, KI2, CSA; a folder is\n"
    "  read whole) in the ordering of the search's generator; prints per stage and in all the\n"
    "  positions, the average rank (0 = first) and the shares ranked first and among the first five\n";

// The names are indexed by the stage that CalcProgress gives, 0..2. They are printed in the order
// 0, 2, 1.
const char* const kStageName[3] = {"序盤", "終盤", "中盤"};

// This accumulates, for one stage or for all positions, the count of ranked positions, the sum of
// their ranks, and how many were ranked first or among the first five.
struct CRankSum {
    long positions = 0;
    long rankSum = 0;
    long first = 0;
    long topFive = 0;

    void Add(int rank) {
        ++positions;
        rankSum += rank;
        first += rank == 0;
        topFive += rank < 5;
    }
    void Print(const char* name) const {
        // With no positions the divisor is 1, so an empty stage prints zeros instead of dividing
        // by zero.
        const double n = positions > 0 ? static_cast<double>(positions) : 1.0;
        std::printf("%s\tpositions %ld\taverage rank %.3f\tfirst %.1f%%\ttop5 %.1f%%\n", name, positions,
                    rankSum / n, 100.0 * first / n, 100.0 * topFive / n);
    }
};

// The played move's rank among the legal moves ordered as the generator orders them; -1 when it is
// not among them.
int RankOf(CBoard& board, const CSST& played, const CSST* last, const CFormList& forms,
           const INodeKnowledge& knowledge) {
    CSSTList<600> moves;
    GenerateLegalMoves(board, moves);
    // The moves are scored and sorted as the search's generator orders them, so index i is the
    // move's rank.
    ScoreAndSortMoves(board, last, forms, knowledge, moves);
    for (int i = 0; i < moves.Size(); ++i) {
        // The index of the first move that SameMove matches is the rank; a played move that is not
        // a legal move gives -1.
        if (moves[i].SameMove(played)) return i;
    }
    return -1;
}

// A path that is not a directory, including one whose check fails, is added as it stands, so its
// read reports the error later. A directory is read one level deep, only regular files of a known
// record kind are kept, and they are sorted by path.
void AddRecordFiles(const std::filesystem::path& path, std::vector<std::filesystem::path>& files) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        files.push_back(path);
        return;
    }
    std::vector<std::filesystem::path> found;
    // With the error-code overload, a folder that cannot be opened yields an end iterator, so it
    // adds no files.
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        if (entry.is_regular_file() && RecordKindFromPath(entry.path())) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

int OrderRank(const std::vector<std::string>& args) {
    std::string data;
    std::vector<std::filesystem::path> files;
    for (size_t i = 0; i < args.size(); ++i) {
        // A --data with no value after it falls to the next branch and is treated as an unknown
        // option.
        if (args[i] == "--data" && i + 1 < args.size()) {
            data = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        } else {
            AddRecordFiles(args[i], files);
        }
    }
    // Arguments that named no usable file, such as empty folders only, also end in the usage text.
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    CShogiParamManager params(DataFolder(data));
    params.Load();
    CFormList forms;
    forms.Load(DataFolder(data) / "Form.dat");
    const CEvalNodeKnowledge knowledge(params);

    CRankSum all;
    CRankSum byStage[3];
    int games = 0;
    // One record and one board are reused for every file.
    auto rec = NewGameRecord();
    auto board = std::make_unique<CBoard>();
    for (const auto& file : files) {
        std::string error;
        // A file that cannot be read is reported and skipped, and it is not counted among the
        // games.
        if (!ReadRecordFile(file, *rec, &error)) {
            std::fprintf(stderr, "marovan-cli order-rank: %s: %s\n", file.string().c_str(), error.c_str());
            continue;
        }
        // Only games from the even-game start are counted.
        if (!rec->m_StartBoard.m_bHirateStart) continue;
        ++games;
        *board = rec->m_StartBoard;
        const CSST* last = nullptr;
        for (const CSST& m : rec->m_Moves) {
            // The main line is walked up to its first move that is not ordinary, or the first move
            // not made by the side to move.
            if (!m.IsOrdinary() || m.m_nSrcOwner != board->m_nSide) break;
            // The stage is taken before the move is made, and it must be 0..2 to index `byStage`.
            const int stage = static_cast<int>(CalcProgress(*board));
            const int rank = RankOf(*board, m, last, forms, knowledge);
            // A rank of -1 is left out of every sum.
            if (rank >= 0) {
                all.Add(rank);
                byStage[stage].Add(rank);
            }
            board->Move(m);
            board->CommitMoves();
            // `last` points into the current record's moves and starts again as null with each
            // file.
            last = &m;
        }
    }
    std::printf("games %d\n", games);
    // The stages print in the order 序盤, 中盤, 終盤, and then the total.
    for (int s : {0, 2, 1}) byStage[s].Print(kStageName[s]);
    all.Print("全体");
    return kExitOk;
}

CliCommand reg("order-rank",
               "order-rank [--data DIR] FILE|FOLDER ...   rank of the played moves in the move ordering",
               &OrderRank);

}  // namespace

}  // namespace marovan::cli
