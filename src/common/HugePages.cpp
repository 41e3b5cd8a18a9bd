/*
 * Backs THugePageAllocator's large blocks. On Linux each block is its own anonymous mapping hinted
 * for huge pages; elsewhere they come from plain malloc and free.
 */
#include "common/HugePages.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hugepages_detail {

#if defined(__linux__)
void* Allocate(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    ::madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}
// munmap needs the mapped length; the allocator passes n * sizeof(T) again.
void Release(void* p, std::size_t bytes) {
    ::munmap(p, bytes);
}
#else
void* Allocate(std::size_t bytes) {
    return std::malloc(bytes);
}
void Release(void* p, std::size_t) {
    std::free(p);
}
#endif

} // namespace hugepages_detail
