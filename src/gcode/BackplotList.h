#pragma once
// The toolpath list: TDynaArray<TBackplotLine> stores its records packed.
//
// A program of a million blocks makes ten million records, and the first touch of every
// fresh page of them is most of a run in a new process. Most records use only X, Y, Z and
// one of a handful of pens, so a record is kept in 40 bytes: X, Y, Z, where its block
// starts, how long the block is, an index into a small pen table and the visible flag.
// A, B, C, U, V, W, a block range that does not fit and a pen the table has no room for go
// to a side table, only for the records that need them. Every record reads back exactly as
// it was stored.
//
// Records are read by value (operator[], Decode) and written whole (Add, Set, Update).
// Readers on another thread read through a TBackplotSnapshot, taken on the writer's thread;
// it stays valid until the move guard runs or the records it covers are changed.

#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace backplotlist_detail {

struct TPackedLine {
    double x, y, z;
    std::int64_t posvon;
    std::int32_t span; ///< posbis - posvon
    std::uint16_t pen; ///< index into the pen table
    std::int8_t visible;
    std::uint8_t flags; ///< bit 0: the record has a side entry, which holds the rest
};
static_assert(sizeof(TPackedLine) == 40);

struct TSideEntry {
    std::uint64_t index; ///< the record's index; the side table is sorted by it
    double a, b, c, u, v, w;
    std::int64_t posbis;
    std::uint32_t color;
    std::uint8_t style;
};

struct TPen {
    std::uint32_t color;
    std::uint8_t style;
};

inline constexpr std::uint8_t hasSide = 1;
inline constexpr std::size_t penCapacity = 4096;

} // namespace backplotlist_detail

/// A consistent view of the list's storage for a reader: the records below count and their
/// side entries. Taken on the writer's thread; valid until the move guard runs.
class TBackplotSnapshot {
public:
    TBackplotSnapshot() = default;
    std::size_t count() const { return count_; }
    TBackplotLine operator[](std::size_t i) const;
    /// Decodes records first … first + n - 1 into `out`.
    void Decode(std::size_t first, std::size_t n, TBackplotLine* out) const;
    /// Calls f(records, n, firstIndex) for consecutive decoded runs of at most chunk records
    /// covering first … first + n - 1.
    template <typename F> void ForEachChunk(std::size_t first, std::size_t n, F&& f) const {
        constexpr std::size_t chunk = 128; // 12 KB: decoded and read again while in L1
        TBackplotLine buffer[chunk];
        const std::size_t end = first + n < count_ ? first + n : count_;
        for (std::size_t i = first; i < end; i += chunk) {
            const std::size_t k = end - i < chunk ? end - i : chunk;
            Decode(i, k, buffer);
            f(static_cast<const TBackplotLine*>(buffer), k, i);
        }
    }
    /// Where the packed records start (for a reader that checks they did not move).
    const void* block() const { return records_; }

private:
    friend class TDynaArray<TBackplotLine>;
    std::size_t SideFrom(std::size_t index) const;
    void DecodeOne(std::size_t i, std::size_t& side, TBackplotLine& out) const;

    const backplotlist_detail::TPackedLine* records_ = nullptr;
    std::size_t count_ = 0;
    const backplotlist_detail::TSideEntry* side_ = nullptr;
    std::size_t sideCount_ = 0;
    const backplotlist_detail::TPen* pens_ = nullptr;
};

template <> class TDynaArray<TBackplotLine> {
public:
    TDynaArray();
    ~TDynaArray();
    TDynaArray(const TDynaArray&) = delete;
    TDynaArray& operator=(const TDynaArray&) = delete;

    std::size_t count() const { return records_.count(); }
    std::size_t capacity() const { return records_.capacity(); }
    /// Bytes held by the records and their side entries.
    std::size_t amemsize() const { return records_.amemsize() + side_.amemsize(); }
    /// Bytes a record takes in the list (without side entry).
    static constexpr std::size_t storedSize() { return sizeof(backplotlist_detail::TPackedLine); }

    /// True when the records stay where they are as the list grows (see TDynaArray).
    bool GrowsInPlace() const { return records_.GrowsInPlace(); }
    /// `guard` runs before the records or their side entries can move or be given back.
    void SetMoveGuard(std::function<void()> guard);

    TBackplotLine operator[](std::size_t i) const { return Snapshot()[i]; }
    TBackplotSnapshot Snapshot() const;

    /// Appends a copy of `record`; false when out of memory (nothing added).
    bool Add(const TBackplotLine& record);
    /// Replaces record i (0 <= i < count()); false when out of memory (record unchanged).
    bool Set(std::size_t i, const TBackplotLine& record);
    /// Calls f(index, record) for the records first … end - 1 in order; a record for which
    /// f returns true is written back. One pass, however many records gain side entries.
    /// False when out of memory (records not yet written back keep their old values).
    template <typename F> bool Update(std::size_t first, std::size_t end, F&& f) {
        if (end > count()) end = count();
        BeginUpdate();
        const TBackplotSnapshot snap = Snapshot();
        std::size_t side = snap.SideFrom(first);
        TBackplotLine r;
        bool ok = true;
        for (std::size_t i = first; i < end && ok; ++i) {
            snap.DecodeOne(i, side, r);
            if (f(i, r)) ok = Store(i, r);
        }
        return EndUpdate() && ok;
    }

    void ClearKeepingBlock();
    void Trim();
    void Clear();

private:
    bool Encode(const TBackplotLine& r, backplotlist_detail::TPackedLine& p);
    bool NeedsSide(const TBackplotLine& r, const backplotlist_detail::TPackedLine& p) const;
    static backplotlist_detail::TSideEntry SideOf(std::size_t i, const TBackplotLine& r);
    std::size_t FindSide(std::size_t i) const;
    bool Store(std::size_t i, const TBackplotLine& r);
    void BeginUpdate();
    bool EndUpdate();

    TDynaArray<backplotlist_detail::TPackedLine> records_;
    TDynaArray<backplotlist_detail::TSideEntry> side_;
    /// Never moves once made, so that a reader may use it while pens are added.
    std::unique_ptr<backplotlist_detail::TPen[]> pens_;
    std::size_t penCount_ = 0;
    std::unordered_map<std::uint64_t, std::uint16_t> penIndex_;
    std::uint64_t lastPenKey_ = ~std::uint64_t{0};
    std::uint16_t lastPen_ = 0;
    bool updating_ = false;
    /// Side entries of records that gained one during an Update, merged in at its end.
    std::vector<backplotlist_detail::TSideEntry> newSide_;
};
