#include "cam/CamGCode.h"

#include "cam/ContourSink.h"
#include "cam/ExactOffset.h"
#include "common/NumberText.h"
#include "dxf/DxfGCode.h"
#include "dxf/DxfGCodeOptionTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <thread>

namespace {

void DropNegativeZero(std::string& s) {
    if (s.empty() || s[0] != '-') return;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] != '0' && s[i] != '.') return;
    s.erase(0, 1);
}

void AppendLine(std::string& out, const std::string& line) {
    out += line;
    out += "\r\n";
}

} // namespace

bool IsCamOperation(const std::string& op) {
    return op == "outside" || op == "inside" || op == "auto" || op == "left" || op == "right";
}

std::string CamOptionsProblem(const TDxfGCodeOptions& o) {
    for (const auto& [layer, settings] : o.layersettings) {
        TDxfGCodeOptions lo = o;
        if (std::string e = ApplyLayerSettings(lo, settings); !e.empty())
            return "layer " + layer + ": " + e;
    }
    if (o.operation == "on" && o.layersettings.empty()) return {};
    if (o.operation != "on" && !IsCamOperation(o.operation))
        return "unknown operation '" + o.operation + "' (on, outside, inside, auto, left or right)";
    if (o.relativekoordinaten) return "--operation works with absolute coordinates only";
    if (o.islathe || o.islaser || !o.zoutput)
        return "--operation mills with Z: not with --lathe, --laser or --no-z";
    if (o.setstart || o.setwidth() || o.DoInvertXCoordinates || o.skalierenprozent != 100)
        return "--operation takes the drawing's own coordinates: not with --set-start, "
               "--set-width, --mirror-x or --scale";
    if (o.includewait) return "--operation does not write dwell lines";
    return {};
}

TCamWriter::TCamWriter(const TDxfGCodeOptions& o, std::string& out) : o_(o), out_(out) {
    const std::string zero = o.mainformAddAdditional0Checkchecked ? "0" : "";
    g0_ = "G" + zero + "0", g1_ = "G" + zero + "1", g2_ = "G" + zero + "2", g3_ = "G" + zero + "3";
    xl_ = o.useownaxes ? o.xaxisname : "X";
    yl_ = o.useownaxes ? o.yaxisname : "Y";
    zl_ = o.useownaxes ? o.zaxisname : "Z";
}

void TCamWriter::XY(double v, std::string& s) const {
    s.clear();
    if (o_.setnachkomma && o_.nachkomma >= 1 && o_.nachkomma <= 9 && std::fabs(v) < 1e9) {
        // Whole numbers of the last digit's unit, written by hand: to_chars is the slow part
        // of writing. A value near half a unit goes to to_chars, which rounds it exactly.
        static constexpr double units[10] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        const int digits = int(o_.nachkomma);
        const double scaled = std::fabs(v) * units[digits];
        const double frac = scaled - std::floor(scaled);
        if (std::fabs(frac - 0.5) > 1e-6) {
            auto whole = std::uint64_t(std::llround(scaled));
            char buf[48];
            char* e = buf + sizeof buf;
            char* b = e;
            for (int k = 0; k < digits; ++k, whole /= 10)
                *--b = char('0' + whole % 10);
            *--b = '.';
            do {
                *--b = char('0' + whole % 10);
                whole /= 10;
            } while (whole);
            if (std::signbit(v)) *--b = '-';
            s.assign(b, e);
            DropNegativeZero(s);
            return;
        }
    }
    if (o_.setnachkomma) {
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::fixed,
                                     int(std::min<std::uint64_t>(o_.nachkomma, 20)));
        s.assign(buf, r.ec == std::errc() ? r.ptr : buf);
    } else {
        AppendDxfNumber(s, v);
    }
    DropNegativeZero(s);
}

void TCamWriter::ZText(double z, std::string& s) {
    // Z changes seldom: the text of the last one is kept.
    if (z == zValue_ && !zText_.empty()) {
        s = zText_;
        return;
    }
    zValue_ = z;
    // Z as the plain conversion writes it (shortest form), of the value rounded as X and Y are.
    const double p = std::pow(10.0, double(std::min<std::uint64_t>(o_.nachkomma, 15)));
    if (std::fabs(z) < 1e12) z = std::round(z * p) / p;
    zText_.clear();
    AppendDxfNumber(zText_, z + 0.0);
    DropNegativeZero(zText_);
    s = zText_;
}

