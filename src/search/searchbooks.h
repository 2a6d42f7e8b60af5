#pragma once
// The twelve opening books of the search context: set-up, loading by number, and the think
// driver's view of them.
#include <filesystem>

#include "search/book.h"
#include "search/bookprobe.h"

namespace marovan {

inline constexpr int kBookSmallBytes = 6144;  // books 01..11
inline constexpr int kDefaultBookMB = 4;      // book 00 without a BOOK_SIZE setting

// "Book%02d.dat" in `dataFolder`.
std::filesystem::path BookFilePath(const std::filesystem::path& dataFolder, int number,
                                   const char* suffix = "");
// Initialises the twelve books: book 00 gets `book00MB` MB, the others kBookSmallBytes.
bool InitBooks(CBook* books, int book00MB);
// Re-initialises and loads every book from the folder; false when some book did not load.
bool LoadBooks(CBook* books, const std::filesystem::path& dataFolder);

class CSearchBookProbe : public IBookProbe {
public:
    explicit CSearchBookProbe(CBook* books) : m_pBooks(books) {}
    bool CoversStart(const CBoard& start) override;
    bool Choose(const CBoard& board, const CBookRequest& request, CSST& move) override;
    int BadMoves(const CBoard& board, CSSTBase& out) override;
    int MoveCount(const CBoard& board) override;
    bool Contains(const CBoard& board, const CSST& move) override;
    std::string CandidateNote(const CBoard& board) override;

private:
    CBookNode* Find(const CBoard& board);

    CBook* m_pBooks;
    int m_nBook = 0;  // the book of the game's start position
};

}  // namespace marovan
