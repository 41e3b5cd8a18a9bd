// Drawings as CAD programs write them: owners behind application groups, hatch boundaries of
// edges, files cut off, and what the conversion cuts and leaves alone.

#include "DxfTestSupport.h"
#include "TestSupport.h"
#include "dxf/DxfGCode.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

// Angles in the arc and ellipse checks below are in radians, so a full turn is 2 * pi.
constexpr double pi = std::numbers::pi;

// Keeps the points of polyline k that are not marked donotdraw, in their stored order; the hatch,
// spline, mesh and wipeout checks look only at these.
std::vector<Tmypoi> Drawn(const TDxfDocument& d, int k) {
    std::vector<Tmypoi> v;
    for (const Tmypoi& q : d.ps(k))
        if (!q.donotdraw) v.push_back(q);
    return v;
}

/// The loops of a hatch: its drawn points split where a loop starts.
std::vector<std::vector<Tmypoi>> Loops(const TDxfDocument& d, int k) {
    std::vector<std::vector<Tmypoi>> loops;
    for (const Tmypoi& q : Drawn(d, k)) {
        // A loop begins at the very first drawn point and again at every point marked moveonly, so
        // flags at positions 0 and 5 of 9 points give loops of 5 and 4 points; a first point
        // without the flag still opens a loop, so back() is never taken on an empty vector.
        if (loops.empty() || q.moveonly) loops.emplace_back();
        loops.back().push_back(q);
    }
    return loops;
}

// ---- the owner is the 330 outside application groups -----------------------------------------

struct TOwnerCase {
    const char* name;
    const char* groups; ///< between the handle and the layer of a LINE
    // The handle expected in layhan, as a number: the group value 1F is 0x1F here.
    std::uint64_t owner;
};

class DxfOwner : public ::testing::TestWithParam<TOwnerCase> {};

TEST_P(DxfOwner, IsTheHandleOutsideTheApplicationGroups) {
    // The handle 2A before the case's groups and the layer after them check that reading stays in
    // step on both sides; the end points (0, 0) and (1, 1) only complete the LINE.
    const std::string line =
        std::string("0\nLINE\n5\n2A\n") + GetParam().groups + "8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";
    const TDxfDocument d = Parse(InEntities(line));
    ASSERT_EQ(d.anzpoly, 1);
    // Only the 330 outside any 102 bracket counts, so the reactor handles A0 and A1 and the
    // dictionary handle B0 must not end up in layhan.
    EXPECT_EQ(d.polys[0].layhan, GetParam().owner);
    EXPECT_EQ(d.polys[0].layer, "0"); // groups after the application group are still read
}

