// The boundary of a HATCH: polyline paths with bulges, and edge paths of lines, circular and
// elliptic arcs and splines, each loop closed on itself.

#include "dxf/DxfReaderImpl.h"

#include <algorithm>
#include <cmath>

using namespace dxfread;

namespace {

/// Ends of edges closer than this (relative to their size) meet.
bool Meets(const TStoredPoint& a, const TStoredPoint& b) {
    const double scale = std::max({1.0, std::fabs(a.x), std::fabs(a.y)});
    return std::fabs(a.x - b.x) <= 1e-9 * scale && std::fabs(a.y - b.y) <= 1e-9 * scale;
}

TStoredPoint Vertex(double x, double y, double bulge = 0) {
    TStoredPoint q;
    q.x = x, q.y = y, q.bulge = bulge;
    return q;
}

/// The edge's points reversed: each bulge moves to the segment's new start and turns sign.
void Reverse(std::vector<TStoredPoint>& e) {
    std::reverse(e.begin(), e.end());
    for (std::size_t i = 0; i + 1 < e.size(); ++i)
        e[i].bulge = -e[i + 1].bulge;
    if (!e.empty()) e.back().bulge = 0;
}

} // namespace

void TDxfReader::HatchGroup(tpoly&, TDxfKind) {
    double v;
    std::int32_t iv;
    THatchState& h = hatch_;
    if (h.stopped) {
        // After the boundary: the pattern's line families and a gradient's colours.
        switch (code_) {
        case 53:
            if (Real(v) && pattern_.size() < 10000) {
                TDxfPatternLine& l = pattern_.emplace_back();
                l.dx = std::cos(v * pi / 180), l.dy = std::sin(v * pi / 180);
            }
            break;
        case 43:
        case 44:
        case 45:
        case 46:
            if (!pattern_.empty() && Real(v)) {
                TDxfPatternLine& l = pattern_.back();
                (code_ == 43 ? l.bx : code_ == 44 ? l.by : code_ == 45 ? l.ox : l.oy) = v;
            }
            break;
        case 49:
            if (!pattern_.empty() && Real(v) && pattern_.back().dashes.size() < 64)
                pattern_.back().dashes.push_back(float(v));
            break;
        case 450:
            h.gradient = Int(iv) && iv == 1;
            break;
        case 421:
            if (h.gradient && h.gradientColour < 0 && Int(iv)) h.gradientColour = iv & 0xFFFFFF;
            break;
        default:
            break;
        }
        return;
    }
    // Before the first path (code 91) only the elevation point and the pattern name come.
    if (!h.inBoundary) {
        if (code_ == 91)
            h.inBoundary = true;
        else if (code_ == 70 && s_.hatchfill < 0)
            Int(s_.hatchfill);
        return;
    }
    switch (code_) {
    case 92: // a new loop: its path type flags
        EndHatchLoop();
        iv = 0;
        Int(iv);
        h.polyPath = (iv & 2) != 0;
        h.textbox = (iv & 8) != 0;
        h.inLoop = true;
        return;
    case 75:
    case 76:
    case 98:
        EndHatchLoop();
        h.stopped = true;
        return;
    default:
        break;
    }
    if (!h.inLoop || h.sources) return;
    if (h.polyPath) {
        switch (code_) {
        case 10: {
            TStoredPoint q = Vertex(X(), 0);
            q.linex = ValueLine();
            loop_.push_back(q);
        } break;
        case 20:
            if (!loop_.empty() && Real(v)) loop_.back().y = v, loop_.back().liney = ValueLine();
            break;
        case 42:
            if (!loop_.empty() && Real(v)) loop_.back().bulge = v;
            break;
        case 97:
            h.sources = true; // source objects: handles only
            break;
        default:
            break;
        }
        return;
    }
    // Edge path.
    if (code_ == 72) {
        EndHatchEdge();
        h.edge = Int(iv) ? iv : 0;
        h.ex0 = h.ey0 = h.ex1 = h.ey1 = h.r = h.a0 = h.a1 = 0;
        h.ratio = 1;
        h.ccw = true;
        h.fitCount = -1;
        h.tan0 = h.tan1 = false;
        h.degree = 3;
        h.rational = false;
        ctrl_.clear();
        fit_.clear();
        knots_.clear();
        weights_.clear();
        return;
    }
    if (code_ == 97) {
        // A spline edge's fit-point count, or after the last edge the count of source objects:
        // the next group tells them apart.
        const int next = PeekCode();
        const bool fitCount = h.edge == 4 && h.fitCount < 0 &&
                              (next == 11 || next == 12 || next == 13 || next == 72 || next == 97);
        if (fitCount) {
            h.fitCount = Int(iv) ? iv : 0;
        } else {
            EndHatchEdge();
            h.sources = true;
        }
        return;
    }
    switch (h.edge) {
    case 1: // line: start 10/20, end 11/21
    case 2: // circular arc: centre 10/20
    case 3: // elliptic arc: centre 10/20, major axis 11/21
        switch (code_) {
        case 10:
            Real(h.ex0);
            break;
        case 20:
            Real(h.ey0);
            break;
        case 11:
            Real(h.ex1);
            break;
        case 21:
            Real(h.ey1);
            break;
        case 40:
            Real(h.edge == 2 ? h.r : h.ratio);
            break;
        case 50:
            Real(h.a0);
            break;
        case 51:
            Real(h.a1);
            break;
        case 73:
            if (Int(iv)) h.ccw = iv != 0;
            break;
        default:
            break;
        }
        break;
    case 4: // spline
        switch (code_) {
        case 94:
            Int(h.degree);
            break;
        case 73:
            if (Int(iv)) h.rational = iv != 0;
            break;
        case 40:
            if (Real(v)) knots_.push_back(v);
            break;
        case 42:
            if (Real(v)) weights_.push_back(v);
            break;
        case 10:
            ctrl_.push_back({X(), 0, 0});
            break;
        case 20:
            if (!ctrl_.empty() && Real(v)) ctrl_.back().y = v;
            break;
        case 11:
            fit_.push_back({X(), 0, 0});
            break;
        case 21:
            if (!fit_.empty() && Real(v)) fit_.back().y = v;
            break;
        case 12:
            Real(h.t0x), h.tan0 = true;
            break;
        case 22:
            Real(h.t0y);
            break;
        case 13:
            Real(h.t1x), h.tan1 = true;
            break;
        case 23:
            Real(h.t1y);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

int TDxfReader::PeekCode() const {
    if (pos_ >= n_) return noCode;
    const std::string_view c = Trim(t_[pos_]);
    int code = 0;
    auto res = std::from_chars(c.data(), c.data() + c.size(), code);
    return res.ec == std::errc() && res.ptr == c.data() + c.size() && !c.empty() ? code : noCode;
}

void TDxfReader::EndHatchEdge() {
    THatchState& h = hatch_;
    const int kind = h.edge;
    h.edge = 0;
    edge_.clear();
    switch (kind) {
    case 1:
        edge_.push_back(Vertex(h.ex0, h.ey0));
        edge_.push_back(Vertex(h.ex1, h.ey1));
        break;
    case 2: {
        if (!(h.r > 0) || !std::isfinite(h.r)) return;
        // Clockwise arcs keep their angles mirrored (360 - angle) in the file.
        double a0 = h.a0, a1 = h.a1;
        if (!h.ccw) a0 = -a0, a1 = -a1;
        double sweep = h.ccw ? a1 - a0 : a0 - a1; // degrees, in the arc's own direction
        if (!(sweep > 0)) sweep += 360;
        if (sweep > 360) sweep = 360;
        const double turn = h.ccw ? 1 : -1;
        // A bulge describes less than a full turn: a circle is two halves.
        const int parts = sweep > 359.999999 ? 2 : 1;
        const double step = sweep / parts;
        for (int i = 0; i <= parts; ++i) {
            const double a = (a0 + turn * step * i) * pi / 180;
            const double bulge = i < parts ? turn * std::tan(step * pi / 180 / 4) : 0;
            edge_.push_back(Vertex(h.ex0 + h.r * std::cos(a), h.ey0 + h.r * std::sin(a), bulge));
        }
    } break;
    case 3: {
        const double mx = h.ex1, my = h.ey1;
        if (!(std::hypot(mx, my) > 0) || !std::isfinite(mx) || !std::isfinite(my)) return;
        // Edge angles are angles, not parameters: the parameter of angle a on the ellipse.
        const double ratio = h.ratio != 0 && std::isfinite(h.ratio) ? h.ratio : 1;
        const auto param = [&](double deg) {
            const double a = deg * pi / 180;
            return std::atan2(std::sin(a) / ratio, std::cos(a));
        };
        double s = h.a0, e = h.a1;
        if (!h.ccw) s = 360 - h.a1, e = 360 - h.a0; // mirrored, as for circular arcs
        double t0 = param(s), t1 = param(e);
        const bool full = std::fabs(std::fabs(e - s) - 360) < 1e-9;
        if (full)
            t1 = t0 + 2 * pi;
        else if (!(t1 > t0))
            t1 += 2 * pi;
        hatchCurve_.kind = THatchCurve::Ellipse;
        hatchCurve_.cx = h.ex0, hatchCurve_.cy = h.ey0;
        hatchCurve_.ux = mx, hatchCurve_.uy = my;
        hatchCurve_.vx = -my * ratio, hatchCurve_.vy = mx * ratio;
        hatchCurve_.t0 = t0, hatchCurve_.t1 = t1;
        SampleHatchCurve();
        if (!h.ccw) ReverseEdge();
    } break;
    case 4: {
        hatchCurve_.kind = THatchCurve::Spline;
        hatchCurve_.degree = h.degree;
        if (ctrl_.size() < 2 && fit_.size() < 2) return;
        hatchCurve_.tan0 = h.tan0 && (h.t0x != 0 || h.t0y != 0);
        hatchCurve_.tan1 = h.tan1 && (h.t1x != 0 || h.t1y != 0);
        hatchCurve_.t0x = h.t0x, hatchCurve_.t0y = h.t0y;
        hatchCurve_.t1x = h.t1x, hatchCurve_.t1y = h.t1y;
        if (!h.rational) weights_.clear();
        SampleHatchCurve();
    } break;
    default:
        return;
    }
    // Joined to the loop: an edge stored the other way round is turned; a gap is bridged by
    // a straight line, as CAD programs draw it.
    if (edge_.size() < 2) return;
    if (!loop_.empty() && !Meets(loop_.back(), edge_.front()) && Meets(loop_.back(), edge_.back()))
        ReverseEdge();
    if (!loop_.empty() && Meets(loop_.back(), edge_.front())) {
        loop_.back().bulge = edge_.front().bulge;
        loop_.back().curve = edge_.front().curve;
        loop_.insert(loop_.end(), edge_.begin() + 1, edge_.end());
    } else {
        loop_.insert(loop_.end(), edge_.begin(), edge_.end());
    }
}

void TDxfReader::SampleHatchCurve() {
    const THatchCurve& c = hatchCurve_;
    if (c.kind == THatchCurve::Ellipse) {
        constexpr int n = 100;
        TDxfCurve curve;
        curve.kind = TDxfCurve::Ellipse;
        curve.cx = c.cx, curve.cy = c.cy, curve.ux = c.ux, curve.uy = c.uy;
        curve.vx = c.vx, curve.vy = c.vy;
        curve.t0 = c.t0, curve.t1 = c.t1;
        curve.samples = n;
        for (int i = 0; i <= n; ++i) {
            const double t = i == n ? c.t1 : c.t0 + (c.t1 - c.t0) * i / n;
            edge_.push_back(Vertex(c.cx + std::cos(t) * c.ux + std::sin(t) * c.vx,
                                   c.cy + std::cos(t) * c.uy + std::sin(t) * c.vy));
        }
        edge_.front().curve = std::int32_t(d_.curves_.size());
        d_.curves_.push_back(curve);
        return;
    }
    TNurbs spline;
    if (ctrl_.size() >= 2) {
        spline = MakeNurbs(ctrl_, c.degree, knots_, weights_);
    } else {
        const TXyz t0{c.t0x, c.t0y, 0}, t1{c.t1x, c.t1y, 0};
        spline = CadFitPointSpline(fit_, c.tan0 ? &t0 : nullptr, c.tan1 ? &t1 : nullptr);
    }
    if (!spline.Valid()) return;
    d_.nurbs_.push_back(std::move(spline));
    SampleNurbs(std::int32_t(d_.nurbs_.size()) - 1, 100, edge_);
}

void TDxfReader::ReverseEdge() {
    if (edge_.empty()) return;
    const std::int32_t c = edge_.front().curve;
    edge_.front().curve = -1;
    Reverse(edge_);
    if (c >= 0) {
        edge_.front().curve = c;
        d_.curves_[std::size_t(c)].reversed = !d_.curves_[std::size_t(c)].reversed;
    }
}

void TDxfReader::EndHatchLoop() {
    THatchState& h = hatch_;
    if (!h.polyPath) EndHatchEdge();
    h.inLoop = false;
    h.sources = false;
    if (loop_.empty()) return;
    // Every loop is closed on itself: its last point is its first.
    if (loop_.size() > 1 && Meets(loop_.back(), loop_.front())) {
        const double bulge = loop_.back().bulge;
        loop_.back() = loop_.front();
        loop_.back().bulge = bulge;
        loop_.back().linex = loop_.back().liney = 0;
        loop_.back().curve = -1;
    } else {
        TStoredPoint close = loop_.front();
        close.linex = close.liney = 0;
        close.curve = -1;
        loop_.push_back(close);
    }
    loop_.back().bulge = 0;
    loop_.front().moveonly = !pts_.empty(); // each loop is a figure of its own
    hatchLoops_.push_back({pts_.size(), h.textbox});
    pts_.insert(pts_.end(), loop_.begin(), loop_.end());
    loop_.clear();
}

void TDxfReader::UnfilledTextBoxes() {
    // A text's box keeps the fill away from its text; where the other loops leave a hole
    // around it, filling it by parity would fill the box instead. Its place in the loops'
    // nesting (by their boxes: how many larger loops hold its centre) tells: inside an odd
    // number it is a hole; else it takes no part in the fill (it is still a loop of the
    // boundary).
    const std::size_t n = hatchLoops_.size();
    if (std::none_of(hatchLoops_.begin(), hatchLoops_.end(),
                     [](const auto& l) { return l.second; }))
        return;
    struct TBox {
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        double Area() const { return x1 >= x0 ? (x1 - x0) * (y1 - y0) : 0; }
    };
    std::vector<TBox> boxes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t end = i + 1 < n ? hatchLoops_[i + 1].first : pts_.size();
        for (std::size_t j = hatchLoops_[i].first; j < end; ++j) {
            const TStoredPoint& q = pts_[j];
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
            boxes[i].x0 = std::min(boxes[i].x0, q.x), boxes[i].x1 = std::max(boxes[i].x1, q.x);
            boxes[i].y0 = std::min(boxes[i].y0, q.y), boxes[i].y1 = std::max(boxes[i].y1, q.y);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!hatchLoops_[i].second || !(boxes[i].x1 >= boxes[i].x0)) continue;
        const double cx = (boxes[i].x0 + boxes[i].x1) / 2, cy = (boxes[i].y0 + boxes[i].y1) / 2;
        const double area = boxes[i].Area();
        std::size_t around = 0;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i && boxes[j].Area() > area && cx >= boxes[j].x0 && cx <= boxes[j].x1 &&
                cy >= boxes[j].y0 && cy <= boxes[j].y1)
                ++around;
        if (around % 2 == 0) det_.unfilledloops.push_back(std::int32_t(i));
    }
    if (!det_.unfilledloops.empty()) needDetails_ = true;
}
