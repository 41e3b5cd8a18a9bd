// The drawing tools' mouse state machine without a window: click sequences, snapping (and
// its index against a plain scan), the rubber band, polylines with arc segments, Escape,
// the wheel, typed coordinates.

#include "dxfeditor/DxfTools.h"

#include "CaseNames.h"
#include "common/MessageTable.h"
#include "dxf/DxfWalk.h"

#include <gtest/gtest.h>

#include <numbers>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Host that records what the tool machine asks for. It answers text requests with "Hallo" at
// height 2.5 and corner requests with `corners`.
class TRecorder : public TDxfToolHost {
public:
    std::vector<std::string> errors;
    int menus = 0;
    int corners = 6;
    std::string text = "Hallo";
    std::vector<std::int32_t> changes;
    int views = 0, cleared = 0;
    void ShowError(const std::string& t) override { errors.push_back(t); }
    void PolylineMenu(double, double) override { ++menus; }
    bool AskText(std::string& t, double& h) override {
        t = text;
        h = 2.5;
        return true;
    }
    bool AskCorners(int& n) override {
        n = corners;
        return true;
    }
    // Records the index of the first new object for each change report; the tests compare it with
    // the object count.
    void DrawingChanged(std::int32_t firstNew) override { changes.push_back(firstNew); }
    void ViewChanged() override { ++views; }
    void ClearSelection() override { ++cleared; }
};

/// A drawing at zoom 100 with no scrolling on a 800 x 500 area: drawing (x, y) is pixel
/// (x, 499 - y).
struct TBench {
    TDxfDocument doc;
    TDxfEditor ed{doc};
    TRecorder host;
    TDxfToolMachine m{ed, doc, host};
    explicit TBench(bool newer = true) {
        ed.NewDrawing(newer);
        // Screen fields: zoom 100, scroll 0/0, an 800 by 500 area.
        m.screen = {100, 0, 0, 800, 500};
    }
    // Builds a mouse event from drawing coordinates. With zoom 100 and no scroll only y flips:
    // drawing (100, 100) is pixel (100, 399).
    static TDxfMouse At(double x, double y, TDxfMouse::TButton b = TDxfMouse::Left,
                        bool ctrl = false) {
        TDxfMouse e;
        e.x = x, e.y = 499 - y; // given in drawing units
        e.button = b;
        e.ctrl = ctrl;
        return e;
    }
    // A move comes first, so the tool sees hover at the point, as a real click would, before the
    // button goes down and up.
    void Click(double x, double y, bool ctrl = false) {
        m.MouseMove(At(x, y, TDxfMouse::NoButton, ctrl));
        m.MouseDown(At(x, y, TDxfMouse::Left, ctrl));
        m.MouseUp(At(x, y, TDxfMouse::Left, ctrl));
    }
    // Right sends only a button press, because the tools react to it on press.
    void Right(double x, double y) { m.MouseDown(At(x, y, TDxfMouse::Right)); }
    void Move(double x, double y) { m.MouseMove(At(x, y)); }

    /// Group codes and values of the newest step's inserted lines.
    std::multimap<std::string, std::string> Added() const {
        std::multimap<std::string, std::string> out;
        if (ed.undos.empty()) return out;
        const taction& a = ed.undos.back().actions.back();
        for (std::int32_t i = a.start; i + 1 < a.start + a.len; i += 2) {
            std::string code(doc.dxf[std::size_t(i)]);
            code.erase(0, code.find_first_not_of(' '));
            out.emplace(code, std::string(doc.dxf[std::size_t(i + 1)]));
        }
        return out;
    }
    // Returns the value of the first "0" code, the entity name, or an empty string when nothing
    // was added.
    std::string Kind() const {
        const auto a = Added();
        const auto it = a.find("0");
        return it == a.end() ? "" : it->second;
    }
    // A missing code fails the test and returns NaN, so comparisons with it also fail.
    double Value(const std::string& code, int nth = 0) const {
        const auto a = Added();
        auto r = a.equal_range(code);
        for (auto it = r.first; it != r.second; ++it)
            if (nth-- == 0) return std::stod(it->second);
        ADD_FAILURE() << "no code " << code;
        return NAN;
    }
    std::vector<double> Values(const std::string& code) const {
        std::vector<double> v;
        const auto a = Added();
        auto r = a.equal_range(code);
        for (auto it = r.first; it != r.second; ++it)
            v.push_back(std::stod(it->second));
        return v;
    }
};

} // namespace