bool TCamWriter::Differ(const TDxfGCodeOptions& o, double z0, double z1) {
    std::string scratch;
    TCamWriter w(o, scratch);
    std::string a, b;
    w.ZText(z0, a);
    w.ZText(z1, b);
    return a != b;
}

TCamWriter::TState TCamWriter::State() const {
    return {lastX_, lastY_, lastZ_, plungeFeed_};
}

void TCamWriter::SetState(const TState& s) {
    lastX_ = s.x, lastY_ = s.y, lastZ_ = s.z;
    plungeFeed_ = s.plungeFeed;
}

void TCamWriter::Word(std::string& line, const std::string& letter, const std::string& value,
                      std::string& last) {
    if (o_.DoNotCreateDoubleCoordCheck && value == last) return;
    last = value;
    line += letter;
    line += value;
}

void TCamWriter::Write(const TMillMove& m) {
    // The last X and Y as written, read back: an arc's centre is relative to them.
    double x0 = 0, y0 = 0;
    if (m.kind == TMillMove::Arc && !o_.mainformabsolutecheckchecked) {
        std::from_chars(lastX_.data(), lastX_.data() + lastX_.size(), x0);
        std::from_chars(lastY_.data(), lastY_.data() + lastY_.size(), y0);
    }
    XY(m.x, x_);
    XY(m.y, y_);
    ZText(m.z, z_);
    std::string& line = line_;
    line.clear();
    if (m.kind == TMillMove::Arc) {
        line += m.clockwise ? g2_ : g3_;
        const std::size_t words = line.size();
        Word(line, xl_, x_, lastX_);
        Word(line, yl_, y_, lastY_);
        Word(line, zl_, z_, lastZ_);
        if (line.size() == words) return; // no move at all
        const double i = o_.mainformabsolutecheckchecked ? m.cx : m.cx - x0;
        const double j = o_.mainformabsolutecheckchecked ? m.cy : m.cy - y0;
        line += 'I';
        XY(i, word_);
        line += word_;
        line += 'J';
        XY(j, word_);
        line += word_;
    } else {
        // The control's radius compensation switched with this move, with the tool's number.
        if (m.comp == 40) line += "G40";
        if (m.comp == 41 || m.comp == 42)
            line += (m.comp == 41 ? "G41D" : "G42D") + std::to_string(o_.toolnumber);
        line += m.kind == TMillMove::Rapid ? g0_ : g1_;
        const std::size_t words = line.size();
        Word(line, xl_, x_, lastX_);
        Word(line, yl_, y_, lastY_);
        Word(line, zl_, z_, lastZ_);
        if (line.size() == words) return;
        // The plunge feed on moves into the material, the cutting feed back after them.
        if (m.kind == TMillMove::Line && o_.plungefeed > 0 && o_.plungefeed != o_.vorschub) {
            if (m.plunge && !plungeFeed_) {
                line += "F" + FormatNumber(o_.plungefeed);
                plungeFeed_ = true;
            } else if (!m.plunge && plungeFeed_) {
                line += "F" + FormatNumber(o_.vorschub);
                plungeFeed_ = false;
            }
        }
    }
    if (m.kind == TMillMove::Arc && plungeFeed_) {
        line += "F" + FormatNumber(o_.vorschub);
        plungeFeed_ = false;
    }
    AppendLine(out_, line);
}

