#include "common/DynaArray.h"

#include "common/Host.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace dynaarray_detail {
namespace {

#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// Blocks this large are mappings of their own in glibc's allocator (its largest threshold
// for mapping a block is 32 MiB).
constexpr std::size_t hugeBlock = std::size_t(32) << 20;

// Asks for transparent huge pages on a large block: faulting in a toolpath of millions of
// records page by page costs more than building it. The advice covers the block's whole
// mapping (from its page start to the end of its usable size), so the mapping stays one
// piece and realloc can keep moving it with mremap instead of copying.
void AdviseHugePages(void* block) {
    const auto start = reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t(4095);
    const auto end = reinterpret_cast<std::uintptr_t>(block) + malloc_usable_size(block);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
#endif

void* SystemRealloc(void* block, std::size_t bytes) {
    void* result = std::realloc(block, bytes);
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (result && bytes >= hugeBlock) AdviseHugePages(result);
#endif
    return result;
}

ReallocFn reallocFunction = &SystemRealloc;

} // namespace

ReallocFn SetReallocFunction(ReallocFn fn) {
    ReallocFn previous = reallocFunction;
    reallocFunction = fn ? fn : &SystemRealloc;
    return previous;
}

void* Reallocate(void* block, std::size_t bytes) {
    return reallocFunction(block, bytes);
}

void DoneGrowing(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_NOHUGEPAGE)
    if (!block || bytes < hugeBlock) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t(4095);
    const auto end = reinterpret_cast<std::uintptr_t>(block) + malloc_usable_size(block);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_NOHUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void Release(void* block) {
    std::free(block);
}

void ReportAllocationFailure(int errorNumber, std::size_t bytes) {
    UserDialogs().ShowMessage("Error " + std::to_string(errorNumber) +
                              " while trying to allocate " + std::to_string(bytes) +
                              " bytes of RAM. Not enough memory.");
}

} // namespace dynaarray_detail