TEST(DxfTools, LineChainsUntilTheRightButton) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Line));
    // The tool waits armed for its first click; after that click ButtonDown turns false.
    EXPECT_TRUE(b.m.ButtonDown());
    b.Click(100, 100);
    EXPECT_TRUE(b.m.Busy());
    EXPECT_FALSE(b.m.ButtonDown()); // released after the first click
    b.Move(300, 200);
    EXPECT_GE(b.m.anzrem(), 1u); // the band to the cursor
    b.Click(300, 200);
    EXPECT_EQ(b.Kind(), "LINE");
    EXPECT_EQ(b.Value("10"), 100);
    EXPECT_EQ(b.Value("20"), 100);
    EXPECT_EQ(b.Value("11"), 300);
    EXPECT_EQ(b.Value("21"), 200);
    // The second line starts at the previous end, (300, 200), and gets its own undo step.
    b.Click(300, 50); // chains on from (300, 200)
    EXPECT_EQ(b.Value("10"), 300);
    EXPECT_EQ(b.Value("21"), 50);
    EXPECT_EQ(b.ed.undos.size(), 2u);
    // The right button ends the chain without writing, so the count stays at 2 and the band is
    // cleared.
    b.Right(10, 10);
    EXPECT_FALSE(b.m.Busy());
    EXPECT_EQ(b.m.anzrem(), 0u);
    EXPECT_EQ(b.ed.undos.size(), 2u);
    // Objects are appended: the window paints only the new one.
    EXPECT_EQ(b.host.changes.back(), b.doc.anzpoly - 1);
}

// Arcmode 1 writes XLINEs. The third click's line keeps base (10, 10), and code 11/21 holds the
// offset (10-10, 200-10) = (0, 190) as given, not scaled to unit length.
TEST(DxfTools, ConstructionLinesKeepTheirBasePoint) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Line, 1));
    b.Click(10, 10);
    b.Click(110, 60);
    EXPECT_EQ(b.Kind(), "XLINE");
    b.Click(10, 200);
    EXPECT_EQ(b.Value("10"), 10);
    EXPECT_EQ(b.Value("11"), 0);
    EXPECT_EQ(b.Value("21"), 190);
}

// `message` is the number passed to GetMessageText for the expected error.
struct TRefusalCase {
    const char* name;
    TDxfToolKind kind;
    int arcmode;
    int message;
};

class DxfToolRefusal : public testing::TestWithParam<TRefusalCase> {};

// The same tool is refused in an R12 drawing with exactly one error and no active tool, but
// accepted in a newer one.
TEST_P(DxfToolRefusal, R12DrawingsRefuseTheToolWithItsMessage) {
    TBench b(false);
    EXPECT_FALSE(b.m.SelectTool(GetParam().kind, GetParam().arcmode));
    ASSERT_EQ(b.host.errors.size(), 1u);
    EXPECT_EQ(b.host.errors[0], GetMessageText(GetParam().message));
    EXPECT_EQ(b.m.tool(), nullptr);
    TBench newer(true);
    EXPECT_TRUE(newer.m.SelectTool(GetParam().kind, GetParam().arcmode));
}

INSTANTIATE_TEST_SUITE_P(Tools, DxfToolRefusal,
                         testing::Values(TRefusalCase{"Ellipse", TDxfToolKind::Ellipse, 0, 30},
                                         TRefusalCase{"XLine", TDxfToolKind::Line, 1, 31},
                                         TRefusalCase{"Ray", TDxfToolKind::Line, 2, 51},
                                         TRefusalCase{"Spline", TDxfToolKind::Spline, 2, 28}),
                         [](const auto& info) { return CaseName(info.param.name); });

struct TClickCase {
    const char* name;
    TDxfToolKind kind;
    int arcmode;
    std::vector<std::pair<double, double>> clicks;
    const char* entity;
    std::map<std::string, double> values; ///< code -> value of its first occurrence
};

class DxfToolClicks : public testing::TestWithParam<TClickCase> {};

// No click before the last may write anything; the last writes exactly one step and leaves the
// tool idle with the band cleared.
TEST_P(DxfToolClicks, TheLastClickWritesTheObject) {
    const TClickCase& c = GetParam();
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(c.kind, c.arcmode));
    for (std::size_t i = 0; i < c.clicks.size(); ++i) {
        EXPECT_EQ(b.ed.undos.size(), 0u) << "written before click " << i;
        b.Click(c.clicks[i].first, c.clicks[i].second);
    }
    ASSERT_EQ(b.ed.undos.size(), 1u);
    EXPECT_EQ(b.Kind(), c.entity);
    for (const auto& [code, v] : c.values)
        EXPECT_NEAR(b.Value(code), v, 1e-9) << code;
    EXPECT_FALSE(b.m.Busy());
    EXPECT_EQ(b.m.anzrem(), 0u);
}

