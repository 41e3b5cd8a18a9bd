/*
 * Packs toolpath records into 40-byte entries and decodes them back on read. Encode splits each
 * record into a packed part and, where needed, a side entry; Add and Store write both, keeping the
 * side table sorted by record index. Readers go through a snapshot of raw pointers and walk the
 * side table with a cursor that advances with the record index. During an Update, new side entries
 * are gathered apart and merged in once by EndUpdate.
 */
#include "gcode/BackplotList.h"

#include <cstring>
#include <limits>

using namespace backplotlist_detail;

namespace {

// Compares bits rather than values, because a record without a side entry decodes +0.0 on every
// rotary and secondary axis; NaN is never all-zero either.
bool AllZeroBits(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == 0; // -0.0 is kept in the side table, so that it reads back as it was
}

// Style goes in bits 32 to 39 and colour in the low 32, so no pair gives all ones, the value
// lastPenKey_ uses for no pen.
std::uint64_t PenKey(std::uint32_t color, std::uint8_t style) {
    return (std::uint64_t{style} << 32) | color;
}

// Colour, visible, style and the padding after them in one store, so that a decoded record
// compares bytewise with one made from zero.
void StoreTail(TBackplotLine& out, std::uint32_t color, std::int8_t visible, std::uint8_t style) {
    // On a little-endian machine, byte 4 of the word lands on visible (offset 92), byte 5 on style
    // (93), and the two zero bytes fill the padding.
    const std::uint64_t tail = std::uint64_t{color} |
                               std::uint64_t{static_cast<std::uint8_t>(visible)} << 32 |
                               std::uint64_t{style} << 40;
    std::memcpy(&out.color, &tail, sizeof tail);
}

void DecodeSide(const TPackedLine& p, const TSideEntry& e, TBackplotLine& out) {
    out.a = e.a;
    out.b = e.b;
    out.c = e.c;
    out.u = e.u;
    out.v = e.v;
    out.w = e.w;
    out.posbis = e.posbis;
    StoreTail(out, e.color, p.visible, e.style);
}

} // namespace

