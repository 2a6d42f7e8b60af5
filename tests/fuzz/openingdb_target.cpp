// The opening position table file (OpeningDB.dat).
#include <memory>
#include <string>

#include "eval/openingtable.h"
#include "fuzz/fuzztargets.h"

namespace marovan::fuzz {

void FuzzOpeningDb(std::string_view bytes) {
    // 4 MB each: made once, cleared by every load.
    static COpeningTable* table = [] {
        auto* t = new COpeningTable;
        t->Init();
        return t;
    }();
    static COpeningTable* again = [] {
        auto* t = new COpeningTable;
        t->Init();
        return t;
    }();
    table->LoadBytes(bytes);
    Require(int64_t{table->Used()} * 10 < int64_t{COpeningTable::kCells} * 9 + 10,
            "a load fills the table to 90 % at most");
    // What the table saves reads back to the same bytes.
    const std::string saved = table->SaveBytes();
    Require(again->LoadBytes(saved), "a saved table loads");
    Require(again->SaveBytes() == saved, "a saved table saves again unchanged");
}

}  // namespace marovan::fuzz