INSTANTIATE_TEST_SUITE_P(
    , DxfOwner,
    ::testing::Values(
        TOwnerCase{"Plain", "330\n1F\n", 0x1F},
        TOwnerCase{"ReactorsBeforeTheOwner",
                   "102\n{ACAD_REACTORS\n330\nA0\n330\nA1\n102\n}\n330\n1F\n", 0x1F},
        TOwnerCase{"ReactorsAfterTheOwner", "330\n1F\n102\n{ACAD_REACTORS\n330\nA0\n102\n}\n",
                   0x1F},
        TOwnerCase{"DictionaryAndReactors",
                   "102\n{ACAD_XDICTIONARY\n360\nB0\n102\n}\n102\n{ACAD_REACTORS\n330\nA0\n102\n}"
                   "\n330\n1F\n",
                   0x1F}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfGroupedObjects, OfTheCorpusAreCut) {
    TDxfDocument d;
    ASSERT_EQ(d.openfilewithname(DxfCorpusPath("ezdxf-integration/groups.dxf")),
              TDxfLoadResult::Ok);
    bool cut = false;
    // The fifth argument reports whether any cutting move was written.
    const std::string g = MakeDxfGCodeText(d, 0, {}, nullptr, &cut);
    EXPECT_TRUE(cut);
    // 13 lines, each with its rapid move to its start.
    std::size_t rapids = 0;
    // Counts each rapid move that carries an X word; searching again from p + 1 steps past the
    // match just found, so the loop ends.
    for (std::size_t p = g.find("G0X"); p != std::string::npos; p = g.find("G0X", p + 1))
        ++rapids;
    // The bound is a floor rather than an exact count, and the program text is printed when it
    // fails.
    EXPECT_GE(rapids, 7u) << g;
}

// ---- hatch boundaries ------------------------------------------------------------------------

/// A HATCH with the given loops (groups from code 92 on), solid, no seed points.
std::string Hatch(int loops, const std::string& paths) {
    // The header gives solid fill (70 1), no associativity (71 0) and the loop count in 91; after
    // the paths come style 75, pattern type 76 and zero seed points in 98, so the paths must not
    // contain these groups.
    return "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n" +
           std::to_string(loops) + "\n" + paths + "75\n0\n76\n1\n98\n0\n";
}

struct THatchCase {
    const char* name;
    // Boundary groups of all loops, each loop starting with its 92 path type flags.
    std::string paths;
    // Number of loops Loops() must find.
    int loops;
    /// Distance of a point from the boundary's exact shape (loop 0).
    double (*off)(double x, double y);
};

// Radial error against the unit circle: (0.6, 0.8) gives 0, (2, 0) gives 1.
double OffUnitCircle(double x, double y) {
    return std::fabs(std::hypot(x, y) - 1);
}
// The semi-axes 4 and 2 come from the major axis end (4, 0) and the ratio 0.5; the value is zero
// exactly on the ellipse, e.g. at (0, 2).
double OffEllipse(double x, double y) {
    // x = 4 cos t, y = 2 sin t: (x/4)^2 + (y/2)^2 = 1 (a radial test is enough here)
    return std::fabs(std::hypot(x / 4, y / 2) - 1);
}
// The penalty of 1 for |x| > 1 keeps points on y = 0 beyond the diameter from counting as
// boundary: (0.5, 0) gives 0, (2, 0) gives min(1, 0 + 1) = 1.
double OffHalfDisc(double x, double y) {
    // The upper half of the unit circle closed by the diameter on y = 0.
    return std::min(std::fabs(std::hypot(x, y) - 1), std::fabs(y) + (std::fabs(x) > 1 ? 1 : 0));
}
// Distance to the nearest of the lines x = 0, x = 10, y = 0 and y = 10, which for points within
// the 10 by 10 square is the distance to its edge: (10, 4) gives 0, (5, 5) gives 5.
double OffSquare(double x, double y) {
    const double dx = std::min(std::fabs(x), std::fabs(x - 10));
    const double dy = std::min(std::fabs(y), std::fabs(y - 10));
    return std::min(dx, dy);
}

class DxfHatchEdges : public ::testing::TestWithParam<THatchCase> {};

// Each expected loop must be closed, first point equal to last, with at least three points; only
// loop 0 is compared with the exact shape, so the hole of the two-loop case is checked for closure
// alone.
TEST_P(DxfHatchEdges, GiveClosedLoopsOnTheBoundary) {
    const THatchCase& c = GetParam();
    const TDxfDocument d = Parse(InEntities(Hatch(c.loops, c.paths)));
    ASSERT_EQ(d.anzpoly, 1);
    const auto loops = Loops(d, 0);
    ASSERT_EQ(int(loops.size()), c.loops);
    for (const auto& loop : loops) {
        ASSERT_GE(loop.size(), 3u);
        EXPECT_NEAR(loop.front().x, loop.back().x, 1e-9);
        EXPECT_NEAR(loop.front().y, loop.back().y, 1e-9);
    }
    for (const Tmypoi& q : loops[0])
        EXPECT_LT(c.off(q.x, q.y), 1e-6) << q.x << " " << q.y;
}

// In the paths, 72 is the edge type (1 line, 2 circular arc, 3 elliptic arc, 4 spline) in edge
// paths and the bulge flag in polyline paths (92 with bit 2 set); 93 counts edges or vertices and
// 97 the source handles that follow. The backwards case stores its second and fourth edges against
// the loop direction, and the bulged case joins two half circles, bulge 1 being a 180 degree arc.
INSTANTIATE_TEST_SUITE_P(
    , DxfHatchEdges,
    ::testing::Values(
        THatchCase{"CircleAsOneArcEdge",
                   "92\n1\n93\n1\n72\n2\n10\n0\n20\n0\n40\n1\n50\n0\n51\n360\n73\n1\n97\n0\n", 1,
                   OffUnitCircle},
        THatchCase{"HalfDiscOfArcAndLine",
                   "92\n1\n93\n2\n72\n2\n10\n0\n20\n0\n40\n1\n50\n0\n51\n180\n73\n1\n72\n1\n10\n-"
                   "1\n20\n0\n11\n1\n21\n0\n97\n0\n",
                   1, OffHalfDisc},
        // A clockwise arc keeps its angles mirrored: 360 - 180 .. 360 - 0 from (-1, 0)
        // clockwise over the top to (1, 0).
        THatchCase{"HalfDiscClockwiseArc",
                   "92\n1\n93\n2\n72\n1\n10\n1\n20\n0\n11\n-1\n21\n0\n72\n2\n10\n0\n20\n0\n40\n1\n"
                   "50\n180\n51\n360\n73\n0\n97\n0\n",
                   1, OffHalfDisc},
        THatchCase{"EllipseEdge",
                   "92\n1\n93\n1\n72\n3\n10\n0\n20\n0\n11\n4\n21\n0\n40\n0.5\n50\n0\n51\n360\n73\n"
                   "1\n97\n0\n",
                   1, OffEllipse},
        THatchCase{"LinesStoredBackwards",
                   "92\n1\n93\n4\n72\n1\n10\n0\n20\n0\n11\n10\n21\n0\n72\n1\n10\n10\n20\n10\n11\n"
                   "10\n21\n0\n72\n1\n10\n10\n20\n10\n11\n0\n21\n10\n72\n1\n10\n0\n20\n0\n11\n0\n"
                   "21\n10\n97\n0\n",
                   1, OffSquare},
        // The first loop gets its closing edge although a second loop follows.
        THatchCase{"SquareWithHoleOpenPolylines",
                   "92\n3\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n"
                   "0\n20\n10\n97\n0\n92\n3\n72\n0\n73\n1\n93\n4\n10\n2\n20\n2\n10\n3\n20\n2\n10\n"
                   "3\n20\n3\n10\n2\n20\n3\n97\n0\n",
                   2, OffSquare},
        THatchCase{"CircleAsBulgedPolyline",
                   "92\n3\n72\n1\n73\n1\n93\n2\n10\n-1\n20\n0\n42\n1\n10\n1\n20\n0\n42\n1\n97\n0\n",
                   1, OffUnitCircle},
        // Source object handles after each path are no geometry.
        THatchCase{"SourceHandles",
                   "92\n1\n93\n1\n72\n2\n10\n0\n20\n0\n40\n1\n50\n0\n51\n360\n73\n1\n97\n1\n330\n"
                   "2F\n",
                   1, OffUnitCircle}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfHatchSplineEdge, RunsFromItsFirstToItsLastControlPoint) {
    const TDxfDocument d = Parse(InEntities(
        Hatch(1, "92\n1\n93\n2\n72\n4\n94\n3\n73\n0\n74\n0\n95\n8\n96\n4\n40\n0\n40\n0\n40\n0\n40\n"
                 "0\n40\n1\n40\n1\n40\n1\n40\n1\n10\n0\n20\n0\n10\n3\n20\n5\n10\n7\n20\n5\n10\n10\n"
                 "20\n0\n97\n0\n72\n1\n10\n10\n20\n0\n11\n0\n21\n0\n97\n0\n")));
    // Degree 3 (94), knots 0 0 0 0 1 1 1 1 and four control points make one cubic Bézier from (0,
    // 0) over (3, 5) and (7, 5) to (10, 0); its height is 15 t (1 - t), at most 3.75 at t = 0.5,
    // while the control polygon reaches 5.
    const auto loops = Loops(d, 0);
    ASSERT_EQ(loops.size(), 1u);
    // A spline edge is a curve, not its control polygon: no point reaches the control points.
    for (const Tmypoi& q : loops[0])
        EXPECT_LE(q.y, 3.75 + 1e-9);
    // After the closing line edge from (10, 0) the loop ends where the spline began.
    EXPECT_NEAR(loops[0].front().x, 0, 1e-9);
    EXPECT_NEAR(loops[0].back().x, 0, 1e-9);
}

// ---- files cut off ---------------------------------------------------------------------------

const std::string wholeDrawing =
    Groups("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\n"
           "LINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n0\nLINE\n8\n0\n10\n5\n20\n0\n11\n5\n21\n5\n0\n"
           "ENDSEC\n0\nEOF\n");

// $INSUNITS 70 4 lands in insunits; with its sections and EOF present the drawing is not marked
// truncated.
TEST(DxfTruncated, AWholeDrawingIsNotCutOffAndSaysItsUnits) {
    const TDxfDocument d = Parse(wholeDrawing);
    EXPECT_TRUE(d.hassections);
    EXPECT_FALSE(d.truncated);
    EXPECT_EQ(d.insunits, 4);
    EXPECT_EQ(d.anzpoly, 2);
}

TEST(DxfTruncated, AFileCutOffAtAnyGroupKeepsWhatWasReadAndNamesItsLastLine) {
    // Cut after every group: at the section boundaries, inside objects, before EOF.
    std::vector<std::size_t> ends;
    // Every second CRLF closes a group, code line then value line, so each entry is the offset
    // just past a complete group: "0\r\nSECTION\r\n" gives 12.
    for (std::size_t p = 0, n = 0; (p = wholeDrawing.find("\r\n", p)) != std::string::npos; p += 2)
        if (++n % 2 == 0) ends.push_back(p + 2);
    ends.pop_back(); // the whole text
    for (const std::size_t end : ends) {
        const std::string text = wholeDrawing.substr(0, end);
        const TDxfDocument d = Parse(text);
        // The document must name as its last line the number of line ends in the cut text, e.g. 2
        // after the first group alone.
        const auto lines = std::int32_t(std::count(text.begin(), text.end(), '\n'));
        EXPECT_TRUE(d.truncated) << text;
        EXPECT_EQ(d.lastlineread, lines) << text;
        // Cutting can only lose entities, never add any beyond the drawing's two lines.
        EXPECT_LE(d.anzpoly, 2);
    }
}

TEST(DxfTruncated, AFileWithoutSectionsIsNoDrawingAndTheShownOneStays) {
    TTempDir dir;
    // A second open of a text without sections must fail without replacing what the first open
    // loaded.
    std::ofstream(dir.File("a.dxf"), std::ios::binary) << wholeDrawing;
    std::ofstream(dir.File("b.txt"), std::ios::binary) << "G0 X1\r\nG1 Y2\r\n";
    TDxfDocument d;
    ASSERT_EQ(d.openfilewithname(dir.File("a.dxf")), TDxfLoadResult::Ok);
    EXPECT_EQ(d.openfilewithname(dir.File("b.txt")), TDxfLoadResult::NotDxf);
    EXPECT_EQ(d.anzpoly, 2);
    EXPECT_EQ(d.afilename, dir.File("a.dxf"));
}

// ---- what is cut -----------------------------------------------------------------------------

struct TCutCase {
    const char* name;
    const char* entities;
    // Adjusts the options before converting; null keeps the defaults.
    void (*set)(TDxfGCodeOptions&);
    // Whether anything is expected to be cut.
    bool cut;
};

class DxfCutKinds : public ::testing::TestWithParam<TCutCase> {};

TEST_P(DxfCutKinds, AreCutAsTheirOptionSays) {
    TDxfGCodeOptions o;
    if (GetParam().set) GetParam().set(o);
    bool cut = false;
    // The cut flag comes back through the last argument; the program text is printed only when the
    // expectation fails.
    const std::string g =
        MakeDxfGCodeText(Parse(InEntities(GetParam().entities)), 0, o, nullptr, &cut);
    EXPECT_EQ(cut, GetParam().cut) << g;
}

// A filled triangle (0, 0), (1, 0), (1, 1) as one closed polyline path without bulges, and no
// layer group.
const char* const hatch =
    "0\nHATCH\n10\n0\n20\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1"
    "\n20\n1\n97\n0\n75\n0\n98\n0\n";
// A SOLID with four corners in codes 10 to 13.
const char* const solid = "0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n";
// A WIPEOUT with insertion point, U and V vectors and three clip vertices in 14/24.
const char* const wipeout =
    "0\nWIPEOUT\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n14\n-0.5\n24\n-0.5\n14\n0.5\n24\n-"
    "0.5\n14\n0.5\n24\n0.5\n";

// Infinite construction lines and text alone give nothing to cut; the three filled kinds are cut
// by default, and each has its own option that turns it off.
INSTANTIATE_TEST_SUITE_P(
    , DxfCutKinds,
    ::testing::Values(
        TCutCase{"Ray", "0\nRAY\n10\n0\n20\n0\n11\n1\n21\n0\n", nullptr, false},
        TCutCase{"XLine", "0\nXLINE\n10\n0\n20\n0\n11\n0\n21\n1\n", nullptr, false},
        TCutCase{"TextOnly", "0\nTEXT\n10\n0\n20\n0\n40\n1\n1\nA\n", nullptr, false},
        TCutCase{"Hatch", hatch, nullptr, true},
        TCutCase{"HatchLeftUncut", hatch, [](TDxfGCodeOptions& o) { o.cuthatches = false; }, false},
        TCutCase{"Solid", solid, nullptr, true},
        TCutCase{"SolidLeftUncut", solid, [](TDxfGCodeOptions& o) { o.cutsolids = false; }, false},
        TCutCase{"Wipeout", wipeout, nullptr, true},
        TCutCase{"WipeoutLeftUncut", wipeout, [](TDxfGCodeOptions& o) { o.cutwipeouts = false; },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfConstructionLines, ARayBesideALineLeavesOnlyTheLine) {
    const std::string g = MakeDxfGCodeText(
        Parse(InEntities(
            "0\nRAY\n10\n0\n20\n0\n11\n1\n21\n0\n0\nLINE\n10\n1\n20\n1\n11\n2\n21\n1\n")),
        0, {});
    // Only the line's moves appear: the rapid to (1, 1), the feed along X to 2 with Y left out
    // because it stays 1, and the Z moves around them; the RAY adds no move at all.
    EXPECT_EQ(g, "G90\r\nF0.5\r\nG0Z-1\r\nG0X1.0000Y1.0000Z-1\r\nG1Z1\r\nG1X2.0000\r\nG0Z-1\r\n");
}

TEST(DxfConversionHeader, UnitsFromTheDrawingWhenAsked) {
    TDxfGCodeOptions o;
    // Without unitsfromdrawing no unit code is written, although the drawing gives units 4.
    EXPECT_EQ(MakeDxfGCodeText(Parse(wholeDrawing), 0, o).find("G21"), std::string::npos);
    o.unitsfromdrawing = true;
    // With it, units 4 put G21 right after G90.
    EXPECT_NE(MakeDxfGCodeText(Parse(wholeDrawing), 0, o).find("G90\r\nG21\r\n"),
              std::string::npos);
    std::string inches = wholeDrawing;
    // "70\r\n4\r\n" is 7 characters and its first occurrence is the $INSUNITS value, the drawing's
    // only 70 group; units 1 give G20.
    inches.replace(inches.find("70\r\n4\r\n"), 7, "70\r\n1\r\n");
    EXPECT_NE(MakeDxfGCodeText(Parse(inches), 0, o).find("G90\r\nG20\r\n"), std::string::npos);
}

TEST(DxfConversionPieces, NothingToCutHandsOnNothing) {
    const TDxfDocument d = Parse(InEntities("0\nXLINE\n10\n0\n20\n0\n11\n0\n21\n1\n"));
    std::string got;
    // Preset to true, so the check shows that the call sets it.
    bool cut = true;
    // The callback takes each piece of program text and returns true to go on; with nothing to cut
    // the pieces together are empty and the call still reports success.
    EXPECT_TRUE(MakeDxfGCodePieces(
        d, 0, {}, nullptr,
        [&](std::string_view piece) {
            got += piece;
            return true;
        },
        0, &cut));
    EXPECT_FALSE(cut);
    EXPECT_EQ(got, "");
}

// ---- the command line ------------------------------------------------------------------------

struct TRun {
    // Exit code of the command, or -1 when it did not end by exiting.
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Builds the string from the whole stream; a file that could not be opened gives an empty
    // string.
    return {std::istreambuf_iterator<char>(in), {}};
}

TRun Cli(const TTempDir& dir, const std::string& args) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    // Runs through the shell with the executable and each path in single quotes, stdout and stderr
    // going to files in dir that are read back after the command ends.
    const std::string command =
        std::string("'") + ORVANTIS_CLI + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    // WEXITSTATUS means something only when WIFEXITED holds, so a command ended by a signal is
    // reported as -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

TEST(DxfCli, NothingToCutWritesNoFileAndExitsFive) {
    TTempDir dir;
    std::ofstream(dir.File("x.dxf"), std::ios::binary)
        << InEntities("0\nXLINE\n10\n0\n20\n0\n11\n0\n21\n1\n");
    const TRun r = Cli(dir, "dxf2gcode '" + dir.File("x.dxf") + "' -o '" + dir.File("x.nc") + "'");
    // Nothing to cut is exit status 5, with the reason on stderr and no output file created, not
    // even an empty one.
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("nichts"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.nc")));
    // Without -o the program goes to stdout, which must then stay empty.
    const TRun s = Cli(dir, "dxf2gcode '" + dir.File("x.dxf") + "'");
    EXPECT_EQ(s.status, 5);
    EXPECT_EQ(s.out, "");
}

TEST(DxfCli, ACutOffFileIsRefusedUnlessAccepted) {
    TTempDir dir;
    // Keeps everything before the final ENDSEC and EOF, so the ENTITIES section with both lines is
    // read but never closed.
    const std::string cut = wholeDrawing.substr(0, wholeDrawing.find("0\r\nENDSEC\r\n0\r\nEOF"));
    std::ofstream(dir.File("cut.dxf"), std::ios::binary) << cut;
    // The error message must name the last line read, which equals the number of lines in the cut
    // file.
    const std::string lines = std::to_string(std::count(cut.begin(), cut.end(), '\n'));
    // Each literal becomes a std::string, so command + " '" below joins strings.
    for (const std::string command : {"dxf2gcode", "dxf-objects"}) {
        const TRun r = Cli(dir, command + " '" + dir.File("cut.dxf") + "'");
        // A cut-off file is exit status 6 with nothing on stdout; --accept-truncated turns it into
        // success with output.
        EXPECT_EQ(r.status, 6) << command;
        EXPECT_NE(r.err.find(lines), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << command;
        const TRun a = Cli(dir, command + " --accept-truncated '" + dir.File("cut.dxf") + "'");
        EXPECT_EQ(a.status, 0) << command << a.err;
        EXPECT_NE(a.out, "") << command;
    }
    // The plot command refuses as well and leaves no image behind.
    const TRun p =
        Cli(dir, "dxf-plot '" + dir.File("cut.dxf") + "' -o '" + dir.File("p.png") + "'");
    EXPECT_EQ(p.status, 6);
    EXPECT_FALSE(std::filesystem::exists(dir.File("p.png")));
}

} // namespace

namespace {

// ---- curves within the tolerance ------------------------------------------------------------

/// The moves of a program as the sink writes them (G90, absolute centres off): lines, and arcs
/// with their centres.
struct TMove {
    bool arc = false, clockwise = false;
    double x0 = 0, y0 = 0, x = 0, y = 0, cx = 0, cy = 0;
};

// Reads the program line by line at CRLF; the position carries over between lines, so a left-out
// word keeps its coordinate, as in G1X2.0000 after a move to Y1.
std::vector<TMove> Moves(const std::string& program) {
    std::vector<TMove> moves;
    double x = 0, y = 0;
    std::size_t b = 0;
    while (b < program.size()) {
        std::size_t e = program.find("\r\n", b);
        if (e == std::string::npos) e = program.size();
        const std::string line = program.substr(b, e - b);
        b = e + 2;
        // Reads the number after the first occurrence of the letter; when the letter is missing, v
        // keeps its value and false is returned.
        const auto word = [&](char letter, double& v) {
            const std::size_t p = line.find(letter);
            if (p == std::string::npos) return false;
            v = std::stod(line.substr(p + 1));
            return true;
        };
        if (line.rfind("G", 0) != 0 || line.size() < 2) continue;
        // The digit after G picks the move kind: 1 a line, 2 a clockwise arc, 3 a counterclockwise
        // arc; other kinds are read only for their X and Y.
        const int g = line[1] - '0';
        TMove m;
        m.x0 = x, m.y0 = y;
        double nx = x, ny = y, i = 0, j = 0;
        word('X', nx);
        word('Y', ny);
        if (g == 2 || g == 3) {
            word('I', i);
            word('J', j);
            m.arc = true;
            m.clockwise = g == 2;
            m.cx = x + i, m.cy = y + j;
        }
        m.x = nx, m.y = ny;
        // Rapids and moves that change only Z are dropped, but an arc is kept even when it ends
        // where it starts.
        if ((g == 1 || g == 2 || g == 3) && (nx != x || ny != y || m.arc)) moves.push_back(m);
        // The position follows every line, rapids included, so the next move starts where the tool
        // is.
        x = nx, y = ny;
    }
    return moves;
}

/// Points along a move, ends included.
std::vector<std::pair<double, double>> Along(const TMove& m, int n) {
    std::vector<std::pair<double, double>> out;
    if (!m.arc) {
        for (int k = 0; k <= n; ++k)
            out.emplace_back(m.x0 + (m.x - m.x0) * k / n, m.y0 + (m.y - m.y0) * k / n);
        return out;
    }
    // The radius is taken at the start; the end is taken to lie on the same circle.
    const double r = std::hypot(m.x0 - m.cx, m.y0 - m.cy);
    const double a0 = std::atan2(m.y0 - m.cy, m.x0 - m.cx);
    // The sweep is made negative for clockwise and positive for counterclockwise arcs: start (1,
    // 0), centre (0, 0), end (0, 1) gives pi/2 counterclockwise and pi/2 - 2 pi = -3 pi/2
    // clockwise.
    double sweep = std::atan2(m.y - m.cy, m.x - m.cx) - a0;
    if (m.clockwise && sweep > 0) sweep -= 2 * pi;
    if (!m.clockwise && sweep < 0) sweep += 2 * pi;
    for (int k = 0; k <= n; ++k)
        out.emplace_back(m.cx + r * std::cos(a0 + sweep * k / n),
                         m.cy + r * std::sin(a0 + sweep * k / n));
    return out;
}

/// Distance of (x, y) from a move.
double MoveDistance(const TMove& m, double x, double y) {
    // Used when the point lies outside an arc's swept angles.
    const double toEnds = std::min(std::hypot(x - m.x0, y - m.y0), std::hypot(x - m.x, y - m.y));
    if (!m.arc) {
        const double dx = m.x - m.x0, dy = m.y - m.y0, ll = dx * dx + dy * dy;
        // Projects onto the segment and clamps to its ends; a zero-length segment uses t = 0, its
        // start.
        const double t =
            ll > 0 ? std::clamp(((x - m.x0) * dx + (y - m.y0) * dy) / ll, 0.0, 1.0) : 0;
        return std::hypot(x - (m.x0 + t * dx), y - (m.y0 + t * dy));
    }
    const double r = std::hypot(m.x0 - m.cx, m.y0 - m.cy);
    const double a0 = std::atan2(m.y0 - m.cy, m.x0 - m.cx);
    // Counterclockwise angle from from to to, reduced to [0, 2 pi).
    const auto ccwFrom = [](double from, double to) {
        double d = to - from;
        while (d < 0)
            d += 2 * pi;
        while (d >= 2 * pi)
            d -= 2 * pi;
        return d;
    };
    const double a1 = std::atan2(m.y - m.cy, m.x - m.cx), ap = std::atan2(y - m.cy, x - m.cx);
    // A clockwise arc from a0 to a1 covers the same angles as the counterclockwise one from a1 to
    // a0, so both cases test whether ap lies within a counterclockwise span; inside it the
    // distance is radial.
    const bool inside =
        m.clockwise ? ccwFrom(a1, ap) <= ccwFrom(a1, a0) : ccwFrom(a0, ap) <= ccwFrom(a0, a1);
    return inside ? std::fabs(std::hypot(x - m.cx, y - m.cy) - r) : toEnds;
}

/// Distance of (x, y) from the ellipse x = a cos t, y = b sin t, for points near it: Newton
/// from the parameter of the point's direction.
double EllipseDistance(double a, double b, double x, double y) {
    // For a point on the ellipse this starting parameter is exact, so Newton only refines points
    // near it.
    double t = std::atan2(y / b, x / a);
    for (int it = 0; it < 30; ++it) {
        const double c = std::cos(t), s = std::sin(t);
        // f is the derivative in t of half the squared distance from (x, y) to (a cos t, b sin t),
        // and df is its derivative; Newton drives f to 0 at the nearest point.
        const double f = (a * c - x) * (-a * s) + (b * s - y) * (b * c);
        const double df = a * a * s * s - (a * c - x) * a * c + b * b * c * c - (b * s - y) * b * s;
        // A zero slope would divide by zero, so the current t is kept.
        if (df == 0) break;
        t -= f / df;
    }
    return std::hypot(a * std::cos(t) - x, b * std::sin(t) - y);
}

class DxfCurveTolerance : public ::testing::TestWithParam<bool> {};

TEST_P(DxfCurveTolerance, AThousandByFiveHundredEllipseStaysWithinTheTolerance) {
    const bool arcs = GetParam();
    // Centre (0, 0), major axis end (1000, 0) and ratio 0.5 give semi-axes 1000 and 500;
    // parameters 0 to 2 pi make the ellipse whole.
    const TDxfDocument d = Parse(InEntities(
        "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1000\n21\n0\n31\n0\n40\n0.5\n41\n0\n42\n"
        "6.283185307179586\n"));
    TDxfGCodeOptions o;
    // The test parameter selects arcs or chords.
    o.donotcreatearcs = !arcs;
    o.nachkomma = 6; // the written numbers' rounding stays far below the tolerance
    const std::vector<TMove> moves = Moves(MakeDxfGCodeText(d, 0, o));
    ASSERT_FALSE(moves.empty());
    std::size_t arcMoves = 0;
    double worst = 0;
    for (const TMove& m : moves) {
        if (m.arc) {
            ++arcMoves;
            // The end lies on the circle through the start (up to the written rounding).
            EXPECT_NEAR(std::hypot(m.x - m.cx, m.y - m.cy), std::hypot(m.x0 - m.cx, m.y0 - m.cy),
                        2e-6);
        }
        // Seventeen points per move bound how far the cut strays from the ellipse; the reverse
        // check below bounds how far the ellipse strays from the cut, so both directions stay
        // within 0.01.
        for (const auto& [x, y] : Along(m, 16))
            worst = std::max(worst, EllipseDistance(1000, 500, x, y));
    }
    EXPECT_LE(worst, 0.01);
    // Arcs appear exactly when they are allowed.
    EXPECT_EQ(arcMoves > 0, arcs);
    // And the other way: every point of the ellipse lies near the cut.
    double farthest = 0;
    for (int k = 0; k < 2000; ++k) {
        // 2000 parameter steps around the ellipse, each compared with its nearest move.
        const double t = 2 * pi * k / 2000, ex = 1000 * std::cos(t), ey = 500 * std::sin(t);
        double nearest = 1e300;
        for (const TMove& m : moves)
            nearest = std::min(nearest, MoveDistance(m, ex, ey));
        farthest = std::max(farthest, nearest);
    }
    EXPECT_LE(farthest, 0.01);
    // Arcs: far fewer moves than chords for the same tolerance.
    if (arcs)
        EXPECT_LT(moves.size(), 200u);
    else
        EXPECT_GE(moves.size(), 500u);
}

INSTANTIATE_TEST_SUITE_P(, DxfCurveTolerance, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Arcs" : "Chords"; });

TEST(DxfRationalSpline, AQuarterCircleIsCutOnItsCircle) {
    // Weights 1, sqrt(1/2), 1: exactly a quarter of the circle of radius 10.
    const TDxfDocument d = Parse(InEntities(
        "0\nSPLINE\n8\n0\n70\n12\n71\n2\n72\n6\n73\n3\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n"
        "41\n1\n41\n0.7071067811865476\n41\n1\n10\n10\n20\n0\n30\n0\n10\n10\n20\n10\n30\n0\n10\n0"
        "\n20\n10\n30\n0\n"));
    // Flags 12 (rational, planar), degree 2, knots 0 0 0 1 1 1 and control points (10, 0), (10,
    // 10), (0, 10); with arcs and with chords every sampled point must stay within 0.01 of radius
    // 10 about the origin.
    for (const bool arcs : {true, false}) {
        TDxfGCodeOptions o;
        o.donotcreatearcs = !arcs;
        o.nachkomma = 6;
        for (const TMove& m : Moves(MakeDxfGCodeText(d, 0, o)))
            for (const auto& [x, y] : Along(m, 8))
                EXPECT_NEAR(std::hypot(x, y), 10, 0.01) << arcs << " " << x << " " << y;
    }
}

} // namespace

namespace {

TEST(DxfFitPointSpline, FollowsItsEndTangentsWhenGiven) {
    // Degree 3 (71) and three fit points (74) on y = 0, so without tangents the curve stays on
    // that line.
    const std::string fit =
        "0\nSPLINE\n8\n0\n70\n8\n71\n3\n74\n3\n11\n0\n21\n0\n31\n0\n11\n10\n21\n"
        "0\n31\n0\n11\n20\n21\n0\n31\n0\n";
    const TDxfDocument straight = Parse(InEntities(fit));
    for (const Tmypoi& q : Drawn(straight, 0))
        EXPECT_NEAR(q.y, 0, 1e-9);
    // Adds a start tangent (0, 1) in 12/22 and an end tangent (0, -1) in 13/23.
    const TDxfDocument bent =
        Parse(InEntities(fit + "12\n0\n22\n1\n32\n0\n13\n0\n23\n-1\n33\n0\n"));
    const auto pts = Drawn(bent, 0);
    ASSERT_GE(pts.size(), 3u);
    // Leaves the first point upwards and comes into the last from above; still through the
    // middle point.
    EXPECT_GT(pts[1].y, 0);
    // The end tangent points down, so the curve arrives at (20, 0) from above.
    EXPECT_GT(pts[pts.size() - 2].y, 0);
    EXPECT_NEAR(pts.front().x, 0, 1e-9);
    EXPECT_NEAR(pts.back().x, 20, 1e-9);
    // The drawn points sample the curve, so the middle fit point is only required within 0.5 of
    // some drawn point.
    double nearMiddle = 1e300;
    for (const Tmypoi& q : pts)
        nearMiddle = std::min(nearMiddle, std::hypot(q.x - 10, q.y));
    EXPECT_LT(nearMiddle, 0.5);
}

} // namespace

namespace {

TEST(DxfOldLine, TakesItsPointsByTheirCodesInAnyOrder) {
    // Codes 10, 11, 20, 21 in this order: each value goes to the coordinate its code names, so the
    // start is (0.125, 1) and the end (0.875, 2).
    const TDxfDocument d = Parse(InEntities("0\nLINE\n8\n0\n10\n0.125\n11\n0.875\n20\n1\n21\n2\n"));
    ASSERT_EQ(d.anzpoly, 1);
    ExpectLine(LineEnds(d)[0], {0.125, 1, 0.875, 2});
}

TEST(DxfPolyfaceMesh, KeepsItsVerticesAndIsNotCut) {
    // Three vertices (flags 192) and one face record (flag 128, vertex numbers, no point).
    const std::string mesh =
        "0\nPOLYLINE\n8\n0\n66\n1\n70\n64\n71\n3\n72\n1\n0\nVERTEX\n8\n0\n10\n1\n20\n1\n30\n0\n70"
        "\n192\n0\nVERTEX\n8\n0\n10\n5\n20\n1\n30\n0\n70\n192\n0\nVERTEX\n8\n0\n10\n5\n20\n4\n30\n0"
        "\n70\n192\n0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n0\nSEQEND"
        "\n";
    // Flag 64 marks a polyface mesh with 3 vertices (71) and one face (72); vertices flagged 192
    // hold points and the one flagged 128 only names vertices 1, 2 and 3 in 71 to 73.
    const TDxfDocument d = Parse(InEntities(mesh));
    ASSERT_EQ(d.anzpoly, 1);
    EXPECT_TRUE(d.polys[0].ismesh);
    // The face record's (0, 0) must not become a drawn point, so every point keeps x at least 1.
    for (const Tmypoi& q : Drawn(d, 0))
        EXPECT_GE(q.x, 1); // no line to the origin
    bool cut = true;
    // The mesh stays in the document but gives nothing to cut.
    MakeDxfGCodeText(d, 0, {}, nullptr, &cut);
    EXPECT_FALSE(cut);
}

TEST(DxfWipeout, ARectangularFrameGivenByTwoCornersIsCutWhole) {
    // Insertion point (30, 30), U vector (40, 0), V vector (0, 40) and clip type 1 with two
    // corners: the two corners must grow into the whole 40 by 40 frame, closed back at its start.
    const TDxfDocument d = Parse(InEntities(
        "0\nWIPEOUT\n8\n0\n10\n30\n20\n30\n11\n40\n21\n0\n12\n0\n22\n40\n71\n1\n91\n2\n14\n-0.5"
        "\n24\n0.5\n14\n0.5\n24\n-0.5\n"));
    const auto pts = Drawn(d, 0);
    ASSERT_EQ(pts.size(), 5u);
    const double want[5][2] = {{30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(pts[std::size_t(i)].x, want[i][0], 1e-9) << i;
        EXPECT_NEAR(pts[std::size_t(i)].y, want[i][1], 1e-9) << i;
    }
}

TEST(DxfDimensionBlock, IsWhatIsDrawnAndCutUnlessDimensionsAreLeftOut) {
    // The dimension's own block holds a line the definition points would not give.
    const std::string text =
        Groups("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\n*D1\n70\n1\n10\n0\n20\n0\n3\n*D1\n0\n"
               "LINE\n8\n0\n10\n3\n20\n7\n11\n9\n21\n7\n0\nENDBLK\n0\nENDSEC\n") +
        InEntities(
            "0\nDIMENSION\n8\n0\n2\n*D1\n10\n0\n20\n5\n13\n0\n23\n0\n14\n10\n24\n0\n70\n32\n");
    // The block *D1 holds a LINE from (3, 7) to (9, 7), away from the definition points (0, 0),
    // (10, 0) and (0, 5), so finding that line in the program shows the block was cut.
    const TDxfDocument d = Parse(text);
    const std::string g = MakeDxfGCodeText(d, 0, {});
    EXPECT_NE(g.find("G0X3.0000Y7.0000Z-1\r\nG1Z1\r\nG1X9.0000\r\n"), std::string::npos) << g;
    TDxfGCodeOptions o;
    o.cutdimensions = false;
    bool cut = true;
    // With cutdimensions off nothing is cut, since the dimension is the only entity.
    MakeDxfGCodeText(d, 0, o, nullptr, &cut);
    EXPECT_FALSE(cut);
}

} // namespace

namespace {

TEST(DxfTruncated, ABinaryFileCutOffIsToldToo) {
    // A binary DXF from the corpus, read byte for byte.
    std::ifstream in(DxfCorpusPath("ezdxf-integration/bin_dxf_r2000.dxf"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_FALSE(Parse(bytes).truncated);
    // Cuts at a third, at half and five bytes before the end; each must be marked truncated and
    // still report how far it got.
    for (const std::size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 5}) {
        const TDxfDocument d = Parse(bytes.substr(0, cut));
        EXPECT_TRUE(d.truncated) << cut;
        EXPECT_GT(d.lastlineread, 0) << cut;
    }
}

} // namespace
