/*
 * Checks the view mathematics: 4x4 matrices acting on row vectors, the order of their products and
 * the adjugate. BuildViewMatrix is worked by hand for the top, front and start views, and a
 * parameter table gives the screen direction of each program axis in each standard view. Further
 * tests cover ApplyStandardView's side effects on the view state, name parsing, the rotate and
 * zoom steps, and ProjectPoint with secondary and rotary axes, rounding, refusal and clamping.
 * ScreenToProgram is checked as the inverse of the view matrix in several views.
 */
#include "backplot/ViewState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// Compares all 16 entries within 1e-9 and names the failing index.
void ExpectMatrixNear(const tmat44& got, const std::array<double, 16>& want) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[static_cast<std::size_t>(i)], 1e-9) << "entry m" << i;
}

// Only the coordinates and visible are set; the rotary and secondary axes stay zero.
TBackplotLine Point(double x, double y, double z) {
    TBackplotLine r{};
    r.x = x;
    r.y = y;
    r.z = z;
    r.visible = 1;
    return r;
}

// A refused point fails the test and leaves {-1, -1}.
TScreenPoint Project(const tmat44& m, const TBackplotLine& r) {
    TScreenPoint p{-1, -1};
    EXPECT_TRUE(ProjectPoint(m, r, p));
    return p;
}

TEST(Matrix44, ElementaryMatricesActOnRowVectors) {
    const TVec4 t = TransformPoint(TranslationMatrix(10, 20, 30), 1, 2, 3);
    EXPECT_DOUBLE_EQ(t.x, 11);
    EXPECT_DOUBLE_EQ(t.y, 22);
    EXPECT_DOUBLE_EQ(t.z, 33);
    EXPECT_DOUBLE_EQ(t.w, 1);

    const TVec4 rz = TransformPoint(RotationZMatrix(pi / 2), 1, 0, 0); // X turns into Y
    EXPECT_NEAR(rz.x, 0, 1e-12);
    EXPECT_NEAR(rz.y, 1, 1e-12);
    const TVec4 rx = TransformPoint(RotationXMatrix(pi / 2), 0, 1, 0); // Y turns into Z
    EXPECT_NEAR(rx.y, 0, 1e-12);
    EXPECT_NEAR(rx.z, 1, 1e-12);
    const TVec4 ry = TransformPoint(RotationYMatrix(pi / 2), 0, 0, 1); // Z turns into X
    EXPECT_NEAR(ry.x, 1, 1e-12);
    EXPECT_NEAR(ry.z, 0, 1e-12);

    const TVec4 zs = TransformPoint(ZScaleMatrix(3), 1, 2, 3);
    EXPECT_DOUBLE_EQ(zs.z, 9);
    EXPECT_DOUBLE_EQ(zs.x, 1);
}

TEST(Matrix44, PostMultiplicationAppliesTheLeftFactorFirst) {
    // Scale then translate: (1,0,0) -> (2,0,0) -> (12,0,0). The other order gives 22.
    const tmat44 m = Multiply(ScaleMatrix(2), TranslationMatrix(10, 0, 0));
    EXPECT_DOUBLE_EQ(TransformPoint(m, 1, 0, 0).x, 12);
    const tmat44 n = Multiply(TranslationMatrix(10, 0, 0), ScaleMatrix(2));
    EXPECT_DOUBLE_EQ(TransformPoint(n, 1, 0, 0).x, 22);
}

TEST(Matrix44, AdjugateIsInverseTimesDeterminant) {
    // Written row by row, the entries above the diagonal are zero; the translation row 7, 8, 9
    // leaves the determinant at 2 * 3 * 5 * 1.
    tmat44 m = {{2, 0, 0, 0, 1, 3, 0, 0, 0, 4, 5, 0, 7, 8, 9, 1}};
    const double det = 2 * 3 * 5; // lower triangular
    // m times its adjugate is det times the identity: 30 on the diagonal and 0 elsewhere.
    const tmat44 p = Multiply(m, Adjugate(m));
    const tmat44 id = IdentityMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p[i], det * id[i], 1e-9) << i;
}

