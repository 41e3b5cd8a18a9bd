/*
 * Builds the per-object point lists, whose points come from stored vertices or are generated from
 * arc runs when read. Indexed access finds the right run with a binary search, and the iterator
 * walks runs and stored points side by side. Bounding boxes visit only a few points of long runs.
 * The file also evaluates the document's exact curves, loads files or raw bytes into the text and
 * parses them again, and converts value text between the drawing's encoding and UTF-8.
 */
#include "dxf/DxfDocument.h"

#include "dxf/DxfCodePages.h"
#include "dxf/DxfCodes.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

/// The character of byte B in a code page table (see DxfCodePage); a byte the page leaves
/// undefined reads as its Latin-1 character, so that it survives a round trip.
std::uint32_t FromCodePage(const std::uint16_t* page, unsigned char b) {
    // Bytes below 0x80 and bytes whose table entry is 0 come back unchanged, so undefined byte
    // 0xE9 reads as U+00E9.
    if (b >= 0x80 && page[b - 0x80]) return page[b - 0x80];
    return b;
}

/// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when invalid.
std::size_t Utf8At(std::string_view s, std::size_t i, std::uint32_t& c) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4. A continuation byte or a byte from 0xF8 up gives 0.
    std::size_t len = b0 < 0x80         ? 1
                      : (b0 >> 5) == 6  ? 2
                      : (b0 >> 4) == 14 ? 3
                      : (b0 >> 3) == 30 ? 4
                                        : 0;
    // A sequence cut off by the end of the string counts as invalid.
    if (len == 0 || i + len > s.size()) return 0;
    c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b >> 6) != 2) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, surrogates and values above U+10FFFF. For example, C0 80 decodes to
    // 0, which is below 0x80 for length 2, so the result is 0.
    static constexpr std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
    return len;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

} // namespace

// The angle is interpolated linearly over count - 1 steps, and a run of one point sits at a0. With
// a0 = 0, a1 = 90, count = 101 and degrees set, k = 50 gives 45 degrees, which is then converted
// to radians.
Tmypoi TArcRun::Point(std::int32_t k) const {
    Tmypoi q;
    double a = count > 1 ? a0 + k * (a1 - a0) / (count - 1) : a0;
    if (degrees) a *= std::numbers::pi / 180;
    const double c = std::cos(a), s = std::sin(a);
    q.x = cx + c * ux + s * vx;
    q.y = cy + c * uy + s * vy;
    q.z = cz + c * uz + s * vz;
    q.anzpunkte0 = anzpunkte0;
    q.createarcs = createarcs;
    q.isg2 = isg2;
    q.setwid = setwid;
    q.wid = wid;
    q.centerx = centerx;
    q.centery = centery;
    q.winkel1 = winkel1;
    q.winkel2 = winkel2;
    // Only these indices carry the radius line and mode 1, so a run of 101 points over a full turn
    // gets them at its middle or its quarter turns.
    if ((marks == Middle && k == 50) ||
        (marks == Quadrants && (k == 0 || k == 25 || k == 50 || k == 75))) {
        q.linex = radiusline;
        q.mode = 1;
    }
    return q;
}

namespace {

// Arc-only fields such as the centre, the angles and anzpunkte0 keep their defaults.
Tmypoi FromStored(const TStoredPoint& s) {
    Tmypoi q;
    q.x = s.x, q.y = s.y, q.z = s.z;
    q.bulge = s.bulge;
    q.wid = s.wid;
    q.linex = s.linex, q.liney = s.liney, q.linez = s.linez;
    q.mode = s.mode;
    q.botharrows = s.botharrows;
    q.setwid = s.setwid;
    q.doadddimtexthere = s.doadddimtexthere;
    q.moveonly = s.moveonly;
    q.donotdraw = s.donotdraw;
    q.curve = s.curve;
    return q;
}

} // namespace

