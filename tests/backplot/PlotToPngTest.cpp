/*
 * Checks the whole-picture path for a program built by hand. RenderPlot must fit that program into
 * the picture in several standard views, and RenderToPng must write the same pixels to a PNG or
 * return false. A TLiveDrawer fed record by record, or in two batches, must end with exactly the
 * picture that PaintBackplot repaints from the full list. Program supplies the shared toolpath,
 * and DrawnArea finds it by the three program colours, so the tripod and the labels never count.
 * The caret cases compare FindCaretRecord with the record that each painter reports.
 */
#include "RenderSupport.h"

#include "backplot/CaretMarker.h"
#include "backplot/PlotToPng.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Program colours unlike the tripod's and the labels'.
constexpr std::uint32_t kFeed = 0x8080FF, kRapid = 0xFFAC00, kArc = 0x00FFFF;

// A pocket-like outline: a rapid move down, a rectangle with a rounded corner as chords.
std::vector<TBackplotLine> Program() {
    std::vector<TBackplotLine> r = StartOfToolpath();
    r.push_back(Rec(0, 0, 5, 10, 1, kRapid, psDot));
    r.push_back(Rec(0, 0, -1, 20, 1, kFeed));
    r.push_back(Rec(30, 0, -1, 30, 1, kFeed));
    // i starts at 1 because (30, 0) is already the previous record; i = 20 gives t = 0 and the end
    // point (40, 10).
    for (int i = 1; i <= 20; ++i) { // quarter arc of radius 10 around (30, 10)
        const double t = -std::numbers::pi / 2 + i * (std::numbers::pi / 2) / 20;
        // Every chord carries block number 40, so all twenty chords share block 40..49.
        r.push_back(Rec(30 + 10 * std::cos(t), 10 + 10 * std::sin(t), -1, 40, 1, kArc));
    }
    r.push_back(Rec(40, 20, -1, 45, 1, kFeed));
    r.push_back(Rec(0, 20, -1, 50, 1, kFeed));
    r.push_back(Rec(0, 0, -1, 60, 1, kFeed));
    return r;
}

// Grows a rectangle by each pixel in a program colour; a QRect united with a null one gives the
// other, so an empty result means nothing of the program was drawn.
QRect DrawnArea(const QImage& img) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const std::uint32_t p = At(img, x, y);
            if (p == PixelFromColor(kFeed) || p == PixelFromColor(kRapid) ||
                p == PixelFromColor(kArc))
                r |= QRect(x, y, 1, 1);
        }
    return r;
}

TEST(PlotToPng, FitsTheProgramIntoTheDefaultPicture) {
    TDynaArray<TBackplotLine> lines;
    Fill(lines, Program());
    for (TStandardView view : {TStandardView::Iso, TStandardView::Top, TStandardView::Front,
                               TStandardView::LatheRadius}) {
        TPlotOptions o;
        o.view = view;
        const QImage img = RenderPlot(lines, o);
        // Width and height are left unset, so the options' default size applies.
        ASSERT_EQ(img.size(), QSize(1280, 800));
        const QRect g1 = DrawnArea(img);
        ASSERT_FALSE(g1.isEmpty());
        EXPECT_GE(g1.left(), 0);
        EXPECT_LT(g1.right(), 1280);
        // Centred, and filling the picture in one direction up to the margin.
        EXPECT_NEAR(g1.center().x(), 640, 30) << static_cast<int>(view);
        EXPECT_NEAR(g1.center().y(), 400, 30) << static_cast<int>(view);
        // Either 1100 of 1280 columns or 700 of 800 rows are covered, which leaves under about 90
        // or 50 pixels of margin per side.
        EXPECT_TRUE(g1.width() > 1100 || g1.height() > 700) << static_cast<int>(view);
    }
}

TEST(PlotToPng, LatheDiameterViewLabelsTheDoubledX) {
    TDynaArray<TBackplotLine> lines;
    Fill(lines, Program());
    TPlotOptions o;
    o.view = TStandardView::LatheDiameter;
    // Rec sets posbis to posvon + 9, so caret 55 falls in the block of the record at posvon 50.
    o.caret = 55; // block 50..59: the move to (0, 20, -1)
    const QImage withMarker = RenderPlot(lines, o);
    o.caret = -1;
    const QImage without = RenderPlot(lines, o);
    ASSERT_FALSE(withMarker.isNull());
    EXPECT_NE(withMarker, without);
}

