#pragma once
// 定跡の登録 without a window: MODE_1 registers whole record trees (with their variations) from the
// folders "BOOKnn_1"; MODE_2 extends book 00 with the opening of the records of "BOOK00_2", each new
// move vetted by a search. Each book is saved as "BookNN_.dat" every 50 files and at the end.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/sst.h"
#include "search/book.h"
#include "search/searchthread.h"

namespace marovan {

// The search MODE_2 asks about a new move: the score (Black's view) of the position after `moves`
// from `start`. False when the search was stopped.
using BookVetSearch = std::function<bool(const CBoard& start, const std::vector<CSST>& moves, int& score)>;

inline constexpr int kBookVetMargin = 120;  // a new move worse than this for its side ends the record
inline constexpr int kBookSaveEvery = 50;   // files between saves
inline constexpr int kBookVetLevel = 24;    // the level of MODE_2's search unless told otherwise

// MODE_2's search of the position after `moves` from `start`: a normal search, synchronous.
CSearchRequest BookVetRequest(const CBoard& start, const std::vector<CSST>& moves, int level);

struct CBookRegistration {
    std::filesystem::path m_Root;        // the folders BOOKnn_1 and BOOK00_2 sit here
    std::filesystem::path m_SaveFolder;  // BookNN_.dat goes here
    BookVetSearch m_Vet;                 // MODE_2's search (none: MODE_2 is skipped)
    // Files already registered by an earlier run (resuming): skipped. Each registered file is
    // appended to `m_DoneList` when it is set.
    std::set<std::string> m_Done;
    std::filesystem::path m_DoneList;
};

// The record files of a folder that registration reads, sorted by name: "*.KI?" in any case, ".kifu",
// ".ki2u", and (MODE_2) ".csa".
std::vector<std::filesystem::path> BookRecordFiles(const std::filesystem::path& folder, bool withCsa);

// Registers into `book` (its number picks the folders). False when a folder could not be used or
// the search was stopped.
bool RegisterBook(CBook& book, CBookRegistration& reg);

// MODE_1 for books 1..11, then MODE_1 and MODE_2 for book 0.
bool RegisterAllBooks(CBook* books, CBookRegistration& reg);

}  // namespace marovan
