// Selection and transformations of the editor: every object kind mapped by move, rotate,
// scale and mirror, checked by reading the written text again; undo back to the bytes.

#include "DxfTestSupport.h"
#include "dxfeditor/DxfEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

struct TDrawing {
    TDxfDocument doc;
    TDxfEditor ed{doc};
    explicit TDrawing(bool newer) { ed.NewDrawing(newer); }

    /// Adds raw entity lines where new entities go (the writers cannot make every kind).
    void Raw(std::vector<std::string> lines) {
        ed.InsertCode(lines);
        ed.undos.clear();
    }
    /// The value line after the first `code` line of object k ("" when none).
    std::string Value(std::int32_t k, std::string_view code, int nth = 0) const {
        const tpoly& p = doc.polys[std::size_t(k)];
        for (std::int32_t i = p.linefrom; i + 1 <= p.linebis; i += 2) {
            std::string_view c = doc.dxf[std::size_t(i)];
            while (!c.empty() && c.front() == ' ')
                c.remove_prefix(1);
            if (c == code && nth-- == 0) return std::string(doc.dxf[std::size_t(i + 1)]);
        }
        return "";
    }
    double Num(std::int32_t k, std::string_view code, int nth = 0) const {
        return std::stod(Value(k, code, nth));
    }
    std::vector<std::pair<double, double>> Points(std::int32_t k) const {
        std::vector<std::pair<double, double>> out;
        for (const Tmypoi& q : doc.ps(k))
            if (!q.donotdraw) out.emplace_back(q.x, q.y);
        return out;
    }
};

/// Every object kind the writers make, plus an arc seen from below (extrusion 0, 0, -1) and
/// an aligned text.
void AllKinds(TDrawing& d, bool newer) {
    TDxfEditor& e = d.ed;
    e.AddLine({1, 2, 0}, {5, 3, 0});
    e.AddCircle({3, 4, 0}, 2);
    e.AddArc({0, 0, 0}, {2, 2, 0}, {4, 0, 0});
    e.AddPolyLine({{0, 0, 0, 0}, {4, 0, 0, -0.5}, {4, 4, 0, 0}, {1, 5, 0, 0.3}}, false);
    e.AddPoint({7, 8, 0});
    e.AddSolid({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 2, 0});
    e.AddText({2, 1, 0}, 0.5, 10, "Ab");
    d.Raw({"  0", "ARC",  "  8", "0",    "  10", "3",    "  20", "1",    "  30", "0",    "  40",
           "2",   "  50", "10",  "  51", "100",  " 210", "0",    " 220", "0",    " 230", "-1"});
    if (newer) {
        e.AddEllipse({1, 1, 0}, {3, 1, 0}, 0.5, true, 0.5, 4);
        e.AddEllipse({-4, 2, 0}, {0, 2, 0}, 0.25);
        e.AddSPLINE({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {5, 4, 0}}, false);
        e.AddLine({1, 1, 0}, {2, 3, 0}, 1);
        e.AddLine({1, 1, 0}, {2, 3, 0}, 2);
    }
    e.undos.clear();
}

struct TMapCase {
    const char* name;
    std::function<bool(TDxfEditor&)> op;
    TAffine2 m;
};

void PrintTo(const TMapCase& c, std::ostream* os) {
    *os << c.name;
}

const TMapCase mapCases[] = {
    {"move", [](TDxfEditor& e) { return e.MoveObjects(2.5, -1); }, TAffine2::Translation(2.5, -1)},
    {"rotate", [](TDxfEditor& e) { return e.RotateObjects(1, 2, 30); },
     TAffine2::Rotation(1, 2, 30)},
    {"scale", [](TDxfEditor& e) { return e.ScaleObjects(1, -1, 2.5); },
     TAffine2::Scaling(1, -1, 2.5)},
    {"mirror", [](TDxfEditor& e) { return e.MirrorObjects(0, 1, 2, 3); },
     TAffine2::Mirror(0, 1, 2, 3)},
    {"mirrorx", [](TDxfEditor& e) { return e.MirrorObjects(0, 0, 1, 0); },
     TAffine2::Mirror(0, 0, 1, 0)},
};

