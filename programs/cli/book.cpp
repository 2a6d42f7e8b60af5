// marovan-cli book register|show|select|check|diff|cut|variety: the opening books without the window.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/bookregister.h"
#include "board/legalmoves.h"
#include "board/positiontext.h"
#include "board/sfen.h"
#include "cli/args.h"
#include "cli/command.h"
#include "eval/formlist.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/infowindow.h"
#include "platform/strformat.h"
#include "records/recordfile.h"
#include "search/bookselect.h"
#include "search/searchbooks.h"
#include "search/searchlimits.h"
#include "search/searchthread.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli book register [--root DIR] [--book NN] [--data DIR] [--level L] [--size MB]\n"
    "                                 [--hash MB] [--resume]\n"
    "       marovan-cli book show FILE [--book NN] [--sfen SFEN] [--moves M1 M2 ...]\n"
    "       marovan-cli book select FILE [--book NN] [--sfen SFEN] [--moves M1 M2 ...] [--seed S]\n"
    "                               [--form NAME] [--data DIR]\n"
    "       marovan-cli book check FILE [--book NN]\n"
    "       marovan-cli book diff FILE OTHERFILE [--book NN]\n"
    "       marovan-cli book cut FOLDER OUTFOLDER [--plies N]\n"
    "       marovan-cli book variety FILE [--games G] [--plies N] [--seed S]\n"
    "  register: MODE_1 from ROOT/BOOKnn_1 (all books, or book NN), MODE_2 from ROOT/BOOK00_2 with a\n"
    "    search at level L (24) vetting each new move; ROOT is the folder holding the Data folder.\n"
    "    The books start from DATA/BookNN.dat (with --resume from DATA/BookNN_.dat, skipping the files\n"
    "    DATA/BookRegister.done lists) and are saved as DATA/BookNN_.dat\n"
    "  show: the book's listing of the position; select: the move each selection mode picks\n"
    "  check: walks the whole tree, tests every move with the complete rules and prints\n"
    "    'book positions N moves M illegal K maxdepth D'\n"
    "  diff: the positions and moves (by position and move, classes and counts aside) of both books, and\n"
    "    of only one of them\n"
    "  cut: every record of FOLDER (KIF, KI2, CSA) as KIF with its first N moves (40) and its winner in\n"
    "    OUTFOLDER; records already there are kept\n"
    "  variety: G games (50) of book moves chosen in random mode for both sides, up to ply N (12);\n"
    "    prints how many different positions they reach there and how many left the book before\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// All the subcommands' options in one struct. Each subcommand reads only the fields it needs, and
// these defaults apply when an option is absent. An m_nBook of -1 means no --book, and
// m_bPliesGiven lets Variety use 12 in place of cut's default of 40.
struct CBookArgs : CPositionArgs {
    std::string m_File;
    int m_nBook = -1;
    std::string m_Data;
    std::string m_Root;
    std::string m_Form;
    int m_nLevel = kBookVetLevel;
    int m_nSizeMB = kDefaultBookMB;
    int m_nHashMB = 64;
    int m_nSeed = 1;
    int m_nPlies = 40;
    int m_nGames = 50;
    bool m_bPliesGiven = false;
    std::string m_Second;  // the second file or folder: cut's OUTFOLDER, diff's OTHERFILE
    bool m_bResume = false;
};

// Starts at args[1] because args[0] names the subcommand. Every number is range-checked with
// ReadInt, and any bad or unknown option makes the whole parse fail. The first two bare words fill
// m_File and then m_Second; a third is refused.
bool ParseArgs(const std::vector<std::string>& args, CBookArgs& out) {
    for (size_t i = 1; i < args.size(); ++i) {
        bool bad = false;
        std::string value;
        if (TakePositionOption(args, i, out, bad)) {
            if (bad) return false;
        } else if (TakeValue(args, i, "--book", value)) {
            if (!ReadInt(value, 0, kBookCount - 1, out.m_nBook)) return false;
        } else if (TakeValue(args, i, "--level", value)) {
            if (!ReadInt(value, kLevelMin, kLevelMax, out.m_nLevel)) return false;
        } else if (TakeValue(args, i, "--size", value)) {
            if (!ReadInt(value, 1, 1024, out.m_nSizeMB)) return false;
        } else if (TakeValue(args, i, "--hash", value)) {
            if (!ReadInt(value, 1, 65536, out.m_nHashMB)) return false;
        } else if (TakeValue(args, i, "--plies", value)) {
            if (!ReadInt(value, 1, kRecordCapacity, out.m_nPlies)) return false;
            out.m_bPliesGiven = true;
        } else if (TakeValue(args, i, "--games", value)) {
            if (!ReadInt(value, 1, 1000000, out.m_nGames)) return false;
        } else if (TakeValue(args, i, "--seed", value)) {
            if (!ReadInt(value, 0, 1 << 30, out.m_nSeed)) return false;
        } else if (TakeValue(args, i, "--data", out.m_Data) || TakeValue(args, i, "--root", out.m_Root) ||
                   TakeValue(args, i, "--form", out.m_Form)) {
        } else if (args[i] == "--resume") {
            out.m_bResume = true;
        } else if (out.m_File.empty() && args[i].rfind("--", 0) != 0) {
            out.m_File = args[i];
        } else if (out.m_Second.empty() && args[i].rfind("--", 0) != 0) {
            out.m_Second = args[i];
        } else {
            return false;
        }
        if (i >= args.size()) break;
    }
    return true;
}

