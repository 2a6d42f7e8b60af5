#pragma once
// The 定跡 menu and 定跡表示 over the twelve opening books (Data/Book00.dat .. Book11.dat), held
// behind IOpeningBooks: the books of the search context (CSearchOpeningBooks), or a test's.
#include <filesystem>
#include <iosfwd>
#include <string>

#include "board/board.h"
#include "search/book.h"

namespace marovan {

class CMarovanDoc;

inline constexpr int kBookTables = 12;

class IOpeningBooks {
public:
    virtual ~IOpeningBooks() = default;
    // Empties every book in memory.
    virtual void Clear() = 0;
    // Reads book `table` from `path`; false (the book empty) with the reason in the output window.
    virtual bool Load(int table, const std::filesystem::path& path) = 0;
    // Writes book `table`; false when it could not be written whole.
    virtual bool Write(int table, std::ostream& out) const = 0;
    // The listing of the position's book moves: from the book `table` following `moves` from its
    // start, or (table < 0) searched in the whole of book 0.
    virtual std::string List(int table, const CBoard& start, const CSSTBase& moves, int count,
                             const CBoard& position) const = 0;
};

// The twelve books of the search context.
class CSearchOpeningBooks : public IOpeningBooks {
public:
    explicit CSearchOpeningBooks(CBook* books) : m_pBooks(books) {}
    void Clear() override;
    bool Load(int table, const std::filesystem::path& path) override;
    bool Write(int table, std::ostream& out) const override;
    std::string List(int table, const CBoard& start, const CSSTBase& moves, int count,
                     const CBoard& position) const override;

private:
    CBook* m_pBooks;
};

// "Data/Book%02d.dat" in `dataFolder`.
std::filesystem::path BookPath(const std::filesystem::path& dataFolder, int table);

// 定跡ファイルの再読み込み: empties the books and reads the twelve files again.
void ReloadBooks(IOpeningBooks& books, const std::filesystem::path& dataFolder);
// 定跡の保存: each book goes to a temporary file first, which then replaces the old one, so that a
// failed write leaves the old file whole. False when some book could not be saved.
bool SaveBooks(const IOpeningBooks& books, const std::filesystem::path& dataFolder);
// 定跡のクリア.
void ClearBooks(IOpeningBooks& books);
// 定跡表示: the text for the shown position of the record.
std::string BookDisplayText(const IOpeningBooks& books, const CMarovanDoc& doc);

}  // namespace marovan
