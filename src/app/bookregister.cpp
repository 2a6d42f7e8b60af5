/*
 * Fills opening books from record files without a window. MODE_1 reads each KIF/KI2 file of a
 * book's "BOOKnn_1" folder into a scratch tree and merges that tree into the book. MODE_2 walks
 * the opening of each record in "BOOK00_2" and adds it to book 0, asking the caller's search about
 * every move the book does not hold yet. Files already registered are skipped through the done set
 * in CBookRegistration, so an interrupted run can resume. The book is saved every kBookSaveEvery
 * files and once at the end.
 */
#include "app/bookregister.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "board/notation.h"
#include "board/progress.h"
#include "platform/filebytes.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "records/booktree.h"
#include "records/recordfile.h"
#include "search/searchbooks.h"

namespace marovan {

namespace {

// MODE_1 refuses to start unless the book has this many free bytes for every file in the folder.
constexpr size_t kBytesPerFile = 5000;          // free arena MODE_1 wants per record file
// The scratch tree gets 4 << 20 = 4,194,304 bytes.
constexpr size_t kTreeBytes = size_t{4} << 20;  // the tree of one record with its variations

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

const char* ResultText(int winner) {
    return winner == 1 ? " [先手勝ち] " : winner == 2 ? " [後手勝ち] " : " [不明] ";
}

// Folder and file name: the same name may sit in two folders.
std::string DoneKey(const std::filesystem::path& file) {
    // "Root/BOOK01_1/game.kif" gives "BOOK01_1/game.kif", so two files of the same name in
    // different folders stay apart.
    return (file.parent_path().filename() / file.filename()).generic_string();
}

bool IsDone(const CBookRegistration& reg, const std::filesystem::path& file) {
    return reg.m_Done.count(DoneKey(file)) != 0;
}

// The file's progress line; false when an earlier run has registered it already.
bool StartFile(const CBookRegistration& reg, const std::filesystem::path& file, int n, size_t total) {
    Output(Format("    %3d/%3d ", n, static_cast<int>(total)) + file.filename().string());
    if (!IsDone(reg, file)) return true;
    Output(" (登録済)\r\n");
    return false;
}

void MarkDone(CBookRegistration& reg, const std::filesystem::path& file) {
    reg.m_Done.insert(DoneKey(file));
    // Without a list file, registration is remembered only in memory for this run.
    if (reg.m_DoneList.empty()) return;
    // The list is opened for appending on each file, so every line already written survives a
    // crash later in the run.
    std::ofstream out(reg.m_DoneList, std::ios::app);
    out << DoneKey(file) << "\n";
}

bool SaveRegistered(const CBook& book, const CBookRegistration& reg) {
    // BookFilePath with "_" gives the "BookNN_.dat" name, so the loaded book file itself is never
    // overwritten.
    return book.Save(BookFilePath(reg.m_SaveFolder, book.Number(), "_"));
}

// One record file of MODE_1: its tree merged into the book. False only when the book is full.
bool RegisterTreeFile(CBook& book, CBook& tree, const std::filesystem::path& file) {
    const auto kind = RecordKindFromPath(file);
    const std::string ext = Lower(file.extension().string());
    const bool ki2 = ext == ".ki2" || ext == ".ki2u";
    // A file of another kind, or an unknown extension, returns true, so the caller marks it done
    // and goes on.
    if (!kind || (!ki2 && ext != ".kif" && ext != ".kifu")) {
        Output("      ... 不明な拡張子:[" + file.extension().string() + "]\r\n");
        return true;
    }
    std::string bytes, text, error;
    if (!ReadFileBytes(file, kTextFileLimit, bytes, &error) ||
        !DecodeRecordBytes(bytes, *kind, text, &error, file.filename().string())) {
        OutputError("      ... 読み込み失敗\r\n");
        return true;
    }
    CBookTreeRead read;
    if (!(ki2 ? ReadKi2IntoBook(text, tree, read) : ReadKifIntoBook(text, tree, read))) {
        OutputError("      ... 読み込みに失敗しました。棋譜ファイル内容に問題があります。\r\n");
        return true;
    }
    // The tree's start position must be this book's own start; a record of another book is
    // skipped.
    if (read.m_nStartIdx != book.Number()) {
        Output("      ... 開始局面が合っていません\r\n");
        return true;
    }
    Output(ResultText(read.m_nWinner));
    auto board = std::make_unique<CBoard>();
    book.StartBoard(*board);
    // The merge starts from the book's start board, filled on a heap-allocated CBoard.
    return book.MergeNode(*board, tree, 1, 0);
}

bool RegisterMode1(CBook& book, CBookRegistration& reg) {
    const std::filesystem::path folder = reg.m_Root / Format("BOOK%02d_1", book.Number());
    const std::vector<std::filesystem::path> files = BookRecordFiles(folder, false);
    Output("定跡KIFファイルの読み込みを開始します\r\n");
    Output("MODE_1:定跡を登録します。\r\n");
    Output("対象フォルダ：" + folder.string() + "\r\n");
    Output(Format("対象ファイル数：%d\r\n", static_cast<int>(files.size())));
    Output(Format("定跡用空き領域：%dMB\r\n", static_cast<int>(book.FreeBytes() >> 20)));
    if (files.empty()) return true;
    // For example, 200 files need 1,000,000 free bytes, checked before any file is read.
    if (book.FreeBytes() < kBytesPerFile * files.size()) {
        OutputError("定跡用の領域が足りません。\r\n");
        return false;
    }
    CBook tree;
    // A failed scratch-tree allocation fails the whole registration.
    if (!tree.Init(kTreeBytes, book.Number())) return false;
    int n = 0;
    for (const auto& file : files) {
        // `n` also counts skipped files, so the progress numbers and the save cadence follow the
        // folder's order.
        if (!StartFile(reg, file, ++n, files.size())) continue;
        const bool merged = RegisterTreeFile(book, tree, file);
        Output("\r\n");
        // A full book stops the folder; that file is not marked done, so a resumed run tries it
        // again.
        if (!merged) break;
        MarkDone(reg, file);
        // With `n` starting at 1, saves happen after the 50th, 100th, and so on, file.
        if (n % kBookSaveEvery == 0) SaveRegistered(book, reg);
    }
    // The final save runs whether the loop ended or broke on a full book.
    SaveRegistered(book, reg);
    Output("定跡ファイルの読み込みが終了しました\r\n");
    Output(Format("定跡　登録局面数：%d    領域使用率：%d%%\r\n", book.Positions(), book.FillPercent()));
    return true;
}

enum class WalkEnd { kNext, kStopped };

// MODE_2 of one record: its opening, each new move vetted by the search.
WalkEnd RegisterOpening(CBook& book, const CGameRecord& rec, const BookVetSearch& vet) {
    // The walk works on its own heap copy of the record's start, so the record stays unchanged.
    auto board = std::make_unique<CBoard>(rec.m_StartBoard);
    CBookNode* node = book.Root();
    std::vector<CSST> played;
    for (int i = 0; i < rec.m_Moves.Size(); ++i) {
        const CSST& move = rec.m_Moves[i];
        // Moves never change the progress kept on the board: each position gets its own.
        if (CalcProgress(*board) != Stage::kJoban) {
            Output("■序盤を抜けた ⇒ この棋譜ファイルは終了\r\n");
            return WalkEnd::kNext;
        }
        if (!move.IsOrdinary()) {
            Output("■通常の指し手以外 ⇒ この棋譜ファイルは終了\r\n");
            return WalkEnd::kNext;
        }
        int result = kBookNoResult;
        if (rec.m_nWinner == kWinnerSente || rec.m_nWinner == kWinnerGote)
            result = rec.m_nWinner - 1 == move.m_nSrcOwner ? kBookMoverWon : kBookMoverLost;
        const CBookMove* moves = book.Moves(*node);
        bool known = false;
        // A linear scan of the node's moves decides whether the book already holds this move.
        for (int j = 0; j < node->m_nCount && !known; ++j) known = moves[j].Same(move);
        // Every move, known or new, joins `played`, so the vetting search sees the whole line from
        // the record's start.
        played.push_back(move);
        CSST classed = move;
        classed.m_nScore = kBookNormal;
        if (known) {
            Output(Format("■登録済の指し手 : %d ", i + 1) + GetString(move) + "\r\n");
        } else {
            Output(Format("■初めての指し手 : %d ", i + 1) + GetString(move) + "\r\n");
            int score = 0;
            if (!vet(rec.m_StartBoard, played, score)) {
                Output("■■ 停止しました\r\n");
                return WalkEnd::kStopped;
            }
            // The search's score is Black's view, scaled by the mover's Sign; for example, a
            // product of -200 is below -120 and ends this record.
            if (Sign(move.m_nSrcOwner) * score < -kBookVetMargin) {
                Output("■悪手のためこの棋譜ファイルは終了\r\n");
                return WalkEnd::kNext;
            }
        }
        // Known moves go through AddMove as well, with this record's result and the kBookNormal
        // class set above.
        CBookMove* added = book.AddMove(*node, classed, result);
        if (added == nullptr) {
            OutputError("      ... 指し手追加時にエラー ⇒ 次のファイルへ\r\n");
            return WalkEnd::kNext;
        }
        // The walk descends into the added move's child node and plays the move on the board,
        // keeping the node and the board on the same position.
        node = &added->m_Child;
        board->Move(move);
        board->CommitMoves();
    }
    return WalkEnd::kNext;
}

bool RegisterMode2(CBook& book, CBookRegistration& reg) {
    const std::filesystem::path folder = reg.m_Root / "BOOK00_2";
    const std::vector<std::filesystem::path> files = BookRecordFiles(folder, true);
    Output("MODE_2:棋譜から手順を抽出します(序盤のみ)\r\n");
    Output("対象フォルダ：" + folder.string() + "\r\n");
    Output(Format("対象ファイル数：%d\r\n", static_cast<int>(files.size())));
    int n = 0;
    bool stopped = false;
    // One record object is reused for every file of the folder.
    auto rec = NewGameRecord();
    for (const auto& file : files) {
        if (!StartFile(reg, file, ++n, files.size())) continue;
        std::string error;
        if (!ReadRecordFile(file, *rec, &error)) {
            Output("\r\n");
            OutputError("      ... 読み込み失敗\r\n");
            // An unreadable file is marked done, so a resumed run does not try it again.
            MarkDone(reg, file);
            continue;
        }
        // Only records that start from start index 0 are used; others are marked done and skipped.
        if (rec->m_nStartIdx != 0) {
            Output("　... 平手ではない\r\n");
            MarkDone(reg, file);
            continue;
        }
        Output(rec->m_nWinner == kWinnerSente  ? " [先手勝ち]\r\n"
               : rec->m_nWinner == kWinnerGote ? " [後手勝ち]\r\n"
                                               : " [不明]\r\n");
        // A stopped search leaves the current file unmarked, so it is walked again on the next
        // run.
        if (RegisterOpening(book, *rec, reg.m_Vet) == WalkEnd::kStopped) {
            stopped = true;
            break;
        }
        MarkDone(reg, file);
        if (n % kBookSaveEvery == 0) SaveRegistered(book, reg);
    }
    SaveRegistered(book, reg);
    Output(Format("定跡　登録局面数：%d    領域使用率：%d%%\r\n", book.Positions(), book.FillPercent()));
    Output("Marovanを再起動してください\r\n");
    // The book is saved even after a stop; the false result only reports the stop.
    return !stopped;
}

}  // namespace

CSearchRequest BookVetRequest(const CBoard& start, const std::vector<CSST>& moves, int level) {
    CSearchRequest request;
    request.m_eRequest = RequestKind::kNormal;
    // The search request owns its own copy of the start board through the shared pointer.
    request.m_pStart = std::make_shared<const CBoard>(start);
    request.m_Moves = moves;
    request.m_nLevel = level;
    request.m_bSynchronous = true;
    return request;
}

std::vector<std::filesystem::path> BookRecordFiles(const std::filesystem::path& folder, bool withCsa) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code overloads make a missing or unreadable folder yield an empty list instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string ext = Lower(entry.path().extension().string());
        // After lowering, any four-character ".ki?" extension matches, such as ".kif" or ".ki2",
        // whatever its original case.
        const bool ki = ext.size() == 4 && ext.compare(0, 3, ".ki") == 0;
        if (ki || ext == ".kifu" || ext == ".ki2u" || (withCsa && ext == ".csa"))
            files.push_back(entry.path());
    }
    // Sorting gives a fixed order across runs, which the save cadence and resuming rely on.
    std::sort(files.begin(), files.end());
    return files;
}

bool RegisterBook(CBook& book, CBookRegistration& reg) {
    Output("=========================================================\r\n");
    Output(Format("定跡の登録 定跡:%02d [%s]\r\n", book.Number(), book.Name()));
    if (!RegisterMode1(book, reg)) return false;
    // MODE_2 runs only for book 0 and only when a vetting search was given.
    if (book.Number() != 0 || !reg.m_Vet) return true;
    return RegisterMode2(book, reg);
}

bool RegisterAllBooks(CBook* books, CBookRegistration& reg) {
    // Books 1 to kBookCount - 1 come first and book 0 last; the first failure stops everything
    // after it.
    for (int n = 1; n < kBookCount; ++n) {
        if (!RegisterBook(books[n], reg)) return false;
    }
    return RegisterBook(books[0], reg);
}

}  // namespace marovan