// The book of one file, numbered by --book or by the position's start.
bool LoadBookFile(const CBookArgs& a, int number, CBook& book) {
    // --size is in MB, so 64 becomes 64 << 20 = 67,108,864 bytes of book space.
    if (!book.Init(static_cast<size_t>(a.m_nSizeMB) << 20, number)) return false;
    return book.Load(a.m_File);
}

int Register(const CBookArgs& a) {
    const std::filesystem::path data = DataFolder(a.m_Data);
    TheInfoWindow().SetOutputLevel(1);  // the registration's progress lines, as the output window shows them
    CBookRegistration reg;
    // Without --root, the root is the Data folder's parent.
    reg.m_Root = a.m_Root.empty() ? data.parent_path() : std::filesystem::path(a.m_Root);
    reg.m_SaveFolder = data;
    reg.m_DoneList = data / "BookRegister.done";
    // With --resume, the done list's lines go into m_Done so that those files are skipped.
    // Otherwise the list is deleted and a fresh run records from nothing.
    if (a.m_bResume) {
        std::ifstream in(reg.m_DoneList);
        for (std::string line; std::getline(in, line);) reg.m_Done.insert(line);
    } else {
        std::filesystem::remove(reg.m_DoneList);
    }
    auto books = std::make_unique<CBook[]>(kBookCount);
    InitBooks(books.get(), a.m_nSizeMB);
    // Every book that has a file is loaded, even with --book. A resumed run prefers BookNN_.dat
    // over BookNN.dat when the former exists.
    for (int n = 0; n < kBookCount; ++n) {
        const std::filesystem::path resumed = BookFilePath(data, n, "_");
        const std::filesystem::path path =
            a.m_bResume && std::filesystem::exists(resumed) ? resumed : BookFilePath(data, n);
        if (std::filesystem::exists(path)) books[n].Load(path);
    }

    auto params = std::make_unique<CShogiParamManager>(data);
    params->Load();
    CSearchThreadConfig config;
    config.m_nHashMB = a.m_nHashMB;
    auto engine = std::make_unique<CSearchThread>(params.get(), config, nullptr);
    int searches = 0;
    // The vetting search for each new move: it counts the call and runs BookVetRequest at --level
    // on the one engine. It reports false when the engine refuses or the search ends stopped;
    // otherwise score gets the search's value.
    reg.m_Vet = [&](const CBoard& start, const std::vector<CSST>& moves, int& score) {
        ++searches;
        if (!engine->Start(BookVetRequest(start, moves, a.m_nLevel))) return false;
        const CSearchResult result = engine->Result();
        if (result.m_eOutcome == SearchOutcome::kStopped) return false;
        score = result.m_nScore;
        return true;
    };
    // --book registers that book alone; otherwise all books are registered. The summary reports
    // book 0's positions either way.
    const bool ok = a.m_nBook >= 0 ? RegisterBook(books[a.m_nBook], reg) : RegisterAllBooks(books.get(), reg);
    std::printf("book register searches %d book00 positions %d\n", searches, books[0].Positions());
    return ok ? kExitOk : kExitRefused;
}

// The position of --sfen/--moves and the book's node of it.
struct CShown {
    std::unique_ptr<CBoard> m_pBoard = std::make_unique<CBoard>();
    std::vector<CSST> m_Moves;
    CBookNode* m_pNode = nullptr;
};

