#include "backplot/BackplotPen.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

struct TPattern {
    std::uint32_t mask; ///< bit i: pixel i of the period is set
    int length;
};

constexpr std::uint32_t Bits(int from, int count) {
    return ((count >= 32 ? 0u : (1u << count)) - 1u) << from;
}

// Periods in pixels: dash 9 on 3 off; dot 2 on 2 off; dash-dot 9-3-2-3; dash-dot-dot
// 9-3-2-3-2-3. Each starts with a dash.
constexpr TPattern kPatterns[] = {
    {1u, 1},                                      // solid
    {Bits(0, 9), 12},                             // dash
    {Bits(0, 2), 4},                              // dot
    {Bits(0, 9) | Bits(12, 2), 17},               // dash-dot
    {Bits(0, 9) | Bits(12, 2) | Bits(17, 2), 22}, // dash-dot-dot
};

// Library code that uses 256-bit vector instructions (Qt's text and fill routines) may
// return with the upper vector halves in use; until they are cleared every scalar
// floating-point instruction of the repaint loop pays for it (a third of its time).
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] void ZeroUpperAvx() {
    _mm256_zeroupper();
}
void ClearUpperVectorState() {
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) ZeroUpperAvx();
}
#else
void ClearUpperVectorState() {}
#endif

inline bool SamePoint(TScreenPoint a, TScreenPoint b) {
    return a.x == b.x && a.y == b.y;
}

} // namespace

TPlotPen::TPlotPen(TPixelTarget target, const tmat44& m, TMode mode, TSquareMode squares,
                   std::uint32_t background)
    : t_(target), m_(m), mode_(mode), squares_(squares), background_(background) {
    if (t_.width <= 0 || t_.height <= 0 || !t_.bits) t_ = TPixelTarget{};
}

inline void TPlotPen::Dot(std::int64_t x, std::int64_t y, std::uint32_t value) {
    if (x < 0 || y < 0 || x >= t_.width || y >= t_.height) return;
    t_.bits[y * t_.stride + x] = value;
}

inline void TPlotPen::Block(std::int64_t x, std::int64_t y, std::uint32_t value) {
    if (x >= 1 && y >= 1 && x < t_.width - 1 && y < t_.height - 1) {
        std::uint32_t* row = t_.bits + (y - 1) * t_.stride + (x - 1);
        for (int j = 0; j < 3; ++j, row += t_.stride) {
            row[0] = value;
            row[1] = value;
            row[2] = value;
        }
        return;
    }
    for (std::int64_t j = y - 1; j <= y + 1; ++j)
        for (std::int64_t i = x - 1; i <= x + 1; ++i)
            Dot(i, j, value);
}

[[gnu::always_inline]] inline void TPlotPen::Flush(TState& s) {
    if (!s.pending) return;
    s.pending = false;
    s.lastSquare = false;
    if (mode_ == TMode::HitTest)
        Block(s.pen.x, s.pen.y, s.pendingValue);
    else
        Dot(s.pen.x, s.pen.y, s.pendingValue);
}

template <TPlotPen::TMode kMode>
[[gnu::always_inline]] inline void TPlotPen::AddOne(const TBackplotLine& r, std::uint64_t index,
                                                    const tmat44& m, TState& s) {
    TScreenPoint p;
    const bool ok = ProjectPoint(m, r, p);
    if (ok && CountsForBounds(r)) s.bounds.Extend(p);

    std::uint32_t value;
    bool square = false;
    if constexpr (kMode == TMode::HitTest) {
        // Past 2^32 - 2 records there is no pixel value left; those cannot be picked.
        value = index < 0xFFFFFFFFu ? static_cast<std::uint32_t>(index + 1) : 0;
    } else {
        value = PixelFromColor(r.color);
        square =
            squares_ == TSquareMode::All || (squares_ == TSquareMode::Rapid && r.style == psDot);
        if (caret_ >= 0 && r.visible != 0 && r.posvon <= caret_ && caret_ <= r.posbis)
            s.caretRecord = static_cast<std::int64_t>(index);
    }

    if (r.visible == 0 || !ok || !s.penValid || value == 0) { // a move, or nothing to draw
        Flush(s);
        s.penValid = ok;
        s.pen = p;
        s.lastSquare = false;
        return;
    }

    // The hit-test pen is solid: every pixel of a dotted segment picks it.
    const std::uint8_t style =
        (kMode == TMode::Picture && r.style < 5) ? r.style : std::uint8_t{psSolid};
    if (drawEverything_) {
        Line(s.pen, p, value, style);
        if (square) Square(p, value);
        s.pen = p;
        return;
    }

    s.pending = false; // this segment sets the pixels of the held-back one again
    if (SamePoint(p, s.pen)) {
        if (!square) {
            s.pending = true;
            s.pendingValue = value;
            return;
        }
        if (s.lastSquare && s.lastSquareColor == value) return; // the same square again
        Square(p, value);
        s.lastSquare = true;
        s.lastSquareColor = value;
        return;
    }

    Line(s.pen, p, value, style);
    s.pen = p;
    s.lastSquare = square;
    if (square) {
        Square(p, value);
        s.lastSquareColor = value;
    }
}