std::vector<int> NestingDepths(const std::vector<TContour>& contours, double tolerance,
                               std::vector<int>* parents) {
    const std::size_t n = contours.size();
    struct TRing {
        std::vector<TCamPoint> pts;
        double box[4] = {0, 0, 0, 0};
        double area = 0;
    };
    std::vector<TRing> rings(n);
    double all[4] = {1e300, 1e300, -1e300, -1e300};
    std::size_t closed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!contours[i].closed) continue;
        TRing& r = rings[i];
        Box(contours[i], r.box);
        r.pts = Flatten(contours[i], tolerance);
        r.area = std::fabs(SignedArea(contours[i]));
        all[0] = std::min(all[0], r.box[0]), all[1] = std::min(all[1], r.box[1]);
        all[2] = std::max(all[2], r.box[2]), all[3] = std::max(all[3], r.box[3]);
        ++closed;
    }
    std::vector<int> depth(n, 0);
    if (parents) parents->assign(n, -1);
    if (closed < 2) return depth;
    // A grid of about one cell per contour: each contour is listed in the cells its box covers,
    // a point asks only the contours of its cell (not all pairs).
    const double w = std::max(all[2] - all[0], 1e-9), h = std::max(all[3] - all[1], 1e-9);
    const double cell = std::max(std::sqrt(w * h / double(closed)), 1e-9);
    const auto cells = [&](double extent) {
        const double c = std::floor(extent / cell) + 1;
        return std::size_t(std::isfinite(c) ? std::clamp(c, 1.0, 4096.0) : 1.0);
    };
    const std::size_t nx = cells(w), ny = cells(h);
    const auto col = [&](double x) {
        return std::min(
            nx - 1, std::size_t(std::clamp((x - all[0]) / w * double(nx), 0.0, double(nx - 1))));
    };
    const auto row = [&](double y) {
        return std::min(
            ny - 1, std::size_t(std::clamp((y - all[1]) / h * double(ny), 0.0, double(ny - 1))));
    };
    std::vector<std::vector<std::uint32_t>> grid(nx * ny);
    for (std::size_t i = 0; i < n; ++i) {
        if (!contours[i].closed) continue;
        const double* b = rings[i].box;
        for (std::size_t y = row(b[1]); y <= row(b[3]); ++y)
            for (std::size_t x = col(b[0]); x <= col(b[2]); ++x)
                grid[y * nx + x].push_back(std::uint32_t(i));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!contours[i].closed) continue;
        // A point of the contour's own: the middle of its first piece, off the corners.
        const std::vector<TCamPoint>& own = rings[i].pts;
        const TCamPoint p = own.size() > 1
                                ? TCamPoint{(own[0].x + own[1].x) / 2, (own[0].y + own[1].y) / 2}
                                : contours[i].start;
        double smallest = 1e300;
        for (const std::uint32_t j : grid[row(p.y) * nx + col(p.x)]) {
            if (j == i) continue;
            const double* b = rings[j].box;
            const double* a = rings[i].box;
            if (a[0] < b[0] || a[1] < b[1] || a[2] > b[2] || a[3] > b[3]) continue;
            if (!Inside(rings[j].pts, p)) continue;
            ++depth[i];
            // The innermost contour around it is the smallest.
            if (parents && rings[j].area < smallest)
                smallest = rings[j].area, (*parents)[i] = int(j);
        }
    }
    return depth;
}

namespace {

/// Runs f(0) ... f(n - 1) on this thread and a second one (when the machine has two cores and
/// there is enough to share); each index once, in no particular order.
template <typename F> void ParallelFor(std::size_t n, F&& f) {
    std::atomic<std::size_t> next{0};
    constexpr std::size_t chunk = 16;
    std::exception_ptr failed;
    const auto work = [&] {
        for (;;) {
            const std::size_t from = next.fetch_add(chunk);
            if (from >= n) return;
            for (std::size_t i = from; i < std::min(n, from + chunk); ++i)
                f(i);
        }
    };
    if (n < 4 * chunk || std::thread::hardware_concurrency() < 2) {
        work();
        return;
    }
    {
        std::jthread helper([&] {
            try {
                work();
            } catch (...) {
                failed = std::current_exception();
                next = n; // the other thread stops too
            }
        });
        work();
    }
    if (failed) std::rethrow_exception(failed);
}

/// "objects 3 (CIRCLE), 7 (LWPOLYLINE) and 2 more": how a message names a group of contours.
struct TCamJob {
    TOffsetSide side = TOffsetSide::Outside;
    bool cut = false;         ///< milled (else left out, with a message)
    bool grouped = false;     ///< cut together with others (by the first of its group)
    std::vector<int> group;   ///< the first of a group: the others cut with it
    std::vector<int> islands; ///< a hole: the islands in it
    std::vector<std::string> messages;
    std::vector<TCutPath> cuts;
    /// With the control's radius compensation: the paths a tool of its radius would take
    /// (telling near parts), and whether this one is offset here instead (a group).
    std::vector<TCutPath> realCuts;
    bool offsetHere = false;
};

int Find(std::vector<int>& up, int i) {
    while (up[std::size_t(i)] != i)
        i = up[std::size_t(i)] = up[std::size_t(up[std::size_t(i)])];
    return i;
}

/// Whether the paths of two contours come closer than the tool allows: they cross, or one lies
/// inside the other.
bool PathsMeet(const std::vector<TCutPath>& a, const std::vector<TCutPath>& b, double tolerance) {
    const auto box = [](const TCutPath& x) {
        std::array<double, 4> r;
        double q[4];
        Box(x.path, q);
        std::copy(q, q + 4, r.begin());
        return r;
    };
    const auto holds = [](const std::array<double, 4>& r, TCamPoint p) {
        return p.x >= r[0] && p.x <= r[2] && p.y >= r[1] && p.y <= r[3];
    };
    std::vector<std::array<double, 4>> ba, bb;
    for (const TCutPath& x : a)
        ba.push_back(box(x));
    for (const TCutPath& y : b)
        bb.push_back(box(y));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) {
            const auto &p = ba[i], &q = bb[j];
            if (p[0] > q[2] || q[0] > p[2] || p[1] > q[3] || q[1] > p[3]) continue;
            if (LoopsCross(a[i].path, b[j].path)) return true;
        }
    // No crossing: one inside the other, or apart. Only a loop whose box holds the point can.
    const auto inside = [&](const std::vector<TCutPath>& outer,
                            const std::vector<std::array<double, 4>>& boxes, TCamPoint p) {
        bool in = false;
        for (std::size_t i = 0; i < outer.size(); ++i)
            if (holds(boxes[i], p) && Inside(Flatten(outer[i].path, tolerance), p)) in = !in;
        return in;
    };
    // Every loop asked: a part may sit in another's hole yet around one of its loops.
    for (const TCutPath& y : b)
        if (inside(a, ba, y.path.start)) return true;
    for (const TCutPath& x : a)
        if (inside(b, bb, x.path.start)) return true;
    return false;
}

} // namespace

