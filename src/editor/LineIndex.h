#pragma once
// TLineIndex: the number of the line a byte offset lies on, counted from the start of the
// document, for documents of any size. It keeps the number of line ends of every page of
// the document (pages keep their index for the document's life) in a Fenwick tree: a
// lookup is O(log pages) plus the bytes of one page, an edit recounts the pages it touched.
//
// A document opened from a large file is counted on a thread of its own, straight from the
// file: the pages are still the file's bytes unless they were changed, and changed pages
// are recounted from the document when the count is taken over. Until then lookups answer
// "not ready".
//
// Line ends are as the line cursor has them: CR LF, LF and a lone CR; a CR LF pair is one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

class TMemory;
class TSourceFile;

class TLineIndex {
public:
    /// Documents up to this size are counted at once, on the caller's thread.
    static constexpr std::int64_t syncBytes = std::int64_t(1) << 20;
    static constexpr std::int64_t notReady = -1;

    TLineIndex() = default;
    ~TLineIndex() { Reset(); }
    TLineIndex(const TLineIndex&) = delete;
    TLineIndex& operator=(const TLineIndex&) = delete;

    /// Forgets everything (the document is replaced): a count in progress stops first, so
    /// the file it reads may be closed afterwards.
    void Reset();
    /// Pages `first` … `last` of `mem` changed (their bytes or lengths).
    void PagesChanged(const TMemory& mem, std::int64_t first, std::int64_t last);
    /// The number of line ends before byte `pos` (the 0-based line of `pos`; `pos` = size:
    /// all of them), or notReady while the count runs. The first lookup starts it; `file`
    /// is the document's source (null: none), read only for pages still unchanged.
    std::int64_t LinesBefore(const TMemory& mem, const TSourceFile* file, std::int64_t pos);
    /// Waits until a count in progress has ended (tests, benchmarks).
    void Wait();

    /// Line ends of `n` bytes, where a CR at the last byte does not count (what follows it
    /// decides). For the thread and the benchmark.
    static std::uint64_t CountEnds(const unsigned char* b, std::size_t n);

private:
    enum class TState { Empty, Counting, Ready };
    // per page: line ends not counting a CR at its last byte; bit 0: ends with CR,
    // bit 1: starts with LF
    static constexpr std::uint8_t endsCR = 1, startsLF = 2;

    void Start(const TMemory& mem, const TSourceFile* file);
    void TakeOver(const TMemory& mem);
    void Recount(const TMemory& mem, std::int64_t page);
    /// The ends page `i` adds: its own, and its last CR unless the next non-empty page
    /// starts with LF.
    std::uint32_t PageEnds(const TMemory& mem, std::int64_t i) const;
    void SetPageEnds(std::int64_t i, std::uint32_t ends);
    /// The tree after pages `first` … `last` were recounted.
    void Mend(const TMemory& mem, std::int64_t first, std::int64_t last);
    std::int64_t Prefix(std::int64_t pages) const;
    void Build(); // the Fenwick tree from ends_
    /// Counts the file's bytes from..to (whole pages) on a thread of its own.
    void CountFile(const TSourceFile* file, std::int64_t from, std::int64_t to);
    void JoinWorkers();

    TState state_ = TState::Empty;
    std::vector<std::uint32_t> base_;
    std::vector<std::uint8_t> flags_;
    std::vector<std::uint8_t> dirty_; ///< changed while the thread counted
    std::vector<std::uint32_t> ends_;
    std::vector<std::int64_t> fenwick_;
    std::int64_t fenwickTop_ = 1;
    std::vector<std::thread> workers_; ///< one per core, each on its part of the file
    std::atomic<bool> stop_{false};
    std::size_t parts_ = 0;                ///< workers started
    std::atomic<std::size_t> finished_{0}; ///< workers done
    std::atomic<bool> built_{false};       ///< the last one has built the tree
    std::atomic<bool> unreadable_{false};  ///< the file no longer held its bytes
};
