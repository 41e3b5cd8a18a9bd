// An object's box from its point list equals the box of a look at every drawn point, on every
// corpus drawing and on arcs, circles and ellipses of many sizes, spans and directions.

#include "DxfTestSupport.h"
#include "dxf/DxfDocument.h"
#include "dxfeditor/DxfEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

/// The box of every finite drawn point; false when there is none.
bool ScanBox(const TPointList& pts, double (&b)[4]) {
    bool any = false;
    for (const Tmypoi q : pts) {
        if (q.donotdraw || !std::isfinite(q.x) || !std::isfinite(q.y)) continue;
        if (!any) {
            b[0] = b[2] = q.x, b[1] = b[3] = q.y, any = true;
            continue;
        }
        b[0] = std::min(b[0], q.x), b[1] = std::min(b[1], q.y);
        b[2] = std::max(b[2], q.x), b[3] = std::max(b[3], q.y);
    }
    return any;
}

/// The number of objects whose box differs from the scan's.
int Mismatches(const TDxfDocument& d, const std::string& what) {
    int bad = 0;
    for (std::int32_t k = 0; k < d.anzpoly; ++k) {
        double want[4] = {}, got[4] = {};
        const bool w = ScanBox(d.ps(k), want), g = d.ps(k).Bounds(got);
        bool same = w == g;
        for (int i = 0; same && w && i < 4; ++i)
            same = want[i] == got[i];
        if (!same) {
            ++bad;
            ADD_FAILURE() << what << " object " << k << ": " << got[0] << " " << got[1] << " "
                          << got[2] << " " << got[3] << " instead of " << want[0] << " " << want[1]
                          << " " << want[2] << " " << want[3];
        }
    }
    return bad;
}

} // namespace

TEST(DxfBounds, EqualTheBoxOfEveryPointOnTheCorpus) {
    int files = 0;
    for (const std::string& f : DxfCorpusFiles()) {
        TDxfDocument d;
        if (d.openfilewithname(DxfCorpusPath(f)) != TDxfLoadResult::Ok) continue;
        ++files;
        EXPECT_EQ(Mismatches(d, f), 0);
    }
    EXPECT_GT(files, 10);
}

TEST(DxfBounds, EqualTheBoxOfEveryPointOnArcsAndEllipses) {
    TDxfDocument d;
    TDxfEditor ed(d);
    ed.NewDrawing(true);
    const double radii[] = {1e-6, 0.5, 3, 1000, 1e7};
    for (const double r : radii)
        for (int a = 0; a < 360; a += 7) {
            const double s = a * M_PI / 180, e = (a * 3 % 360 + 1) * M_PI / 180;
            ed.AddCircle({r / 3, -r / 7, 0}, r);
            ed.AddArc({r * std::cos(s), r * std::sin(s), 0}, {0, 0, 0}, {r * std::cos(e), 0, 0}, 0);
            ed.AddArc({0, 0, 0}, {r * std::cos(s), r * std::sin(s), 0},
                      {r * std::cos(e), r * std::sin(e), 0}, 1);
            ed.AddEllipse({1, 2, 0}, {r * std::cos(s), r * std::sin(s), 0}, 0.3, a % 2 == 0, s, e);
        }
    EXPECT_GT(d.anzpoly, 900);
    EXPECT_EQ(Mismatches(d, "generated"), 0);
}
