// The opening-book file and the book-tree readers of KIF and KI2 records.
#include <memory>
#include <string>

#include "fuzz/fuzztargets.h"
#include "records/booktree.h"
#include "records/recordfile.h"
#include "search/book.h"

namespace marovan::fuzz {

namespace {

constexpr size_t kFuzzBookBytes = size_t{1} << 20;

CBook& FuzzBook() {
    static auto* book = [] {
        auto* b = new CBook;
        b->Init(kFuzzBookBytes, 0);
        return b;
    }();
    return *book;
}

}  // namespace

void FuzzBookFile(std::string_view bytes) {
    CBook& book = FuzzBook();
    if (!book.LoadBytes(std::string(bytes))) {
        Require(book.Positions() == 0 && book.Root()->m_nCount == 0, "a failed load leaves the book empty");
        return;
    }
    // What loaded writes back as it was read, and reads again.
    const std::string saved = book.SaveBytes();
    Require(book.LoadBytes(saved), "a saved book loads");
    Require(book.SaveBytes() == saved, "a book saves the same bytes after a reload");
}

void FuzzBookTree(std::string_view bytes) {
    if (bytes.empty()) return;
    const bool ki2 = (bytes[0] & 1) != 0;
    RecordFileKind kind;
    kind.m_nFormat = ki2 ? RecordFormat::Ki2 : RecordFormat::Kif;
    std::string text;
    if (!DecodeRecordBytes(bytes.substr(1), kind, text, nullptr)) return;
    CBook& tree = FuzzBook();
    CBookTreeRead read;
    const bool ok = ki2 ? ReadKi2IntoBook(text, tree, read) : ReadKifIntoBook(text, tree, read);
    if (!ok) return;
    Require(read.m_nWinner >= 0 && read.m_nWinner <= 2, "the winner is 0, 1 or 2");
    // Every tree read is a book that saves and loads.
    const std::string saved = tree.SaveBytes();
    Require(tree.LoadBytes(saved), "a tree read from a record loads as a book");
}

}  // namespace marovan::fuzz