void TPlotPen::Add(const TBackplotLine& r, std::uint64_t index) {
    if (mode_ == TMode::HitTest)
        AddOne<TMode::HitTest>(r, index, m_, s_);
    else
        AddOne<TMode::Picture>(r, index, m_, s_);
}

void TPlotPen::AddRange(const TBackplotLine* records, std::size_t count, std::uint64_t firstIndex) {
    // One loop per mode, so that the per-record work has no mode tests; the matrix in a
    // local, so that it can stay in registers.
    ClearUpperVectorState();
    const tmat44 m = m_;
    TState s = s_;
    if (mode_ == TMode::HitTest)
        for (std::size_t i = 0; i < count; ++i)
            AddOne<TMode::HitTest>(records[i], firstIndex + i, m, s);
    else
        for (std::size_t i = 0; i < count; ++i)
            AddOne<TMode::Picture>(records[i], firstIndex + i, m, s);
    s_ = s;
}

void TPlotPen::Line(TScreenPoint a, TScreenPoint b, std::uint32_t value, std::uint8_t style) {
    if (!t_.bits) return;
    const int reach = mode_ == TMode::HitTest ? 1 : 0; // pixels a pen sets beside its path
    const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xmajor = adx >= ady;
    const std::int64_t n = xmajor ? adx : ady;        // steps; pixels 0..n
    const std::int64_t minorLen = xmajor ? ady : adx; // minor offset at step i: i*minorLen/n
    const std::int64_t smaj = (xmajor ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t smin = (xmajor ? dy : dx) < 0 ? -1 : 1;

    const double lo[2] = {-reach - 2.0, -reach - 2.0};
    const double hi[2] = {t_.width + reach + 1.0, t_.height + reach + 1.0};
    const TPattern pat = kPatterns[style];
    const std::int64_t twoN = 2 * n, step = 2 * minorLen;
    std::int64_t ilo = 0, ihi = n, q = 0, rem = n;
    int phase = 0;
    const bool inside = a.x >= lo[0] && a.x <= hi[0] && a.y >= lo[1] && a.y <= hi[1] &&
                        b.x >= lo[0] && b.x <= hi[0] && b.y >= lo[1] && b.y <= hi[1];
    if (!inside) {
        // The steps whose pixels can touch the image: the segment clipped against the
        // image grown by the pen's reach and one more pixel for rounding, then checked
        // pixel by pixel. (A segment inside that box runs all its steps from the start.)
        const double p0[2] = {double(a.x), double(a.y)}, d[2] = {double(dx), double(dy)};
        double t0 = 0, t1 = 1;
        for (int k = 0; k < 2; ++k) {
            if (d[k] == 0) {
                if (p0[k] < lo[k] || p0[k] > hi[k]) return;
                continue;
            }
            double ta = (lo[k] - p0[k]) / d[k], tb = (hi[k] - p0[k]) / d[k];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        if (t0 > t1) return;
        ilo = std::max<std::int64_t>(0, std::int64_t(std::floor(t0 * n)) - 1);
        ihi = std::min<std::int64_t>(n, std::int64_t(std::ceil(t1 * n)) + 1);
        phase = static_cast<int>(ilo % pat.length);
        // Minor offset of step i: round(i * minorLen / n), halves up, kept as quotient and
        // remainder of (2 i minorLen + n) / 2n.
        if (n > 0) {
            const std::int64_t num = 2 * ilo * minorLen + n; // < 2^60 for screen-limited ends
            q = num / twoN;
            rem = num % twoN;
        }
    }
    std::int64_t major = (xmajor ? a.x : a.y) + smaj * ilo;
    const std::int64_t minor0 = xmajor ? a.y : a.x;
    const bool wide = reach > 0;
    for (std::int64_t i = ilo; i <= ihi; ++i) {
        if ((pat.mask >> phase) & 1u) {
            const std::int64_t minor = minor0 + smin * q;
            const std::int64_t x = xmajor ? major : minor, y = xmajor ? minor : major;
            if (wide)
                Block(x, y, value);
            else
                Dot(x, y, value);
        }
        if (++phase == pat.length) phase = 0;
        major += smaj;
        rem += step;
        if (rem >= twoN) {
            rem -= twoN;
            ++q;
        }
    }
}

void TPlotPen::Square(TScreenPoint p, std::uint32_t outline) {
    if (!t_.bits) return;
    for (int j = -3; j <= 3; ++j)
        for (int i = -3; i <= 3; ++i) {
            const bool edge = i == -3 || i == 3 || j == -3 || j == 3;
            Dot(std::int64_t{p.x} + i, std::int64_t{p.y} + j, edge ? outline : background_);
        }
}

void TPlotPen::Finish() {
    Flush(s_);
}
