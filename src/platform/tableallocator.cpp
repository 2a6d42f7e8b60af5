/*
 * Serves table memory from aligned_alloc. Requests of 2 MB or more go on 2 MB boundaries with a
 * huge-page hint, and smaller ones on 64 bytes. Every size is rounded up to a multiple of its
 * alignment, as aligned_alloc requires.
 */
#include "platform/tableallocator.h"

#include <sys/mman.h>

#include <cstdlib>

namespace marovan {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

class CHeapTableAllocator final : public ITableAllocator {
public:
    void* Allocate(size_t bytes) override {
        if (bytes == 0) bytes = 1;
        // Large tables on huge-page boundaries: one TLB entry covers 2 MB of cells.
        const size_t align = bytes >= kHugePage ? kHugePage : 64;
        // Example: 3 MB rounds to 4 MB, and 100 bytes to 128. A size near the maximum wraps around
        // when rounded, and the next check turns that into nullptr.
        const size_t rounded = (bytes + align - 1) / align * align;
        if (rounded < bytes) return nullptr;
        void* p = std::aligned_alloc(align, rounded);
        // The madvise result is ignored: the hint may be declined, and the memory is used either
        // way.
        if (p != nullptr && align == kHugePage) madvise(p, rounded, MADV_HUGEPAGE);
        return p;
    }
    void Free(void* p, size_t) override { std::free(p); }
};

}  // namespace

ITableAllocator& DefaultTableAllocator() {
    static CHeapTableAllocator allocator;
    return allocator;
}

}  // namespace marovan