// Worked values: centre/radius gives hypot(30, 40) = 50, and diameter mode takes the same 50 as a
// diameter, so 25. Two points (100,100)-(200,100) give centre 150 and radius 50. The three points
// (100,200), (200,300), (300,200) lie on the circle of radius 100 around (200,200), and the arc
// runs through them from 0 to 180 degrees. For centre/start/end the end click (200,350) only sets
// the 90-degree direction.
INSTANTIATE_TEST_SUITE_P(
    Tools, DxfToolClicks,
    testing::Values(TClickCase{"CircleCentreRadius",
                               TDxfToolKind::Circle,
                               0,
                               {{200, 200}, {230, 240}},
                               "CIRCLE",
                               {{"10", 200}, {"20", 200}, {"40", 50}}},
                    TClickCase{"CircleDiameter",
                               TDxfToolKind::Circle,
                               2,
                               {{200, 200}, {230, 240}},
                               "CIRCLE",
                               {{"10", 200}, {"40", 25}}},
                    TClickCase{"CircleTwoPoints",
                               TDxfToolKind::Circle,
                               3,
                               {{100, 100}, {200, 100}},
                               "CIRCLE",
                               {{"10", 150}, {"20", 100}, {"40", 50}}},
                    TClickCase{"CircleThreePoints",
                               TDxfToolKind::Circle,
                               1,
                               {{100, 200}, {200, 300}, {300, 200}},
                               "CIRCLE",
                               {{"10", 200}, {"20", 200}, {"40", 100}}},
                    TClickCase{"ArcStartMiddleEnd",
                               TDxfToolKind::Arc,
                               0,
                               {{100, 200}, {200, 300}, {300, 200}},
                               "ARC",
                               {{"10", 200}, {"20", 200}, {"40", 100}, {"50", 0}, {"51", 180}}},
                    TClickCase{"ArcCentreStartEnd",
                               TDxfToolKind::Arc,
                               1,
                               {{200, 200}, {300, 200}, {200, 350}},
                               "ARC",
                               {{"10", 200}, {"40", 100}, {"50", 0}, {"51", 90}}},
                    TClickCase{"Rectangle",
                               TDxfToolKind::Rectangle,
                               0,
                               {{100, 100}, {300, 200}},
                               "LWPOLYLINE",
                               {{"70", 1}, {"90", 4}, {"10", 100}, {"20", 100}}},
                    TClickCase{"Solid",
                               TDxfToolKind::Solid,
                               0,
                               {{100, 100}, {200, 120}, {210, 220}, {90, 230}},
                               "SOLID",
                               {{"10", 100}, {"11", 200}, {"12", 90}, {"13", 210}}},
                    TClickCase{"EllipseAxes",
                               TDxfToolKind::Ellipse,
                               0,
                               {{100, 200}, {300, 200}, {200, 250}},
                               "ELLIPSE",
                               {{"10", 200}, {"11", 100}, {"21", 0}, {"40", 0.5}}},
                    TClickCase{"EllipticArcCentre",
                               TDxfToolKind::Ellipse,
                               3,
                               {{200, 200}, {300, 200}, {200, 250}, {300, 200}, {200, 300}},
                               "ELLIPSE",
                               {{"10", 200}, {"40", 0.5}, {"41", 0}, {"42", M_PI / 2}}},
                    TClickCase{"Polygon",
                               TDxfToolKind::Polygon,
                               5,
                               {{200, 200}, {300, 200}},
                               "LWPOLYLINE",
                               {{"90", 7}, {"10", 300}, {"20", 200}}}),
    [](const auto& info) { return CaseName(info.param.name); });

// Three points on one straight line define no circle, so the arc tool gives up without writing.
TEST(DxfTools, CollinearArcWritesNothingAndEndsTheTool) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Arc, 0));
    b.Click(100, 100);
    b.Click(200, 150);
    b.Click(300, 200);
    EXPECT_TRUE(b.ed.undos.empty());
    EXPECT_FALSE(b.m.Busy());
}

// The second click writes both the line and its head. The SOLID head is the newer step, with its
// tip on the first click. The third click then chains a plain line from (300, 100).
TEST(DxfTools, ArrowIsALineWithItsHeadThenGoesOnAsTheLineTool) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Arrow));
    b.Click(100, 100);
    b.Click(300, 100);
    ASSERT_EQ(b.ed.undos.size(), 2u);
    EXPECT_EQ(b.Kind(), "SOLID");
    EXPECT_EQ(b.Value("10"), 100); // the tip on the first point
    b.Click(300, 300);
    EXPECT_EQ(b.Kind(), "LINE");
    EXPECT_EQ(b.Value("10"), 300);
    EXPECT_EQ(b.ed.undos.size(), 3u);
}

// With only three points, the right button writes the third point twice, as codes 12 and 13, which
// gives a triangle.
TEST(DxfTools, SolidRightButtonAfterThreePointsWritesTheTriangle) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Solid));
    b.Click(100, 100);
    b.Click(200, 100);
    b.Click(150, 200);
    b.Right(0, 0);
    EXPECT_EQ(b.Kind(), "SOLID");
    EXPECT_EQ(b.Value("12"), 150);
    EXPECT_EQ(b.Value("13"), 150);
    EXPECT_FALSE(b.m.Busy());
}

// The first two clicks are the measured points and the third sets the height. All written line
// entities share one step, and the first and third code 21 values lie at the third click's y =
// 150.
TEST(DxfTools, DimensionLineGoesThroughTheThirdPoint) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Dimension));
    b.Click(100, 100);
    b.Click(300, 100);
    b.Click(250, 150);
    ASSERT_EQ(b.ed.undos.size(), 1u);
    EXPECT_EQ(b.Kind(), "LINE");
    const std::vector<double> y1 = b.Values("21");
    ASSERT_GE(y1.size(), 3u);
    EXPECT_EQ(y1[0], 150); // extension line from P up to the dimension line
    EXPECT_EQ(y1[2], 150);
}