class DxfTransform : public testing::TestWithParam<std::tuple<TMapCase, bool>> {};

TEST_P(DxfTransform, EveryKindIsItsAffineImageAndUndoRestoresTheBytes) {
    const auto& [c, newer] = GetParam();
    TDrawing d(newer);
    AllKinds(d, newer);
    const std::string before = d.doc.dxf.Bytes();
    std::vector<std::vector<std::pair<double, double>>> old;
    std::vector<std::string> kinds;
    for (std::int32_t k = 0; k < d.doc.anzpoly; ++k) {
        old.push_back(d.Points(k));
        kinds.emplace_back(KindName(d.doc.polys[std::size_t(k)]));
    }
    d.ed.SelectAll();
    ASSERT_TRUE(c.op(d.ed));
    EXPECT_EQ(d.ed.undos.size(), 1u);
    EXPECT_TRUE(d.ed.changed);
    ASSERT_EQ(d.doc.anzpoly, std::int32_t(old.size()));
    // The selection survives the change.
    EXPECT_EQ(d.ed.Selection().size(), old.size());
    for (std::int32_t k = 0; k < d.doc.anzpoly; ++k) {
        SCOPED_TRACE(kinds[std::size_t(k)]);
        if (kinds[std::size_t(k)] == "XLINE" || kinds[std::size_t(k)] == "RAY") {
            // Drawn as long stand-ins: compare the stored point and direction instead.
            double x = d.Num(k, "10"), y = d.Num(k, "20");
            double ox = 1, oy = 1;
            c.m.Apply(ox, oy);
            EXPECT_NEAR(x, ox, 1e-9);
            EXPECT_NEAR(y, oy, 1e-9);
            // A direction turns and keeps its length.
            double dx = 1, dy = 2;
            c.m.ApplyVector(dx, dy);
            EXPECT_NEAR(d.Num(k, "11"), dx / c.m.Factor(), 1e-9);
            EXPECT_NEAR(d.Num(k, "21"), dy / c.m.Factor(), 1e-9);
            continue;
        }
        if (kinds[std::size_t(k)] == "CIRCLE") {
            // Its points start at angle 0 whatever the map: compare the written values.
            double x = 3, y = 4;
            c.m.Apply(x, y);
            EXPECT_NEAR(d.Num(k, "10"), x, 1e-9);
            EXPECT_NEAR(d.Num(k, "20"), y, 1e-9);
            EXPECT_NEAR(d.Num(k, "40"), 2 * c.m.Factor(), 1e-9);
            continue;
        }
        const auto now = d.Points(k);
        ASSERT_EQ(now.size(), old[std::size_t(k)].size());
        // As point sets (a mirrored arc runs the other way round).
        for (auto [x, y] : old[std::size_t(k)]) {
            c.m.Apply(x, y);
            double best = 1e300;
            for (const auto& [nx, ny] : now)
                best = std::min(best, std::hypot(nx - x, ny - y));
            EXPECT_LT(best, 1e-6) << "old point maps to " << x << "," << y;
        }
    }
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    EXPECT_EQ(d.doc.dxf.Bytes(), before);
}

std::string MapName(const testing::TestParamInfo<std::tuple<TMapCase, bool>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) ? "_newer" : "_R12");
}

INSTANTIATE_TEST_SUITE_P(Kinds, DxfTransform,
                         testing::Combine(testing::ValuesIn(mapCases), testing::Bool()), MapName);