TEST(ViewMatrix, TopViewByHand) {
    TViewState v;
    ApplyStandardView(v, TStandardView::Top);
    // The height gives 300 the same way; both become the translation row, with the default zoom of
    // 40.
    const TViewTransform t = BuildViewMatrix(v, 801, 600); // integer half: 400
    // Y and Z are negated, so program Y grows upward on screen, where rows grow downward.
    ExpectMatrixNear(t.lastmat, {40, 0, 0, 0, 0, -40, 0, 0, 0, 0, -40, 0, 400, 300, 0, 1});
    ExpectMatrixNear(t.rot, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1});
    // Adjugate of diag(40,-40,-40,1) + translation: det = 64000.
    ExpectMatrixNear(t.lastinvert,
                     {1600, 0, 0, 0, 0, -1600, 0, 0, 0, 0, -1600, 0, -640000, 480000, 0, 64000});
}

TEST(ViewMatrix, FrontViewWithPanAndZScale) {
    TViewState v;
    ApplyStandardView(v, TStandardView::Front);
    v.skalz = 2;
    v.zoom = 10;
    v.tx = 5;
    v.ty = -7;
    // The pan is added in pixels, not scaled by zoom: 200 / 2 + 5 = 105 and 100 / 2 - 7 = 43.
    const TViewTransform t = BuildViewMatrix(v, 200, 100);
    // y' = -z * skalz * zoom, z' = y * zoom.
    ExpectMatrixNear(t.lastmat, {10, 0, 0, 0, 0, 0, 10, 0, 0, -20, 0, 0, 105, 43, 0, 1});
}

TEST(ViewMatrix, StartViewIsIsometricByHand) {
    const TViewTransform t = BuildViewMatrix(TViewState{}, 800, 600);
    // Z turn by 1.75 pi, then X turn by 2.625 pi (cos = -0.382683, sin = 0.923880).
    EXPECT_EQ(Project(t.lastmat, Point(1, 0, 0)).x, 428); // 400 + 40 * 0.707107
    EXPECT_EQ(Project(t.lastmat, Point(1, 0, 0)).y, 311); // 300 + 40 * 0.270598
    EXPECT_EQ(Project(t.lastmat, Point(0, 1, 0)).x, 428);
    // Y leans up to the right: 300 - 40 * 0.270598 = 289.18, rounded to 289.
    EXPECT_EQ(Project(t.lastmat, Point(0, 1, 0)).y, 289);
    EXPECT_EQ(Project(t.lastmat, Point(0, 0, 1)).x, 400);
    EXPECT_EQ(Project(t.lastmat, Point(0, 0, 1)).y, 263); // 300 - 40 * 0.923880
}

struct ViewCase {
    TStandardView view;
    int xdx, xdy, ydx, ydy, zdx, zdy; // screen step of one unit along X, Y, Z (zoom 1)
};

// Indexes the names by the enumerator's value, so their order must follow TStandardView.
struct ViewCaseName {
    std::string operator()(const ::testing::TestParamInfo<ViewCase>& info) const {
        static const char* const names[] = {"Top",  "Bottom",      "Front",
                                            "Back", "Right",       "Left",
                                            "Iso",  "LatheRadius", "LatheDiameter"};
        return names[int(info.param.view)];
    }
};

class StandardViews : public ::testing::TestWithParam<ViewCase> {};

TEST_P(StandardViews, AxesPointWhereTheViewSays) {
    const ViewCase& c = GetParam();
    TViewState v;
    v.zoom = 1000; // cos(pi/2) noise stays far below half a pixel
    ApplyStandardView(v, c.view);
    // A zero-sized picture puts the origin at pixel (0, 0), so each projection is the axis step
    // itself: 0.01 * 1000 = 10 pixels.
    const TViewTransform t = BuildViewMatrix(v, 0, 0);
    const TScreenPoint px = Project(t.lastmat, Point(0.01, 0, 0));
    const TScreenPoint py = Project(t.lastmat, Point(0, 0.01, 0));
    const TScreenPoint pz = Project(t.lastmat, Point(0, 0, 0.01));
    EXPECT_EQ(px.x, 10 * c.xdx);
    EXPECT_EQ(px.y, 10 * c.xdy);
    EXPECT_EQ(py.x, 10 * c.ydx);
    EXPECT_EQ(py.y, 10 * c.ydy);
    EXPECT_EQ(pz.x, 10 * c.zdx);
    EXPECT_EQ(pz.y, 10 * c.zdy);
    EXPECT_EQ(v.skalz, 1);
}