// Each click writes a point while the tool stays armed; only the right button disarms it.
TEST(DxfTools, PointToolStaysArmedUntilTheRightButton) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Point));
    b.Click(10, 10);
    b.Click(20, 20);
    EXPECT_EQ(b.ed.undos.size(), 2u);
    EXPECT_TRUE(b.m.ButtonDown());
    b.Right(0, 0);
    EXPECT_FALSE(b.m.ButtonDown());
}

// The click asks the host for text (the recorder gives "Hallo"), writes an MTEXT at the click and
// disarms.
TEST(DxfTools, TextAsksForItsTextAtTheClick) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Text));
    b.Click(40, 50);
    EXPECT_EQ(b.Kind(), "MTEXT");
    EXPECT_EQ(b.Value("10"), 40);
    EXPECT_FALSE(b.m.ButtonDown());
}

// ----- snapping

namespace {
/// A line whose end points have fractions the pixel grid cannot hit.
void AddOddLine(TBench& b) {
    // The ends' fractions mean no integer pixel converts back exactly, so only a snap can yield
    // 100.3 / 99.7.
    ASSERT_EQ(b.ed.AddLine({100.3, 99.7, 0}, {400.2, 99.6, 0}), TEditResult::Ok);
    // Tells the machine the document was edited directly rather than through a tool.
    b.m.DocumentReplaced();
}
} // namespace

struct TSnapCase {
    const char* name;
    double dx, dy; ///< pixels from the end point (right, up)
    bool ctrl;
    bool snaps;
};

class DxfToolSnap : public testing::TestWithParam<TSnapCase> {};

// The press is sent without a preceding move, at the end point's rounded pixel plus the offset (up
// is negative in pixels). The case names show the limits: 4 and 3 snap, 6 on either axis does not,
// and Ctrl turns snapping off even at 1 pixel.
TEST_P(DxfToolSnap, FirstPointSnapsToAnEndPointWithinFivePixels) {
    const TSnapCase& c = GetParam();
    TBench b;
    AddOddLine(b);
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Line));
    const double px = std::round(b.m.screen.SX(100.3)) + c.dx;
    const double py = std::round(b.m.screen.SY(99.7)) - c.dy;
    TDxfMouse e;
    e.x = px, e.y = py, e.button = TDxfMouse::Left, e.ctrl = c.ctrl;
    b.m.MouseDown(e);
    b.Click(200, 300);
    const double x = b.Value("10"), y = b.Value("20");
    if (c.snaps) {
        EXPECT_EQ(x, 100.3);
        EXPECT_EQ(y, 99.7);
    } else {
        // Without a snap the start is the plain pixel-to-drawing conversion of the pressed pixel,
        // with no rounding to the grid.
        EXPECT_DOUBLE_EQ(x, b.m.screen.X(px));
        EXPECT_DOUBLE_EQ(y, b.m.screen.Y(py));
    }
}

INSTANTIATE_TEST_SUITE_P(Snapping, DxfToolSnap,
                         testing::Values(TSnapCase{"FourRightThreeUp", 4, 3, false, true},
                                         TSnapCase{"SixRight", 6, 0, false, false},
                                         TSnapCase{"SixUp", 0, 6, false, false},
                                         TSnapCase{"CtrlHeld", 1, 1, true, false}),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST(DxfTools, SecondPointNearTheVerticalOfTheFirstIsForcedOntoIt) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Line));
    b.Click(100, 100);
    // (104, 300) is 4 units off the vertical through (100, 100), so x is forced to 100.
    b.Click(104, 300);
    EXPECT_EQ(b.Value("11"), 100);
    EXPECT_EQ(b.Value("21"), 300);
    b.Right(0, 0);
    // 45 degrees: nearly diagonal clicks land on the diagonal.
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Line));
    b.Click(100, 100);
    // From (100,100), the offset (100, 97) is close enough to 45 degrees to be forced to (200,
    // 200).
    b.Click(200, 197);
    EXPECT_EQ(b.Value("11"), 200);
    EXPECT_EQ(b.Value("21"), 200);
}

TEST(DxfTools, SnappingDrawsAMarkSquareIntoTheBand) {
    TBench b;
    AddOddLine(b);
    double x = b.m.screen.SX(400.2) + 2, y = b.m.screen.SY(99.6) + 1, dx = 0, dy = 0;
    // The query is 2 pixels right of and 1 pixel below the end (400.2, 99.6), so it snaps there.
    // The found point also adds the four sides of a marker square to the band.
    ASSERT_TRUE(b.m.SnapPoints(x, y, dx, dy, x, y, false));
    EXPECT_EQ(dx, 400.2);
    EXPECT_EQ(b.m.anzrem(), 4u);
}

