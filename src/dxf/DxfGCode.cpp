#include "dxf/DxfGCode.h"

#include "common/AtomicFile.h"
#include "common/NumberText.h"
#include "dxf/DxfOrder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <numbers>
#include <system_error>
#include <thread>

namespace {

constexpr double pi = std::numbers::pi;
/// Points closer than this (program units) are the same place.
constexpr double samePlace = 1e-9;

std::string Integer(long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

/// "-0.0000" and "-0" are written without their sign.
bool NegativeZero(std::string_view s) {
    if (s.empty() || s[0] != '-') return false;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] != '0' && s[i] != '.') return false;
    return true;
}

void DropNegativeZero(std::string& s) {
    if (NegativeZero(s)) s.erase(0, 1);
}

constexpr double powersOfTen[16] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

/// std::nearbyint without the library call where that is exact (|x| < 2^51): adding and
/// taking away 1.5 * 2^52 rounds to the nearest integer, ties to even, as nearbyint does in the
/// default rounding mode. A negative x that rounds to zero gives +0.
double NearestInteger(double x) {
    constexpr double magic = 6755399441055744.0;
    if (!(std::fabs(x) < 2251799813685248.0)) return std::nearbyint(x);
    return (x + magic) - magic;
}

/// The integer n (|n| < 2^53) written with `decimals` decimals, as n / 10^decimals in fixed
/// notation would be ("-12.3400" for -123400 and 4), backwards so that it ends at `end`; gives
/// its first character.
char* FixedFromInteger(char* end, double n, int decimals) {
    // Two digits a step: half the chain of divisions, which is most of the time here.
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930"
                                    "31323334353637383940414243444546474849505152535455565758596061"
                                    "62636465666768697071727374757677787980818283848586878889909192"
                                    "93949596979899";
    auto magnitude = static_cast<std::uint64_t>(std::fabs(n));
    char* o = end;
    const auto pair = [&] {
        o -= 2;
        std::memcpy(o, pairs + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    };
    int d = decimals;
    for (; d >= 2; d -= 2)
        pair();
    if (d == 1) {
        *--o = char('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (decimals > 0) *--o = '.';
    while (magnitude >= 100)
        pair();
    if (magnitude >= 10)
        pair();
    else
        *--o = char('0' + magnitude);
    if (n < 0) *--o = '-';
    return o;
}

/// a == b for the short texts of numbers, without a library call.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

/// Copies s to o; gives the end of the copy.
char* Put(char* o, std::string_view s) {
    if (s.size() == 1)
        *o = s[0];
    else
        std::memcpy(o, s.data(), s.size());
    return o + s.size();
}

/// A cheap monotonic stand-in for the angle of (x, y): 0 to 4 for one turn counter-clockwise
/// (exact at the quadrant borders). Summed steps of it count turns exactly.
double PseudoAngle(double x, double y) {
    const double a = std::fabs(x) + std::fabs(y);
    if (!(a > 0)) return 0;
    if (y >= 0) return x >= 0 ? y / a : 1 - x / a;
    return x < 0 ? 2 - y / a : 3 + x / a;
}

/// The counter-clockwise step from direction a to direction b, in pseudo-angle units [0, 4).
double PseudoStep(double ax, double ay, double bx, double by) {
    double d = PseudoAngle(bx, by) - PseudoAngle(ax, ay);
    if (d < 0) d += 4;
    return d;
}

/// A full turn and a half turn in pseudo-angle units.
constexpr double fullTurn = 4, halfTurn = 2;

} // namespace

namespace {

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

bool TDxfGCodeSink::TToolState::operator==(const TToolState& t) const {
    const auto sameWord = [](const TLastWord& a, const TLastWord& b) {
        return a.set == b.set && a.size == b.size && std::memcmp(a.number, b.number, a.size) == 0;
    };
    const auto sameOut = [](const TOut& a, const TOut& b) {
        return a.ok == b.ok && SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.ix, b.ix) &&
               SameBits(a.iy, b.iy);
    };
    return cutting == t.cutting && firstMove == t.firstMove && leadInPending == t.leadInPending &&
           sameOut(pos, t.pos) && SameBits(z, t.z) && sameWord(lastX, t.lastX) &&
           sameWord(lastY, t.lastY) && sameWord(lastZ, t.lastZ) && SameBits(lastXv, t.lastXv) &&
           SameBits(lastYv, t.lastYv) && lastfeedrate == t.lastfeedrate &&
           lastlaserpower == t.lastlaserpower && countgs == t.countgs;
}

char* TDxfGCodeSink::PutNumber(char* o, std::string_view n) const {
    // A short number in one fixed-size move: there is room behind every text in number_ and
    // behind every word in line_.
    if (n.size() <= numberSlack && n.data() >= number_ &&
        n.data() + numberSlack <= number_ + sizeof number_)
        std::memcpy(o, n.data(), numberSlack);
    else
        std::memcpy(o, n.data(), n.size());
    return o + n.size();
}

TDxfGCodeSink::TDxfGCodeSink(const TDxfDocument& doc, const TDxfGCodeOptions& options,
                             const TDxfExtents& e, TDxfProgramText& strs)
    : doc_(doc), o_(options), strs_(strs) {
    xletter_ = o_.useownaxes ? o_.xaxisname : "X";
    yletter_ = o_.useownaxes ? o_.yaxisname : o_.islathe ? "Z" : "Y";
    zletter_ = o_.useownaxes ? o_.zaxisname : "Z";
    if (o_.islathe || !o_.zoutput) zletter_.clear();
    const std::string zero = o_.mainformAddAdditional0Checkchecked ? "0" : "";
    g0_ = "G" + zero + "0";
    g1_ = "G" + zero + "1";
    if (!e.empty) lox_ = e.minx, hix_ = e.maxx, loy_ = e.miny;
    if (o_.setwidth() && !e.empty && e.minx != e.maxx && std::isfinite(o_.breite)) {
        k_ = o_.breite / (e.maxx - e.minx);
        lox_ *= k_, hix_ *= k_, loy_ *= k_;
    }
    scale_ = o_.skalieren();
    if (!std::isfinite(scale_)) scale_ = 1;
    // The header has taken the tool to the safe height (from 0 under G91).
    tool_.z = o_.zoutput ? o_.sicher : 0;
    zero_ = Number(0);
    // A line: its code, four words of at most a number text each, the line end, and the room
    // behind a number.
    line_.resize(8 + xletter_.size() + yletter_.size() + zletter_.size() +
                 4 * (sizeof number_ + numberSlack));
}

// ---- numbers and words ------------------------------------------------------------------

std::string_view TDxfGCodeSink::Number(double v) const {
    std::size_t n = 0;
    if (o_.setnachkomma && o_.nachkomma <= 15) {
        // The common case without the general formatter: where v * 10^n is clearly nearest to
        // one integer (far from a tie, small enough that the product's rounding cannot change
        // which), that integer is the written number.
        const int decimals = int(o_.nachkomma);
        const double scaled = v * powersOfTen[decimals];
        const double i = NearestInteger(scaled);
        if (std::fabs(scaled) < 1e12 && std::fabs(std::fabs(scaled - i) - 0.5) > 1e-3) {
            char* const end = number_ + sizeof number_ - numberSlack;
            const char* const begin = FixedFromInteger(end, i, decimals);
            return std::string_view(begin, std::size_t(end - begin));
        }
    }
    if (o_.setnachkomma) {
        const int decimals = int(std::min<std::uint64_t>(o_.nachkomma, 20));
        const auto r = std::to_chars(number_, number_ + sizeof number_, v + 0.0,
                                     std::chars_format::fixed, decimals);
        n = r.ec == std::errc() ? std::size_t(r.ptr - number_) : 0;
    } else {
        scratch_.clear();
        AppendDxfNumber(scratch_, v);
        n = std::min(scratch_.size(), sizeof number_);
        std::memcpy(number_, scratch_.data(), n);
    }
    const std::string_view s(number_, n);
    return NegativeZero(s) ? s.substr(1) : s;
}

const std::string& TDxfGCodeSink::ZNumber(double z) const {
    // Z takes few values (the safe height and the depth): their texts are kept.
    for (const TZText& t : zTexts_)
        if (t.set && std::bit_cast<std::uint64_t>(t.z) == std::bit_cast<std::uint64_t>(z))
            return t.text;
    TZText& t = zTexts_[nextZText_];
    nextZText_ = (nextZText_ + 1) % std::size(zTexts_);
    t.z = z;
    t.text = FormatDxfNumber(z);
    DropNegativeZero(t.text);
    t.set = true;
    return t.text;
}

double TDxfGCodeSink::Round(double v, double* integer) const {
    if (integer) *integer = std::numeric_limits<double>::quiet_NaN();
    if (o_.setnachkomma && o_.nachkomma <= 15) {
        // The written value without writing it: exact while v * 10^n stays an integer a double
        // holds.
        const double p = powersOfTen[o_.nachkomma];
        const double scaled = v * p;
        const double n = NearestInteger(scaled);
        // Near a tie the product's own rounding could decide: the text decides there.
        if (std::fabs(scaled) < 4e15 && std::fabs(std::fabs(scaled - n) - 0.5) > 1e-3) {
            // Below 10^12 the text of n / 10^n is the digits of n (see Number).
            if (integer && std::fabs(n) < 1e12) *integer = n;
            return n / p + 0.0;
        }
    }
    const std::string_view s = Number(v);
    double r = v;
    std::from_chars(s.data(), s.data() + s.size(), r);
    return r;
}

std::string_view TDxfGCodeSink::Digits(double value, double integer) const {
    if (std::isnan(integer)) return Number(value);
    char* const end = number_ + sizeof number_ - numberSlack;
    const char* const begin = FixedFromInteger(end, integer, int(o_.nachkomma));
    return std::string_view(begin, std::size_t(end - begin));
}

TDxfGCodeSink::TOut TDxfGCodeSink::Output(TPoint p) const {
    // A segment starts where the last one ended.
    if (p.x == lastIn_.x && p.y == lastIn_.y) return lastOut_;
    lastIn_ = p;
    lastOut_ = Transformed(p);
    return lastOut_;
}

TDxfGCodeSink::TOut TDxfGCodeSink::Transformed(TPoint p) const {
    double x = p.x * k_, y = p.y * k_;
    if (o_.DoInvertXCoordinates) x = lox_ + hix_ - x;
    if (o_.setstart) x = x - lox_ + o_.xstarted, y = y - loy_ + o_.ystarted;
    x *= scale_, y *= scale_;
    TOut out;
    out.x = Round(x, &out.ix);
    out.y = Round(y, &out.iy);
    out.ok = std::isfinite(x) && std::isfinite(y);
    // Values too large to write in full are no place a machine can go.
    if (std::fabs(out.x) > 1e15 || std::fabs(out.y) > 1e15) out.ok = false;
    return out;
}

bool TDxfGCodeSink::Same(const TOut& a, const TOut& b) const {
    return std::fabs(a.x - b.x) <= samePlace && std::fabs(a.y - b.y) <= samePlace;
}

// The duplicate rule: absolute words are left out when they repeat the axis's last word;
// increments only when they are zero (a repeated increment is a new move).
char* TDxfGCodeSink::AxisWord(char* o, const std::string& letter, TLastWord& last,
                              double& lastValue, double v, double integer) {
    if (o_.relativekoordinaten) {
        const std::string_view n = Number(v - lastValue);
        lastValue = v;
        if (o_.DoNotCreateDoubleCoordCheck && SameText(n, zero_)) return o;
        return PutNumber(Put(o, letter), n);
    }
    const std::string_view n = Digits(v, integer);
    if (o_.DoNotCreateDoubleCoordCheck && last.Repeats(letter, n)) return o;
    last.Set(n);
    return PutNumber(Put(o, letter), n);
}

char* TDxfGCodeSink::XWord(char* o, double x, double integer) {
    return AxisWord(o, xletter_, tool_.lastX, tool_.lastXv, x, integer);
}

char* TDxfGCodeSink::YWord(char* o, double y, double integer) {
    return AxisWord(o, yletter_, tool_.lastY, tool_.lastYv, y, integer);
}

char* TDxfGCodeSink::ZWord(char* o, double z) {
    if (zletter_.empty()) return o;
    if (o_.relativekoordinaten) {
        const double dz = z - tool_.z;
        tool_.z = z;
        const std::string& n = ZNumber(dz);
        if (o_.DoNotCreateDoubleCoordCheck && n == "0") return o;
        return Put(Put(o, zletter_), n);
    }
    tool_.z = z;
    const std::string& n = ZNumber(z);
    if (o_.DoNotCreateDoubleCoordCheck && tool_.lastZ.Repeats(zletter_, n)) return o;
    tool_.lastZ.Set(n);
    return Put(Put(o, zletter_), n);
}

void TDxfGCodeSink::Append(std::string_view line) {
    strs_.Append(line);
}

void TDxfGCodeSink::EndLine(char* o) {
    *o++ = '\r';
    *o++ = '\n';
    strs_.text.append(line_.data(), std::size_t(o - line_.data()));
    ++strs_.lines;
}

void TDxfGCodeSink::DwellCheck() {
    if (!o_.includewait || o_.zeilenred == 0 || o_.warteed == 0) return;
    if (strs_.lines % o_.zeilenred != 0) return;
    Append("G" + std::string(o_.mainformAddAdditional0Checkchecked ? "0" : "") + "4 P" +
           Integer(static_cast<long long>(std::min<std::uint64_t>(o_.warteed, 1ULL << 62))));
}

/// A motion line to `to` (and Z when given); written only when some word remains.
void TDxfGCodeSink::Motion(int digit, const TOut& to, const double* z) {
    char* o = Put(line_.data(), digit == 0 ? g0_ : g1_);
    char* const words = o;
    o = XWord(o, to.x, to.ix);
    o = YWord(o, to.y, to.iy);
    if (z) o = ZWord(o, *z);
    if (o != words) EndLine(o);
}

// ---- the walk's events -------------------------------------------------------------------

bool CutsObject(const TDxfObjectProps& props, const TDxfGCodeOptions& o) {
    if (props.mesh) return false;   // surfaces: nothing a machine cuts along
    if (props.notcut) return false; // pictures and tables: no contours
    if (props.dimension && !o.cutdimensions) return false;
    switch (props.kind) {
    case TDxfKind::Ray:
    case TDxfKind::XLine:
        return false; // construction lines run to infinity: nothing a machine can cut
    case TDxfKind::Dimension:
        return o.cutdimensions;
    case TDxfKind::Hatch:
        return o.cuthatches;
    case TDxfKind::Solid:
        return o.cutsolids;
    case TDxfKind::Wipeout:
        return o.cutwipeouts;
    default:
        return true;
    }
}

void TDxfGCodeSink::BeginObject(const TDxfObjectProps& props) {
    FlushArc();
    object_ = props.index;
    pass_ = std::clamp(props.pass, 1, 3);
    have_ = false;
    skip_ = !CutsObject(props, o_);
}

void TDxfGCodeSink::EndObject() {
    FlushArc();
    have_ = false;
}

void TDxfGCodeSink::MoveTo(double x, double y) {
    if (skip_) return;
    FlushArc();
    prev_ = figureStart_ = {x, y};
    have_ = true;
}

void TDxfGCodeSink::LineTo(double x, double y) {
    if (skip_) return;
    FlushArc();
    if (!have_) {
        MoveTo(x, y);
        return;
    }
    Segment(prev_, {x, y});
    prev_ = {x, y};
}

void TDxfGCodeSink::Close() {
    if (skip_) return;
    FlushArc();
    if (!have_) return;
    if (prev_.x != figureStart_.x || prev_.y != figureStart_.y) Segment(prev_, figureStart_);
    prev_ = figureStart_;
}

void TDxfGCodeSink::ArcTo(double x, double y, double cx, double cy, bool clockwise) {
    if (skip_) return;
    if (o_.donotcreatearcs) {
        LineTo(x, y);
        return;
    }
    if (!have_) {
        MoveTo(x, y);
        return;
    }
    // The run's first point repeats the vertex (up to rounding): no step, no direction.
    if (std::fabs(x - prev_.x) <= 1e-9 * std::max(1.0, std::fabs(x)) &&
        std::fabs(y - prev_.y) <= 1e-9 * std::max(1.0, std::fabs(y)))
        return;
    const TPoint q{x, y};
    const auto onCircle = [&](TPoint p, double r) {
        const double dx = p.x - cx, dy = p.y - cy, tol = 1e-7 * std::max(1.0, r);
        const double d2 = dx * dx + dy * dy;
        return d2 >= (r - tol) * (r - tol) && d2 <= (r + tol) * (r + tol);
    };
    // The step forward, in pseudo-angle units; a clockwise arc is measured mirrored.
    const double m = clockwise ? -1 : 1;
    const double ax = prev_.x - cx, ay = (prev_.y - cy) * m, bx = x - cx, by = (y - cy) * m;
    const double cross = ax * by - ay * bx;
    // A step of a tessellated arc is short and forward; anything else breaks the arc.
    const double step = cross > 0 ? PseudoStep(ax, ay, bx, by) : 0;
    const bool forward = step > 0 && step < halfTurn;
    const bool continues = arc_ && arcCentre_.x == cx && arcCentre_.y == cy &&
                           arcClockwise_ == clockwise && onCircle(q, arcRadius_) && forward &&
                           arcSweep_ + step <= fullTurn + 1e-9;
    if (!continues) {
        FlushArc();
        const double r = std::hypot(prev_.x - cx, prev_.y - cy);
        // Points off the circle (an insert scaled unevenly makes ellipses of arcs) are cut
        // as the straight segments they are.
        if (!(r > 0) || !std::isfinite(r) || !onCircle(q, r) || !forward) {
            Segment(prev_, q);
            prev_ = q;
            return;
        }
        StartArc(cx, cy, clockwise, r, 0);
    }
    arcSweep_ += step;
    arcEnd_ = q;
    prev_ = q;
}

bool TDxfGCodeSink::ArcRest(double x, double y, double cx, double cy, bool clockwise, double radius,
                            double turn, int steps) {
    if (skip_) return true;
    if (!have_) return false;
    if (o_.donotcreatearcs) {
        // Chords within the tolerance, never fewer than the arc's own points make.
        const double r = std::hypot(prev_.x - cx, prev_.y - cy);
        if (!(r > 0) || !std::isfinite(r) || !(turn > 0) || !std::isfinite(turn)) return false;
        double n = std::max(1, steps);
        if (o_.tolerance > 0 && o_.tolerance < r)
            n = std::max(n, std::ceil(turn / (2 * std::acos(1 - o_.tolerance / r))));
        n = std::min(n, 1e6);
        const double a0 = std::atan2(prev_.y - cy, prev_.x - cx), dir = clockwise ? -1 : 1;
        const auto count = static_cast<long>(n);
        for (long k = 1; k < count; ++k) {
            const double a = a0 + dir * turn * double(k) / n;
            LineTo(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        LineTo(x, y);
        return true;
    }
    // Taken whole only where its points would start a new arc from the current point; an arc
    // that might continue the pending one is left to the points.
    if (arc_ && arcCentre_.x == cx && arcCentre_.y == cy && arcClockwise_ == clockwise)
        return false;
    const double r = std::hypot(prev_.x - cx, prev_.y - cy);
    if (!(r > 0) || !std::isfinite(r) || !(std::fabs(r - radius) <= 1e-9 * std::max(1.0, r)))
        return false;
    double sweep = fullTurn;
    if (!(std::fabs(turn - 2 * pi) <= 1e-12)) {
        // Clear of a whole turn, the steps add up to the step from start to end.
        if (!(turn <= 2 * pi - 1e-3)) return false;
        const double m = clockwise ? -1 : 1;
        sweep = PseudoStep(prev_.x - cx, (prev_.y - cy) * m, x - cx, (y - cy) * m);
        if (!(sweep > 0)) return false;
    }
    FlushArc();
    StartArc(cx, cy, clockwise, r, sweep);
    arcEnd_ = prev_ = {x, y};
    return true;
}

bool TDxfGCodeSink::Curve(const TCurveFunction& f, const TCurveFunction& df, double t0, double t1,
                          int segments) {
    if (skip_) return true;
    if (!have_) return false;
    if (o_.donotcreatearcs) {
        const std::vector<double> ts = FlattenParams(f, t0, t1, o_.tolerance, segments);
        for (std::size_t k = 1; k < ts.size(); ++k) {
            const TXyz q = f(ts[k]);
            LineTo(q.x, q.y);
        }
        return true;
    }
    for (const TArcPiece& a : FitArcs(f, df, t0, t1, o_.tolerance)) {
        if (a.arc)
            ArcPiece(a.x, a.y, a.cx, a.cy, a.clockwise);
        else
            LineTo(a.x, a.y);
    }
    return true;
}

void TDxfGCodeSink::ArcPiece(double x, double y, double cx, double cy, bool clockwise) {
    FlushArc();
    const double m = clockwise ? -1 : 1;
    const double sweep = PseudoStep(prev_.x - cx, (prev_.y - cy) * m, x - cx, (y - cy) * m);
    const double r = std::hypot(prev_.x - cx, prev_.y - cy);
    if (!(sweep > 0) || !(r > 0) || !std::isfinite(r)) {
        LineTo(x, y);
        return;
    }
    StartArc(cx, cy, clockwise, r, sweep);
    arcEnd_ = prev_ = {x, y};
    FlushArc();
}

void TDxfGCodeSink::StartArc(double cx, double cy, bool clockwise, double radius, double sweep) {
    arc_ = true;
    arcStart_ = prev_;
    arcCentre_ = {cx, cy};
    arcClockwise_ = clockwise;
    arcRadius_ = radius;
    arcSweep_ = sweep;
}

void TDxfGCodeSink::FlushArc() {
    if (!arc_) return;
    arc_ = false;
    WriteArc(arcStart_, arcEnd_, arcCentre_, arcClockwise_, arcSweep_);
}

void TDxfGCodeSink::Finish() {
    FlushArc();
}

// ---- cutting -----------------------------------------------------------------------------

void TDxfGCodeSink::MoveToStart(TPoint s, TPoint towards, bool towardsIsCentre) {
    if (tool_.cutting && !tool_.firstMove) {
        tool_.countgs = 0;
        if (o_.islaser)
            Append(o_.laseroff);
        else if (o_.zoutput)
            Motion(0, tool_.pos, &o_.sicher);
        DwellCheck();
    }
    TPoint target = s;
    if (o_.doanschnitt) {
        // The lead-in point: behind the segment's start, or inside the arc towards its centre.
        double dx = 0, dy = 0;
        if (towardsIsCentre) {
            dx = towards.x - s.x, dy = towards.y - s.y;
            double r = std::hypot(dx, dy);
            if (!(r > 0) || !std::isfinite(r)) r = 1;
            if (r >= o_.langschnkreis) dx *= o_.langschnkreis / r, dy *= o_.langschnkreis / r;
        } else {
            dx = towards.x - s.x, dy = towards.y - s.y;
            double len = std::hypot(dx, dy);
            if (!(len > 0) || !std::isfinite(len)) len = 1;
            dx = -o_.langschn * dx / len, dy = -o_.langschn * dy / len;
        }
        const TPoint lead{s.x + dx, s.y + dy};
        if (Output(lead).ok) {
            target = lead;
            tool_.leadInPending = true;
        }
    }
    tool_.countgs = 0;
    tool_.pos = Output(target);
    Motion(0, tool_.pos, &o_.sicher);
    DwellCheck();
    tool_.cutting = false;
}

void TDxfGCodeSink::BeforeCut(const TOut& out) {
    const bool valid = object_ >= 0 && std::size_t(object_) < doc_.polys.size();
    if (o_.isindividualfeedrate && valid) {
        const tpoly& p = doc_.polys[std::size_t(object_)];
        long long f = pass_ == 1 ? p.feedrate1 : pass_ == 2 ? p.feedrate2 : p.feedrate3;
        if (f < 1) f = 70;
        if (f != tool_.lastfeedrate) {
            Append("F" + Integer(f));
            tool_.lastfeedrate = f;
        }
    }
    if (o_.islaser && o_.islaserpower && valid) {
        const tpoly& p = doc_.polys[std::size_t(object_)];
        long long m = pass_ == 1 ? p.power : pass_ == 2 ? p.power2 : p.power3;
        if (m < 5 || m > 100) m = 100;
        if (m != tool_.lastlaserpower) {
            Append("M" + Integer(m));
            tool_.lastlaserpower = m;
        }
    }
    if (!tool_.cutting) {
        if (o_.islaser) {
            Append(o_.laseron);
            tool_.countgs = 0;
            DwellCheck();
        } else if (o_.zoutput) {
            Motion(1, out, &o_.tiefe);
            DwellCheck();
        }
    }
    if (tool_.leadInPending) {
        CountCut();
        Motion(1, out, &o_.tiefe);
        DwellCheck();
        tool_.leadInPending = false;
    }
    tool_.pos = out;
}

void TDxfGCodeSink::CountCut() {
    // Only the repeated laser-on line reads the count; kept at 0 otherwise, the tool states of
    // a chain of cuts are equal wherever it was entered (see TToolState).
    if (o_.AdditonalLaserOnCheck && o_.islaser) ++tool_.countgs;
}

void TDxfGCodeSink::Segment(TPoint p, TPoint q) {
    const TOut from = Output(p), to = Output(q);
    if (!from.ok || !to.ok) return; // nothing a machine could reach
    if (tool_.cutting && Same(from, tool_.pos) && Same(to, tool_.pos)) return; // nothing to cut
    // The first cut too starts with a rapid move at the safe height: the machine may stand
    // anywhere, also when the cut starts where the program's position starts.
    if (tool_.firstMove || !Same(from, tool_.pos)) MoveToStart(p, q, false);
    BeforeCut(from);
    CountCut();
    if (tool_.countgs > 4 && o_.AdditonalLaserOnCheck && o_.islaser) {
        Append(o_.laseron);
        tool_.countgs = 1;
    }
    Motion(1, to, nullptr);
    DwellCheck();
    tool_.cutting = true;
    tool_.firstMove = false;
    tool_.pos = to;
}

void TDxfGCodeSink::WriteArc(TPoint s, TPoint e, TPoint c, bool clockwise, double sweep) {
    const TOut from = Output(s), to = Output(e), centre = Output(c);
    if (!from.ok || !to.ok || !centre.ok) return;
    const bool full = sweep >= fullTurn - 1e-6;
    // A mirror turns the direction round.
    const bool mirrored = o_.DoInvertXCoordinates != (scale_ * k_ < 0);
    bool cw = clockwise != mirrored;
    // A full circle is cut against its points' direction: G2 for an ordinary circle.
    if (full) cw = !cw;
    if (!full && Same(from, to)) {
        // End and start fall on one written place: a nearly full arc is a circle, a tiny one
        // is below the program's resolution (an arc from a place to itself would be a circle).
        if (sweep < halfTurn) {
            Segment(s, e);
            return;
        }
    }
    const bool asCircle = full || Same(from, to);
    if (asCircle || tool_.firstMove || !Same(from, tool_.pos)) MoveToStart(s, c, true);
    BeforeCut(from);
    const double i = o_.mainformabsolutecheckchecked ? centre.x : centre.x - from.x;
    const double j = o_.mainformabsolutecheckchecked ? centre.y : centre.y - from.y;
    // Rounded once: the digits decide both the zero test and the words.
    double iDigits = 0, jDigits = 0;
    Round(i, &iDigits);
    Round(j, &jDigits);
    const auto zero = [&](double v, double digits) {
        return std::isnan(digits) ? SameText(Number(v), zero_) : digits == 0;
    };
    if (!o_.mainformabsolutecheckchecked && zero(i, iDigits) && zero(j, jDigits)) {
        // A radius below the program's resolution: the arc is a point or a straight cut.
        if (!asCircle) Segment(s, e);
        return;
    }
    const TOut end = asCircle ? from : to;
    char* o = Put(line_.data(), o_.mainformAddAdditional0Checkchecked ? "G0" : "G");
    *o++ = cw ? '2' : '3';
    char* const words = o;
    o = XWord(o, end.x, end.ix);
    o = YWord(o, end.y, end.iy);
    if (!asCircle && o == words) return;
    tool_.countgs = 0;
    *o++ = 'I';
    o = PutNumber(o, Digits(i, iDigits));
    *o++ = 'J';
    o = PutNumber(o, Digits(j, jDigits));
    EndLine(o);
    DwellCheck();
    tool_.cutting = true;
    tool_.firstMove = false;
    tool_.pos = end;
}

// ---- the whole program -------------------------------------------------------------------

std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::size_t b = 0;
    while (b <= text.size()) {
        std::size_t e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(b, e - b);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (e == text.size() && line.empty() && b > 0) break; // a final line end
        lines.push_back(std::move(line));
        b = e + 1;
    }
    return lines;
}

namespace {

/// Drawings with fewer objects are walked by one thread: a second costs more than it saves.
constexpr std::int32_t partsMinimum = 20000;
/// Objects of the list a part when the walk is split.
constexpr std::int32_t defaultPartSize = 4096;
/// How many objects past a seam the joined walk may go on looking for the part's own state
/// before it walks the rest of the part itself.
constexpr std::int32_t seamSearch = 64;

/// The walk of the view's list split into parts of `partSize` positions, walked by two
/// threads each into a sink of its own that starts fresh, and joined in order by `sink`, whose
/// state is the true one: at each seam it walks on into the part until it is in a state the
/// part's sink had at the same position (usually after one object: every object starts with a
/// move to its start). From there on both write the same lines, so the part's lines from that
/// position on are taken over. Each joined piece goes to `emit` at once.
class TPartedWalk {
public:
    TPartedWalk(const TDxfDocument& doc, const TDxfView& view, const TDxfWalkIndex& index,
                const TDxfGCodeOptions& o, const TDxfExtents& extents, TDxfGCodeSink& sink,
                TDxfProgramText& strs, const TDxfGCodeEmit& emit)
        : doc_(doc), view_(view), index_(index), o_(o), extents_(extents), sink_(sink), strs_(strs),
          emit_(emit) {}

    /// False when `emit` refused a piece.
    bool Run(std::int32_t n, std::int32_t partSize) {
        for (std::int32_t from = 0; from < n; from += partSize)
            parts_.push_back(std::make_unique<TPart>(from, std::min(n, from + partSize)));
        std::exception_ptr failed;
        {
            std::jthread helper;
            try {
                helper = std::jthread([this, &failed] {
                    try {
                        WalkParts();
                    } catch (...) {
                        failed = std::current_exception();
                        next_.store(parts_.size());
                    }
                });
            } catch (const std::system_error&) {
                // No second thread: this one walks every part.
            }
            try {
                while (WalkNextPart())
                    if (!JoinDone()) {
                        next_.store(parts_.size()); // nothing more to walk
                        break;
                    }
            } catch (...) {
                next_.store(parts_.size());
                throw;
            }
        }
        if (failed) std::rethrow_exception(failed);
        if (!ok_) return false;
        while (joined_ < parts_.size() && JoinDone()) {
        }
        return ok_;
    }

private:
    struct TSeam {
        TDxfGCodeSink::TToolState tool;
        std::size_t textSize = 0;
    };
    struct TPart {
        TPart(std::int32_t f, std::int32_t t) : from(f), to(t) {}
        std::int32_t from, to;
        TDxfProgramText text;
        std::unique_ptr<TDxfGCodeSink> sink;
        std::vector<TSeam> seams; ///< before each of the first positions, and after them
        std::atomic<bool> done{false};
    };

    void Walk(TDxfSink& s, std::int32_t from, std::int32_t to) const {
        TDxfView v = view_;
        v.orderfrom = from;
        v.orderto = to;
        Drawpolys(doc_, v, s, &index_);
    }

    void WalkParts() {
        while (WalkNextPart()) {
        }
    }

    /// Takes the next part nobody has taken and walks it; false when none is left.
    bool WalkNextPart() {
        const std::size_t k = next_.fetch_add(1);
        if (k >= parts_.size()) return false;
        TPart& p = *parts_[k];
        p.sink = std::make_unique<TDxfGCodeSink>(doc_, o_, extents_, p.text);
        const std::int32_t search = std::min(seamSearch, p.to - p.from);
        for (std::int32_t j = 0; j <= search; ++j) {
            p.seams.push_back({p.sink->Tool(), p.text.text.size()});
            if (j < search) Walk(*p.sink, p.from + j, p.from + j + 1);
        }
        Walk(*p.sink, p.from + search, p.to);
        p.done.store(true, std::memory_order_release);
        return true;
    }

    /// Joins the walked parts that are next in order; false when `emit` refused a piece.
    bool JoinDone() {
        while (ok_ && joined_ < parts_.size() &&
               parts_[joined_]->done.load(std::memory_order_acquire))
            ok_ = Join(*parts_[joined_++]);
        return ok_;
    }

    bool Join(TPart& p) {
        const std::int32_t search = std::int32_t(p.seams.size()) - 1;
        bool met = false;
        std::size_t from = 0;
        for (std::int32_t j = 0; j <= search && !met; ++j) {
            if (sink_.Tool() == p.seams[std::size_t(j)].tool) {
                met = true;
                from = p.seams[std::size_t(j)].textSize;
            } else if (j < search) {
                Walk(sink_, p.from + j, p.from + j + 1);
            }
        }
        if (!met) Walk(sink_, p.from + search, p.to);
        // The lines the true walk wrote itself, then the part's own from the seam on.
        if (!strs_.text.empty() && !emit_(strs_.text)) return false;
        strs_.text.clear();
        if (met) {
            sink_.SetTool(p.sink->Tool());
            if (from < p.text.text.size() && !emit_(std::string_view(p.text.text).substr(from)))
                return false;
        }
        p.sink.reset();
        p.text = {};
        p.seams = {};
        return true;
    }

    const TDxfDocument& doc_;
    const TDxfView& view_;
    const TDxfWalkIndex& index_;
    const TDxfGCodeOptions& o_;
    const TDxfExtents& extents_;
    TDxfGCodeSink& sink_;
    TDxfProgramText& strs_;
    const TDxfGCodeEmit& emit_;
    std::vector<std::unique_ptr<TPart>> parts_;
    std::atomic<std::size_t> next_{0};
    std::size_t joined_ = 0;
    bool ok_ = true;
};

} // namespace

namespace {

/// The conversion with the pieces before the last handed to `emit`, the last one left in
/// `last` (a walk in one piece leaves the whole text there, with no copy).
bool MakePieces(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& o,
                const TDxfWalkIndex* index, const TDxfGCodeEmit& emitOut, std::int32_t partSize,
                std::string& last, bool& cut) {
    TDxfProgramText strs;
    const std::int32_t n = std::min<std::int32_t>(doc.anzpoly, std::int32_t(doc.order.size()));
    // The dwell lines count lines from the start, which a part walked apart cannot know.
    const bool dwell = o.includewait && o.zeilenred != 0 && o.warteed != 0;
    if (partSize == 0)
        partSize =
            n >= partsMinimum && std::thread::hardware_concurrency() > 1 ? defaultPartSize : -1;
    const bool parted = partSize > 0 && partSize < n && !dwell && !o.optimizeorder;
    // Room for what drawings usually need (pages never written are never touched); a parted
    // walk hands its lines over as they are joined.
    if (!parted) strs.text.reserve(std::size_t(std::max(doc.anzpoly, 0)) * 192 + 4096);
    // The begin text stands in front; the dwell lines do not count it.
    for (const std::string& line : SplitTextLines(o.insertbegin)) {
        strs.text += line;
        strs.text += "\r\n";
    }
    if (!o.donotaddg90) strs.Append(o.relativekoordinaten ? "G91" : "G90");
    // Only inches and millimetres have a G code; other units are written as they are.
    if (o.unitsfromdrawing && (doc.insunits == 1 || doc.insunits == 4))
        strs.Append(doc.insunits == 1 ? "G20" : "G21");
    if (!o.donotaddvorschub) strs.Append("F" + FormatNumber(o.vorschub));
    const std::string zletter = o.useownaxes ? o.zaxisname : "Z";
    if (o.zoutput) strs.Append("G0" + zletter + FormatNumber(o.sicher));
    // One index for both walks; the extents only where an option needs them. Every object is
    // cut in full, so the index needs no boxes.
    std::unique_ptr<TDxfWalkIndex> own;
    if (!index) {
        own = std::make_unique<TDxfWalkIndex>(doc, false);
        index = own.get();
    }
    const bool needExtents = o.setstart || o.setwidth() || o.DoInvertXCoordinates;
    const TDxfExtents extents = needExtents ? GetDimension(doc, tab, index) : TDxfExtents{};
    TDxfGCodeSink sink(doc, o, extents, strs);
    // Pieces are held back until a cut has been written, so that a drawing with nothing to cut
    // hands on nothing (the header is all they hold until then).
    std::string held;
    const TDxfGCodeEmit emit = [&](std::string_view piece) {
        if (sink.Tool().firstMove) {
            held += piece;
            return true;
        }
        if (!held.empty()) {
            if (!emitOut(held)) return false;
            held.clear();
        }
        return emitOut(piece);
    };
    if (o.optimizeorder) {
        TDxfOrderingSink ordering;
        DrawTab(doc, tab, ordering, index);
        ordering.Replay(sink);
    } else if (parted) {
        std::string block;
        const TDxfView view = TabView(doc, tab, &block);
        if (!TPartedWalk(doc, view, *index, o, extents, sink, strs, emit).Run(n, partSize))
            return false;
        // As DrawTab walks: the tab's objects, then its own block's.
        if (!block.empty()) {
            TDxfView blockView = view;
            blockView.blocktodraw = block;
            blockView.showmodel = true;
            Drawpolys(doc, blockView, sink, index);
        }
    } else {
        DrawTab(doc, tab, sink, index);
    }
    sink.Finish();
    if (o.islaser) strs.Append(o.laseroff);
    if (o.zoutput) {
        // Under G91 the retract is the increment from where the tool is.
        const double z =
            o.relativekoordinaten && !o.islathe ? o.sicher - sink.CurrentZ() : o.sicher;
        strs.Append("G0" + zletter + FormatNumber(z + 0.0));
    }
    for (const std::string& line : SplitTextLines(o.insertend))
        strs.Append(line);
    cut = !sink.Tool().firstMove;
    if (held.empty()) {
        last = std::move(strs.text);
    } else {
        last = std::move(held);
        last += strs.text;
    }
    return true;
}

} // namespace

bool MakeDxfGCodePieces(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& o,
                        const TDxfWalkIndex* index, const TDxfGCodeEmit& emit,
                        std::int32_t partSize, bool* cut) {
    std::string last;
    bool anything = false;
    if (!MakePieces(doc, tab, o, index, emit, partSize, last, anything)) return false;
    if (cut) {
        *cut = anything;
        if (!anything) return true; // nothing handed on
    }
    return emit(last);
}

TWriteResult WriteDxfGCodeFile(const std::string& path, const TDxfDocument& doc, int tab,
                               const TDxfGCodeOptions& o, bool* cut) {
    bool anything = false;
    const TWriteResult r = WriteFileAtomically(path, false, [&](const TChunkSink& sink) {
        // A program without a cut is not written: the file stays as it was.
        return MakeDxfGCodePieces(
                   doc, tab, o, nullptr,
                   [&](std::string_view piece) {
                       return sink(reinterpret_cast<const unsigned char*>(piece.data()),
                                   piece.size());
                   },
                   0, &anything) &&
               anything;
    });
    if (cut) *cut = anything;
    return anything ? r : TWriteResult::Ok;
}

std::string MakeDxfGCodeText(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& o,
                             const TDxfWalkIndex* index, bool* cut) {
    std::string text, last;
    bool anything = false;
    MakePieces(
        doc, tab, o, index,
        [&](std::string_view piece) {
            if (text.empty()) text.reserve(std::size_t(std::max(doc.anzpoly, 0)) * 192 + 4096);
            text += piece;
            return true;
        },
        0, last, anything);
    if (cut) *cut = anything;
    if (text.empty()) return last;
    text += last;
    return text;
}

std::vector<std::string> MakeDxfGCode(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& o,
                                      const TDxfWalkIndex* index) {
    const std::string text = MakeDxfGCodeText(doc, tab, o, index);
    std::vector<std::string> lines;
    for (std::size_t b = 0; b < text.size();) {
        std::size_t e = text.find("\r\n", b);
        if (e == std::string::npos) e = text.size();
        lines.emplace_back(text, b, e - b);
        b = e + 2;
    }
    return lines;
}
