#include "editor/LineIndex.h"

#include "editor/Memory.h"
#include "editor/SourceFile.h"

#include <algorithm>
#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::uint64_t TLineIndex::CountEnds(const unsigned char* b, std::size_t n) {
    std::uint64_t ends = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    // 16 bytes at a time: an LF, or a CR whose next byte is no LF; the next bytes are read
    // one further, so the loop stops 17 bytes before the end.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; k + 17 <= n; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k + 1));
        const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(v, cr));
        const __m128i end = _mm_or_si128(_mm_cmpeq_epi8(v, lf), lone);
        ends += unsigned(std::popcount(unsigned(_mm_movemask_epi8(end))));
    }
#endif
    for (; k < n; ++k) {
        if (b[k] == '\n')
            ++ends;
        else if (b[k] == '\r' && k + 1 < n && b[k + 1] != '\n')
            ++ends;
    }
    return ends;
}

namespace {

std::uint8_t Flags(const unsigned char* b, std::size_t n) {
    if (n == 0) return 0;
    return std::uint8_t((b[n - 1] == '\r' ? 1 : 0) | (b[0] == '\n' ? 2 : 0));
}

} // namespace

void TLineIndex::Reset() {
    if (worker_.joinable()) {
        stop_ = true;
        worker_.join();
    }
    stop_ = false;
    done_ = 0;
    state_ = TState::Empty;
    base_ = {};
    flags_ = {};
    dirty_ = {};
    ends_ = {};
    fenwick_ = {};
}

void TLineIndex::CountFile(const TSourceFile* file, std::int64_t size, std::uint32_t* base,
                           std::uint8_t* flags, std::atomic<bool>* stop, std::atomic<int>* done) {
    constexpr std::int64_t page = TMemory::pagesize;
    constexpr std::int64_t chunk = 256 * page;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(chunk));
    for (std::int64_t at = 0; at < size; at += chunk) {
        if (stop->load(std::memory_order_relaxed)) return;
        const std::int64_t len = std::min(chunk, size - at);
        if (!file->Read(at, bytes.data(), len)) {
            done->store(2, std::memory_order_release);
            return;
        }
        for (std::int64_t p = 0; p < len; p += page) {
            const std::size_t n = std::size_t(std::min(page, len - p));
            const std::int64_t i = (at + p) / page;
            base[i] = std::uint32_t(CountEnds(bytes.data() + p, n));
            flags[i] = Flags(bytes.data() + p, n);
        }
    }
    done->store(1, std::memory_order_release);
}

void TLineIndex::Start(const TMemory& mem, const TSourceFile* file) {
    const std::int64_t pages = mem.numbufs();
    base_.assign(std::size_t(pages), 0);
    flags_.assign(std::size_t(pages), 0);
    ends_.assign(std::size_t(pages), 0);
    if (!file || !file->IsOpen() || mem.size() <= syncBytes) {
        for (std::int64_t i = 0; i < pages; ++i)
            Recount(mem, i);
        for (std::int64_t i = 0; i < pages; ++i)
            ends_[i] = PageEnds(mem, i);
        Build();
        state_ = TState::Ready;
        return;
    }
    // Pages already changed are the document's, not the file's: recounted at the takeover.
    dirty_.assign(std::size_t(pages), 0);
    for (std::int64_t i = 0; i < pages; ++i) {
        const std::int64_t fileBytes =
            std::clamp<std::int64_t>(file->Size() - i * TMemory::pagesize, 0, TMemory::pagesize);
        if (mem.PageLoaded(i) || mem.PageUsed(i) != fileBytes) dirty_[i] = 1;
    }
    state_ = TState::Counting;
    const std::int64_t size = std::min(file->Size(), pages * TMemory::pagesize);
    worker_ = std::thread(CountFile, file, size, base_.data(), flags_.data(), &stop_, &done_);
}

void TLineIndex::TakeOver(const TMemory& mem) {
    if (worker_.joinable()) worker_.join();
    const std::int64_t pages = std::int64_t(base_.size());
    const bool readAll = done_.load(std::memory_order_acquire) == 2;
    for (std::int64_t i = 0; i < pages; ++i)
        if (readAll || dirty_[i]) Recount(mem, i);
    dirty_ = {};
    for (std::int64_t i = 0; i < pages; ++i)
        ends_[i] = PageEnds(mem, i);
    Build();
    state_ = TState::Ready;
}

