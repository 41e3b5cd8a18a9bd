/*
 * Counts line ends per page and sums them in a Fenwick tree, so finding a byte offset's line costs
 * one prefix sum plus one page of bytes. For large open files, Start splits the file into up to
 * four page-aligned parts counted on worker threads; the last worker to finish builds the tree.
 * The next LinesBefore then recounts in TakeOver the pages edited meanwhile (dirty_). After that,
 * PagesChanged recounts touched pages and mends the tree. base_ leaves out a page's final CR;
 * ends_ adds it unless the next non-empty page starts with LF.
 */
#include "editor/LineIndex.h"

#include "editor/Memory.h"
#include "editor/SourceFile.h"

#include <algorithm>
#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// E.g. "a\r\nb\rc\r" gives 2: the LF ends the first line, the CR before it is skipped, the CR
// before c counts, and the last CR is left to the caller.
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
        // lone has a lane set where v holds CR and w, the byte after it, holds no LF; movemask
        // packs the 16 lane results into bits, and popcount counts them.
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

// Bit 0 (endsCR) is set when the page's last byte is CR, bit 1 (startsLF) when its first byte is
// LF; an empty page has neither.
std::uint8_t Flags(const unsigned char* b, std::size_t n) {
    if (n == 0) return 0;
    return std::uint8_t((b[n - 1] == '\r' ? 1 : 0) | (b[0] == '\n' ? 2 : 0));
}

} // namespace

void TLineIndex::JoinWorkers() {
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    workers_.clear();
}

void TLineIndex::Reset() {
    // stop_ makes running workers leave their loops at the next chunk, so the join below does not
    // wait for the whole file.
    stop_ = true;
    JoinWorkers();
    stop_ = false;
    finished_ = 0;
    built_ = false;
    unreadable_ = false;
    state_ = TState::Empty;
    base_ = {};
    flags_ = {};
    dirty_ = {};
    ends_ = {};
    fenwick_ = {};
}

void TLineIndex::CountFile(const TSourceFile* file, std::int64_t from, std::int64_t to) {
    constexpr std::int64_t page = TMemory::pagesize;
    // Reads 256 pages per call into one buffer, then counts each page on its own so base_ and
    // flags_ stay per page.
    constexpr std::int64_t chunk = 256 * page;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(chunk));
    for (std::int64_t at = from; at < to; at += chunk) {
        if (stop_.load(std::memory_order_relaxed)) break;
        const std::int64_t len = std::min(chunk, to - at);
        if (!file->Read(at, bytes.data(), len)) {
            unreadable_ = true;
            break;
        }
        for (std::int64_t p = 0; p < len; p += page) {
            const std::size_t n = std::size_t(std::min(page, len - p));
            const std::int64_t i = (at + p) / page;
            base_[i] = std::uint32_t(CountEnds(bytes.data() + p, n));
            flags_[i] = Flags(bytes.data() + p, n);
        }
    }
    // The last part to finish sees every part's counts and builds the tree as the file has
    // it, so that the window's thread only mends the pages changed meanwhile.
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts_) {
        // After a read failure or a stop the tree is left unbuilt. built_ is still set, so a
        // lookup proceeds to TakeOver, which recounts every page when unreadable_ is set.
        if (!unreadable_ && !stop_) {
            const std::size_t pages = base_.size();
            // A page's final CR counts as an end unless page i + 1 starts with LF; in that case
            // the pair is one end, counted there.
            for (std::size_t i = 0; i < pages; ++i)
                ends_[i] =
                    base_[i] +
                    ((flags_[i] & endsCR) && !(i + 1 < pages && (flags_[i + 1] & startsLF)) ? 1
                                                                                            : 0);
            Build();
        }
        built_.store(true, std::memory_order_release);
    }
}