// Plays --sfen/--moves on shown's board, recording the moves. When the start position's handicap
// number equals the book's number, the book is searched along those moves; otherwise it is
// searched by the final board alone. SetUpStart's result goes unchecked because SetUpPosition has
// just read the same SFEN.
bool ShowPosition(const CBookArgs& a, CBook& book, CShown& shown) {
    if (!SetUpPosition(a, *shown.m_pBoard, &shown.m_Moves)) return false;
    auto start = std::make_unique<CBoard>();
    SetUpStart(a, *start);
    shown.m_pNode =
        GetHandicapNumber(*start) == book.Number()
            ? book.Search(*shown.m_pBoard, shown.m_Moves.data(), static_cast<int>(shown.m_Moves.size()))
            : book.Search(*shown.m_pBoard);
    return true;
}

// --book takes precedence. Otherwise the start position's handicap number is used, and an
// unreadable SFEN or a negative number falls back to book 0.
int BookNumberOf(const CBookArgs& a) {
    if (a.m_nBook >= 0) return a.m_nBook;
    auto start = std::make_unique<CBoard>();
    if (!SetUpStart(a, *start)) return 0;
    const int n = GetHandicapNumber(*start);
    return n >= 0 ? n : 0;
}

int Show(const CBookArgs& a) {
    CBook book;
    if (!LoadBookFile(a, BookNumberOf(a), book)) return kExitRefused;
    CShown shown;
    if (!ShowPosition(a, book, shown)) return kExitRefused;
    std::fputs(WithoutCarriageReturns(BookListText(book, shown.m_pNode, *shown.m_pBoard)).c_str(), stdout);
    return kExitOk;
}

int Select(const CBookArgs& a) {
    CBook book;
    if (!LoadBookFile(a, BookNumberOf(a), book)) return kExitRefused;
    CShown shown;
    if (!ShowPosition(a, book, shown)) return kExitRefused;
    // Without a node there is nothing to select from, so the command exits refused after the
    // message on stdout.
    if (shown.m_pNode == nullptr) {
        std::printf("no book position\n");
        return kExitRefused;
    }
    CFormList forms;
    const CForm* form = nullptr;
    if (!a.m_Form.empty()) {
        forms.Load(DataFolder(a.m_Data) / "Form.dat");
        form = forms.Find(a.m_Form);
        if (form == nullptr) {
            std::fprintf(stderr, "marovan-cli: no form '%s' in Form.dat\n", a.m_Form.c_str());
            return kExitRefused;
        }
    }
    // A linear congruential generator seeded by --seed: each call steps state and returns bits
    // 16..30, a value in 0..32767. The modes share one state, so each continues the sequence the
    // previous one left, and a seed reproduces the whole output.
    uint32_t state = static_cast<uint32_t>(a.m_nSeed);
    auto random = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 32767);
    };
    struct Mode {
        const char* m_pszName;
        CBookSelectOptions m_Options;
    };
    // The three modes always run; form mode is added only when --form named a form found in
    // Form.dat.
    std::vector<Mode> modes = {{"winrate", {}}, {"random", {}}, {"continuous", {}}};
    modes[1].m_Options.m_bRandom = true;
    modes[2].m_Options.m_bContinuous = true;
    if (form != nullptr) {
        modes.push_back({"form", {}});
        modes.back().m_Options.m_pForm = form;
    }
    for (Mode& mode : modes) {
        mode.m_Options.m_Random = random;
        CSST chosen;
        const int r = SelectBookMove(book, *shown.m_pNode, *shown.m_pBoard, mode.m_Options, chosen);
        // SelectBookMove returns 0 when it chose a move; any other result prints "none".
        std::printf("%s %s\n", mode.m_pszName, r == 0 ? GetUsiMove(chosen).c_str() : "none");
    }
    return kExitOk;
}

// What a walk of a whole book finds: its positions (side and hands in the key), each move by the
// position it leaves and its USI text, the moves that break the rules, and the deepest node.
struct CBookContents {
    std::unordered_set<uint64_t> m_Positions;
    std::set<std::pair<uint64_t, std::string>> m_Moves;
    long long m_nMoves = 0, m_nIllegal = 0;
    int m_nMaxDepth = 0;
};