// Checks the snap index against a brute-force scan over 150 random objects at four zooms. Fixed
// seed 7 makes every run the same.
TEST(DxfSnapIndex, FindsWhatAScanOfEveryPointFinds) {
    // Many objects, some sharing points (ties), at several zooms and positions.
    TBench b;
    std::mt19937 rnd(7);
    std::uniform_real_distribution<double> u(0, 200);
    for (int i = 0; i < 150; ++i) {
        const TPt p{std::round(u(rnd)), std::round(u(rnd)), 0};
        switch (i % 4) {
        case 0:
            b.ed.AddLine(p, {u(rnd), u(rnd), 0});
            break;
        case 1:
            b.ed.AddCircle(p, 1 + u(rnd) / 20);
            break;
        case 2:
            b.ed.AddPolyLine({{p.x, p.y, 0, 0}, {u(rnd), u(rnd), 0, -0.5}, {u(rnd), u(rnd), 0, 0}},
                             false);
            break;
        default:
            // Rounded end points make several objects share corners, which tests that both sides
            // settle ties the same way.
            b.ed.AddLine(p, {std::round(u(rnd)), std::round(u(rnd)), 0}); // shares corners
            break;
        }
    }
    // Reference search: each object's points come first, then its extra snap points, numbered in
    // that order. Only points within a 5-pixel square count, the nearest by pixel distance wins,
    // and the strict `<` keeps the earliest candidate on a tie.
    const auto scan = [&](const TDxfScreen& s, double x0, double y0, TDxfSnapIndex::THit& hit) {
        hit = {};
        double best = 0;
        for (std::int32_t k = 0; k < b.doc.anzpoly; ++k) {
            std::vector<TSnapPoint> pts;
            for (const Tmypoi q : b.doc.ps(k))
                pts.push_back({q.x, q.y, q.z});
            for (std::int32_t j = 0; j < b.doc.polys[std::size_t(k)].anzs; ++j)
                pts.push_back(b.doc.snap(k)[j]);
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const double sx = s.SX(pts[i].x), sy = s.SY(pts[i].y);
                if (!(std::fabs(sx - x0) <= 5 && std::fabs(sy - y0) <= 5)) continue;
                const double d = std::hypot(sx - x0, sy - y0);
                if (hit.object < 0 || d < best) {
                    best = d;
                    hit = {k, std::int32_t(i), pts[i].x, pts[i].y, pts[i].z};
                }
            }
        }
        return hit.object >= 0;
    };
    TDxfSnapIndex index;
    index.Build(b.doc, 0);
    int found = 0;
    for (const double zoom : {20.0, 100.0, 400.0, 3000.0}) {
        const TDxfScreen s{zoom, -10, -20, 800, 500};
        for (int q = 0; q < 400; ++q) {
            // Queries sit on whole pixels, as mouse positions do.
            const double x0 = std::round(s.SX(u(rnd))), y0 = std::round(s.SY(u(rnd)));
            TDxfSnapIndex::THit a, c;
            const bool fa = index.Nearest(b.doc, s, x0, y0, 5, a);
            ASSERT_EQ(fa, scan(s, x0, y0, c)) << zoom << " " << x0 << " " << y0;
            if (!fa) continue;
            ++found;
            EXPECT_EQ(a.object, c.object);
            EXPECT_EQ(a.point, c.point);
            EXPECT_EQ(a.x, c.x);
            EXPECT_EQ(a.y, c.y);
        }
    }
    // Requires enough hits that the comparison is not passed by two empty answers.
    EXPECT_GT(found, 200);
}

TEST(DxfSnapIndex, AppendedObjectsSnapAtOnce) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Line));
    b.Click(100, 100);
    b.Click(200, 100);
    b.Right(0, 0);
    // The line's end points must be found by the circle's first click, 3 right and 2 up of (200,
    // 100), without rebuilding the index. So the centre becomes (200, 100).
    EXPECT_TRUE(b.m.snapIndex().built()); // the clicks built it; the write appended to it
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Circle));
    b.Click(203, 102);
    b.Click(250, 100);
    EXPECT_EQ(b.Value("10"), 200);
    EXPECT_EQ(b.Value("20"), 100);
}

// ----- polylines

TEST(DxfTools, PolylineClosedWithOneQuarterTurnArcGivesAHalfCircle) {
    // The arc leaves (200,100) heading +X and ends at (200,200), square to that heading, so it
    // sweeps 180 degrees. Its bulge is tan(180°/4) = 1.
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::PolyLine));
    b.Click(100, 100);
    b.Click(200, 100); // straight, heading +X
    b.m.Kreisbogen2Click();
    b.Move(200, 200); // a quarter turn to the left of +X
    b.Click(200, 200);
    b.m.Linie2Click();
    b.Click(100, 200);
    // The right button while drawing a polyline opens the host's menu; closing from that menu
    // writes code 70 = 1 with the four vertices.
    b.Right(150, 150);
    EXPECT_EQ(b.host.menus, 1);
    b.m.Linienzugschlieen1Click();
    EXPECT_EQ(b.Kind(), "LWPOLYLINE");
    EXPECT_EQ(b.Value("70"), 1);
    EXPECT_EQ(b.Value("90"), 4);
    // In the file: counter-clockwise half circle from (200, 100) to (200, 200).
    const std::vector<double> bulges = b.Values("42"); // written for bulged vertices only
    ASSERT_EQ(bulges.size(), 1u);
    EXPECT_NEAR(bulges[0], 1, 1e-12);
    EXPECT_FALSE(b.m.Busy());
}