namespace {

/// The tool in the spindle so far.
struct TToolState {
    bool started = false; ///< anything cut yet
    std::uint64_t number = 0;
    double speed = 0;
};

/// Mills `contours` with the options `o` (their operation, tool, depths, tabs), appending the
/// program lines to `t` and the messages to `prog`.
void MillContours(std::vector<TContour>& contours, const TDxfGCodeOptions& o, TCamProgram& prog,
                  std::string& t, TToolState& tool) {
    // Inner contours before those around them: a part is cut free only after its holes. The
    // nesting, reordered with them, also tells `auto` its holes and their islands.
    const std::size_t n = contours.size();
    std::vector<int> depth, parent;
    {
        std::vector<int> up;
        const std::vector<int> nest = NestingDepths(contours, o.tolerance, &up);
        std::vector<std::size_t> idx(n), where(n);
        for (std::size_t i = 0; i < n; ++i)
            idx[i] = i;
        std::stable_sort(idx.begin(), idx.end(),
                         [&](std::size_t a, std::size_t b) { return nest[a] > nest[b]; });
        std::vector<TContour> sorted;
        sorted.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            sorted.push_back(std::move(contours[idx[k]]));
            where[idx[k]] = k;
        }
        contours.swap(sorted);
        if (o.operation == "auto") {
            depth.resize(n), parent.resize(n);
            for (std::size_t k = 0; k < n; ++k) {
                depth[k] = nest[idx[k]];
                const int u = up[idx[k]];
                parent[k] = u >= 0 ? int(where[std::size_t(u)]) : -1;
            }
        }
    }
    TMillOptions mo;
    // Along the line: the path at no distance, on the line's left (open lines too).
    const bool on = o.operation == "on";
    mo.toolRadius = on ? 0 : o.tooldiameter / 2;
    mo.safe = o.sicher;
    mo.top = o.top;
    mo.depth = o.tiefe;
    mo.stepDown = o.stepdown;
    mo.rampAngle = o.rampangle;
    mo.tabCount = int(std::min<std::uint64_t>(o.tabs, 10000));
    mo.tabSpacing = o.tabspacing;
    mo.tabWidth = o.tabwidth;
    mo.tabHeight = o.tabheight;
    mo.leadIn = o.leadinradius;
    mo.leadOut = o.leadoutradius;
    mo.climb = o.climb;
    mo.tolerance = o.tolerance;
    // The control offsets the tool: the paths are the contours themselves.
    const bool comp = o.cuttercomp && !on;
    if (comp) mo.compRadius = mo.toolRadius, mo.toolRadius = 0;