// Walks the book from its own start board. Every listed move is counted in m_nMoves, including one
// whose conversion fails and which therefore never reaches m_Moves.
CBookContents Contents(const CBook& book) {
    CBookContents c;
    auto board = std::make_unique<CBoard>();
    book.StartBoard(*board);
    book.Walk(
        *board,
        [&](const CBookNode& node, CBoard& b, int depth, const CBookMove*, const CSST&) {
            // Mixing the hands and the side into the board hash makes positions that differ only
            // in those get different keys, barring a collision.
            const uint64_t key =
                b.m_nHash ^ (uint64_t{b.m_nMochigomaPack} << 20) ^ static_cast<uint64_t>(b.m_nSide);
            c.m_Positions.insert(key);
            c.m_nMaxDepth = std::max(c.m_nMaxDepth, depth);
            const CBookMove* list = book.Moves(node);
            for (int i = 0; i < node.m_nCount; ++i) {
                ++c.m_nMoves;
                CSST m;
                if (ConvertBookMove(b, list[i], m) != BookConvert::kOk) continue;  // counted by `bad`
                c.m_Moves.emplace(key, GetUsiMove(m));
                // A converted move is also tested by the complete rules; each failure is counted
                // and printed with its depth.
                if (!IsLegalMove(b, m)) {
                    ++c.m_nIllegal;
                    std::printf("illegal %s at depth %d\n", GetUsiMove(m).c_str(), depth);
                }
            }
            return true;
        },
        [&](const CBookMove&, const CBoard&) { ++c.m_nIllegal; });
    return c;
}

int Check(const CBookArgs& a) {
    CBook book;
    // Without --book, check uses book number 0 rather than a number taken from the file's
    // position.
    if (!LoadBookFile(a, a.m_nBook >= 0 ? a.m_nBook : 0, book)) return kExitRefused;
    const CBookContents c = Contents(book);
    std::printf("book positions %d moves %lld illegal %lld maxdepth %d\n",
                static_cast<int>(c.m_Positions.size()), c.m_nMoves, c.m_nIllegal, c.m_nMaxDepth);
    // Any illegal move makes the exit kExitRefused, so a script can test a book by its exit
    // status.
    return c.m_nIllegal == 0 ? kExitOk : kExitRefused;
}

// How far two books differ: positions and moves in both, and in only one of them.
int Diff(const CBookArgs& a) {
    // Both files load with the same number and size, book 0 without --book. The copy of the
    // arguments differs only in its file name.
    const int number = a.m_nBook >= 0 ? a.m_nBook : 0;
    CBook first, second;
    CBookArgs other = a;
    other.m_File = a.m_Second;
    if (!LoadBookFile(a, number, first) || !LoadBookFile(other, number, second)) return kExitRefused;
    const CBookContents x = Contents(first), y = Contents(second);
    // Counts the elements of p that are also in q. For example, with 10 positions in the first
    // book, 12 in the second and 8 shared, the line shows both 8, only-first 2 and only-second 4.
    // Moves compare as (position key, USI text) pairs.
    auto both = [](const auto& p, const auto& q) {
        return static_cast<long long>(
            std::count_if(p.begin(), p.end(), [&](const auto& k) { return q.contains(k); }));
    };
    const long long positions = both(x.m_Positions, y.m_Positions), moves = both(x.m_Moves, y.m_Moves);
    std::printf(
        "book diff positions both %lld only-first %lld only-second %lld moves both %lld only-first %lld "
        "only-second %lld\n",
        positions, static_cast<long long>(x.m_Positions.size()) - positions,
        static_cast<long long>(y.m_Positions.size()) - positions, moves,
        static_cast<long long>(x.m_Moves.size()) - moves, static_cast<long long>(y.m_Moves.size()) - moves);
    return kExitOk;
}

