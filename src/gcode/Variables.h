#pragma once
// The numbered variables #0 ... #6000 of a run, as three arrays the program and the
// variables window see:
//   va  - the current values; references "#n" read them;
//   nva - the values being assigned in the current block (va plus the block's assignments);
//   ova - the values before the current block took effect.
// Per block: BeginBlock() (nva := va), Assign() into nva, references from va, Commit()
// (ova := va, va := nva). Assignments thus act from the next block on.
//
// No array is copied per block: nva is va plus a short list of pending assignments, and ova
// is va plus the old values of the entries that changed since the last Commit.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class TVariables {
public:
    static constexpr int count = 6001;
    static constexpr bool InRange(double n) { return n >= 0 && n < count; }

    TVariables();

    double va(int n) const { return va_[n]; }
    double nva(int n) const;
    double ova(int n) const { return stamp_[n] == generation_ ? ovaValue_[n] : va_[n]; }

    /// Start of a run: every entry of va (and of nva and ova) is 0.
    void Reset();

    /// Start of a block: nva := va.
    void BeginBlock();
    /// nva[n] := value (0 <= n < count).
    void Assign(int n, double value);
    /// A value va gets for the rest of the block only (the clock variables #3001 ...): ova
    /// sees it, and Commit puts va[n] back to nva[n].
    void SetTransient(int n, double value);
    /// End of the block's assignments: ova := va, va := nva.
    void Commit();

    /// va[n] := value at once, outside the block rhythm (macro arguments, restoring at a
    /// return); ova keeps the value of the last Commit.
    void Set(int n, double value);

private:
    void KeepOva(int n);

    std::array<double, count> va_{};
    std::array<double, count> ovaValue_{};     ///< valid where stamp_ == generation_
    std::array<std::uint64_t, count> stamp_{}; ///< generation in which ovaValue_ was kept
    std::uint64_t generation_ = 1;
    std::vector<std::pair<int, double>> pending_;   ///< nva = va + these (last one wins)
    std::vector<std::pair<int, double>> transient_; ///< entry and its value at BeginBlock
};
