/*
 * Shifts and unit switches are held as running sums plus a list of segments, and the backplot list
 * is rewritten from them in one pass. Reset and NewSegment snapshot the change counter, the unit
 * and both sums. Shift and Units only raise the counter and the sums. Apply gives each segment the
 * difference between the current sums and its snapshot, converting units where the segment's unit
 * differs from the current one. Apply ends in Reset, so one empty segment at record 0 is left.
 */
#include "gcode/PendingMoves.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double inch = 25.39995; // the factor the picture has always used
/// Sums are kept below this, so that differences of two sums and their conversion stay
/// finite; a shift beyond it is applied at once.
constexpr double sumLimit = 1e300;
// X, Y, Z and U, V, W are lengths and get converted; A, B and C are angles.
constexpr bool isLinear[TPendingMoves::axes] = {true,  true, true, false, false,
                                                false, true, true, true};

} // namespace

void TPendingMoves::Reset(bool metric) {
    metric_ = metric;
    inchSum_ = {};
    metricSum_ = {};
    segments_.clear();
    // The first segment's change equals changes_, so Pending stays false until a Shift or Units
    // raises the counter.
    segments_.push_back({0, changes_, metric_, inchSum_, metricSum_});
}

void TPendingMoves::NewSegment(std::size_t first) {
    // Records from `first` on have already seen every change up to changes_; only later changes
    // apply to them.
    segments_.push_back({first, changes_, metric_, inchSum_, metricSum_});
}

bool TPendingMoves::CanHold(const TValues& delta) const {
    const TValues& sum = metric_ ? metricSum_ : inchSum_;
    // Only the current unit's sum is checked, because Shift adds to that one. The negated <= also
    // rejects NaN and infinite results.
    for (int a = 0; a < axes; ++a)
        if (!(std::fabs(sum[a] + delta[a]) <= sumLimit)) return false;
    return true;
}

void TPendingMoves::Shift(const TValues& delta, const TMask& moved) {
    ++changes_;
    TValues& sum = metric_ ? metricSum_ : inchSum_;
    for (int a = 0; a < axes; ++a) {
        if (!moved[a]) continue;
        sum[a] += delta[a];
        // Apply moves a segment's axis only if this number exceeds the segment's change. For
        // example, a segment started at change 3 gets X moved if X was last shifted at change 5.
        lastMoved_[a] = changes_;
    }
}

void TPendingMoves::Units(bool metric) {
    // Switching to the unit already in use counts as no change.
    if (metric == metric_) return;
    ++changes_;
    metric_ = metric;
}

bool TPendingMoves::Crowded(std::size_t count) const {
    return segments_.size() > 4096 && segments_.size() > count / 32;
}

void TPendingMoves::Apply(TDynaArray<TBackplotLine>& lines) {
    const std::size_t count = lines.count();
    // A shift made in one unit, expressed in the current one.
    const double fromInch = metric_ ? inch : 1;
    // For example, when the list is now metric, a held 1-inch shift becomes 25.39995 mm; when it
    // is now inch, a 25.39995 mm shift becomes 1.
    const double fromMetric = metric_ ? 1 : 1 / inch;
    struct TWork {
        std::size_t first, end;
        bool convert, all;
        TValues shift;
        TMask moved;
    };
    std::vector<TWork> work;
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        const TSegment& seg = segments_[s];
        const std::size_t end = s + 1 < segments_.size() ? segments_[s + 1].first : count;
        // A segment is skipped if nothing changed after it started, if it holds no records, or if
        // it lies past the list's end.
        if (seg.change == changes_ || seg.first >= end || seg.first >= count) continue;
        // Only the segment's own unit and the current one matter, so each record is converted at
        // most once.
        TWork w{seg.first, std::min(end, count), seg.metric != metric_, false, {}, {}};
        for (int a = 0; a < axes; ++a) {
            w.moved[a] = lastMoved_[a] > seg.change;
            const double byInch = inchSum_[a] - seg.inchSum[a];
            const double byMetric = metricSum_[a] - seg.metricSum[a];
            // Each term is exactly the sum of its shifts when only one unit was in use.
            if (!isLinear[a])
                w.shift[a] = byInch + byMetric; // angles are not converted
            else if (byMetric == 0)
                w.shift[a] = byInch * fromInch;
            else if (byInch == 0)
                w.shift[a] = byMetric * fromMetric;
            else
                w.shift[a] = byInch * fromInch + byMetric * fromMetric;
        }
        // When all nine axes moved, the fast path adds every shift without looking at the mask.
        w.all = w.moved == TMask{true, true, true, true, true, true, true, true, true};
        work.push_back(w);
    }
    const double factor = metric_ ? inch : 1 / inch;
    // One pass over the list, however many segments it has.
    std::size_t k = 0;
    if (!work.empty())
        lines.Update(work.front().first, work.back().end, [&](std::size_t i, TBackplotLine& r) {
            // The work entries are in record order, so k only moves forward and the pass stays
            // linear.
            while (k < work.size() && i >= work[k].end)
                ++k;
            if (k == work.size() || i < work[k].first) return false;
            const TWork& w = work[k];
            // Records are converted before the shift is added, because the shift is already
            // expressed in the current unit.
            if (w.convert) {
                r.x *= factor;
                r.y *= factor;
                r.z *= factor;
                r.u *= factor;
                r.v *= factor;
                r.w *= factor;
            }
            if (w.all) {
                r.x += w.shift[0];
                r.y += w.shift[1];
                r.z += w.shift[2];
                r.a += w.shift[3];
                r.b += w.shift[4];
                r.c += w.shift[5];
                r.u += w.shift[6];
                r.v += w.shift[7];
                r.w += w.shift[8];
                return true;
            }
            double* values[axes] = {&r.x, &r.y, &r.z, &r.a, &r.b, &r.c, &r.u, &r.v, &r.w};
            for (int a = 0; a < axes; ++a)
                if (w.moved[a]) *values[a] += w.shift[a];
            return true;
        });
    // changes_ and lastMoved_ are kept. The new segment's change equals changes_, so old
    // lastMoved_ entries never count as moves for it.
    Reset(metric_);
}