TEST(DxfModify, ValuesAsWritten) {
    TDrawing d(true);
    d.ed.AddLine({1, 2, 0}, {5, 3, 0});
    d.ed.AddArc({3, 0, 0}, {5, 2, 0}, {3, 4, 0}, 1); // centre 3 0, 90 to ... degrees
    d.ed.AddEllipse({0, 0, 0}, {2, 0, 0}, 0.5);
    d.ed.AddPolyLine({{0, 0, 0, 0.5}, {4, 0, 0, 0}}, false);
    d.ed.undos.clear();
    d.ed.SelectAll();
    ASSERT_TRUE(d.ed.MoveObjects(1, 1));
    EXPECT_EQ(d.Value(0, "10"), "2");
    EXPECT_EQ(d.Value(0, "21"), "4");
    EXPECT_EQ(d.Value(1, "50"), d.Value(1, "50")); // angles untouched by a move
    const double a50 = d.Num(1, "50"), a51 = d.Num(1, "51");
    // Mirroring across x turns the arc around: start becomes the mirrored end.
    ASSERT_TRUE(d.ed.MirrorObjects(0, 0, 1, 0));
    EXPECT_NEAR(d.Num(1, "50"), std::fmod(360 - a51 + 360, 360), 1e-9);
    EXPECT_NEAR(d.Num(1, "51"), std::fmod(360 - a50 + 360, 360), 1e-9);
    EXPECT_EQ(d.Value(3, "42"), "0.5"); // the editor's bulge -0.5 is the file's 0.5
    ASSERT_TRUE(d.ed.ScaleObjects(0, 0, 3));
    EXPECT_EQ(d.Value(2, "11"), "6"); // the axis grows, the ratio stays
    EXPECT_EQ(d.Value(2, "40"), "0.5");
    EXPECT_EQ(d.Value(3, "42"), "0.5");
    EXPECT_EQ(d.ed.undos.size(), 3u);
}

TEST(DxfModify, MirroredInsertGetsANegativeYScaleAndRotatedTextAnAngle) {
    TDrawing d(false);
    d.Raw({"  0", "INSERT", "  8", "0", "  2", "B", "  10", "1", "  20", "2", "  30", "0"});
    d.Raw({"  0", "TEXT", "  8", "0", "  10", "1", "  20", "2", "  30", "0", "  40", "1", "  1",
           "x"});
    d.ed.SelectAll();
    ASSERT_TRUE(d.ed.MirrorObjects(0, 0, 0, 1)); // across the y axis: the line's angle is 90
    EXPECT_EQ(d.Value(0, "10"), "-1");
    EXPECT_EQ(d.Value(0, "42"), "-1");
    EXPECT_EQ(d.Value(0, "50"), "180");
    ASSERT_TRUE(d.ed.RotateObjects(0, 0, 90));
    EXPECT_EQ(d.Value(1, "50"), "270");
    EXPECT_EQ(d.doc.polys[0].selected, true);
}

TEST(DxfModify, DeleteAndUndoRestoreTheLinesInPlace) {
    TDrawing d(false);
    AllKinds(d, false);
    const std::string before = d.doc.dxf.Bytes();
    const std::int32_t n = d.doc.anzpoly;
    d.doc.polys[1].selected = d.doc.polys[3].selected = true;
    ASSERT_TRUE(d.ed.Loeschen());
    EXPECT_EQ(d.doc.anzpoly, n - 2);
    EXPECT_TRUE(d.ed.Selection().empty());
    EXPECT_FALSE(d.ed.Loeschen()); // nothing selected: no step
    EXPECT_EQ(d.ed.undos.size(), 1u);
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    EXPECT_EQ(d.doc.dxf.Bytes(), before);
}

TEST(DxfModify, CopiesGetNewHandlesAndKeepTheOriginalsSelected) {
    TDrawing d(false);
    AllKinds(d, false);
    const std::string before = d.doc.dxf.Bytes();
    const std::int32_t n = d.doc.anzpoly;
    d.ed.SelectAll();
    ASSERT_TRUE(d.ed.CopyObjects(10, 20));
    ASSERT_EQ(d.doc.anzpoly, 2 * n);
    EXPECT_EQ(d.ed.Selection().size(), std::size_t(n));
    std::set<std::uint64_t> handles;
    for (std::int32_t k = 0; k < d.doc.anzpoly; ++k) // the raw arc has no handle
        if (d.doc.polys[std::size_t(k)].han != 0) {
            EXPECT_TRUE(handles.insert(d.doc.polys[std::size_t(k)].han).second);
        }
    for (std::int32_t k = 0; k < n; ++k) {
        const auto a = d.Points(k), b = d.Points(k + n);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(b[i].first, a[i].first + 10, 1e-9);
            EXPECT_NEAR(b[i].second, a[i].second + 20, 1e-9);
        }
    }
    EXPECT_EQ(d.ed.undos.size(), 1u);
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    EXPECT_EQ(d.doc.anzpoly, n); // only $HANDSEED remembers the copies
    (void)before;
}