// The search needs runs_ sorted by start. A point before the first run is pts_[i]. A point past
// run r is stored at i minus the run points up to and including r, so with start 3, before 0 and
// count 101, i = 104 reads pts_[3].
Tmypoi TPointList::operator[](std::int32_t i) const {
    // The last run starting at or before i.
    std::int32_t lo = 0, hi = nrun_;
    // Upper-bound search: lo ends as the number of runs whose start is at or before i.
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (runs_[mid].start <= i)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return FromStored(pts_[i]);
    const TArcRun& r = runs_[lo - 1];
    if (i < r.start + r.count) return r.Point(i - r.start);
    return FromStored(pts_[i - r.before - r.count]);
}

namespace {

/// Adds point (x, y) to a box unless it is not finite.
struct TBoxer {
    // The first finite point overwrites all four entries, so the caller's initial contents of the
    // array never matter.
    double (&b)[4];
    bool any = false;
    void Add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!any) {
            b[0] = b[2] = x, b[1] = b[3] = y, any = true;
            return;
        }
        b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
    }
};

void RunBounds(const TArcRun& r, TBoxer& box) {
    const std::int32_t n = r.count;
    auto point = [&](double k) {
        if (k < 0 || k >= n) return;
        const Tmypoi q = r.Point(std::int32_t(k));
        box.Add(q.x, q.y);
    };
    const double period = r.degrees ? 360 : 2 * std::numbers::pi;
    const double span = r.a1 - r.a0;
    const double step = n > 1 ? span / (n - 1) : 0;
    // Every point is visited when the run is short (16 points or fewer), when its values are not
    // finite, or when it spans more than four turns. The last condition also bounds the loops
    // below.
    const bool sampled = n > 16 && std::isfinite(step) && step != 0 &&
                         std::fabs(span) <= 4 * period && std::isfinite(r.a0) &&
                         std::isfinite(r.ux) && std::isfinite(r.uy) && std::isfinite(r.vx) &&
                         std::isfinite(r.vy);
    if (!sampled) {
        for (std::int32_t k = 0; k < n; ++k)
            point(k);
        return;
    }
    // x = cx + ux cos a + vx sin a is largest at atan2(vx, ux) and smallest half a turn on;
    // between those it runs one way, so the extreme points are the ones next to those angles
    // (a neighbour each side as well, for rounding) or the run's ends.
    point(0);
    point(n - 1);
    // The angle range is widened by one step, so an extreme just outside the ends still reaches an
    // in-range neighbour. point() drops indices outside 0 .. count - 1.
    const double lo = std::min(r.a0, r.a1) - std::fabs(step);
    const double hi = std::max(r.a0, r.a1) + std::fabs(step);
    const double toParam = r.degrees ? 180 / std::numbers::pi : 1;
    // atan2(vx, ux) is where x peaks and atan2(vy, uy) is where y peaks; adding half a turn gives
    // the minima. Each candidate is tried at every whole turn inside [lo, hi].
    for (const double theta : {std::atan2(r.vx, r.ux), std::atan2(r.vy, r.uy)})
        for (const double turn : {0.0, std::numbers::pi}) {
            const double t = (theta + turn) * toParam;
            for (double m = std::ceil((lo - t) / period); t + m * period <= hi; ++m) {
                // With a0 = 0 and a step of 3.6 degrees, an extreme at 90 gives k = 25, so points
                // 24, 25 and 26 are visited.
                const double k = std::round((t + m * period - r.a0) / step);
                point(k - 1), point(k), point(k + 1);
            }
        }
}

} // namespace

bool TPointList::Bounds(double (&b)[4]) const {
    TBoxer box{b};
    for (std::int32_t j = 0; j < npt_; ++j)
        if (!pts_[j].donotdraw) box.Add(pts_[j].x, pts_[j].y);
    for (std::int32_t r = 0; r < nrun_; ++r)
        RunBounds(runs_[r], box);
    return box.any;
}

TPointList::iterator TPointList::begin() const {
    iterator it;
    it.list_ = this;
    return it;
}

TPointList::iterator TPointList::end() const {
    iterator it;
    it.list_ = this;
    it.i_ = size_;
    return it;
}