// An arc segment leaves the vertex along the segment before it: its chord stands at half the
// arc's angle to that direction, and the bulge is tan(angle / 4).
struct TTangentArcCase {
    // Worked bulges: the chord to (300,200) stands at 45 degrees, so the arc sweeps 90 and the
    // bulge is tan(π/8). The end (300,0) mirrors it to the right, giving a negative bulge. The
    // chord to (250,187) is at atan2(87,50), so the bulge is tan(atan2(87,50)/2).
    const char* name;
    int x, y;     ///< the arc's end (pixels; the polyline heads +X from (100,100) to (200,100))
    double bulge; ///< as written
};

class DxfTangentArc : public testing::TestWithParam<TTangentArcCase> {};

TEST_P(DxfTangentArc, HasTheBulgeOfATangentArc) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::PolyLine));
    b.Click(100, 100);
    b.Click(200, 100);
    b.m.Kreisbogen2Click();
    b.Move(GetParam().x, GetParam().y);
    b.Click(GetParam().x, GetParam().y);
    b.Right(0, 0);
    // Fertig1Click ends the polyline open.
    b.m.Fertig1Click();
    const std::vector<double> bulges = b.Values("42");
    ASSERT_EQ(bulges.size(), 1u);
    EXPECT_NEAR(bulges[0], GetParam().bulge, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    , DxfTangentArc,
    testing::Values(TTangentArcCase{"EighthTurnLeft", 300, 200, std::tan(std::numbers::pi / 8)},
                    TTangentArcCase{"EighthTurnRight", 300, 0, -std::tan(std::numbers::pi / 8)},
                    TTangentArcCase{"QuarterTurnLeft", 200, 200, 1},
                    TTangentArcCase{"ThirdTurnLeft", 250, 100 + 87,
                                    std::tan(std::atan2(87, 50) / 2)}),
    [](const auto& info) { return std::string(info.param.name); });

struct TEscapeCase {
    const char* name;
    int vertices;
    bool writes;
};

class DxfToolEscape : public testing::TestWithParam<TEscapeCase> {};

// Escape writes the vertices so far as an open polyline only when there are enough. One vertex
// writes nothing, three write one step. The tool and band are cleared either way.
TEST_P(DxfToolEscape, EscapeEndsAPolylineOpen) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::PolyLine));
    for (int i = 0; i < GetParam().vertices; ++i)
        b.Click(100 + 50 * i, 100 + 70 * (i % 2));
    b.m.Escape();
    EXPECT_EQ(b.ed.undos.size(), GetParam().writes ? 1u : 0u);
    if (GetParam().writes) {
        EXPECT_TRUE(b.Values("70").empty()); // open
    }
    EXPECT_EQ(b.m.tool(), nullptr);
    EXPECT_EQ(b.m.anzrem(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tools, DxfToolEscape,
                         testing::Values(TEscapeCase{"OneVertex", 1, false},
                                         TEscapeCase{"ThreeVertices", 3, true}),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST(DxfTools, EscapeCancelsAToolAndClearsTheSelectionWhenIdle) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Circle));
    b.Click(100, 100);
    b.Move(150, 100);
    // While a circle is being dragged the band holds the circle drawn as many segments.
    EXPECT_GT(b.m.anzrem(), 50u);
    b.m.Escape();
    EXPECT_EQ(b.m.tool(), nullptr);
    EXPECT_EQ(b.m.anzrem(), 0u);
    EXPECT_TRUE(b.ed.undos.empty());
    // The first Escape only drops the tool; the second, with no tool active, asks the host to
    // clear the selection.
    EXPECT_EQ(b.host.cleared, 0);
    b.m.Escape();
    EXPECT_EQ(b.host.cleared, 1);
}

// The press gives one vertex and each move adds one even without motion: 1 + 5 = 6. The release
// writes them as one open polyline and leaves the tool armed.
TEST(DxfTools, FreehandAddsAVertexPerMoveAndReleaseWritesOneOpenPolyline) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Freehand, 1));
    b.m.MouseDown(TBench::At(100, 100));
    for (int i = 0; i < 5; ++i)
        b.m.MouseMove(TBench::At(100, 100)); // held still: one vertex each
    b.m.MouseUp(TBench::At(100, 100));
    ASSERT_EQ(b.ed.undos.size(), 1u);
    EXPECT_EQ(b.Value("90"), 6);
    EXPECT_TRUE(b.Values("70").empty()); // open
    EXPECT_TRUE(b.m.ButtonDown());       // re-armed for the next stroke
    EXPECT_EQ(b.m.kind(), TDxfToolKind::Freehand);
}