    // The tool's own radius (the control's, with its radius compensation), and the options
    // of paths offset here by it.
    const double radius = comp ? mo.compRadius : mo.toolRadius;
    TMillOptions real = mo;
    real.toolRadius = radius, real.compRadius = 0;
    std::vector<TCamJob> jobs(n);
    const bool sides = on || o.operation == "left" || o.operation == "right";
    for (std::size_t i = 0; i < n; ++i) {
        const TContour& c = contours[i];
        TCamJob& job = jobs[i];
        if (sides) {
            job.side = o.operation == "right" ? TOffsetSide::Right : TOffsetSide::Left;
        } else if (!c.closed) {
            job.messages.push_back(c.name + ": an open contour has no outside or inside: left "
                                            "out (--operation left or right cuts beside it)");
            continue;
        } else if (o.operation == "inside" || (o.operation == "auto" && depth[i] % 2 == 1)) {
            job.side = TOffsetSide::Inside;
        }
        job.cut = true;
    }
    // Islands belong to the hole right around them: the hole's path keeps clear of them and
    // cuts around them (cut on their own, they could cut into the hole's wall). With the
    // control's radius compensation too: such a hole is offset here (a control compensating
    // the hole and its island apart could cut into the island).
    if (o.operation == "auto")
        for (std::size_t i = 0; i < n; ++i)
            if (jobs[i].cut && depth[i] % 2 == 0 && parent[i] >= 0 &&
                jobs[std::size_t(parent[i])].side == TOffsetSide::Inside) {
                jobs[std::size_t(parent[i])].islands.push_back(int(i));
                jobs[i].grouped = true;
            }
    // Each contour on its own first (in parallel: they do not depend on each other).
    ParallelFor(n, [&](std::size_t i) {
        TCamJob& job = jobs[i];
        if (job.cut && !job.grouped && job.islands.empty()) {
            if (comp) {
                // The contour itself, turned as the offsets come: closed ones counter-clockwise
                // (a closed contour's left and right are its inside and outside).
                TContour p = contours[i];
                TOffsetSide s = job.side;
                const bool ccw = SignedArea(p) > 0;
                if (p.closed && (s == TOffsetSide::Left || s == TOffsetSide::Right))
                    s = (s == TOffsetSide::Left) == ccw ? TOffsetSide::Inside
                                                        : TOffsetSide::Outside;
                // A control follows a closed contour only where its offset keeps every piece
                // (none vanishes in a corner tighter than the tool, the tool fits): else the
                // path is offset here.
                // It is entered square onto the middle of its longest line and goes on a
                // radius and a half past it: the half line must hold that (a control reaches
                // the path a radius along it).
                double longest = -1;
                TCamPoint from = p.start;
                for (const TContourSegment& g : p.segments) {
                    if (!g.arc) longest = std::max(longest, std::hypot(g.x - from.x, g.y - from.y));
                    from = {g.x, g.y};
                }
                TContour loop;
                if (p.closed && ((longest >= 0 && longest < 3 * radius) ||
                                 !ExactOffset(p, radius, s == TOffsetSide::Outside, loop))) {
                    job.offsetHere = true;
                    job.messages.push_back(p.name + ": tighter than the tool somewhere: offset "
                                                    "here, without the control's radius "
                                                    "compensation");
                    job.cuts = CutPaths(contours[i], job.side, real, job.messages);
                } else {
                    if (p.closed && !ccw) p = Reversed(p);
                    TOffsetResult r;
                    r.paths.push_back(std::move(p));
                    job.cuts = OrientCuts(std::move(r), contours[i], s, mo, job.messages);
                }
            } else {
                job.cuts = CutPaths(contours[i], job.side, mo, job.messages);
            }
        }
    });
    if (comp && !sides)
        ParallelFor(n, [&](std::size_t i) {
            TCamJob& job = jobs[i];
            std::vector<std::string> none;
            if (job.cut && !job.grouped && job.side == TOffsetSide::Outside && !job.cuts.empty())
                job.realCuts =
                    job.offsetHere ? job.cuts : CutPaths(contours[i], job.side, real, none);
        });
    if (!sides && radius > 0) {
        // Parts of one level whose paths meet are cut around together: their paths would cut
        // into each other (a control compensating each alone would too: such a group is
        // offset here). Candidates by boxes swept along x, then the paths themselves.
        std::vector<int> up(n);
        std::vector<std::array<double, 4>> boxes(n);
        std::vector<int> order;
        for (std::size_t i = 0; i < n; ++i) {
            up[i] = int(i);
            if (!jobs[i].cut || jobs[i].grouped || jobs[i].side != TOffsetSide::Outside ||
                jobs[i].cuts.empty())
                continue;
            double b[4];
            Box(contours[i], b);
            const double grow = radius + mo.tolerance;
            boxes[i] = {b[0] - grow, b[1] - grow, b[2] + grow, b[3] + grow};
            order.push_back(int(i));
        }
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return boxes[std::size_t(a)][0] < boxes[std::size_t(b)][0];
        });
        for (std::size_t x = 0; x < order.size(); ++x) {
            const std::size_t a = std::size_t(order[x]);
            for (std::size_t y = x + 1; y < order.size(); ++y) {
                const std::size_t b = std::size_t(order[y]);
                if (boxes[b][0] > boxes[a][2]) break;
                if (boxes[b][1] > boxes[a][3] || boxes[a][1] > boxes[b][3]) continue;
                if (!depth.empty() && depth[a] != depth[b]) continue;
                if (Find(up, int(a)) == Find(up, int(b))) continue;
                if (!PathsMeet(comp ? jobs[a].realCuts : jobs[a].cuts,
                               comp ? jobs[b].realCuts : jobs[b].cuts, mo.tolerance / 10))
                    continue;
                up[std::size_t(Find(up, int(b)))] = Find(up, int(a));
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const int root = Find(up, int(i));
            if (root == int(i)) continue;
            jobs[i].grouped = true;
            jobs[std::size_t(root)].group.push_back(int(i));
        }
        // The group is cut where its first member comes in the walk.
        for (std::size_t i = 0; i < n; ++i) {
            if (jobs[i].group.empty()) continue;
            std::vector<int> members = jobs[i].group;
            members.push_back(int(i));
            std::sort(members.begin(), members.end());
            jobs[i].group.clear();
            TCamJob& first = jobs[std::size_t(members[0])];
            first.grouped = false;
            for (std::size_t k = 1; k < members.size(); ++k) {
                jobs[std::size_t(members[k])].grouped = true;
                first.group.push_back(members[k]);
            }
        }
    }
    // Groups and holes with islands: the area they make, offset as one.
    std::vector<int> joint;
    for (std::size_t i = 0; i < n; ++i)
        if (jobs[i].cut && !jobs[i].grouped && (!jobs[i].group.empty() || !jobs[i].islands.empty()))
            joint.push_back(int(i));
    ParallelFor(joint.size(), [&](std::size_t k) {
        const std::size_t i = std::size_t(joint[k]);
        TCamJob& job = jobs[i];
        std::vector<const TContour*> outlines{&contours[i]}, islands;
        for (const int g : job.group)
            outlines.push_back(&contours[std::size_t(g)]);
        for (const int g : job.islands)
            islands.push_back(&contours[std::size_t(g)]);
        std::string name = contours[i].name;
        if (outlines.size() > 1) {
            name = NamesOf(outlines);
            job.messages.push_back(name + ": closer together than the tool's diameter (" +
                                   FormatNumber(2 * mo.toolRadius) + "): cut around as one");
        }
        job.messages.erase(std::remove_if(job.messages.begin(), job.messages.end(),
                                          [&](const std::string& m) {
                                              return m.find("does not fit") != std::string::npos;
                                          }),
                           job.messages.end());
        if (comp) {
            job.offsetHere = true;
            job.messages.push_back(name + ": offset here, without the control's radius "
                                          "compensation");
        }
        job.cuts = OrientCuts(
            OffsetArea(outlines, islands, radius, job.side, mo.tolerance, name, contours[i].object),
            contours[i], job.side, comp ? real : mo, job.messages);
    });

    TCamWriter writer(o, t);
    // Milled and written in blocks (in parallel), joined in the walk's order. Every path starts
    // with a travel move and a plunge: from the plunge on, what its lines say no longer depends
    // on the lines before (the last words and the feed are set by it), so each path's lines
    // after the plunge are written on their own and only the first two in order.
    constexpr std::size_t block = 1024;
    struct TBlockItem {
        std::vector<TMillMove> moves;
        std::string text;         ///< the lines after the plunge
        TCamWriter::TState state; ///< the writer's after them
        bool written = false;     ///< text holds them
    };
    std::vector<TBlockItem> items(std::min(n, block));
    for (std::size_t from = 0; from < n; from += block) {
        const std::size_t to = std::min(n, from + block);
        ParallelFor(to - from, [&](std::size_t k) {
            TCamJob& job = jobs[from + k];
            TBlockItem& item = items[k];
            item.moves.clear();
            item.text.clear();
            item.written = false;
            if (!job.cut || job.grouped) return;
            for (const TCutPath& cut : job.cuts)
                MillPath(cut, contours[from + k], job.offsetHere ? real : mo, item.moves,
                         job.messages);
            job.cuts = {};
            job.realCuts = {};
            const std::vector<TMillMove>& mv = item.moves;
            if (mv.size() < 3 || mv[0].kind != TMillMove::Rapid || mv[1].kind != TMillMove::Line ||
                !mv[1].plunge || !TCamWriter::Differ(o, mv[0].z, mv[1].z))
                return;
            TCamWriter own(o, item.text);
            own.Write(mv[0]);
            own.Write(mv[1]);
            item.text.clear();
            for (std::size_t m = 2; m < mv.size(); ++m)
                own.Write(mv[m]);
            item.state = own.State();
            item.written = true;
        });
        for (std::size_t i = from; i < to; ++i) {
            for (std::string& m : jobs[i].messages)
                prog.messages.push_back(std::move(m));
            const TBlockItem& item = items[i - from];
            if (item.moves.empty()) continue;
            // A tool change before the first cut, and again where the tool or its speed
            // changes from layer to layer.
            if (o.toolchange &&
                (!tool.started || tool.number != o.toolnumber || tool.speed != o.spindlespeed)) {
                if (tool.started) AppendLine(t, "M5");
                AppendLine(t, "T" + std::to_string(o.toolnumber) + "M6");
                AppendLine(t, "S" + FormatNumber(o.spindlespeed) + "M3");
                tool.number = o.toolnumber, tool.speed = o.spindlespeed;
            }
            tool.started = true;
            if (item.written) {
                writer.Write(item.moves[0]);
                writer.Write(item.moves[1]);
                t += item.text;
                writer.SetState(item.state);
            } else {
                for (const TMillMove& m : item.moves)
                    writer.Write(m);
            }
        }
    }
}

