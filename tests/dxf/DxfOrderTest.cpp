// The cutting order: inner contours first, nearest next, open paths turned round, and never
// more travel than the file order.

#include "dxf/DxfOrder.h"
#include "DxfTestSupport.h"
#include "dxf/DxfGCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

std::string Square(double x0, double y0, double size) {
    const double x1 = x0 + size, y1 = y0 + size;
    const auto n = [](double v) { return std::to_string(v); };
    return "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n" + n(x0) + "\n20\n" + n(y0) + "\n10\n" + n(x1) +
           "\n20\n" + n(y0) + "\n10\n" + n(x1) + "\n20\n" + n(y1) + "\n10\n" + n(x0) + "\n20\n" +
           n(y1) + "\n";
}

std::string Line(double x0, double y0, double x1, double y1) {
    const auto n = [](double v) { return std::to_string(v); };
    return "0\nLINE\n8\n0\n10\n" + n(x0) + "\n20\n" + n(y0) + "\n11\n" + n(x1) + "\n21\n" + n(y1) +
           "\n";
}

std::size_t Find(const std::vector<std::string>& g, const std::string& line) {
    return std::size_t(std::find(g.begin(), g.end(), line) - g.begin());
}

TEST(DxfOrder, AHoleIsCutBeforeThePartAroundIt) {
    // The part first in the file, its hole after it, and a far line.
    const TDxfDocument d =
        Parse(InEntities(Square(0, 0, 100) + Line(500, 0, 600, 0) + Square(40, 40, 10)));
    TDxfGCodeOptions o;
    o.optimizeorder = true;
    const std::vector<std::string> g = MakeDxfGCode(d, 0, o);
    const std::size_t hole = Find(g, "G0X40.0000Y40.0000Z-1");
    const std::size_t part = Find(g, "G0X0.0000Y0.0000");
    ASSERT_LT(part, g.size());
    EXPECT_LT(hole, part);
    const TDxfTravel t = MeasureTravel(d, 0);
    EXPECT_LE(t.after, t.before);
}

TEST(DxfOrder, AnOpenPathIsTurnedRoundWhenItsEndIsNearer) {
    const TDxfDocument d = Parse(InEntities(Line(0, 0, 10, 0) + Line(100, 0, 11, 0)));
    TDxfGCodeOptions o;
    o.optimizeorder = true;
    const std::vector<std::string> g = MakeDxfGCode(d, 0, o);
    // The second line is cut from (11, 0) to (100, 0).
    EXPECT_LT(Find(g, "G0X11.0000"), g.size());
    EXPECT_LT(Find(g, "G1X100.0000"), g.size());
    const TDxfTravel t = MeasureTravel(d, 0);
    EXPECT_NEAR(t.before, 90, 1e-9);
    EXPECT_NEAR(t.after, 1, 1e-9);
}

TEST(DxfOrder, WithoutTheOptionTheFileOrderStays) {
    const TDxfDocument d = Parse(InEntities(Line(0, 0, 10, 0) + Line(100, 0, 11, 0)));
    const std::vector<std::string> g = MakeDxfGCode(d, 0, {});
    EXPECT_LT(Find(g, "G0X100.0000"), g.size());
}

// The travel figures of the corpus: printed for the record, and never worse than file order.
TEST(DxfOrder, CorpusTravelNeverGrows) {
    double before = 0, after = 0;
    for (const std::string& f : DxfCorpusFiles()) {
        TDxfDocument d;
        if (d.openfilewithname(DxfCorpusPath(f)) != TDxfLoadResult::Ok) continue;
        const TDxfTravel t = MeasureTravel(d, 0);
        EXPECT_LE(t.after, t.before + 1e-9) << f;
        if (t.objects < 2) continue;
        std::printf("travel %-60s %6zu objects %14.1f -> %14.1f\n", f.c_str(), t.objects, t.before,
                    t.after);
        before += t.before, after += t.after;
    }
    std::printf("travel total %.1f -> %.1f\n", before, after);
}

// Every corpus drawing converts with the options that change the geometry most, and nothing
// non-finite is ever written (the sanitizer build runs this too).
TEST(DxfGCodeCorpus, EveryDrawingConvertsWithEveryTransform) {
    std::vector<TDxfGCodeOptions> variants(4);
    variants[1].donotcreatearcs = true;
    variants[1].relativekoordinaten = true;
    variants[2].DoInvertXCoordinates = true;
    variants[2].sizemode = TDxfSizeMode::SetWidth;
    variants[2].setstart = true;
    variants[2].doanschnitt = true;
    variants[2].islaser = variants[2].islaserpower = true;
    variants[2].includewait = true;
    variants[2].zeilenred = 7;
    variants[3].optimizeorder = true;
    variants[3].setnachkomma = false;
    for (const std::string& f : DxfCorpusFiles()) {
        TDxfDocument d;
        if (d.openfilewithname(DxfCorpusPath(f)) != TDxfLoadResult::Ok) continue;
        for (int tab = 0; tab < 2; ++tab)
            for (const TDxfGCodeOptions& o : variants)
                for (const std::string& line : MakeDxfGCode(d, tab, o)) {
                    ASSERT_EQ(line.find("nan"), std::string::npos) << f << ": " << line;
                    ASSERT_EQ(line.find("inf"), std::string::npos) << f << ": " << line;
                    ASSERT_EQ(line.find("NAN"), std::string::npos) << f << ": " << line;
                    ASSERT_EQ(line.find("INF"), std::string::npos) << f << ": " << line;
                }
    }
}

} // namespace