TEST(DxfTools, SplineWithTangentPointsAndWithout) {
    for (const bool tangents : {false, true}) {
        TBench b;
        ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Spline));
        b.Click(100, 100);
        b.Click(200, 180);
        b.Click(300, 100);
        b.Click(400, 170);
        // After the fit points, the first Fertig1Click waits for two optional tangent points. A
        // second one skips them and writes 4 control points; two tangent clicks give 6.
        b.m.Fertig1Click(); // now waiting for the tangent points
        EXPECT_TRUE(b.m.Busy());
        EXPECT_TRUE(b.ed.undos.empty());
        if (tangents) {
            b.Click(50, 50);   // start tangent point: leave (100,100) heading up-right
            b.Click(500, 170); // end tangent point
        } else {
            b.m.Fertig1Click();
        }
        ASSERT_EQ(b.ed.undos.size(), 1u) << tangents;
        EXPECT_EQ(b.Kind(), "SPLINE");
        EXPECT_EQ(b.Value("73"), tangents ? 6 : 4); // two more control points on the tangents
        const std::vector<double> xs = b.Values("10"), ys = b.Values("20");
        EXPECT_EQ(xs.front(), 100);
        EXPECT_EQ(xs.back(), 400);
        // The second control point lies on the start tangent from (50,50) through (100,100), at 45
        // degrees. The one before the end lies horizontally before (400,170), towards (500,170).
        if (tangents) { // the curve leaves along (50,50) -> (100,100)
            EXPECT_NEAR(std::atan2(ys[1] - ys[0], xs[1] - xs[0]), M_PI / 4, 1e-9);
            const std::size_t n = xs.size(); // and arrives heading towards (500, 170)
            EXPECT_NEAR(std::atan2(ys[n - 1] - ys[n - 2], xs[n - 1] - xs[n - 2]), 0, 1e-9);
        }
        EXPECT_FALSE(b.m.Busy());
    }
}

// ----- view, typed points

TEST(DxfTools, WheelScrollsWithShiftOrCtrlAndZoomsWithinItsLimits) {
    TBench b;
    // With shift (the fourth argument) one notch scrolls x by -20, and the opposite notch undoes
    // it. With ctrl it scrolls y.
    b.m.Wheel(1, 10, 10, true, false);
    EXPECT_EQ(b.m.screen.scrollx, -20);
    b.m.Wheel(-1, 10, 10, true, false);
    EXPECT_EQ(b.m.screen.scrollx, 0);
    b.m.Wheel(1, 10, 10, false, true);
    EXPECT_EQ(b.m.screen.scrolly, -20);
    const double x = b.m.screen.X(300), y = b.m.screen.Y(200);
    // A plain notch zooms by 1.2 (100 to 120) about the cursor, keeping the drawing point under
    // pixel (300, 200) in place.
    b.m.Wheel(1, 300, 200, false, false);
    EXPECT_DOUBLE_EQ(b.m.screen.zoomedvalue, 120);
    EXPECT_NEAR(b.m.screen.X(300), x, 1e-9);
    EXPECT_NEAR(b.m.screen.Y(200), y, 1e-9);
    for (int i = 0; i < 200; ++i)
        b.m.Wheel(1, 300, 200, false, false);
    EXPECT_EQ(b.m.screen.zoomedvalue, 1000000);
    for (int i = 0; i < 400; ++i)
        b.m.Wheel(-1, 300, 200, false, false);
    EXPECT_EQ(b.m.screen.zoomedvalue, 5);
    // 3 scrolls + 1 zoom + 200 + 400 notches = 604. Each notch reports a view change, even those
    // held at the limits of 1000000 and 5.
    EXPECT_EQ(b.host.views, 604);
}

TEST(DxfTools, HandAndZoomToolsDrag) {
    TBench b;
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Hand));
    const double x = b.m.screen.X(100), y = b.m.screen.Y(100);
    // The hand drags the view: the drawing point that was under (100,100) ends up under the
    // release pixel (130,80).
    b.m.MouseDown({100, 100, TDxfMouse::Left});
    b.m.MouseMove({130, 80, TDxfMouse::NoButton});
    b.m.MouseUp({130, 80, TDxfMouse::Left});
    EXPECT_NEAR(b.m.screen.X(130), x, 1e-9); // the drawing followed the mouse
    EXPECT_NEAR(b.m.screen.Y(80), y, 1e-9);
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Zoom));
    b.m.MouseDown({100, 300, TDxfMouse::Left});
    // Dragging up 100 pixels zooms in from 100 to 120; the right button ends the zoom tool.
    b.m.MouseMove({100, 200, TDxfMouse::NoButton}); // upwards: in
    EXPECT_NEAR(b.m.screen.zoomedvalue, 120, 1e-9);
    b.m.MouseDown({100, 300, TDxfMouse::Right});
    EXPECT_EQ(b.m.tool(), nullptr);
}