void TLineIndex::Recount(const TMemory& mem, std::int64_t i) {
    const std::int64_t n = mem.PageUsed(i);
    if (n == 0) {
        base_[i] = 0;
        flags_[i] = 0;
        return;
    }
    std::string bytes(std::size_t(n), '\0');
    // A page that cannot be read counts as no line ends; the document says so elsewhere.
    if (!mem.getdata(mem.PageStart(i), n, bytes.data())) bytes.assign(std::size_t(n), ' ');
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    base_[i] = std::uint32_t(CountEnds(b, std::size_t(n)));
    flags_[i] = Flags(b, std::size_t(n));
}

std::uint32_t TLineIndex::PageEnds(const TMemory& mem, std::int64_t i) const {
    if (!(flags_[i] & endsCR)) return base_[i];
    const std::int64_t pages = std::int64_t(base_.size());
    for (std::int64_t j = i + 1; j < pages; ++j)
        if (mem.PageUsed(j) > 0) return base_[i] + ((flags_[j] & startsLF) ? 0 : 1);
    return base_[i] + 1; // a CR at the very end
}

void TLineIndex::Build() {
    const std::int64_t n = std::int64_t(ends_.size());
    fenwick_.assign(std::size_t(n + 1), 0);
    for (std::int64_t i = 1; i <= n; ++i) {
        fenwick_[i] += ends_[i - 1];
        const std::int64_t j = i + (i & -i);
        if (j <= n) fenwick_[j] += fenwick_[i];
    }
    fenwickTop_ = 1;
    while (fenwickTop_ * 2 <= n)
        fenwickTop_ *= 2;
}

void TLineIndex::SetPageEnds(std::int64_t i, std::uint32_t ends) {
    const std::int64_t delta = std::int64_t(ends) - std::int64_t(ends_[i]);
    if (delta == 0) return;
    ends_[i] = ends;
    const std::int64_t n = std::int64_t(ends_.size());
    for (std::int64_t j = i + 1; j <= n; j += j & -j)
        fenwick_[j] += delta;
}

std::int64_t TLineIndex::Prefix(std::int64_t pages) const {
    std::int64_t sum = 0;
    for (std::int64_t j = pages; j > 0; j -= j & -j)
        sum += fenwick_[j];
    return sum;
}

void TLineIndex::PagesChanged(const TMemory& mem, std::int64_t first, std::int64_t last) {
    const std::int64_t pages = std::int64_t(base_.size());
    if (state_ == TState::Empty || first < 0 || last >= pages || first > last) return;
    if (state_ == TState::Counting) {
        std::fill(dirty_.begin() + first, dirty_.begin() + last + 1, std::uint8_t(1));
        return;
    }
    for (std::int64_t i = first; i <= last; ++i)
        Recount(mem, i);
    // The non-empty page before may end with a CR whose partner just changed.
    std::int64_t from = first;
    for (std::int64_t j = first - 1; j >= 0; --j) {
        if (mem.PageUsed(j) > 0) {
            from = j;
            break;
        }
    }
    for (std::int64_t i = from; i <= last; ++i)
        SetPageEnds(i, PageEnds(mem, i));
}

std::int64_t TLineIndex::LinesBefore(const TMemory& mem, const TSourceFile* file,
                                     std::int64_t pos) {
    if (state_ == TState::Empty) Start(mem, file);
    if (state_ == TState::Counting) {
        if (done_.load(std::memory_order_acquire) == 0) return notReady;
        TakeOver(mem);
    }
    pos = std::clamp<std::int64_t>(pos, 0, mem.size());
    if (pos == mem.size()) return Prefix(std::int64_t(ends_.size()));
    std::int64_t start = 0;
    const std::int64_t page = mem.PageOf(pos, start);
    // The page's bytes up to and with `pos`: a CR just before it counts unless `pos` is its LF.
    std::string bytes(std::size_t(pos - start + 1), '\0');
    if (!mem.getdata(start, pos - start + 1, bytes.data())) return Prefix(page);
    return Prefix(page) +
           std::int64_t(
               CountEnds(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) -
           (bytes.back() == '\n' ? 1 : 0);
}

void TLineIndex::Wait() {
    if (worker_.joinable()) worker_.join();
}
