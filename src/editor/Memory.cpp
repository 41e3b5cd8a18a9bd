/*
 * Holds the document as a row of pages, each with its own length and buffer. A page stays
 * unloaded, its bytes still in the source file at page index × pagesize, until a write or a
 * partial deletion needs them. A Fenwick tree over the pages' used counts maps offsets to pages
 * and back, so an insert grows a single page without moving the rest. The editing calls check
 * their range and load what they need before changing anything. They then bump version_ and report
 * the changed pages through onPagesChanged.
 */
#include "editor/Memory.h"

#include "editor/SourceFile.h"

#include <cstdlib>
#include <cstring>
#include <new>

TMemory::TMemory(std::int64_t thesize, bool setted, const TSourceFile* source)
    : size_(thesize < 0 ? 0 : thesize), source_(source) {
    std::int64_t pages = (size_ + pagesize - 1) / pagesize;
    // Even an empty document has one page, so an insert at offset 0 always finds a page.
    if (pages < 1) pages = 1;
    buf.resize(pages);
    for (std::int64_t i = 0; i < pages; ++i) {
        // Every page is full except the last; e.g. size 0 gives one page with used 0.
        buf[i].used = i + 1 < pages ? pagesize : size_ - (pages - 1) * pagesize;
        buf[i].loaded = setted;
    }
    if (setted) {
        // Loaded pages of a document that has no file hold zero bytes.
        for (auto& p : buf) {
            if (p.used == 0) continue;
            // Pages with used 0 are left without a buffer, and loadedbytes_ counts only allocated
            // bytes.
            p.data = static_cast<unsigned char*>(std::calloc(p.used, 1));
            if (!p.data) throw std::bad_alloc();
            p.allocated = p.used;
            loadedbytes_ += p.used;
        }
    }
    fenwick_.assign(pages + 1, 0);
    for (std::int64_t i = 1; i <= pages; ++i) {
        fenwick_[i] += buf[i - 1].used;
        std::int64_t j = i + (i & -i);
        if (j <= pages) fenwick_[j] += fenwick_[i];
    }
    while (fenwickTop_ * 2 <= pages)
        fenwickTop_ *= 2;
}

TMemory::~TMemory() {
    for (auto& p : buf)
        std::free(p.data);
}

// Changes a page's length and every tree node that covers it, keeping PageStart and Locate in
// step.
void TMemory::AddUsed(std::int64_t i, std::int64_t delta) {
    buf[i].used += delta;
    const std::int64_t n = numbufs();
    for (std::int64_t j = i + 1; j <= n; j += j & -j)
        fenwick_[j] += delta;
}

std::int64_t TMemory::PageStart(std::int64_t i) const {
    std::int64_t sum = 0;
    for (std::int64_t j = std::clamp<std::int64_t>(i, 0, numbufs()); j > 0; j -= j & -j)
        sum += fenwick_[j];
    return sum;
}

std::int64_t TMemory::Locate(std::int64_t pos, std::int64_t& start) const {
    if (pos < 0 || pos >= size_) return -1;
    const std::int64_t n = numbufs();
    std::int64_t idx = 0;
    std::int64_t rem = pos;
    // Each step takes a node only if its bytes still fit in rem; afterwards rem is pos's offset
    // inside page idx.
    for (std::int64_t step = fenwickTop_; step > 0; step >>= 1) {
        if (idx + step <= n && fenwick_[idx + step] <= rem) {
            idx += step;
            rem -= fenwick_[idx];
        }
    }
    // pages 0 … idx-1 end at or before pos; page idx is the first non-empty one holding it
    start = pos - rem;
    return idx;
}

bool TMemory::Reserve(Page& p, std::int64_t bytes) {
    if (bytes <= p.allocated) return true;
    // Grows to at least one page size, so small inserts do not reallocate each time. On failure
    // realloc keeps the old block, so the page is unchanged.
    std::int64_t want = std::max(bytes, pagesize);
    void* block = std::realloc(p.data, static_cast<std::size_t>(want));
    if (!block) return false;
    loadedbytes_ += want - p.allocated;
    p.data = static_cast<unsigned char*>(block);
    p.allocated = want;
    return true;
}

bool TMemory::Load(std::int64_t i) {
    Page& p = buf[i];
    if (p.loaded) return true;
    if (!Reserve(p, p.used)) return false;
    if (p.used > 0 && !ReadUnloaded(i, 0, p.used, p.data)) return false;
    p.loaded = true;
    return true;
}

bool TMemory::ReadUnloaded(std::int64_t i, std::int64_t offset, std::int64_t len,
                           void* dest) const {
    // Unloaded pages still sit at their original file offset, page index × pagesize. With no
    // source there is nothing to read and the call fails.
    return source_ && source_->Read(i * pagesize + offset, dest, len);
}