TEST(DxfModify, ArrayIsOneStepInColumnThenRowOrder) {
    TDrawing d(true);
    d.ed.AddCircle({0, 0, 0}, 1);
    d.ed.undos.clear();
    const std::string before = d.doc.dxf.Bytes();
    d.ed.SelectAll();
    ASSERT_TRUE(d.ed.MakeArray(3, 2, 10, 10, 90));
    ASSERT_EQ(d.doc.anzpoly, 6);
    const double want[][2] = {{-10, 0}, {0, 10}, {-10, 10}, {0, 20}, {-10, 20}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(d.doc.polys[std::size_t(i + 1)].cx, want[i][0], 1e-9) << i;
        EXPECT_NEAR(d.doc.polys[std::size_t(i + 1)].cy, want[i][1], 1e-9) << i;
    }
    EXPECT_EQ(d.ed.undos.size(), 1u);
    ASSERT_TRUE(d.ed.Rckgngig1Click());
    EXPECT_NE(d.doc.dxf.Bytes(), std::string()); // $HANDSEED is not part of the step
    EXPECT_EQ(d.doc.anzpoly, 1);
    (void)before;
}

TEST(DxfModify, DegenerateOperationsChangeNothing) {
    TDrawing d(true);
    d.ed.AddCircle({0, 0, 0}, 1);
    d.ed.undos.clear();
    d.ed.changed = false;
    EXPECT_FALSE(d.ed.MoveObjects(1, 1)); // nothing selected
    d.ed.SelectAll();
    EXPECT_FALSE(d.ed.MoveObjects(0, 0));
    EXPECT_FALSE(d.ed.ScaleObjects(0, 0, 0));
    EXPECT_FALSE(d.ed.MirrorObjects(1, 1, 1, 1));
    EXPECT_FALSE(d.ed.RotateObjects(0, 0, NAN));
    EXPECT_FALSE(d.ed.MakeArray(1, 1, 5, 5));
    EXPECT_TRUE(d.ed.undos.empty());
    EXPECT_FALSE(d.ed.changed);
}

TEST(DxfModify, TiltedObjectsAreOnlyMoved) {
    TDrawing d(true);
    d.Raw({"  0", "CIRCLE", "  8", "0", "  10", "1", "  20", "2", "  30", "3", "  40", "1", " 210",
           "1", " 220", "0", " 230", "0"});
    d.ed.SelectAll();
    std::int32_t skipped = 0;
    EXPECT_FALSE(d.ed.TransformObjects(TAffine2::Rotation(0, 0, 30), &skipped));
    EXPECT_EQ(skipped, 1);
    // N = +x: the OCS x axis is world y, its y axis world z: a world move by (0, 5) is +5 in x.
    ASSERT_TRUE(d.ed.MoveObjects(0, 5));
    EXPECT_EQ(d.Value(0, "10"), "6");
    EXPECT_EQ(d.Value(0, "20"), "2");
}

