/*
 * Implements the 定跡 menu commands over any IOpeningBooks: reloading, saving, clearing and listing
 * the twelve opening books. CSearchOpeningBooks forwards each call to an array of CBook objects
 * indexed by table number, which must hold at least kBookTables entries. SaveBooks writes each
 * book to a temporary file and renames it over the real file only after a complete write.
 * BookDisplayText times one List call for the position the document shows.
 */
#include "app/bookcommands.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include "app/marovandoc.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/bookselect.h"

namespace marovan {

void CSearchOpeningBooks::Clear() {
    for (int n = 0; n < kBookCount; ++n) m_pBooks[n].Clear();
}

bool CSearchOpeningBooks::Load(int table, const std::filesystem::path& path) {
    // Load runs only when Clear reports success, so a failed load leaves the book empty rather
    // than half filled.
    return m_pBooks[table].Clear() && m_pBooks[table].Load(path);
}

bool CSearchOpeningBooks::Write(int table, std::ostream& out) const {
    const std::string bytes = m_pBooks[table].SaveBytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write decides the result; a short write sets failbit and yields
    // false.
    return static_cast<bool>(out);
}

std::string CSearchOpeningBooks::List(int table, const CBoard&, const CSSTBase& moves, int count,
                                      const CBoard& position) const {
    // A negative table means a search by position alone in book 0; otherwise the given book is
    // followed move by move from its start, for `count` moves.
    CBook& book = m_pBooks[table < 0 ? 0 : table];
    const CBookNode* node = table < 0 ? book.Search(position) : book.Search(position, moves.Data(), count);
    return BookListText(book, node, position);
}

std::filesystem::path BookPath(const std::filesystem::path& dataFolder, int table) {
    // Table 3 gives "Book03.dat" in the data folder.
    return dataFolder / Format("Book%02d.dat", table);
}

void ReloadBooks(IOpeningBooks& books, const std::filesystem::path& dataFolder) {
    books.Clear();
    // Load results are not checked here; a missing file leaves that book empty and the loop goes
    // on with the next table.
    for (int table = 0; table < kBookTables; ++table) books.Load(table, BookPath(dataFolder, table));
}

bool SaveBooks(const IOpeningBooks& books, const std::filesystem::path& dataFolder) {
    bool all = true;
    for (int table = 0; table < kBookTables; ++table) {
        const std::filesystem::path path = BookPath(dataFolder, table);
        std::filesystem::path temp = path;
        // For "Book03.dat" the temporary file is "Book03.dat.tmp" next to it.
        temp += ".tmp";
        Output(Format("定跡ファイルをセーブします [%s]\r\n", path.string().c_str()));
        bool written = false;
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out) {
                Output("      ... ファイルが開けません\r\n");
                all = false;
                // When the temporary file cannot be opened, the old book file is left untouched
                // and the rest of the books are still tried.
                continue;
            }
            written = books.Write(table, out);
            out.close();
            // close flushes buffered bytes, so a failure that shows only at flush time also counts
            // as not written.
            written = written && !out.fail();
        }
        std::error_code ec;
        // The error_code overloads report failure through `ec` instead of throwing; rename
        // replaces the existing book file.
        if (written) std::filesystem::rename(temp, path, ec);
        if (!written || ec) {
            OutputError("      ... 書き込めません\r\n");
            // The leftover temporary file is removed, and any error from that removal is ignored.
            std::filesystem::remove(temp, ec);
            all = false;
            continue;
        }
        Output("定跡ファイルをセーブしました\r\n");
    }
    return all;
}

void ClearBooks(IOpeningBooks& books) {
    books.Clear();
    Output("メモリ上の定跡データをクリアしました。（定跡ファイルは変更していません）\r\n");
}

std::string BookDisplayText(const IOpeningBooks& books, const CMarovanDoc& doc) {
    const auto start = std::chrono::steady_clock::now();
    std::string text = "+++ 定跡の探索\r\n";
    // A start index below zero means the record's start position is not known as a book start, so
    // the whole of book 0 is searched by position.
    const bool whole = doc.StartIdx() < 0;
    text += whole ? "+++ 定跡を全件検索\r\n" : "+++ 指し手に従って定跡を検索\r\n";
    text += books.List(whole ? -1 : doc.StartIdx(), doc.StartBoard(), doc.Record().m_Moves, doc.CurrentPly(),
                       doc.Board());
    // The elapsed time covers the book search and the text building, reported with two decimals.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return text + Format("処理時間：%.2f秒\r\n", seconds);
}

}  // namespace marovan