bool TMemory::getdata(std::int64_t pos, std::int64_t len, void* dest) const {
    if (pos < 0 || len < 0) return false;
    // Reads past the end, or of zero bytes, succeed and write nothing. len is clipped, so a read
    // over the end returns only the bytes that exist.
    if (pos >= size_ || len == 0) return true;
    len = std::min(len, size_ - pos);
    std::int64_t start = 0;
    std::int64_t i = Locate(pos, start);
    std::int64_t off = pos - start;
    auto* out = static_cast<unsigned char*>(dest);
    const std::int64_t n = numbufs();
    while (len > 0 && i < n) {
        const Page& p = buf[i];
        if (p.used == 0) {
            ++i;
            continue;
        }
        if (p.loaded) {
            std::int64_t k = std::min(p.used - off, len);
            std::memcpy(out, p.data + off, static_cast<std::size_t>(k));
            out += k;
            len -= k;
            ++i;
        } else {
            // Unloaded full pages in a row are contiguous in the file: read them at once.
            std::int64_t first = i;
            std::int64_t k = std::min(p.used - off, len);
            // The run stops at a page that is not exactly full, whose length may no longer match
            // the file, or at a loaded or empty page.
            while (k < len && buf[i].used == pagesize && i + 1 < n && !buf[i + 1].loaded &&
                   buf[i + 1].used > 0) {
                ++i;
                k += std::min(buf[i].used, len - k);
            }
            if (!ReadUnloaded(first, off, k, out)) return false;
            out += k;
            len -= k;
            ++i;
        }
        off = 0;
    }
    return true;
}

bool TMemory::setdata(std::int64_t pos, std::int64_t len, const void* poi) {
    if (pos < 0 || len < 0 || pos + len > size_) return false;
    if (len == 0) return true;
    std::int64_t start = 0;
    const std::int64_t first = Locate(pos, start);
    // Load every touched page before writing, so a read failure changes nothing.
    std::int64_t remaining = len + (pos - start);
    for (std::int64_t i = first; remaining > 0; ++i) {
        if (buf[i].used == 0) continue;
        if (!Load(i)) return false;
        remaining -= buf[i].used;
    }
    auto* in = static_cast<const unsigned char*>(poi);
    std::int64_t off = pos - start;
    remaining = len;
    std::int64_t last = first;
    for (std::int64_t i = first; remaining > 0; ++i) {
        Page& p = buf[i];
        if (p.used == 0) continue;
        std::int64_t k = std::min(p.used - off, remaining);
        std::memcpy(p.data + off, in, static_cast<std::size_t>(k));
        in += k;
        remaining -= k;
        off = 0;
        last = i;
    }
    // version_ lets readers that cache bytes, such as the line cursor's window, notice that their
    // copy is stale.
    ++version_;
    if (onPagesChanged) onPagesChanged(first, last);
    return true;
}

bool TMemory::insertdata(std::int64_t pos, std::int64_t len, const void* poi) {
    if (pos < 0 || len < 0 || pos > size_) return false;
    if (len == 0) return true;
    std::int64_t start = 0;
    std::int64_t i = Locate(pos, start);
    // E.g. pos = size with bytes in the last page: start becomes pos - used, so off is the page's
    // end and the bytes are appended.
    if (i < 0) { // at the end (or into an all-empty document): the last page takes it
        i = numbufs() - 1;
        if (!Load(i)) return false;
        start = pos - buf[i].used;
    } else if (!Load(i)) {
        return false;
    }
    Page& p = buf[i];
    // The page may grow beyond pagesize; no other page moves, only the tree's counts change.
    if (!Reserve(p, p.used + len)) return false;
    const std::int64_t off = pos - start;
    std::memmove(p.data + off + len, p.data + off, static_cast<std::size_t>(p.used - off));
    std::memcpy(p.data + off, poi, static_cast<std::size_t>(len));
    AddUsed(i, len);
    size_ += len;
    ++version_;
    if (onPagesChanged) onPagesChanged(i, i);
    return true;
}

bool TMemory::deletedata(std::int64_t pos, std::int64_t len) {
    if (pos < 0 || len < 0 || pos + len > size_) return false;
    if (len == 0) return true;
    std::int64_t start = 0;
    const std::int64_t first = Locate(pos, start);
    // Only pages the deletion covers in part need their bytes; whole pages are never read.
    // Load those first, so that a read failure changes nothing.
    std::int64_t off = pos - start;
    std::int64_t remaining = len;
    for (std::int64_t i = first; remaining > 0; ++i) {
        const Page& p = buf[i];
        if (p.used == 0) continue;
        std::int64_t k = std::min(p.used - off, remaining);
        // A page covered wholly is only shortened to used 0 and never read, so deleting a large
        // unloaded range costs no file reads.
        if ((off > 0 || k < p.used) && !Load(i)) return false;
        remaining -= k;
        off = 0;
    }
    off = pos - start;
    remaining = len;
    std::int64_t last = first;
    for (std::int64_t i = first; remaining > 0; ++i) {
        Page& p = buf[i];
        if (p.used == 0) continue;
        std::int64_t k = std::min(p.used - off, remaining);
        if (off > 0 || k < p.used)
            std::memmove(p.data + off, p.data + off + k,
                         static_cast<std::size_t>(p.used - off - k));
        AddUsed(i, -k);
        remaining -= k;
        off = 0;
        last = i;
    }
    size_ -= len;
    ++version_;
    if (onPagesChanged) onPagesChanged(first, last);
    return true;
}
