// Exact curves and their approximations: the B-spline evaluation against closed forms, the
// fit-point spline against reference points of the ezdxf library, and chords and arcs measured
// against dense samples of the exact curve.

#include "dxf/DxfCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

double Dist(const TXyz& a, const TXyz& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Finds the closest point of the segment by projecting p onto the line through a and b: s = dot(p
// - a, b - a) / |b - a|^2. Clamping s to [0, 1] keeps that point between the ends. Example: a =
// (0,0,0), b = (2,0,0), p = (3,1,0) gives s = 1.5, clamped to 1, so the distance is measured to
// (2,0,0) and comes out as sqrt(2).
double DistToSegment(const TXyz& p, const TXyz& a, const TXyz& b) {
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double l2 = ux * ux + uy * uy + uz * uz;
    // A segment of zero length, such as the chord of a closed curve whose ends meet, would divide
    // by zero; s = 0 then measures the distance to a.
    double s = l2 > 0 ? ((p.x - a.x) * ux + (p.y - a.y) * uy + (p.z - a.z) * uz) / l2 : 0;
    s = std::clamp(s, 0.0, 1.0);
    return Dist(p, {a.x + s * ux, a.y + s * uy, a.z + s * uz});
}

// An ellipse in the xy plane with semi-axes 1000 and 500, with t in radians.
TXyz EllipsePoint(double t) {
    return {1000 * std::cos(t), 500 * std::sin(t), 0};
}
[[maybe_unused]] TXyz EllipseTangent(double t) {
    return {-1000 * std::sin(t), 500 * std::cos(t), 0};
}

/// The largest distance of the curve between neighbouring parameters to their chord.
double MaxChordDeviation(const std::function<TXyz(double)>& f, const std::vector<double>& s,
                         int perSegment) {
    double worst = 0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const TXyz a = f(s[i]), b = f(s[i + 1]);
        // Only the inner samples k = 1 .. perSegment-1 are measured, because both ends of an
        // interval lie on its own chord. With perSegment = 64 that is 63 samples per interval, so
        // the result can miss a peak that lies between samples.
        for (int k = 1; k < perSegment; ++k)
            worst =
                std::max(worst, DistToSegment(f(s[i] + (s[i + 1] - s[i]) * k / perSegment), a, b));
    }
    return worst;
}

// The ends are compared exactly, not within a tolerance, so the flattening must give back t0 and
// t1 unchanged. The size check is an ASSERT so that front() and back() are never read from a
// vector with fewer than two entries.
void ExpectStrictlyIncreasing(const std::vector<double>& s, double t0, double t1) {
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s.front(), t0);
    EXPECT_EQ(s.back(), t1);
    for (std::size_t i = 1; i < s.size(); ++i)
        ASSERT_LT(s[i - 1], s[i]) << "at " << i;
}

// ---------------------------------------------------------------------------------------------
// MakeNurbs and evaluation