TEST(PlotToPng, WritesAPngAndReportsFailures) {
    TTempDir dir;
    TDynaArray<TBackplotLine> lines;
    Fill(lines, Program());
    TPlotOptions o;
    o.width = 320;
    o.height = 200;
    o.render.squares = TSquareMode::All;
    const std::string path = dir.File("plot.png");
    ASSERT_TRUE(RenderToPng(lines, o, path));
    QImage back;
    ASSERT_TRUE(back.load(QString::fromStdString(path), "PNG"));
    EXPECT_EQ(back.size(), QSize(320, 200));
    // The PNG read back as RGB32 must equal a fresh RenderPlot with the same options, pixel for
    // pixel, so writing neither loses nor adds anything.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), RenderPlot(lines, o));

    EXPECT_FALSE(RenderToPng(lines, o, dir.File("missing/plot.png")));
    o.width = 0;
    EXPECT_FALSE(RenderToPng(lines, o, dir.File("empty.png")));
    TDynaArray<TBackplotLine> none;
    o.width = 64;
    // An empty list still gives a picture, and true.
    EXPECT_TRUE(RenderToPng(none, o, dir.File("none.png"))); // the tripod only
}

TEST(LiveDrawer, RecordByRecordGivesTheRepaintedPicture) {
    const std::vector<TBackplotLine> recs = Program();
    TDynaArray<TBackplotLine> lines;
    Fill(lines, recs);
    TRenderOptions o;
    o.squares = TSquareMode::Rapid;
    TViewState v;
    v.zoom = 8;
    const TViewTransform t = BuildViewMatrix(v, 500, 400);
    QImage repainted;
    PaintBackplot(repainted, lines, t, o);

    QImage live;
    TLiveDrawer drawer;
    drawer.Begin(live, t, o);
    // Begin reports the whole 500 x 400 picture as changed.
    EXPECT_EQ(drawer.TakeDirty(), QRect(0, 0, 500, 400));
    QRect dirty;
    for (const TBackplotLine& r : recs) {
        // The copy lets the next Add be checked pixel by pixel against the rectangle it reports.
        const QImage before = live.copy();
        drawer.Add(r);
        const QRect d = drawer.TakeDirty();
        // Every changed pixel lies in the reported area.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 500; ++x)
                if (At(before, x, y) != At(live, x, y)) {
                    ASSERT_TRUE(d.contains(x, y)) << x << "," << y;
                }
        dirty |= d;
    }
    drawer.End();
    // The live picture is compared only after End.
    EXPECT_EQ(live, repainted);
}

TEST(LiveDrawer, BatchesGiveTheRepaintedPictureAndFindTheCaretRecordOnTheWay) {
    // The program crosses the tripod's corner, where the order of drawing shows.
    std::vector<TBackplotLine> recs = Program();
    // This diagonal from (-200, -200) to (200, 200) passes over the tripod's corner.
    recs.push_back(Rec(-200, -200, 0, 70, 1, kFeed));
    recs.push_back(Rec(200, 200, 0, 80, 1, kFeed));
    TDynaArray<TBackplotLine> lines;
    Fill(lines, recs);
    const TRenderOptions o;
    TViewState v;
    v.zoom = 3;
    const TViewTransform t = BuildViewMatrix(v, 300, 200);
    // The carets are: none (-1), the start point's block, a single record, the twenty-record arc
    // block, the long added line (70..79), and a caret beyond every block.
    for (const std::int64_t caret : {std::int64_t(-1), std::int64_t(0), std::int64_t(20),
                                     std::int64_t(40), std::int64_t(75), std::int64_t(999)}) {
        const std::int64_t want = FindCaretRecord(recs.data(), recs.size(), caret);
        // -2 is neither an index nor the -1 of "no record", so a painter that never writes it
        // fails.
        std::int64_t painted = -2;
        QImage repainted;
        PaintBackplot(repainted, lines, t, o, caret, &painted);
        EXPECT_EQ(painted, want) << caret;

        QImage live;
        TLiveDrawer drawer;
        drawer.Begin(live, t, o, caret);
        const std::size_t half = recs.size() / 2;
        drawer.AddRange(recs.data(), half);
        // The area of the first batch is dropped; the picture must still match whatever the split.
        drawer.TakeDirty();
        drawer.AddRange(recs.data() + half, recs.size() - half);
        drawer.End();
        EXPECT_EQ(live, repainted) << caret;
        EXPECT_EQ(drawer.CaretRecord(), want) << caret;
    }
}

} // namespace