struct TTypedCase {
    const char* text;
    bool ok;
    double value;
};

class DxfTypedCoordinate : public testing::TestWithParam<TTypedCase> {};

// A point or a comma is accepted as the decimal separator, with spaces trimmed. On failure v keeps
// its -7.
TEST_P(DxfTypedCoordinate, ReadsPointOrComma) {
    double v = -7;
    EXPECT_EQ(ReadTypedCoordinate(GetParam().text, v), GetParam().ok);
    EXPECT_EQ(v, GetParam().ok ? GetParam().value : -7);
}

INSTANTIATE_TEST_SUITE_P(Typed, DxfTypedCoordinate,
                         testing::Values(TTypedCase{"1.5", true, 1.5}, TTypedCase{"1,5", true, 1.5},
                                         TTypedCase{" -12,25 ", true, -12.25},
                                         TTypedCase{"1,5,2", false, 0}, TTypedCase{"", false, 0},
                                         TTypedCase{"abc", false, 0}, TTypedCase{"nan", false, 0}),
                         [](const auto& info) {
                             // The index prefix keeps names unique and non-empty, because the
                             // texts include "" and may reduce to the same name.
                             return "T" + std::to_string(info.index) + "_" +
                                    CaseName(info.param.text);
                         });

TEST(DxfTools, ClickAtUsesTheTypedPointUnsnappedAndUnrounded) {
    TBench b;
    AddOddLine(b);
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Line));
    // Typed points are used as given: the first is 0.01 from the end point yet is not snapped, and
    // 1/3 is kept at full precision.
    b.m.ClickAt(100.31, 99.71); // next to the end point: no snap
    b.m.ClickAt(0.125, 1.0 / 3);
    EXPECT_EQ(b.Value("10"), 100.31);
    EXPECT_EQ(b.Value("20"), 99.71);
    EXPECT_EQ(b.Value("11"), 0.125);
    EXPECT_NEAR(b.Value("21"), 1.0 / 3, 1e-14);
}

TEST(DxfTools, BandIsClampedAndDropsSegmentsOfTwoEqualPoints) {
    TBench b;
    // A band segment from a point to itself is dropped.
    b.m.AddBand(1, 1, 1, 1);
    EXPECT_EQ(b.m.anzrem(), 0u);
    // Huge coordinates are clamped to within ±100000 so drawing them stays within range.
    b.m.AddBand(0, 0, 1e300, -1e300);
    ASSERT_EQ(b.m.anzrem(), 1u);
    EXPECT_LT(b.m.remove_[0].x2, 100000);
    EXPECT_GT(b.m.remove_[0].y2, -100000);
}

TEST(DxfEditUndo, AppendingToAFileWithoutEofAndLastLineEndGivesItsBytesBack) {
    // No ENTITIES section and no EOF: the section is appended after the last line.
    const std::string bytes = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC";
    TDxfDocument doc;
    doc.LoadBytes(bytes);
    TDxfEditor ed(doc);
    ASSERT_EQ(ed.AddLine({0, 0, 0}, {1, 1, 0}), TEditResult::Ok);
    const std::string edited = doc.dxf.Bytes();
    EXPECT_NE(edited.find("ENDSEC\r\n  0\r\nSECTION"), std::string::npos);
    ASSERT_TRUE(ed.Rckgngig1Click());
    EXPECT_EQ(doc.dxf.Bytes(), bytes);
}

TEST(DxfSnapIndex, WalkLookUpsKeptForAnAppendedObjectEqualFreshOnes) {
    TBench b;
    b.ed.AddCircle({10, 10, 0}, 5);
    b.ed.AddPolyLine({{0, 0, 0, 0}, {20, 0, 0, -1}, {20, 20, 0, 0}}, false);
    // A walk index built while only the circle (0) and polyline (1) exist.
    auto index = std::make_unique<TDxfWalkIndex>(b.doc);
    ASSERT_TRUE(b.m.SelectTool(TDxfToolKind::Circle));
    b.Click(100, 100);
    b.Click(130, 100);
    ASSERT_EQ(b.host.changes.size(), 1u);
    const std::int32_t first = b.host.changes.back();
    // The tool's circle is appended as object 2, so the host reports 2 as the first new object.
    ASSERT_EQ(first, 2);
    // Extending the old index from object 2 must give the same boxes and layers for every object
    // as an index built fresh.
    const TDxfWalkIndex kept(b.doc, std::move(*index), first), fresh(b.doc);
    for (std::int32_t k = 0; k < b.doc.anzpoly; ++k) {
        double x[4] = {}, y[4] = {};
        ASSERT_EQ(kept.Box(k, x), fresh.Box(k, y)) << k;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(x[i], y[i]) << k;
        EXPECT_EQ(kept.LayerOf(k), fresh.LayerOf(k));
    }
}
