#pragma once
// Where the large tables get their memory. Injectable, so that a test can make an allocation fail.
#include <cstddef>

namespace marovan {

class ITableAllocator {
public:
    virtual ~ITableAllocator() = default;
    // 64-byte aligned memory of at least `bytes`, contents unspecified; nullptr when there is none.
    virtual void* Allocate(size_t bytes) = 0;
    virtual void Free(void* p, size_t bytes) = 0;
};

// The process's allocator: aligned heap memory, huge pages asked for on large tables.
ITableAllocator& DefaultTableAllocator();

}  // namespace marovan
