#pragma once
// The re-expression of the toolpath that work offsets, local shifts, position presets and
// unit changes ask for, held back and applied to the list in one pass.
//
// Moving every record at every such code makes a program that changes coordinates often
// quadratic. Instead the changes are summed up here and the list is brought up to date once:
// when the run ends, or when a view needs the records.
//
// The records are cut into segments: the records added between two changes share the
// changes made after them. Per segment only where the sums stood at its start is kept, so a
// change costs constant time and bringing the list up to date one pass over it.
//
// Rounding: a record's value becomes value × (one unit conversion) + (the shifts made since
// it was added, summed). Where the values are exact in binary (whole numbers, halves ...)
// this equals moving the records one change after the other, bit for bit; elsewhere it
// differs from it by a few units in the last place. A record converted to metric and back
// comes back exactly, where converting it twice would not.

#include "common/DynaArray.h"
#include "gcode/BackplotLine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TPendingMoves {
public:
    static constexpr int axes = 9; ///< X, Y, Z, A, B, C, U, V, W
    using TValues = std::array<double, axes>;
    using TMask = std::array<bool, axes>;

    TPendingMoves() { Reset(false); }
    /// A run starts with a list in unit `metric` and nothing held back.
    void Reset(bool metric);

    /// Record `index` was just appended (in the current coordinates).
    void RecordAdded(std::size_t index) {
        if (segments_.back().change != changes_) NewSegment(index);
    }

    /// True when `delta` can be held without the sums growing beyond what stays exact
    /// enough; otherwise the caller applies what is held first.
    bool CanHold(const TValues& delta) const;
    /// Every record is to be moved by `delta` on the axes in `moved`.
    void Shift(const TValues& delta, const TMask& moved);
    /// The units switched to `metric`: X, Y, Z, U, V, W of every record are to be converted.
    void Units(bool metric);

    /// True when a change is held that the list does not show yet.
    bool Pending() const { return segments_.size() > 1 || segments_.back().change != changes_; }
    /// True when so many segments are held that they should be applied now, before they
    /// cost more memory than the list.
    bool Crowded(std::size_t count) const;

    /// Applies every held change to `lines`; afterwards nothing is pending.
    void Apply(TDynaArray<TBackplotLine>& lines);

private:
    struct TSegment {
        std::size_t first;    ///< index of its first record
        std::uint64_t change; ///< changes made before its first record
        bool metric;          ///< the unit its records were made in
        TValues inchSum;      ///< the sums at its start
        TValues metricSum;
    };
    void NewSegment(std::size_t first);

    std::vector<TSegment> segments_;
    std::uint64_t changes_ = 0;
    bool metric_ = false;
    /// The shifts held, summed per unit they were made in (each in its own unit), so that a
    /// program in one unit sums its shifts exactly as they come.
    TValues inchSum_{}, metricSum_{};
    /// The change that last moved each axis: a record's axis that no change moved keeps its
    /// value as it is (also the sign of a zero).
    std::array<std::uint64_t, axes> lastMoved_{};
};