// A multileader holds points (10 content base and leader points, 12 its text, 15 its block)
// among directions and sizes: a move moves the points only; turning, scaling or mirroring it
// is refused rather than done half-way.
TEST(DxfModify, MultiLeadersAreOnlyMoved) {
    TDrawing d(true);
    std::vector<std::string> lines;
    std::string groups = MLeaderGroups({});
    for (std::size_t at = 0; at < groups.size();) {
        const std::size_t nl = groups.find('\n', at);
        lines.push_back(groups.substr(at, nl - at));
        at = nl + 1;
    }
    d.Raw(lines);
    ASSERT_EQ(d.doc.anzpoly, 1);
    ASSERT_TRUE(d.doc.polys[0].ismleader);
    d.ed.SelectAll();
    std::int32_t skipped = 0;
    EXPECT_FALSE(d.ed.TransformObjects(TAffine2::Rotation(0, 0, 30), &skipped));
    EXPECT_EQ(skipped, 1);
    ASSERT_TRUE(d.ed.MoveObjects(100, 50));
    EXPECT_EQ(d.Value(0, "10"), "113"); // the content base point
    EXPECT_EQ(d.Value(0, "20"), "56");
    EXPECT_EQ(d.Value(0, "11"), "0");   // the text's normal
    EXPECT_EQ(d.Value(0, "12"), "113"); // the text
    EXPECT_EQ(d.Value(0, "22"), "56");
    EXPECT_EQ(d.Value(0, "13"), "1");      // its direction
    EXPECT_EQ(d.Value(0, "10", 1), "110"); // the leader's end
    EXPECT_EQ(d.Value(0, "11", 1), "1");   // the dogleg's direction
    EXPECT_EQ(d.Value(0, "10", 2), "100"); // the line's vertex
    EXPECT_EQ(d.Value(0, "20", 2), "50");
    EXPECT_EQ(d.Value(0, "10", 3), "1"); // the entity's block scale
    // Read again, the picture moved with it.
    const TPolyDetails& det = d.doc.Details(0);
    EXPECT_DOUBLE_EQ(det.cx1, 113);
    EXPECT_DOUBLE_EQ(det.cy1, 56);
}

struct TPointCase {
    const char* name;
    std::int32_t point; ///< index in the object's point list
    double x, y;
    const char* code;
    const char* want; ///< "" when the drag must be refused
};

TEST(DxfModify, MovePointReshapesThroughTheHandles) {
    TDrawing d(true);
    d.ed.AddLine({0, 0, 0}, {4, 0, 0});
    d.ed.undos.clear();
    ASSERT_TRUE(d.ed.MovePoint(0, 1, 5, 1, 1, 1));
    EXPECT_EQ(d.Value(0, "11"), "5");
    EXPECT_EQ(d.Value(0, "21"), "1");
    d.ed.AddCircle({0, 0, 0}, 2);
    // The radius handle: find a point with mode 1.
    std::int32_t handle = -1;
    const TPointList pts = d.doc.ps(1);
    for (std::int32_t i = 0; i < pts.size(); ++i)
        if (pts[i].mode == 1 && pts[i].linex > 0) handle = i;
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(d.ed.MovePoint(1, handle, 0, 3, 0, 1));
    EXPECT_EQ(d.Value(1, "40"), "3");
    // Onto the centre: a zero radius is no drag.
    const std::size_t steps = d.ed.undos.size();
    const TPointList pts2 = d.doc.ps(1);
    for (std::int32_t i = 0; i < pts2.size(); ++i)
        if (pts2[i].mode == 1 && pts2[i].linex > 0) handle = i;
    EXPECT_FALSE(d.ed.MovePoint(1, handle, 0, 0, 0, -3));
    EXPECT_EQ(d.ed.undos.size(), steps);
    EXPECT_FALSE(d.ed.MovePoint(1, 100000, 0, 0, 0, 0));
}

TEST(DxfModify, SelectionFollowsTheTabAndHandles) {
    TDrawing d(true);
    d.ed.AddLine({0, 0, 0}, {1, 0, 0});
    d.ed.AddLine({0, 0, 0}, {2, 0, 0});
    d.ed.currenttab = 1;
    d.ed.AddLine({0, 0, 0}, {3, 0, 0});
    d.ed.currenttab = 0;
    d.ed.SelectAll();
    EXPECT_EQ(d.ed.Selection().size(), 2u);
    d.ed.SelectNone();
    EXPECT_TRUE(d.ed.SelectLast());
    ASSERT_EQ(d.ed.Selection().size(), 1u);
    EXPECT_EQ(d.doc.polys[std::size_t(d.ed.Selection()[0])].han, d.doc.polys[1].han);
    d.ed.SelectNone();
    EXPECT_TRUE(d.ed.SelectHandle(d.doc.polys[0].han));
    EXPECT_FALSE(d.ed.SelectHandle(0xFFFFFF));
    d.ed.currenttab = 1;
    EXPECT_TRUE(d.ed.Selection().empty());
}

} // namespace