TEST(DxfCurvesTest, QuarterCircleAsRationalQuadraticStaysOnItsRadius) {
    // h = sqrt(0.5) is the cosine of 45 degrees. That weight on the corner point turns a rational
    // quadratic into an exact quarter circle.
    const double h = std::sqrt(0.5);
    // Clamped knots {0,0,0,1,1,1} with three control points give a single quadratic piece that
    // runs from (10,0,0) at 0 to (0,10,0) at 1.
    const TNurbs c =
        MakeNurbs({{10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 2, {0, 0, 0, 1, 1, 1}, {1, h, 1});
    ASSERT_TRUE(c.Valid());
    ASSERT_EQ(c.weights.size(), 3u);
    for (int i = 0; i <= 1000; ++i) {
        const TXyz p = c.At(i / 1000.0);
        ASSERT_NEAR(std::hypot(p.x, p.y), 10, 1e-9) << i;
        // The tangent of a circle is perpendicular to its radius.
        const TXyz d = c.Tangent(i / 1000.0);
        // Dividing the dot product of p and d by |d| gives |p| times the cosine of the angle
        // between them. With |p| = 10, the 1e-9 bound asks for the two vectors to be perpendicular
        // to within about 1e-10.
        ASSERT_NEAR((p.x * d.x + p.y * d.y) / std::hypot(d.x, d.y), 0, 1e-9) << i;
    }
    EXPECT_NEAR(Dist(c.At(0), {10, 0, 0}), 0, 1e-12);
    EXPECT_NEAR(Dist(c.At(1), {0, 10, 0}), 0, 1e-12);
    // The weights and control points are symmetric, so parameter 0.5 lands at 45 degrees, (10h,
    // 10h).
    EXPECT_NEAR(Dist(c.At(0.5), {10 * h, 10 * h, 0}), 0, 1e-12);
}

TEST(DxfCurvesTest, FullCircleAsNinePointRationalQuadraticStaysOnItsRadius) {
    const double h = std::sqrt(0.5);
    const std::vector<TXyz> ctrl{{5, 0, 0},   {5, 5, 0},  {0, 5, 0},  {-5, 5, 0}, {-5, 0, 0},
                                 {-5, -5, 0}, {0, -5, 0}, {5, -5, 0}, {5, 0, 0}};
    // Four quarter circles are joined at the doubled knots 0.25, 0.5 and 0.75. Each corner point
    // carries weight h and each point on the circle carries weight 1.
    const TNurbs c = MakeNurbs(ctrl, 2, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1},
                               {1, h, 1, h, 1, h, 1, h, 1});
    ASSERT_TRUE(c.Valid());
    double turned = 0, last = 0;
    for (int i = 0; i <= 4000; ++i) {
        const TXyz p = c.At(i / 4000.0);
        ASSERT_NEAR(std::hypot(p.x, p.y), 5, 1e-9) << i;
        const double a = std::atan2(p.y, p.x);
        // std::remainder wraps each step into [-pi, pi], so the jump of atan2 from +pi to -pi is
        // not counted as a full turn. Example: a step from 3.1 to -3.1 is a raw -6.2 and becomes
        // about +0.083.
        if (i > 0) turned += std::remainder(a - last, 2 * kPi);
        last = a;
    }
    EXPECT_NEAR(turned, 2 * kPi, 1e-9); // once round, counterclockwise
}

TEST(DxfCurvesTest, CubicBezierMatchesBernsteinForm) {
    const std::vector<TXyz> P{{0, 0, 0}, {1, 3, 1}, {4, 3, -1}, {5, 0, 2}};
    // The empty weight list makes the curve non-rational. The clamped knots on [0, 2] make it the
    // Bezier curve of P, stretched over a domain of length 2.
    const TNurbs c = MakeNurbs(P, 3, {0, 0, 0, 0, 2, 2, 2, 2}, {});
    ASSERT_TRUE(c.Valid());
    EXPECT_EQ(c.Start(), 0);
    EXPECT_EQ(c.End(), 2);
    for (int i = 0; i <= 20; ++i) {
        const double u = i / 20.0, v = 1 - u;
        // These are the degree-3 Bernstein basis functions in u and their derivatives with respect
        // to u.
        const double b[4] = {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u};
        const double db[4] = {-3 * v * v, 3 * v * v - 6 * u * v, 6 * u * v - 3 * u * u, 3 * u * u};
        TXyz want, dwant;
        for (int k = 0; k < 4; ++k) {
            want = {want.x + b[k] * P[k].x, want.y + b[k] * P[k].y, want.z + b[k] * P[k].z};
            // d/dt with t = 2u.
            dwant = {dwant.x + db[k] * P[k].x / 2, dwant.y + db[k] * P[k].y / 2,
                     dwant.z + db[k] * P[k].z / 2};
        }
        // The curve parameter is t = 2u because the domain is [0, 2].
        EXPECT_NEAR(Dist(c.At(2 * u), want), 0, 1e-12) << u;
        EXPECT_NEAR(Dist(c.Tangent(2 * u), dwant), 0, 1e-12) << u;
    }
}

// A knot and weight set for the six control points used below. An empty weight list means a
// non-rational curve.
struct TTangentCase {
    const char* name;
    int degree;
    std::vector<double> knots, weights;
};

class DxfCurvesTangentTest : public ::testing::TestWithParam<TTangentCase> {};

// The derivative against central differences, away from knots (where it may jump).
TEST_P(DxfCurvesTangentTest, MatchesDifferences) {
    const TTangentCase& tc = GetParam();
    const std::vector<TXyz> P{{0, 0, 0}, {2, 5, 1}, {4, -1, 0}, {7, 3, 2}, {9, 8, -1}, {12, 0, 0}};
    const TNurbs c = MakeNurbs(P, tc.degree, tc.knots, tc.weights);
    ASSERT_TRUE(c.Valid());
    // A valid set must pass through MakeNurbs unchanged, so the differences test the given curve
    // and not a repaired one.
    ASSERT_EQ(c.knots, tc.knots);
    ASSERT_EQ(c.weights, tc.weights);
    const double lo = c.Start(), hi = c.End();
    for (int i = 1; i < 97; ++i) {
        // The offset i + 0.37 over 98 keeps the samples off the knots, where the derivative may
        // jump. The step h is one millionth of the domain width, so the test is the same for every
        // domain.
        const double t = lo + (hi - lo) * (i + 0.37) / 98, h = 1e-6 * (hi - lo);
        const TXyz a = c.At(t - h), b = c.At(t + h), d = c.Tangent(t);
        const TXyz fd{(b.x - a.x) / (2 * h), (b.y - a.y) / (2 * h), (b.z - a.z) / (2 * h)};
        // Adding 1 to the tangent length keeps the bound usable where the tangent is short, and
        // makes it relative where the tangent is long.
        EXPECT_NEAR(Dist(d, fd), 0, 1e-5 * (1 + std::hypot(d.x, d.y, d.z))) << t;
    }
    // One-sided at the ends.
    const double h = 1e-7 * (hi - lo);
    const TXyz d0 = c.Tangent(lo), d1 = c.Tangent(hi);
    const TXyz a0 = c.At(lo), b0 = c.At(lo + h), a1 = c.At(hi - h), b1 = c.At(hi);
    EXPECT_NEAR(Dist(d0, {(b0.x - a0.x) / h, (b0.y - a0.y) / h, (b0.z - a0.z) / h}), 0,
                1e-4 * (1 + std::hypot(d0.x, d0.y, d0.z)));
    EXPECT_NEAR(Dist(d1, {(b1.x - a1.x) / h, (b1.y - a1.y) / h, (b1.z - a1.z) / h}), 0,
                1e-4 * (1 + std::hypot(d1.x, d1.y, d1.z)));
}

// Each case fits six control points: knots = 6 + degree + 1. The cases cover an uneven clamped
// cubic, negative knots, a degree-1 polygon, rational cubic and quintic curves, and an unclamped
// cubic.
INSTANTIATE_TEST_SUITE_P(
    Curves, DxfCurvesTangentTest,
    ::testing::Values(
        TTangentCase{"CubicUneven", 3, {0, 0, 0, 0, 0.1, 0.7, 1, 1, 1, 1}, {}},
        TTangentCase{"QuadraticShifted", 2, {-3, -3, -3, -1, 2, 2.5, 4, 4, 4}, {}},
        TTangentCase{"LinearPolygon", 1, {0, 0, 1, 2, 3, 4, 5, 5}, {}},
        TTangentCase{"RationalCubic", 3, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, {1, 2, 0.5, 3, 1, 0.7}},
        TTangentCase{
            "RationalQuintic", 5, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 4, 1, 1}},
        TTangentCase{"UnclampedCubic", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 1, 2, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfCurvesTest, UnclampedCubicKeepsItsDomain) {
    // Five points of degree 3 on the uniform knots 0..8 give the domain knots[3] .. knots[5] = 3
    // .. 5, and the curve does not reach its end control points.
    const TNurbs c = MakeNurbs({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}}, 3,
                               {0, 1, 2, 3, 4, 5, 6, 7, 8}, {});
    ASSERT_TRUE(c.Valid());
    EXPECT_EQ(c.Start(), 3);
    EXPECT_EQ(c.End(), 5);
    // Uniform cubic at a knot: (P0 + 4 P1 + P2) / 6.
    EXPECT_NEAR(Dist(c.At(3), {1, 4.0 / 6, 0}), 0, 1e-12);
    EXPECT_NEAR(Dist(c.At(5), {3, 4.0 / 6, 0}), 0, 1e-12);
}

TEST(DxfCurvesTest, AtClampsToTheDomain) {
    // With an empty knot list, MakeNurbs builds its own knots. Parameters outside the domain, and
    // NaN, must give exactly the point at the matching end; NaN gives the start.
    const TNurbs c = MakeNurbs({{0, 0, 0}, {1, 2, 0}, {3, 0, 0}}, 2, {}, {});
    ASSERT_TRUE(c.Valid());
    EXPECT_EQ(Dist(c.At(-5), c.At(c.Start())), 0);
    EXPECT_EQ(Dist(c.At(99), c.At(c.End())), 0);
    EXPECT_EQ(Dist(c.At(std::numeric_limits<double>::quiet_NaN()), c.At(c.Start())), 0);
    // The exact equality, not a near one, requires the last point to be the last control point bit
    // for bit.
    EXPECT_EQ(Dist(c.At(c.End()), {3, 0, 0}), 0);
}

struct TMakeCase {
    const char* name;
    std::vector<TXyz> ctrl;
    int degree;
    std::vector<double> knots, weights;
    bool valid;
    int wantDegree;
    // wantKnots is left empty for cases where the given knots must be kept, and weighted tells
    // whether the weights must survive.
    std::vector<double> wantKnots; ///< empty: the given knots
    bool weighted;
};

class DxfCurvesMakeTest : public ::testing::TestWithParam<TMakeCase> {};

TEST_P(DxfCurvesMakeTest, ReadsTheFileValues) {
    const TMakeCase& tc = GetParam();
    const TNurbs c = MakeNurbs(tc.ctrl, tc.degree, tc.knots, tc.weights);
    ASSERT_EQ(c.Valid(), tc.valid);
    // On an invalid curve the control points are cleared, and At and Tangent return the zero point
    // instead of reading past the empty arrays.
    if (!tc.valid) {
        EXPECT_TRUE(c.ctrl.empty());
        EXPECT_EQ(Dist(c.At(0.5), {}), 0); // harmless on an invalid curve
        EXPECT_EQ(Dist(c.Tangent(0.5), {}), 0);
        return;
    }
    EXPECT_EQ(c.degree, tc.wantDegree);
    EXPECT_EQ(c.knots, tc.wantKnots.empty() ? tc.knots : tc.wantKnots);
    EXPECT_EQ(!c.weights.empty(), tc.weighted);
    // A clamped curve starts and ends at its end control points.
    EXPECT_NEAR(Dist(c.At(c.Start()), tc.ctrl.front()), 0, 1e-12);
    EXPECT_NEAR(Dist(c.At(c.End()), tc.ctrl.back()), 0, 1e-12);
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const std::vector<TXyz> kFour{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
const std::vector<double> kUniform3{0, 0, 0, 0, 1, 1, 1, 1};

// The cases cover the following rules. A curve needs at least two finite points. A degree above
// count - 1 drops to count - 1, and a degree below 1 rises to 1 with uniform integer knots. Too
// few, decreasing, NaN or all-equal knots become clamped uniform ones. Weights survive only if
// there is one per point, each is positive and finite, and they are not all equal.
INSTANTIATE_TEST_SUITE_P(
    Curves, DxfCurvesMakeTest,
    ::testing::Values(
        TMakeCase{"GivenKnots", kFour, 3, {0, 0, 0, 0, 5, 5, 5, 5}, {}, true, 3, {}, false},
        TMakeCase{"NoControlPoints", {}, 3, {}, {}, false, 0, {}, false},
        TMakeCase{"OneControlPoint", {{1, 1, 1}}, 3, {}, {}, false, 0, {}, false},
        TMakeCase{"NanControlPoint",
                  {{0, 0, 0}, {kNan, 0, 0}, {1, 1, 0}},
                  2,
                  {},
                  {},
                  false,
                  0,
                  {},
                  false},
        TMakeCase{
            "InfiniteControlPoint", {{0, 0, 0}, {0, 0, kInf}}, 1, {}, {}, false, 0, {}, false},
        TMakeCase{"DegreeAboveCount",
                  {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
                  7,
                  {},
                  {},
                  true,
                  2,
                  {0, 0, 0, 1, 1, 1},
                  false},
        TMakeCase{"DegreeZero",
                  {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
                  0,
                  {},
                  {},
                  true,
                  1,
                  {0, 0, 1, 2, 2},
                  false},
        TMakeCase{"NegativeDegree", kFour, -4, {}, {}, true, 1, {0, 0, 1, 2, 3, 3}, false},
        TMakeCase{"TooFewKnots", kFour, 3, {0, 0, 0, 1, 1, 1, 1}, {}, true, 3, kUniform3, false},
        TMakeCase{
            "DecreasingKnots", kFour, 3, {0, 0, 0, 0, 1, 1, 0.5, 1}, {}, true, 3, kUniform3, false},
        TMakeCase{"NanKnot", kFour, 3, {0, 0, 0, 0, kNan, 1, 1, 1}, {}, true, 3, kUniform3, false},
        TMakeCase{"EmptyDomain", kFour, 3, {0, 0, 0, 0, 0, 0, 0, 0}, {}, true, 3, kUniform3, false},
        TMakeCase{"SixControlPointsUniform",
                  {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}},
                  3,
                  {},
                  {},
                  true,
                  3,
                  {0, 0, 0, 0, 1, 2, 3, 3, 3, 3},
                  false},
        TMakeCase{"Weights", kFour, 3, kUniform3, {1, 2, 3, 1}, true, 3, {}, true},
        TMakeCase{"EqualWeightsArePlain", kFour, 3, kUniform3, {2, 2, 2, 2}, true, 3, {}, false},
        TMakeCase{"ZeroWeight", kFour, 3, kUniform3, {1, 0, 1, 1}, true, 3, {}, false},
        TMakeCase{"NegativeWeight", kFour, 3, kUniform3, {1, -1, 1, 1}, true, 3, {}, false},
        TMakeCase{"NanWeight", kFour, 3, kUniform3, {1, kNan, 1, 1}, true, 3, {}, false},
        TMakeCase{"TooFewWeights", kFour, 3, kUniform3, {1, 2, 1}, true, 3, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// FlattenParams

TEST(DxfCurvesTest, FlattenedEllipseStaysWithinTolerance) {
    const double tol = 0.01;
    // The last argument is the minimum number of segments, so 1 leaves the splitting to the
    // tolerance alone.
    const std::vector<double> s = FlattenParams(EllipsePoint, 0, 2 * kPi, tol, 1);
    ExpectStrictlyIncreasing(s, 0, 2 * kPi);
    EXPECT_LE(MaxChordDeviation(EllipsePoint, s, 64), tol);
    // The fewest chords any method could use, from the sagitta of the osculating circle
    // (r t^2 / 8 within tol): the subdivision should not be far above it.
    double ideal = 0;
    for (int i = 0; i < 100000; ++i) {
        const double t = 2 * kPi * (i + 0.5) / 100000;
        const double speed = std::hypot(1000 * std::sin(t), 500 * std::cos(t));
        const double r = speed * speed * speed / (1000.0 * 500.0);
        ideal += speed * (2 * kPi / 100000) / std::sqrt(8 * r * tol);
    }
    // The flattening may use at most 60 percent more chords than that estimate.
    EXPECT_LT(double(s.size() - 1), 1.6 * ideal);
    std::printf("ellipse 1000 x 500 at 0.01: %zu chords (ideal about %.0f)\n", s.size() - 1, ideal);
}

TEST(DxfCurvesTest, FlattenKeepsTheMinimumSegmentsEvenlySpaced) {
    // A straight line never needs splitting for the tolerance, so only the minimum count shapes
    // the result. Ten segments over [2, 7] give steps of 0.5. A minimum of 1 or below leaves just
    // the two ends.
    const auto line = [](double t) { return TXyz{3 * t, 4 * t, 0}; };
    const std::vector<double> s = FlattenParams(line, 2, 7, 0.1, 10);
    ASSERT_EQ(s.size(), 11u);
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(s[std::size_t(i)], 2 + 0.5 * i, 1e-12);
    EXPECT_EQ(FlattenParams(line, 2, 7, 0.1, 1).size(), 2u);
    EXPECT_EQ(FlattenParams(line, 2, 7, 0.1, -3).size(), 2u);
}

// Both humps of a sine wave: the midpoint lies on the chord, so a test of the middle alone
// would take one chord.
TEST(DxfCurvesTest, FlattenFindsBulgesOffTheMiddle) {
    // At t = 0.5 the wave is at (0.5, 0), which lies on the chord from (0,0) to (1,0).
    const auto wave = [](double t) { return TXyz{t, std::sin(2 * kPi * t), 0}; };
    const std::vector<double> s = FlattenParams(wave, 0, 1, 0.001, 1);
    ExpectStrictlyIncreasing(s, 0, 1);
    EXPECT_GT(s.size(), 10u);
    EXPECT_LE(MaxChordDeviation(wave, s, 64), 0.001);
    // A closed curve: both ends in one point.
    const auto circle = [](double t) { return TXyz{std::cos(t), std::sin(t), 0}; };
    const std::vector<double> c = FlattenParams(circle, 0, 2 * kPi, 0.01, 1);
    EXPECT_LE(MaxChordDeviation(circle, c, 64), 0.01);
}

TEST(DxfCurvesTest, FlattenSplitsAtKinksAndInSpace) {
    // y has a kink at t = 0.3 and z = t^2 takes the curve out of any plane. The bound of 200
    // checks that the kink is resolved without splitting everywhere.
    const auto vee = [](double t) { return TXyz{t, std::fabs(t - 0.3), t * t}; };
    const std::vector<double> s = FlattenParams(vee, 0, 1, 1e-4, 1);
    ExpectStrictlyIncreasing(s, 0, 1);
    EXPECT_LE(MaxChordDeviation(vee, s, 64), 1e-4);
    EXPECT_LT(s.size(), 200u);
}

struct TBadTolerance {
    const char* name;
    double tol;
};

class DxfCurvesBadToleranceTest : public ::testing::TestWithParam<TBadTolerance> {};

// An unusable tolerance becomes a tiny one relative to the curve, which still ends.
TEST_P(DxfCurvesBadToleranceTest, FlattensFinely) {
    // A half circle of radius 50. Keeping the deviation under 1e-5 takes about pi * sqrt(50 /
    // 8e-5), roughly 2480 chords, which is why more than 1000 are expected.
    const auto circle = [](double t) { return TXyz{50 * std::cos(t), 50 * std::sin(t), 0}; };
    const std::vector<double> s = FlattenParams(circle, 0, kPi, GetParam().tol, 1);
    ExpectStrictlyIncreasing(s, 0, kPi);
    EXPECT_GT(s.size(), 1000u);
    EXPECT_LT(s.size(), 100000u);
    EXPECT_LE(MaxChordDeviation(circle, s, 8), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Curves, DxfCurvesBadToleranceTest,
                         ::testing::Values(TBadTolerance{"Zero", 0}, TBadTolerance{"Negative", -1},
                                           TBadTolerance{"Nan", kNan},
                                           TBadTolerance{"Infinite", kInf},
                                           TBadTolerance{"Denormal", 1e-310}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DxfCurvesTest, FlattenDegenerateInputGivesTheEnds) {
    const auto point = [](double) { return TXyz{1, 2, 3}; };
    // A curve that never moves has no deviation to reduce. It yields just its ends, even when 50
    // segments are asked for.
    EXPECT_EQ(FlattenParams(point, 0, 1, 0.01, 1), (std::vector<double>{0, 1}));
    EXPECT_EQ(FlattenParams(point, 0, 1, 0.01, 50), (std::vector<double>{0, 1}));
    const auto circle = [](double t) { return TXyz{std::cos(t), std::sin(t), 0}; };
    // Equal ends give two equal values. A reversed range is returned as given, not swapped. An
    // infinite or NaN bound still yields exactly two entries.
    EXPECT_EQ(FlattenParams(circle, 1, 1, 0.01, 4), (std::vector<double>{1, 1}));
    EXPECT_EQ(FlattenParams(circle, 2, 1, 0.01, 4), (std::vector<double>{2, 1}));
    EXPECT_EQ(FlattenParams(circle, 0, kInf, 0.01, 4).size(), 2u);
    EXPECT_EQ(FlattenParams(circle, kNan, 1, 0.01, 4).size(), 2u);
    // Points the curve cannot give count as fitting: no endless splitting.
    const auto holes = [](double t) {
        // Between 0.2 and 0.4 the curve gives NaN points. The test requires the splitting to end
        // with fewer than 1000 entries that are still strictly increasing.
        return t > 0.2 && t < 0.4 ? TXyz{kNan, 0, 0} : TXyz{std::cos(t), std::sin(t), 0};
    };
    const std::vector<double> h = FlattenParams(holes, 0, 1, 0.001, 1);
    ExpectStrictlyIncreasing(h, 0, 1);
    EXPECT_LT(h.size(), 1000u);
}

// A wiggle far finer than the tolerance allows stops at the cap instead of hanging.
TEST(DxfCurvesTest, FlattenStopsAtThePointCap) {
    // The period of this wiggle is 2 pi * 1e-9, far below any chord that tol = 1e-9 could accept.
    // The count must land between 100000 and 1000001, not run on without end.
    const auto fuzz = [](double t) { return TXyz{t, std::sin(1e9 * t), 0}; };
    const std::vector<double> s = FlattenParams(fuzz, 0, 1, 1e-9, 1);
    ExpectStrictlyIncreasing(s, 0, 1);
    EXPECT_LE(s.size(), 1000001u);
    EXPECT_GT(s.size(), 100000u);
}

} // namespace