/// The layer an object of the walk is cut on: its own, or for one on layer 0 in a block the
/// insert's it is drawn through.
const std::string& LayerOf(const TDxfDocument& doc, const TContour& c) {
    static const std::string none;
    if (c.object < 0 || std::size_t(c.object) >= doc.polys.size()) return none;
    const std::string& own = doc.polys[std::size_t(c.object)].layer;
    if (own == "0" && c.top >= 0 && c.top != c.object && std::size_t(c.top) < doc.polys.size())
        return doc.polys[std::size_t(c.top)].layer;
    return own;
}

/// The operation the order list gives the object of contour `c` (or the insert it is drawn
/// through), null when it has none of its own.
const char* ObjectOperation(const TDxfDocument& doc, const TContour& c) {
    const auto own = [&](std::int32_t k) -> const char* {
        if (k < 0 || std::size_t(k) >= doc.polys.size()) return nullptr;
        const std::uint8_t op = doc.polys[std::size_t(k)].camop;
        return op >= 1 && op <= objectOperations.size() ? objectOperations[op - 1] : nullptr;
    };
    if (const char* top = c.top != c.object ? own(c.top) : nullptr) return top;
    return own(c.object);
}

/// Layer names as CAD programs compare them: without case (ASCII letters) and outer spaces.
bool SameLayer(std::string_view a, std::string_view b) {
    const auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    };
    a = trim(a), b = trim(b);
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