// Iso has no row. Both lathe views give the same directions and differ only in the state they set.
INSTANTIATE_TEST_SUITE_P(
    Table, StandardViews,
    ::testing::Values(ViewCase{TStandardView::Top, 1, 0, 0, -1, 0, 0},         // X right, Y up
                      ViewCase{TStandardView::Bottom, -1, 0, 0, -1, 0, 0},     // X mirrored
                      ViewCase{TStandardView::Front, 1, 0, 0, 0, 0, -1},       // X right, Z up
                      ViewCase{TStandardView::Back, -1, 0, 0, 0, 0, -1},       //
                      ViewCase{TStandardView::Right, 0, 0, 1, 0, 0, -1},       // Y right, Z up
                      ViewCase{TStandardView::Left, 0, 0, -1, 0, 0, -1},       //
                      ViewCase{TStandardView::LatheRadius, 0, -1, 0, 0, 1, 0}, // Z right, X up
                      ViewCase{TStandardView::LatheDiameter, 0, -1, 0, 0, 1, 0}),
    ViewCaseName());

// skalz is reset from 3 to 1, and diametermode is set to true by the diameter view and to false by
// the radius view.
TEST(StandardViewsState, LatheViewsSetTheDiameterModeAndResetZScale) {
    TViewState v;
    v.skalz = 3;
    ApplyStandardView(v, TStandardView::LatheDiameter);
    EXPECT_TRUE(v.diametermode);
    EXPECT_EQ(v.skalz, 1);
    ApplyStandardView(v, TStandardView::LatheRadius);
    EXPECT_FALSE(v.diametermode);
    v.diametermode = true;
    ApplyStandardView(v, TStandardView::Top); // other views leave it to the interpreter
    EXPECT_TRUE(v.diametermode);
}

TEST(StandardViewsState, NamesParse) {
    TStandardView s{};
    EXPECT_TRUE(ParseStandardView("lathe-diameter", s));
    EXPECT_EQ(s, TStandardView::LatheDiameter);
    EXPECT_TRUE(ParseStandardView("zx", s));
    // "zx" is accepted and maps to the back view.
    EXPECT_EQ(s, TStandardView::Back);
    EXPECT_FALSE(ParseStandardView("ISO", s));
    EXPECT_FALSE(ParseStandardView("", s));
}

// Starting from zero rotation: two Right steps less one Left step leave pi/16, Up subtracts pi/16
// from rotxv and each Down adds it.
TEST(ViewOperations, RotateStepsAndZoom) {
    TViewState v;
    v.rotxv = 0;
    v.rotzv = 0;
    RotateView(v, TRotateStep::Right);
    RotateView(v, TRotateStep::Right);
    RotateView(v, TRotateStep::Left);
    EXPECT_DOUBLE_EQ(v.rotzv, pi / 16);
    RotateView(v, TRotateStep::Up);
    EXPECT_DOUBLE_EQ(v.rotxv, -pi / 16);
    RotateView(v, TRotateStep::Down);
    RotateView(v, TRotateStep::Down);
    EXPECT_DOUBLE_EQ(v.rotxv, pi / 16);
    ZoomIn(v);
    // From the default 40, ZoomIn gives 44 (a factor of 1.1); ZoomOut returns to 40 up to
    // rounding, hence the tolerance.
    EXPECT_DOUBLE_EQ(v.zoom, 44);
    ZoomOut(v);
    EXPECT_NEAR(v.zoom, 40, 1e-12);
}

struct ProjectCase {
    const char* what;
    TBackplotLine rec;
    int sx, sy;
};

// Rotary angles a, b and c are in degrees; u, v and w are secondary linear axes.
TBackplotLine Rec(double x, double y, double z, double a = 0, double b = 0, double c = 0,
                  double u = 0, double v = 0, double w = 0) {
    TBackplotLine r = Point(x, y, z);
    r.a = a;
    r.b = b;
    r.c = c;
    r.u = u;
    r.v = v;
    r.w = w;
    return r;
}

