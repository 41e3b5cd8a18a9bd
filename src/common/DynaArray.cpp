#include "common/DynaArray.h"

#include "common/Host.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace dynaarray_detail {
namespace {

#if defined(__linux__) && defined(__GLIBC__)
// Large blocks live in a reservation of address space of their own and grow and shrink in
// place. Moving a block of a gigabyte (realloc moves large blocks by remapping their pages)
// costs little at the move, but on some virtual machines every page of a moved block is
// then several times slower to read the first time, which a repaint of a big toolpath pays
// in full. Growing in place also spares the copies.
TBigBlockSizes bigSizes = {std::size_t(32) << 20, 0};

struct TBigBlock {
    std::size_t reserved;  ///< bytes of address space
    std::size_t committed; ///< bytes in use (page-rounded); pages beyond were given back
};

std::mutex bigMutex;
std::map<void*, TBigBlock>& BigBlocks() {
    static std::map<void*, TBigBlock> blocks;
    return blocks;
}

std::size_t PageRound(std::size_t bytes) {
    const std::size_t page = 4096;
    return (bytes + page - 1) / page * page;
}

/// Address space for a block of `bytes` to grow in: as much as the machine has memory (a
/// block cannot usefully grow beyond it), at least twice the bytes. Reserving costs no
/// memory; only pages written are.
void* Reserve(std::size_t bytes, std::size_t& reserved) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    std::size_t room = bigSizes.reservation;
    if (room == 0) room = pages > 0 ? std::size_t(pages) * 4096 : 0;
    if (room / 2 < bytes) room = bytes > SIZE_MAX / 4 ? PageRound(bytes) : PageRound(bytes) * 2;
    void* p = ::mmap(nullptr, room, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Huge pages make filling a big list several times cheaper.
    ::madvise(p, room, MADV_HUGEPAGE);
    reserved = room;
    return p;
}

// The new room of a big block is faulted in by a second thread, ahead of the writer: the
// kernel clears every fresh page on its first touch, which is most of the time a large list
// takes to fill in a new process, and another core can do that meanwhile. At most `ahead`
// bytes per growth, so that a list does not hold much more memory than it uses.
class TPageWarmer {
public:
    static constexpr std::size_t ahead = std::size_t(256) << 20;
    static constexpr std::size_t piece = std::size_t(2) << 20;

