#pragma once
// TMemory: the document as a sequence of pages of 4096 bytes mapped onto the source file.
//
// A page's bytes are read from the file only when the page is changed; reading the
// document (getdata) copies straight from the file and leaves pages unloaded. Pages are
// never split, merged, added or removed: inserting makes a page larger, deleting smaller
// (down to 0). An insertion at a page boundary goes to the start of the later page.
//
// Every operation that needs bytes from the file reports a read failure (the file changed
// on disk) by returning false; a failed change leaves the document exactly as it was.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSourceFile;

class TMemory {
public:
    static constexpr std::int64_t pagesize = 4096;

    /// `thesize` bytes in ceil(thesize / 4096) pages (at least one). `setted`: the pages
    /// are loaded (a new, empty document); otherwise they map onto `source`, which must
    /// stay open and unchanged while pages are unloaded.
    TMemory(std::int64_t thesize, bool setted, const TSourceFile* source);
    ~TMemory();
    TMemory(const TMemory&) = delete;
    TMemory& operator=(const TMemory&) = delete;

    std::int64_t size() const { return size_; }
    std::int64_t numbufs() const { return static_cast<std::int64_t>(buf.size()); }
    /// Changes whenever the document changes; lets readers keep caches.
    std::uint64_t version() const { return version_; }

    /// Copies the bytes pos … pos+len-1 that exist into `dest` (bytes past the end are not
    /// written). Pages stay unloaded.
    bool getdata(std::int64_t pos, std::int64_t len, void* dest) const;
    /// Overwrites len bytes from pos (pos + len <= size).
    bool setdata(std::int64_t pos, std::int64_t len, const void* poi);
    /// Inserts len bytes before the byte at pos (0 <= pos <= size).
    bool insertdata(std::int64_t pos, std::int64_t len, const void* poi);
    /// Removes len bytes from pos on (pos + len <= size).
    bool deletedata(std::int64_t pos, std::int64_t len);

    /// Hands the whole document to `sink` in order, in chunks of up to `chunk` bytes;
    /// stops with false when a page cannot be read or the sink returns false.
    template <typename Sink> bool WriteAll(Sink&& sink, std::size_t chunk = 1 << 20) const;

    // Page state, for tests and diagnostics.
    std::int64_t PageUsed(std::int64_t i) const { return buf[i].used; }
    bool PageLoaded(std::int64_t i) const { return buf[i].loaded; }
    std::int64_t PageAllocated(std::int64_t i) const { return buf[i].allocated; }
    /// Bytes held in page blocks (what the document costs in memory beyond the page table).
    std::int64_t LoadedBytes() const { return loadedbytes_; }
    /// The page holding byte `pos` and the page's first byte in `start`; -1 when pos >= size.
    std::int64_t PageOf(std::int64_t pos, std::int64_t& start) const { return Locate(pos, start); }
    /// Offset of page i's first byte.
    std::int64_t PageStart(std::int64_t i) const;

    /// Called after every change with the first and last page it touched (for indexes
    /// kept beside the document).
    std::function<void(std::int64_t first, std::int64_t last)> onPagesChanged;

private:
    struct Page {
        std::int64_t allocated = 0; ///< bytes in `data`; 0 until the page is loaded
        std::int64_t used = 0;      ///< document bytes held by this page
        unsigned char* data = nullptr;
        bool loaded = false; ///< false: bytes are the file's at index * 4096, used long
    };

    /// Index of the page holding `pos` (the first non-empty page whose range contains it),
    /// and the page's start offset; -1 when pos >= size.
    std::int64_t Locate(std::int64_t pos, std::int64_t& start) const;
    bool Load(std::int64_t i);
    bool Reserve(Page& p, std::int64_t bytes);
    void AddUsed(std::int64_t i, std::int64_t delta);
    bool ReadUnloaded(std::int64_t i, std::int64_t offset, std::int64_t len, void* dest) const;

    std::vector<Page> buf;
    // Fenwick tree over the pages' used lengths: page lookup and page start in O(log n)
    // instead of walking all pages. invariant: fenwick_ sums equal the used lengths.
    std::vector<std::int64_t> fenwick_;
    std::int64_t fenwickTop_ = 1; ///< highest power of two <= number of pages
    std::int64_t size_ = 0;       ///< invariant: size_ == sum of used lengths
    std::int64_t loadedbytes_ = 0;
    std::uint64_t version_ = 0;
    const TSourceFile* source_ = nullptr;
};

template <typename Sink> bool TMemory::WriteAll(Sink&& sink, std::size_t chunk) const {
    std::vector<unsigned char> staging(chunk);
    std::size_t fill = 0;
    auto flush = [&]() {
        bool ok = fill == 0 || sink(staging.data(), fill);
        fill = 0;
        return ok;
    };
    for (std::int64_t i = 0; i < numbufs(); ++i) {
        const Page& p = buf[i];
        if (p.used == 0) continue;
        std::int64_t done = 0;
        while (done < p.used) {
            if (fill == staging.size() && !flush()) return false;
            std::int64_t n = std::min<std::int64_t>(p.used - done, staging.size() - fill);
            if (p.loaded) {
                std::copy(p.data + done, p.data + done + n, staging.data() + fill);
            } else if (!ReadUnloaded(i, done, n, staging.data() + fill)) {
                return false;
            }
            fill += n;
            done += n;
        }
    }
    return flush();
}