// Worked: with A = 90, (0, 7, 2) takes y' = -z = -2 and z' = 7, so the screen shows (0, -2). With
// w = 8, z becomes 8 before the turn, giving y = -8. Halves round to the even neighbour: 2.5 gives
// 2 and 3.5 gives 4.
TEST(ProjectPointTest, SecondaryAxesAddAndRotaryAxesTurn) {
    // Identity matrix: the screen point is the shown (x, y).
    const ProjectCase cases[] = {
        {"plain", Rec(3, 4, 5), 3, 4},
        {"u v w add", Rec(1, 2, 3, 0, 0, 0, 10, 20, 30), 11, 22},
        {"A turns Y into Z", Rec(0, 7, 2, 90), 0, -2},
        {"B turns Z into -X", Rec(5, 0, 3, 0, 90), -3, 0},
        {"C turns X into Y", Rec(6, 0, 0, 0, 0, 90), 0, 6},
        {"C turns Y into -X", Rec(0, 6, 0, 0, 0, 90), -6, 0},
        {"w before the turn", Rec(0, 0, 0, 90, 0, 0, 0, 0, 8), 0, -8},
        {"half to even", Rec(2.5, 3.5, 0), 2, 4},
        {"negative half to even", Rec(-2.5, -3.5, 0), -2, -4},
    };
    for (const ProjectCase& c : cases) {
        TScreenPoint p{};
        ASSERT_TRUE(ProjectPoint(IdentityMatrix(), c.rec, p)) << c.what;
        EXPECT_EQ(p.x, c.sx) << c.what;
        EXPECT_EQ(p.y, c.sy) << c.what;
    }
}

TEST(ProjectPointTest, UnshowablePointsAreRefusedAndHugeOnesClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TScreenPoint p{};
    EXPECT_FALSE(ProjectPoint(IdentityMatrix(), Rec(nan, 0, 0), p));
    EXPECT_FALSE(ProjectPoint(IdentityMatrix(), Rec(0, 0, 0, nan), p));
    // Infinity under the start-view matrix yields no finite screen point, so it is refused.
    EXPECT_FALSE(ProjectPoint(BuildViewMatrix(TViewState{}, 10, 10).lastmat, Rec(inf, 0, 0), p));
    tmat44 singular = IdentityMatrix();
    // With a w' of 0 there is nothing to divide by, so every point is refused.
    singular[15] = 0; // w' = 0
    EXPECT_FALSE(ProjectPoint(singular, Rec(0, 0, 0), p));

    // 1e300 fits no 32-bit coordinate; it is clamped to plus or minus kScreenLimit, keeping its
    // sign.
    ASSERT_TRUE(ProjectPoint(IdentityMatrix(), Rec(1e300, -1e300, 0), p));
    EXPECT_EQ(p.x, static_cast<std::int32_t>(kScreenLimit));
    EXPECT_EQ(p.y, -static_cast<std::int32_t>(kScreenLimit));
}

TEST(ScreenToProgramTest, InvertsProgramToScreenInEveryView) {
    for (TStandardView s : {TStandardView::Top, TStandardView::Front, TStandardView::Right,
                            TStandardView::Iso, TStandardView::LatheRadius}) {
        TViewState v;
        ApplyStandardView(v, s);
        v.zoom = 12.5;
        v.tx = 17;
        v.ty = -9;
        const TViewTransform t = BuildViewMatrix(v, 640, 480);
        // The screen corners and an inner point map back to a program point whose projection lands
        // on the same (X, Y) at depth 0.
        for (double X : {0.0, 123.0, 639.0})
            for (double Y : {0.0, 77.0, 479.0}) {
                TProgramPoint q{};
                ASSERT_TRUE(ScreenToProgram(t.lastinvert, X, Y, q));
                const TVec4 back = TransformPoint(t.lastmat, q.x, q.y, q.z);
                EXPECT_NEAR(back.x, X, 1e-6);
                EXPECT_NEAR(back.y, Y, 1e-6);
                EXPECT_NEAR(back.z, 0, 1e-6);
            }
    }
}

TEST(ScreenToProgramTest, TopViewGivesProgramXYAndZeroZoomIsRefused) {
    TViewState v;
    ApplyStandardView(v, TStandardView::Top);
    TProgramPoint q{};
    ASSERT_TRUE(ScreenToProgram(BuildViewMatrix(v, 800, 600).lastinvert, 480, 220, q));
    EXPECT_NEAR(q.x, 2, 1e-12); // (480 - 400) / 40
    EXPECT_NEAR(q.y, 2, 1e-12); // (300 - 220) / 40, Y up
    EXPECT_NEAR(q.z, 0, 1e-12);
    v.zoom = 0;
    // Zoom 0 maps every program point to the one pan pixel, so no inverse exists and false is
    // returned.
    EXPECT_FALSE(ScreenToProgram(BuildViewMatrix(v, 800, 600).lastinvert, 1, 1, q));
}

} // namespace