Tmypoi TPointList::iterator::operator*() const {
    // r_ is the first run not yet passed. Once i_ reaches its start, points come from the run;
    // before that they come from pts_[j_].
    if (r_ < list_->nrun_) {
        const TArcRun& r = list_->runs_[r_];
        if (i_ >= r.start) return r.Point(i_ - r.start);
    }
    return FromStored(list_->pts_[j_]);
}

TPointList::iterator& TPointList::iterator::operator++() {
    // j_ advances only on stored points, and r_ moves on after a run's last point, so the
    // run-point bookkeeping in operator[] is not needed here.
    if (r_ < list_->nrun_ && i_ >= list_->runs_[r_].start) {
        const TArcRun& r = list_->runs_[r_];
        if (i_ + 1 >= r.start + r.count) ++r_;
    } else {
        ++j_;
    }
    ++i_;
    return *this;
}

const TArcRun* TPointList::iterator::RunHere() const {
    if (r_ >= list_->nrun_) return nullptr;
    const TArcRun& r = list_->runs_[r_];
    return r.start == i_ && r.count > 0 ? &r : nullptr;
}

TPointList::iterator& TPointList::iterator::SkipRestOfRun() {
    // Sets i_ to the index just past the run and moves to the next run. When the current point is
    // not in a run, nothing changes.
    if (r_ < list_->nrun_ && i_ >= list_->runs_[r_].start) {
        const TArcRun& r = list_->runs_[r_];
        i_ = std::max(i_, r.start + r.count);
        ++r_;
    }
    return *this;
}

TPointList::iterator& TPointList::iterator::Skip(std::int32_t n) {
    // Stops at size_, so Skip never moves past end().
    for (std::int32_t k = 0; k < n && i_ < list_->size_; ++k)
        ++*this;
    return *this;
}

// c.nurbs must index an existing B-spline. An ellipse takes t in radians and lies in the XY plane
// with z = 0.
TXyz TDxfDocument::CurveAt(const TDxfCurve& c, double t) const {
    if (c.kind == TDxfCurve::Spline) return nurbs_[std::size_t(c.nurbs)].At(t);
    const double co = std::cos(t), si = std::sin(t);
    return {c.cx + co * c.ux + si * c.vx, c.cy + co * c.uy + si * c.vy, 0};
}

TXyz TDxfDocument::CurveTangent(const TDxfCurve& c, double t) const {
    if (c.kind == TDxfCurve::Spline) return nurbs_[std::size_t(c.nurbs)].Tangent(t);
    const double co = std::cos(t), si = std::sin(t);
    // The derivative of C + cos t U + sin t V is -sin t U + cos t V.
    return {-si * c.ux + co * c.vx, -si * c.uy + co * c.vy, 0};
}

TPointList TDxfDocument::ps(std::int32_t k) const {
    // The list points into the pools, so it is valid only until they are rebuilt.
    const tpoly& p = polys[std::size_t(k)];
    return TPointList(pointpool_.data() + p.pt0, std::int32_t(p.npt), runpool_.data() + p.run0,
                      std::int32_t(p.nrun), p.anzp);
}

void TDxfDocument::InitOrderList() {
    order.resize(std::size_t(anzpoly));
    for (std::int32_t i = 0; i < anzpoly; ++i)
        order[std::size_t(i)] = i;
}

void TDxfDocument::LoadBytes(std::string_view bytes) {
    // When Assign fails, the text is cleared, so an empty drawing is parsed.
    if (!dxf.Assign(std::move(bytes))) dxf.Clear();
    processdxf();
}

TDxfLoadResult TDxfDocument::openfilewithname(const std::string& fname) {
    TDxfText text;
    if (!text.ReadFile(fname)) {
        processdxf(); // the previous drawing stays, parsed again
        return TDxfLoadResult::CannotRead;
    }
    // The previous text is kept so that a file without sections can be undone. Resetting parsed_
    // forces a full parse instead of re-reading only changed objects.
    TDxfText previous = std::move(dxf);
    dxf = std::move(text);
    parsed_ = false; // another text: parsed in full
    processdxf();
    if (!hassections) {
        // Not a drawing: the one shown before stays.
        dxf = std::move(previous);
        parsed_ = false;
        processdxf();
        return TDxfLoadResult::NotDxf;
    }
    // The file name changes only when the load succeeds.
    afilename = fname;
    return TDxfLoadResult::Ok;
}