void TLineIndex::Start(const TMemory& mem, const TSourceFile* file) {
    const std::int64_t pages = mem.numbufs();
    base_.assign(std::size_t(pages), 0);
    flags_.assign(std::size_t(pages), 0);
    ends_.assign(std::size_t(pages), 0);
    // Without an open file, or for documents up to syncBytes (1 MiB), everything is counted here
    // and the index is ready at once.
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
        // Loaded pages, and pages whose length differs from the file's bytes at their place, may
        // no longer match the file, so they are recounted from the document.
        if (mem.PageLoaded(i) || mem.PageUsed(i) != fileBytes) dirty_[i] = 1;
    }
    state_ = TState::Counting;
    built_ = false;
    finished_ = 0;
    const std::int64_t size = std::min(file->Size(), pages * TMemory::pagesize);
    // The parts split at page boundaries: each page is written by one thread only.
    const std::int64_t parts = std::clamp<std::int64_t>(std::thread::hardware_concurrency(), 1, 4);
    // E.g. 10 pages on 4 cores give 3 pages per part: parts of 3, 3, 3 and 1 pages, and parts_ =
    // 4. A shorter file starts fewer parts, and parts_ counts only those.
    const std::int64_t part = (pages + parts - 1) / parts * TMemory::pagesize;
    parts_ = std::size_t((size + part - 1) / part);
    for (std::int64_t from = 0; from < size; from += part)
        workers_.emplace_back(&TLineIndex::CountFile, this, file, from,
                              std::min(size, from + part));
}

void TLineIndex::TakeOver(const TMemory& mem) {
    JoinWorkers();
    const std::int64_t pages = std::int64_t(base_.size());
    state_ = TState::Ready;
    std::int64_t changed = 0;
    for (std::int64_t i = 0; i < pages; ++i) {
        // the file changed on disk: whatever the document can still read
        if (unreadable_) dirty_[i] = 1;
        if (dirty_[i]) {
            Recount(mem, i);
            ++changed;
        }
    }
    // E.g. with 100 pages, 13 changed pages (104 > 100) rebuild the whole tree in one pass, while
    // 12 are mended one by one.
    if (changed * 8 > pages) {
        // Many pages changed (a large deletion): mending each would walk the empty pages
        // again and again.
        for (std::int64_t i = 0; i < pages; ++i)
            ends_[i] = PageEnds(mem, i);
        Build();
    } else {
        for (std::int64_t i = 0; i < pages; ++i)
            if (dirty_[i]) Mend(mem, i, i);
    }
    dirty_ = {};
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
    // E.g. a page ending in CR, followed by empty pages and then a page starting with LF, adds
    // nothing for its CR; that later page counts the LF.
    if (!(flags_[i] & endsCR)) return base_[i];
    const std::int64_t pages = std::int64_t(base_.size());
    for (std::int64_t j = i + 1; j < pages; ++j)
        if (mem.PageUsed(j) > 0) return base_[i] + ((flags_[j] & startsLF) ? 0 : 1);
    return base_[i] + 1; // a CR at the very end
}

// Linear build: each node adds itself to its parent i + lowbit(i), so n pages cost O(n).
// fenwickTop_ becomes the largest power of two not above n.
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

// Sum of ends_ over pages 0 … pages - 1, that is, the line ends before the start of page `pages`.
std::int64_t TLineIndex::Prefix(std::int64_t pages) const {
    std::int64_t sum = 0;
    for (std::int64_t j = pages; j > 0; j -= j & -j)
        sum += fenwick_[j];
    return sum;
}

void TLineIndex::PagesChanged(const TMemory& mem, std::int64_t first, std::int64_t last) {
    const std::int64_t pages = std::int64_t(base_.size());
    // Calls before the first lookup, or with a bad range, are ignored; Start counts from scratch
    // anyway.
    if (state_ == TState::Empty || first < 0 || last >= pages || first > last) return;
    if (state_ == TState::Counting) {
        std::fill(dirty_.begin() + first, dirty_.begin() + last + 1, std::uint8_t(1));
        return;
    }
    for (std::int64_t i = first; i <= last; ++i)
        Recount(mem, i);
    Mend(mem, first, last);
}

void TLineIndex::Mend(const TMemory& mem, std::int64_t first, std::int64_t last) {
    // The non-empty page before may end with a CR whose partner just changed.
    std::int64_t from = first;
    // Mending from the earlier non-empty page lets its final CR be weighed again against the new
    // first byte of page `first`.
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
        if (!built_.load(std::memory_order_acquire)) return notReady;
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
    JoinWorkers();
}