// Lower bound: the first side entry whose index is not below index, or sideCount_ if none is. For
// entries at 3, 7 and 9 and index 5, the result is 1.
std::size_t TBackplotSnapshot::SideFrom(std::size_t index) const {
    std::size_t lo = 0, hi = sideCount_;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (side_[mid].index < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// side is a forward-only cursor; decoding ascending indices with one cursor passes each side entry
// once instead of searching for it.
void TBackplotSnapshot::DecodeOne(std::size_t i, std::size_t& side, TBackplotLine& out) const {
    const TPackedLine& p = records_[i];
    out.posvon = p.posvon;
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    if (p.flags & hasSide) [[unlikely]] {
        while (side < sideCount_ && side_[side].index < i)
            ++side;
        // During an Update a record may carry the flag while its entry still waits in newSide_; it
        // then decodes from its packed fields.
        if (side < sideCount_ && side_[side].index == i) {
            DecodeSide(p, side_[side], out);
            return;
        }
    }
    // Encode leaves out the side entry only when posbis minus posvon fits in 32 bits, so this sum
    // restores posbis exactly.
    out.posbis = p.posvon + p.span;
    out.a = out.b = out.c = out.u = out.v = out.w = 0;
    const TPen pen = pens_[p.pen];
    StoreTail(out, pen.color, p.visible, pen.style);
}

TBackplotLine TBackplotSnapshot::operator[](std::size_t i) const {
    TBackplotLine r;
    std::size_t side = (records_[i].flags & hasSide) ? SideFrom(i) : sideCount_;
    DecodeOne(i, side, r);
    return r;
}

void TBackplotSnapshot::Decode(std::size_t first, std::size_t n, TBackplotLine* out) const {
    if (n == 0) return;
    std::size_t side = SideFrom(first);
    for (std::size_t k = 0; k < n; ++k)
        DecodeOne(first + k, side, out[k]);
}

// The pen table is allocated once at full capacity and zero-filled, so a snapshot may keep its
// pointer while new pens fill unused slots.
TDynaArray<TBackplotLine>::TDynaArray() : pens_(new TPen[penCapacity]()) {}

TDynaArray<TBackplotLine>::~TDynaArray() = default;

void TDynaArray<TBackplotLine>::SetMoveGuard(std::function<void()> guard) {
    records_.SetMoveGuard(guard);
    side_.SetMoveGuard(std::move(guard));
}

TBackplotSnapshot TDynaArray<TBackplotLine>::Snapshot() const {
    TBackplotSnapshot s;
    s.count_ = records_.count();
    s.records_ = s.count_ > 0 ? &records_[0] : nullptr;
    s.sideCount_ = side_.count();
    s.side_ = s.sideCount_ > 0 ? &side_[0] : nullptr;
    s.pens_ = pens_.get();
    return s;
}

// Returns true when the record needs a side entry: the block range does not fit a 32-bit span, any
// of A to W is not +0.0, or its pen gets no table slot. For example, posvon 100 and posbis 179
// give span 79.
bool TDynaArray<TBackplotLine>::Encode(const TBackplotLine& r, TPackedLine& p) {
    p.x = r.x;
    p.y = r.y;
    p.z = r.z;
    p.posvon = r.posvon;
    p.visible = r.visible;
    p.flags = 0;
    p.span = 0;
    p.pen = 0;
    std::int64_t span = 0;
    const bool spanFits = !__builtin_sub_overflow(r.posbis, r.posvon, &span) &&
                          span >= std::numeric_limits<std::int32_t>::min() &&
                          span <= std::numeric_limits<std::int32_t>::max();
    if (spanFits) p.span = static_cast<std::int32_t>(span);
    bool side = !spanFits || !AllZeroBits(r.a) || !AllZeroBits(r.b) || !AllZeroBits(r.c) ||
                !AllZeroBits(r.u) || !AllZeroBits(r.v) || !AllZeroBits(r.w);
    const std::uint64_t key = PenKey(r.color, r.style);
    if (key != lastPenKey_) {
        // A program uses a handful of pens: a short scan finds them faster than a hash.
        constexpr std::size_t scanned = 16;
        std::size_t found = penCapacity;
        const std::size_t n = penCount_ < scanned ? penCount_ : scanned;
        for (std::size_t k = 0; k < n && found == penCapacity; ++k)
            if (pens_[k].color == r.color && pens_[k].style == r.style) found = k;
        // Pens after the first 16 are found only through the map, which holds every pen added.
        if (found == penCapacity && penCount_ > scanned)
            if (auto it = penIndex_.find(key); it != penIndex_.end()) found = it->second;
        if (found == penCapacity && penCount_ < penCapacity) {
            found = penCount_++;
            pens_[found] = TPen{r.color, r.style};
            penIndex_.emplace(key, static_cast<std::uint16_t>(found));
        }
        if (found != penCapacity) {
            lastPen_ = static_cast<std::uint16_t>(found);
            lastPenKey_ = key;
        }
    }
    if (key == lastPenKey_)
        p.pen = lastPen_;
    else
        side = true; // more pens than the table holds: this record keeps its own
    if (side) p.flags |= hasSide;
    return side;
}

TSideEntry TDynaArray<TBackplotLine>::SideOf(std::size_t i, const TBackplotLine& r) {
    TSideEntry e{};
    e.index = i;
    e.a = r.a;
    e.b = r.b;
    e.c = r.c;
    e.u = r.u;
    e.v = r.v;
    e.w = r.w;
    e.posbis = r.posbis;
    e.color = r.color;
    e.style = r.style;
    return e;
}

std::size_t TDynaArray<TBackplotLine>::FindSide(std::size_t i) const {
    return Snapshot().SideFrom(i);
}

// i is larger than every index already in the side table, so appending keeps it sorted. If the
// packed record then fails, its side entry is removed again.
bool TDynaArray<TBackplotLine>::Add(const TBackplotLine& record) {
    TPackedLine p;
    const bool side = Encode(record, p);
    const std::size_t i = records_.count();
    if (side && !side_.Add(SideOf(i, record))) return false;
    if (!records_.Add(p)) {
        if (side) side_.Delete(static_cast<std::int64_t>(side_.count()) - 1);
        return false;
    }
    return true;
}

// An existing side entry is overwritten in place, even when the new value would not need one. A
// newly needed entry is inserted at its sorted place, or during an Update queued in newSide_.
bool TDynaArray<TBackplotLine>::Store(std::size_t i, const TBackplotLine& r) {
    TPackedLine p;
    const bool wantsSide = Encode(r, p);
    TPackedLine& old = records_[i];
    if (old.flags & hasSide) {
        // The record keeps its side entry, which stays the whole truth for it.
        const std::size_t s = FindSide(i);
        side_[s] = SideOf(i, r);
        // Encode may have left the flag off, but the kept entry must still be found on read.
        p.flags |= hasSide;
        old = p;
        return true;
    }
    if (wantsSide) {
        if (updating_) {
            newSide_.push_back(SideOf(i, r));
        } else {
            const std::size_t s = FindSide(i);
            TSideEntry* e = side_.Insert(static_cast<std::int64_t>(s));
            if (!e) return false;
            *e = SideOf(i, r);
        }
    }
    old = p;
    return true;
}

bool TDynaArray<TBackplotLine>::Set(std::size_t i, const TBackplotLine& record) {
    if (i >= count()) return false;
    return Store(i, record);
}

void TDynaArray<TBackplotLine>::BeginUpdate() {
    updating_ = true;
    newSide_.clear();
}

bool TDynaArray<TBackplotLine>::EndUpdate() {
    updating_ = false;
    if (newSide_.empty()) return true;
    // Merge from the back: both runs are sorted by index and no index is in both.
    const std::size_t old = side_.count();
    const std::size_t added = newSide_.size();
    // All slots are added before any entry moves, so a failure leaves the old entries in place and
    // in order.
    for (std::size_t k = 0; k < added; ++k) {
        if (!side_.Add()) {
            // No room: the records that gained a side entry lose it again, so that they read
            // back as they were before the update.
            while (side_.count() > old)
                side_.Delete(static_cast<std::int64_t>(side_.count()) - 1);
            for (const TSideEntry& e : newSide_)
                records_[e.index].flags &= static_cast<std::uint8_t>(~hasSide);
            newSide_.clear();
            return false;
        }
    }
    // Merge into the grown table from the back. Old entries for records 2 and 8 and a new one for
    // 5: 8 moves to slot 2, 5 goes to slot 1, and 2 stays in slot 0.
    std::size_t a = old, b = added, out = old + added;
    while (b > 0) {
        if (a > 0 && side_[a - 1].index > newSide_[b - 1].index)
            side_[--out] = side_[--a];
        else
            side_[--out] = newSide_[--b];
    }
    newSide_.clear();
    newSide_.shrink_to_fit();
    return true;
}

// The pen table and its cache stay, so pens already known keep their slots.
void TDynaArray<TBackplotLine>::ClearKeepingBlock() {
    records_.ClearKeepingBlock();
    side_.Clear();
}

void TDynaArray<TBackplotLine>::Trim() {
    records_.Trim();
    side_.Trim();
}

void TDynaArray<TBackplotLine>::Clear() {
    records_.Clear();
    side_.Clear();
    penCount_ = 0;
    penIndex_.clear();
    lastPenKey_ = ~std::uint64_t{0};
}