int Cut(const CBookArgs& a) {
    // m_File is the input folder here and m_Second the output folder, which is created when
    // missing.
    std::vector<std::filesystem::path> files = BookRecordFiles(a.m_File, true);
    std::filesystem::create_directories(a.m_Second);
    auto rec = NewGameRecord();
    int written = 0, kept = 0, refused = 0;
    for (const auto& file : files) {
        // "x.csa" and "x.kif" may both be there: the old extension stays in the name.
        std::string name = file.filename().string();
        // For example, "game.csa" becomes "game-csa" and is written as "game-csa.kif".
        name[name.rfind('.')] = '-';
        const std::filesystem::path out = std::filesystem::path(a.m_Second) / (name + ".kif");
        // An output file already present counts as kept and is not rewritten, so a rerun only adds
        // new records.
        if (std::filesystem::exists(out)) {
            ++kept;
            continue;
        }
        std::string error;
        // An unreadable record is reported on stderr and counted. The rest still go through, and
        // the command still exits with kExitOk.
        if (!ReadRecordFile(file, *rec, &error)) {
            std::fprintf(stderr, "%s: %s\n", file.string().c_str(), error.c_str());
            ++refused;
            continue;
        }
        // The winner is taken from the full record. The cut keeps min(N, played moves): --plies 40
        // keeps 40 moves of a 100-move game and all 30 of a 30-move game.
        const int winner = rec->m_nWinner;
        rec->m_Moves.m_nSize = std::min(a.m_nPlies, rec->PlayedMoveCount());
        // The comments from index Size()+1 up to the capacity are cleared, so the written text
        // carries none past the cut.
        for (int i = rec->m_Moves.Size() + 1; i <= kRecordCapacity; ++i) rec->m_Comments[i].clear();
        std::string text = WriteRecordText(*rec, RecordFormat::Kif);
        // The cut record has no end of its own: the result line keeps who won.
        if (winner == kWinnerSente || winner == kWinnerGote) {
            text += Format("まで%d手で%sの勝ち\r\n", rec->m_Moves.Size(),
                           winner == kWinnerSente ? "先手" : "後手");
        }
        // The text is encoded with a default RecordFileKind and written in binary mode, so its
        // "\r\n" line ends stay as they are.
        std::ofstream(out, std::ios::binary) << EncodeRecordText(text, RecordFileKind{});
        ++written;
    }
    std::printf("book cut written %d kept %d refused %d\n", written, kept, refused);
    return kExitOk;
}

// Games of random-mode book moves: how varied the book's openings are.
int Variety(const CBookArgs& a) {
    CBook book;
    // Variety always loads the file as book 0, and each game starts from that book's start board.
    if (!LoadBookFile(a, 0, book)) return kExitRefused;
    // m_nPlies defaults to 40 for cut, so variety uses its own 12 unless --plies was given.
    const int plies = a.m_bPliesGiven ? a.m_nPlies : 12;
    // The same generator as in select, seeded by --seed, so equal seeds play the same games.
    uint32_t state = static_cast<uint32_t>(a.m_nSeed);
    CBookSelectOptions options;
    options.m_bRandom = true;
    options.m_Random = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 32767);
    };
    std::set<std::string> reached;
    int early = 0, illegal = 0;
    auto board = std::make_unique<CBoard>();
    for (int g = 0; g < a.m_nGames; ++g) {
        book.StartBoard(*board);
        int ply = 0;
        for (; ply < plies; ++ply) {
            const CBookNode* node = book.Search(*board);
            CSST move;
            // A game leaves the book when the board has no node or no move is selected. Its final
            // position is still recorded.
            if (node == nullptr || SelectBookMove(book, *node, *board, options, move) != 0) break;
            CSST check = move;
            // An illegal book move is counted but still played, so the game goes on along the
            // book.
            if (!IsLegalMove(*board, check)) ++illegal;
            board->Move(check);
            board->CommitMoves();
        }
        if (ply < plies) ++early;
        // Final positions are compared as SFEN text.
        reached.insert(GetSFEN(*board));
    }
    std::printf("book variety games %d positions %d at ply %d left the book before %d illegal %d\n",
                a.m_nGames, static_cast<int>(reached.size()), plies, early, illegal);
    return illegal == 0 ? kExitOk : kExitRefused;
}

// register takes no FILE; every other subcommand needs one, and diff and cut need a second. An
// unknown subcommand prints the usage once parsing has succeeded.
int Book(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    CBookArgs a;
    if (!ParseArgs(args, a)) return Usage();
    const std::string& what = args[0];
    if (what == "register") return a.m_File.empty() ? Register(a) : Usage();
    if (a.m_File.empty()) return Usage();
    if (what == "show") return Show(a);
    if (what == "select") return Select(a);
    if (what == "check") return Check(a);
    if (what == "diff") return a.m_Second.empty() ? Usage() : Diff(a);
    if (what == "cut") return a.m_Second.empty() ? Usage() : Cut(a);
    if (what == "variety") return Variety(a);
    return Usage();
}

// Registers "book" with this help line and Book as its handler at static initialisation.
CliCommand reg("book",
               "book register|show|select|check|diff ...   register, list, choose from, check and compare "
               "the opening books",
               &Book);

}  // namespace

}  // namespace marovan::cli