std::string TDxfDocument::DecodeText(std::string_view value) const {
    bool plain = true;
    // Text with no byte from 0x80 up and no backslash needs no decoding and is returned as it is.
    for (char ch : value)
        if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\\') {
            plain = false;
            break;
        }
    if (plain) return std::string(value);
    // From version 1021, valid UTF-8 sequences are copied as they are and invalid bytes fall back
    // to the code page. Older files map every high byte through the page.
    const bool utf8 = cadver >= 1021;
    const std::uint16_t* page = DxfCodePage(dwgcodepage);
    std::string out;
    out.reserve(value.size() + 8);
    for (std::size_t i = 0; i < value.size();) {
        const char ch = value[i];
        // An escape needs seven characters and four hex digits. "\U+00B0" appends C2 B0. Bad hex
        // digits or a surrogate leave the backslash as a literal character.
        if (ch == '\\' && i + 6 < value.size() + 0 && value.size() - i >= 7 &&
            (value[i + 1] == 'U' || value[i + 1] == 'u') && value[i + 2] == '+') {
            std::uint32_t c = 0;
            bool ok = true;
            for (std::size_t k = 3; k < 7; ++k) {
                const int h = HexDigit(value[i + k]);
                ok = ok && h >= 0;
                c = c * 16 + std::uint32_t(h < 0 ? 0 : h);
            }
            if (ok && !(c >= 0xD800 && c < 0xE000)) {
                AppendUtf8(out, c);
                i += 7;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
            ++i;
            continue;
        }
        std::uint32_t c;
        const std::size_t len = utf8 ? Utf8At(value, i, c) : 0;
        if (len) {
            out.append(value.substr(i, len));
            i += len;
        } else {
            AppendUtf8(out, FromCodePage(page, b));
            ++i;
        }
    }
    return out;
}

std::string TDxfDocument::EncodeText(std::string_view text) const {
    // From version 1021 the text is already in the file's encoding.
    if (cadver >= 1021) return std::string(text);
    const std::uint16_t* page = DxfCodePage(dwgcodepage);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t c;
        std::size_t len = Utf8At(text, i, c);
        if (len == 0) { // not UTF-8: the byte as it is
            out += text[i++];
            continue;
        }
        i += len;
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        int found = -1;
        // The search keeps the first table entry equal to c.
        for (int k = 0; k < 128 && found < 0; ++k)
            if (page[k] == c) found = k;
        // This inverts FromCodePage's fallback: U+00E9 on a page where byte E9 is undefined
        // becomes byte E9.
        if (found < 0 && c < 0x100 && !page[c - 0x80]) found = int(c) - 0x80; // undefined byte
        if (found >= 0) {
            out += char(0x80 + found);
            continue;
        }
        static constexpr char hex[] = "0123456789ABCDEF";
        // Above U+FFFF the four-digit escape cannot hold the code point, so it becomes \U+FFFD.
        // U+20AC with no table entry becomes \U+20AC.
        if (c > 0xFFFF) c = 0xFFFD; // beyond the four-digit escape
        out += "\\U+";
        for (int sh = 12; sh >= 0; sh -= 4)
            out += hex[(c >> sh) & 15];
    }
    return out;
}

std::string_view KindName(const tpoly& p) {
    // The flags are checked before the kind table. A kind missing from the table gives an empty
    // name.
    if (p.isattrib) return "ATTRIB";
    if (p.isattdef) return "ATTDEF";
    if (p.isimage) return "IMAGE";
    if (p.issubdmesh) return "MESH";
    if (p.istable) return "ACAD_TABLE";
    if (p.ismleader) return "MULTILEADER";
    if (p.isotherdimension) return "DIMENSION"; // one of the kinds of dimension
    for (const TDxfKindInfo& k : dxfKinds)
        if (std::uint8_t(k.kind) == p.kind) return k.name;
    return {};
}