TCamProgram MakeCamGCode(const TDxfDocument& doc, int tab, const TDxfGCodeOptions& o) {
    TCamProgram prog;
    std::string& t = prog.text;
    for (const std::string& line : SplitTextLines(o.insertbegin))
        AppendLine(t, line);
    if (!o.donotaddg90) AppendLine(t, "G90");
    if (o.unitsfromdrawing && (doc.insunits == 1 || doc.insunits == 4))
        AppendLine(t, doc.insunits == 1 ? "G20" : "G21");
    if (!o.donotaddvorschub) AppendLine(t, "F" + FormatNumber(o.vorschub));
    const std::string zl = o.useownaxes ? o.zaxisname : "Z";
    AppendLine(t, "G0" + zl + FormatNumber(o.sicher));
    const std::size_t header = t.size();

    TContourSink sink(doc, o);
    DrawTab(doc, tab, sink);
    std::vector<TContour>& contours = sink.Contours();

    TToolState tool;
    bool byObject = false;
    for (const TContour& c : contours)
        byObject = byObject || ObjectOperation(doc, c) != nullptr;
    if (o.layersettings.empty() && !byObject) {
        // An outline drawn as separate lines and arcs is one contour.
        JoinOpenContours(contours, o.tolerance);
        MillContours(contours, o, prog, t, tool);
    } else {
        // Layer by layer, in the order the layers first come in the walk, and apart within a
        // layer the objects the order list gives an operation of their own; each part's
        // contours in their own order.
        std::vector<TDxfGCodeOptions> parts;
        std::vector<std::pair<std::string, const char*>> partKey; // layer, object's operation
        std::vector<std::vector<TContour>> partContours;
        for (TContour& c : contours) {
            const std::string& layer = LayerOf(doc, c);
            const char* own = ObjectOperation(doc, c);
            std::size_t k = 0;
            while (k < partKey.size() &&
                   !(SameLayer(partKey[k].first, layer) && partKey[k].second == own))
                ++k;
            if (k == partKey.size()) {
                partKey.emplace_back(layer, own);
                TDxfGCodeOptions lo = o;
                lo.layersettings.clear();
                for (const auto& [name, settings] : o.layersettings)
                    if (SameLayer(name, layer)) ApplyLayerSettings(lo, settings);
                if (own) lo.operation = own; // the order list's word over the layer's
                parts.push_back(std::move(lo));
                partContours.emplace_back();
            }
            partContours[k].push_back(std::move(c));
        }
        // Each layer's outlines joined from their pieces; layers whose contours lie inside
        // others' first (by the least nested contour of each, then the most): holes before the
        // outline around them, so that a part is not cut free before its holes are.
        for (std::vector<TContour>& part : partContours)
            JoinOpenContours(part, o.tolerance);
        std::vector<int> least(parts.size(), INT32_MAX), most(parts.size(), 0);
        {
            std::vector<TContour> all;
            std::vector<std::size_t> partOf;
            for (std::size_t k = 0; k < parts.size(); ++k)
                for (const TContour& c : partContours[k])
                    if (c.closed) all.push_back(c), partOf.push_back(k);
            const std::vector<int> depth = NestingDepths(all, o.tolerance);
            for (std::size_t i = 0; i < all.size() && i < depth.size(); ++i) {
                least[partOf[i]] = std::min(least[partOf[i]], depth[i]);
                most[partOf[i]] = std::max(most[partOf[i]], depth[i]);
            }
        }
        std::vector<std::size_t> order(parts.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int la = least[a] == INT32_MAX ? 0 : least[a];
            const int lb = least[b] == INT32_MAX ? 0 : least[b];
            return la != lb ? la > lb : most[a] > most[b];
        });
        for (const std::size_t k : order)
            if (parts[k].operation != "none")
                MillContours(partContours[k], parts[k], prog, t, tool);
    }
    const bool started = tool.started;
    prog.cut = started && t.size() > header;
    AppendLine(t, "G0" + zl + FormatNumber(o.sicher));
    if (o.toolchange) {
        AppendLine(t, "M5");
        AppendLine(t, "M30");
    }
    for (const std::string& line : SplitTextLines(o.insertend))
        AppendLine(t, line);
    return prog;
}

