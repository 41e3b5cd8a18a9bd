/*
 * nva and ova are derived on demand. nva scans the block's pending list and transient entries
 * before falling back to va. ova uses generation_ stamps, so a new generation voids every kept old
 * value at once.
 */
#include "gcode/Variables.h"

TVariables::TVariables() {
    pending_.reserve(16);
    transient_.reserve(4);
}

double TVariables::nva(int n) const {
    // The list is searched newest first, so the block's last assignment to n wins.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        if (it->first == n) return it->second;
    // nva excludes a transient value: it reports what va held before SetTransient.
    for (const auto& [k, before] : transient_)
        if (k == n) return before;
    return va_[n];
}

void TVariables::Reset() {
    va_.fill(0);
    pending_.clear();
    transient_.clear();
    ++generation_; // ova == va
}

void TVariables::BeginBlock() {
    pending_.clear();
    transient_.clear();
}

void TVariables::Assign(int n, double value) {
    pending_.emplace_back(n, value);
}

void TVariables::SetTransient(int n, double value) {
    bool known = false;
    for (const auto& entry : transient_)
        known = known || entry.first == n;
    // Only the first SetTransient for n in a block records the earlier value.
    if (!known) transient_.emplace_back(n, va_[n]);
    va_[n] = value;
}

void TVariables::KeepOva(int n) {
    if (stamp_[n] == generation_) return;
    stamp_[n] = generation_;
    ovaValue_[n] = va_[n];
}

void TVariables::Commit() {
    // Transients are restored before pending assignments, so an assignment to the same entry wins.
    ++generation_; // ova := va: no entry differs yet
    if (pending_.empty() && transient_.empty()) return;
    for (const auto& [n, before] : transient_) {
        KeepOva(n);
        va_[n] = before;
    }
    for (const auto& [n, value] : pending_) {
        KeepOva(n);
        va_[n] = value;
    }
    pending_.clear();
    transient_.clear();
}

void TVariables::Set(int n, double value) {
    KeepOva(n);
    va_[n] = value;
}