    /// Faults in [from, from + bytes) of `block` (called with bigMutex held).
    void Warm(void* block, char* from, std::size_t bytes) {
        if (bytes == 0 || unsupported_) return;
        std::lock_guard<std::mutex> lock(m_);
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
        jobs_.push_back({block, from, bytes < ahead ? bytes : ahead});
        wake_.notify_one();
    }
    /// Before `block` is shrunk, moved or given back: its jobs are dropped, and a job on it
    /// that is under way is stopped and waited for.
    void Forget(void* block) {
        std::unique_lock<std::mutex> lock(m_);
        for (auto it = jobs_.begin(); it != jobs_.end();)
            it = it->block == block ? jobs_.erase(it) : it + 1;
        if (busy_ != block) return;
        cancel_ = true;
        idle_.wait(lock, [&] { return busy_ != block; });
    }

private:
    struct TJob {
        void* block;
        char* from;
        std::size_t bytes;
    };
    void Run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            const TJob job = jobs_.front();
            jobs_.pop_front();
            busy_ = job.block;
            cancel_ = false;
            lock.unlock();
            for (std::size_t done = 0; done < job.bytes && !cancel_; done += piece) {
                const std::size_t n = job.bytes - done < piece ? job.bytes - done : piece;
                if (::madvise(job.from + done, n, 23 /* MADV_POPULATE_WRITE */) != 0) {
                    if (errno == EINVAL) unsupported_ = true; // an older kernel
                    break;
                }
            }
            lock.lock();
            busy_ = nullptr;
            idle_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::deque<TJob> jobs_;
    void* busy_ = nullptr;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> unsupported_{false};
    std::thread worker_;
};

TPageWarmer& Warmer() {
    // Never destroyed: its thread may still be warming pages when the process ends.
    static TPageWarmer* warmer = new TPageWarmer;
    return *warmer;
}

void* SystemRealloc(void* block, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(bigMutex);
    auto& bigs = BigBlocks();
    auto it = block ? bigs.find(block) : bigs.end();
    const bool isBig = it != bigs.end();
    if (isBig && bytes <= it->second.reserved && bytes > 0) {
        // In place: a smaller block gives the pages beyond it back.
        const std::size_t want = PageRound(bytes);
        if (want < it->second.committed) {
            Warmer().Forget(block);
            ::madvise(static_cast<char*>(block) + want, it->second.committed - want, MADV_DONTNEED);
        } else {
            Warmer().Warm(block, static_cast<char*>(block) + it->second.committed,
                          want - it->second.committed);
        }
        it->second.committed = want;
        return block;
    }
    const std::size_t oldBytes =
        isBig ? it->second.committed : (block ? malloc_usable_size(block) : 0);
    void* moved = nullptr;
    if (bytes >= bigSizes.threshold) {
        std::size_t reserved = 0;
        moved = Reserve(bytes, reserved);
        if (moved) bigs[moved] = {reserved, PageRound(bytes)};
    }
    if (!moved && !isBig) return std::realloc(block, bytes); // small, or no reservation
    if (!moved) moved = std::malloc(bytes);
    if (!moved) return nullptr;
    if (block) std::memcpy(moved, block, oldBytes < bytes ? oldBytes : bytes);
    if (bigs.count(moved) && oldBytes < bytes) {
        const std::size_t from = PageRound(oldBytes);
        if (from < bytes) Warmer().Warm(moved, static_cast<char*>(moved) + from, bytes - from);
    }
    if (isBig) {
        Warmer().Forget(block);
        ::munmap(block, it->second.reserved);
        bigs.erase(it);
    } else {
        std::free(block);
    }
    return moved;
}

void SystemRelease(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(bigMutex);
    auto& bigs = BigBlocks();
    auto it = bigs.find(block);
    if (it == bigs.end()) {
        std::free(block);
        return;
    }
    Warmer().Forget(block);
    ::munmap(block, it->second.reserved);
    bigs.erase(it);
}
bool IsBig(const void* block) {
    std::lock_guard<std::mutex> lock(bigMutex);
    return BigBlocks().count(const_cast<void*>(block)) != 0;
}
bool StaysInPlace(const void* block, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(bigMutex);
    const auto& bigs = BigBlocks();
    const auto it = bigs.find(const_cast<void*>(block));
    return it != bigs.end() && bytes > 0 && bytes <= it->second.reserved;
}
#else
TBigBlockSizes bigSizes = {0, 0};
bool IsBig(const void*) {
    return false;
}
bool StaysInPlace(const void*, std::size_t) {
    return false;
}
void* SystemRealloc(void* block, std::size_t bytes) {
    return std::realloc(block, bytes);
}
void SystemRelease(void* block) {
    std::free(block);
}
#endif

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

void Release(void* block) {
    SystemRelease(block);
}

bool GrowsInPlace(const void* block) {
    return block && IsBig(block);
}

bool ResizesInPlace(const void* block, std::size_t bytes) {
    // Only the system's own allocation keeps its promise; a replaced one may move anything.
    return block && reallocFunction == &SystemRealloc && StaysInPlace(block, bytes);
}

TBigBlockSizes SetBigBlockSizes(TBigBlockSizes sizes) {
    const TBigBlockSizes previous = bigSizes;
    bigSizes = sizes;
    return previous;
}

void ReportAllocationFailure(int errorNumber, std::size_t bytes) {
    UserDialogs().ShowMessage("Error " + std::to_string(errorNumber) +
                              " while trying to allocate " + std::to_string(bytes) +
                              " bytes of RAM. Not enough memory.");
}

} // namespace dynaarray_detail
