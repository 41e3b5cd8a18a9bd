#pragma once
// An allocator for big arrays: blocks of 2 MB and more are mapped on their own and asked
// for huge pages. Filling a big array then costs one page fault per 2 MB instead of one per
// 4 KB, which on virtual machines is most of the cost of reading a large file.

#include <cstddef>
#include <memory>
#include <new>

namespace hugepages_detail {
void* Allocate(std::size_t bytes);
void Release(void* p, std::size_t bytes);
constexpr std::size_t threshold = std::size_t(2) << 20;
} // namespace hugepages_detail

template <class T> struct THugePageAllocator {
    using value_type = T;
    THugePageAllocator() = default;
    template <class U> THugePageAllocator(const THugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < hugepages_detail::threshold) return std::allocator<T>().allocate(n);
        void* p = hugepages_detail::Allocate(bytes);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < hugepages_detail::threshold)
            std::allocator<T>().deallocate(p, n);
        else
            hugepages_detail::Release(p, bytes);
    }
    template <class U> bool operator==(const THugePageAllocator<U>&) const noexcept { return true; }
};
