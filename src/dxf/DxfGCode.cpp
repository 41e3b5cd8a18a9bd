#include "dxf/DxfGCode.h"

#include "common/NumberText.h"
#include "dxf/DxfOrder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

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
    z_ = o_.zoutput ? o_.sicher : 0;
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
    return AxisWord(o, xletter_, lastX_, lastXv_, x, integer);
}

char* TDxfGCodeSink::YWord(char* o, double y, double integer) {
    return AxisWord(o, yletter_, lastY_, lastYv_, y, integer);
}

char* TDxfGCodeSink::ZWord(char* o, double z) {
    if (zletter_.empty()) return o;
    if (o_.relativekoordinaten) {
        const double dz = z - z_;
        z_ = z;
        const std::string& n = ZNumber(dz);
        if (o_.DoNotCreateDoubleCoordCheck && n == "0") return o;
        return Put(Put(o, zletter_), n);
    }
    z_ = z;
    const std::string& n = ZNumber(z);
    if (o_.DoNotCreateDoubleCoordCheck && lastZ_.Repeats(zletter_, n)) return o;
    lastZ_.Set(n);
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

void TDxfGCodeSink::BeginObject(const TDxfObjectProps& props) {
    FlushArc();
    object_ = props.index;
    pass_ = std::clamp(props.pass, 1, 3);
    have_ = false;
}

void TDxfGCodeSink::EndObject() {
    FlushArc();
    have_ = false;
}

void TDxfGCodeSink::MoveTo(double x, double y) {
    FlushArc();
    prev_ = figureStart_ = {x, y};
    have_ = true;
}

void TDxfGCodeSink::LineTo(double x, double y) {
    FlushArc();
    if (!have_) {
        MoveTo(x, y);
        return;
    }
    Segment(prev_, {x, y});
    prev_ = {x, y};
}

void TDxfGCodeSink::Close() {
    FlushArc();
    if (!have_) return;
    if (prev_.x != figureStart_.x || prev_.y != figureStart_.y) Segment(prev_, figureStart_);
    prev_ = figureStart_;
}

void TDxfGCodeSink::ArcTo(double x, double y, double cx, double cy, bool clockwise) {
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
        arc_ = true;
        arcStart_ = prev_;
        arcCentre_ = {cx, cy};
        arcClockwise_ = clockwise;
        arcRadius_ = r;
        arcSweep_ = 0;
    }
    arcSweep_ += step;
    arcEnd_ = q;
    prev_ = q;
}

bool TDxfGCodeSink::ArcRest(double x, double y, double cx, double cy, bool clockwise, double radius,
                            double turn) {
    // Taken whole only where its points would start a new arc from the current point; an arc
    // that might continue the pending one is left to the points.
    if (o_.donotcreatearcs || !have_) return false;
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
    arc_ = true;
    arcStart_ = prev_;
    arcCentre_ = {cx, cy};
    arcClockwise_ = clockwise;
    arcRadius_ = r;
    arcSweep_ = sweep;
    arcEnd_ = prev_ = {x, y};
    return true;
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
    if (cutting_ && !firstMove_) {
        countgs_ = 0;
        if (o_.islaser)
            Append(o_.laseroff);
        else if (o_.zoutput)
            Motion(0, pos_, &o_.sicher);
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
            leadInPending_ = true;
        }
    }
    countgs_ = 0;
    pos_ = Output(target);
    Motion(0, pos_, &o_.sicher);
    DwellCheck();
    cutting_ = false;
}

void TDxfGCodeSink::BeforeCut(const TOut& out) {
    const bool valid = object_ >= 0 && std::size_t(object_) < doc_.polys.size();
    if (o_.isindividualfeedrate && valid) {
        const tpoly& p = doc_.polys[std::size_t(object_)];
        long long f = pass_ == 1 ? p.feedrate1 : pass_ == 2 ? p.feedrate2 : p.feedrate3;
        if (f < 1) f = 70;
        if (f != lastfeedrate_) {
            Append("F" + Integer(f));
            lastfeedrate_ = f;
        }
    }
    if (o_.islaser && o_.islaserpower && valid) {
        const tpoly& p = doc_.polys[std::size_t(object_)];
        long long m = pass_ == 1 ? p.power : pass_ == 2 ? p.power2 : p.power3;
        if (m < 5 || m > 100) m = 100;
        if (m != lastlaserpower_) {
            Append("M" + Integer(m));
            lastlaserpower_ = m;
        }
    }
    if (!cutting_) {
        if (o_.islaser) {
            Append(o_.laseron);
            countgs_ = 0;
            DwellCheck();
        } else if (o_.zoutput) {
            Motion(1, out, &o_.tiefe);
            DwellCheck();
        }
    }
    if (leadInPending_) {
        ++countgs_;
        Motion(1, out, &o_.tiefe);
        DwellCheck();
        leadInPending_ = false;
    }
    pos_ = out;
}

void TDxfGCodeSink::Segment(TPoint p, TPoint q) {
    const TOut from = Output(p), to = Output(q);
    if (!from.ok || !to.ok) return;                             // nothing a machine could reach
    if (cutting_ && Same(from, pos_) && Same(to, pos_)) return; // nothing to cut
    if (!Same(from, pos_)) MoveToStart(p, q, false);
    BeforeCut(from);
    ++countgs_;
    if (countgs_ > 4 && o_.AdditonalLaserOnCheck && o_.islaser) {
        Append(o_.laseron);
        countgs_ = 1;
    }
    Motion(1, to, nullptr);
    DwellCheck();
    cutting_ = true;
    firstMove_ = false;
    pos_ = to;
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
    if (asCircle || !Same(from, pos_)) MoveToStart(s, c, true);
    BeforeCut(from);
    const double i = o_.mainformabsolutecheckchecked ? centre.x : centre.x - from.x;
    const double j = o_.mainformabsolutecheckchecked ? centre.y : centre.y - from.y;
    if (!o_.mainformabsolutecheckchecked && SameText(Number(i), zero_) &&
        SameText(Number(j), zero_)) {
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
    countgs_ = 0;
    *o++ = 'I';
    o = PutNumber(o, Number(i));
    *o++ = 'J';
    o = PutNumber(o, Number(j));
    EndLine(o);
    DwellCheck();
    cutting_ = true;
    firstMove_ = false;
    pos_ = end;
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

std::string MakeDxfGCodeText(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& o,
                             const TDxfWalkIndex* index) {
    TDxfProgramText strs;
    // Room for what drawings usually need (pages never written are never touched).
    strs.text.reserve(std::size_t(std::max(doc.anzpoly, 0)) * 192 + 4096);
    // The begin text stands in front; the dwell lines do not count it.
    for (const std::string& line : SplitTextLines(o.insertbegin)) {
        strs.text += line;
        strs.text += "\r\n";
    }
    if (!o.donotaddg90) strs.Append(o.relativekoordinaten ? "G91" : "G90");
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
    if (o.optimizeorder) {
        TDxfOrderingSink ordering;
        DrawTab(doc, tab, ordering, index);
        ordering.Replay(sink);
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
    return std::move(strs.text);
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