std::string ApplyLayerSettings(TDxfGCodeOptions& o, const std::vector<std::string>& settings) {
    for (const std::string& s : settings) {
        const std::size_t eq = s.find('=');
        if (eq == std::string::npos || eq == 0) return "'" + s + "' is not KEY=VALUE";
        const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
        const auto yes = [&](bool& flag) -> std::string {
            if (value == "yes" || value == "1" || value == "true")
                flag = true;
            else if (value == "no" || value == "0" || value == "false")
                flag = false;
            else
                return "bad value '" + value + "' for " + key + " (yes or no)";
            return {};
        };
        if (key == "cut") {
            bool cut = true;
            if (std::string e = yes(cut); !e.empty()) return e;
            if (!cut) o.operation = "none";
            continue;
        }
        if (key == "climb" || key == "tool-change") {
            if (std::string e = yes(key == "climb" ? o.climb : o.toolchange); !e.empty()) return e;
            continue;
        }
        if (key == "operation" && value != "on" && value != "none" && !IsCamOperation(value))
            return "unknown operation '" + value +
                   "' (on, outside, inside, auto, left, right or "
                   "none)";
        static constexpr std::string_view keys[] = {
            "operation",      "tool-diameter",   "top",
            "depth",          "step-down",       "feed",
            "plunge-feed",    "ramp-angle",      "tabs",
            "tab-spacing",    "tab-width",       "tab-height",
            "lead-in-radius", "lead-out-radius", "tool-number",
            "spindle"};
        if (std::find(std::begin(keys), std::end(keys), key) == std::end(keys))
            return "unknown layer setting '" + key + "'";
        const std::vector<std::string> args{"--" + key, value};
        std::size_t i = 0;
        std::string error;
        if (ParseOption(dxfGCodeOptions, args, i, o, error) != TOptionParse::Done)
            return error.empty() ? "bad value '" + value + "' for " + key : error;
    }
    return {};
}
