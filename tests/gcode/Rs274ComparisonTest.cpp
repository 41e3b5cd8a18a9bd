// The interpreter against an independent one: rs274, LinuxCNC's standalone interpreter
// (Debian package linuxcnc-uspace), on programs both read the same way. Every move of ours
// ends where rs274's canonical move ends; arcs also run through the same points.

#include "GcodeTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Searches each directory of PATH in order for a regular file named rs274 and returns the first
// one found: an empty entry stands for the current directory, and with no PATH set only /usr/bin
// is searched. An empty result makes the test skip rather than fail.
std::string FindRs274() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / "rs274";
        // The error_code overload lets a directory that cannot be read count as no match instead
        // of throwing.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

/// One canonical move of rs274.
struct TCanonMove {
    // A straight move when false: start is where the previous move ended, and the first move
    // starts at the origin.
    bool arc = false;
    TPoint start, end;
    // arcs: the plane's axes (first, second, normal) and the centre in the plane
    int first = 0, second = 1, normal = 2;
    // c1 and c2 are the centre on the plane's first and second axes. The sign of rotation picks
    // the direction of the sweep, and its size counts the turns: see ArcPoint.
    double c1 = 0, c2 = 0;
    int rotation = 0;
};

// Indices 0 and 1 give x and y; any other index gives z.
double& Axis(TPoint& p, int i) {
    return i == 0 ? p.x : i == 1 ? p.y : p.z;
}
double Axis(const TPoint& p, int i) {
    return i == 0 ? p.x : i == 1 ? p.y : p.z;
}

// Takes the text between the first '(' and the last ')', splits it on commas and reads each item
// after its leading spaces. An item that is blank or does not parse gives 0, so positions stay
// aligned: "STRAIGHT_FEED(1.0, 2.5, -3)" gives {1, 2.5, -3}. A line without both parentheses gives
// no values.
std::vector<double> Arguments(const std::string& line) {
    std::vector<double> out;
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return out;
    std::stringstream items(line.substr(open + 1, close - open - 1));
    std::string item;
    while (std::getline(items, item, ',')) {
        std::size_t b = item.find_first_not_of(' ');
        double v = 0;
        if (b != std::string::npos) std::from_chars(item.data() + b, item.data() + item.size(), v);
        out.push_back(v);
    }
    return out;
}

// Walks rs274's canonical output line by line, keeping the current plane and the last end point.
// Each traverse or feed becomes a move from that point to its first three arguments. Lines of any
// other kind are passed over.
std::vector<TCanonMove> ReadCanon(const std::string& text) {
    std::vector<TCanonMove> moves;
    std::stringstream lines(text);
    std::string line;
    TPoint pos{0, 0, 0};
    int first = 0, second = 1, normal = 2; // XY
    while (std::getline(lines, line)) {
        // The plane's axes as (first, second, normal), with 0, 1 and 2 for X, Y and Z; the XY
        // plane holds until another is selected.
        if (line.find("SELECT_PLANE(CANON_PLANE_XZ)") != std::string::npos) {
            first = 2, second = 0, normal = 1; // rs274 measures XZ arcs from Z towards X
        } else if (line.find("SELECT_PLANE(CANON_PLANE_YZ)") != std::string::npos) {
            first = 1, second = 2, normal = 0;
        } else if (line.find("SELECT_PLANE(CANON_PLANE_XY)") != std::string::npos) {
            first = 0, second = 1, normal = 2;
        } else if (line.find("STRAIGHT_TRAVERSE(") != std::string::npos ||
                   line.find("STRAIGHT_FEED(") != std::string::npos) {
            // at() throws on a line with fewer than three values, so the test fails instead of
            // reading past the end.
            const auto a = Arguments(line);
            TCanonMove m;
            m.start = pos;
            m.end = {a.at(0), a.at(1), a.at(2)};
            moves.push_back(m);
            pos = m.end;
        } else if (line.find("ARC_FEED(") != std::string::npos) {
            // The arguments as read here: the end on the first and second axes, the centre on
            // both, the rotation, then the end on the normal axis; any later arguments are
            // ignored.
            const auto a = Arguments(line);
            TCanonMove m;
            m.arc = true;
            m.start = pos;
            m.first = first, m.second = second, m.normal = normal;
            Axis(m.end, first) = a.at(0);
            Axis(m.end, second) = a.at(1);
            m.c1 = a.at(2);
            m.c2 = a.at(3);
            m.rotation = int(a.at(4));
            Axis(m.end, normal) = a.at(5);
            moves.push_back(m);
            pos = m.end;
        }
    }
    return moves;
}

/// rs274's arc at the fraction t of its way.
TPoint ArcPoint(const TCanonMove& m, double t) {
    // Start and end are taken relative to the centre; the radius comes from the start alone, so an
    // end off the circle still ends the traced arc on it.
    const double s1 = Axis(m.start, m.first) - m.c1, s2 = Axis(m.start, m.second) - m.c2;
    const double e1 = Axis(m.end, m.first) - m.c1, e2 = Axis(m.end, m.second) - m.c2;
    const double radius = std::hypot(s1, s2);
    const double ts = std::atan2(s2, s1);
    double sweep = std::atan2(e2, e1) - ts;
    const double turn = 2 * M_PI;
    // A positive rotation brings the sweep into (1e-9, 2π+1e-9], so an end equal to the start
    // gives a full turn, and adds a turn for each count above 1. Negative rotations mirror this.
    // Example: start (0,0), centre (5,0), end (10,0), rotation -1: ts = π and the sweep stays -π,
    // so t = 0.5 gives (5, 5).
    if (m.rotation > 0) {
        while (sweep <= 1e-9)
            sweep += turn;
        sweep += (m.rotation - 1) * turn;
    } else {
        while (sweep >= -1e-9)
            sweep -= turn;
        sweep -= (-m.rotation - 1) * turn;
    }
    TPoint p{};
    Axis(p, m.first) = m.c1 + radius * std::cos(ts + t * sweep);
    Axis(p, m.second) = m.c2 + radius * std::sin(ts + t * sweep);
    // The normal axis moves in proportion to t, which gives a helix when its start and end differ.
    Axis(p, m.normal) =
        Axis(m.start, m.normal) + t * (Axis(m.end, m.normal) - Axis(m.start, m.normal));
    return p;
}

struct TComparisonCase {
    const char* name;
    const char* program;
};

class Rs274ComparisonTest : public ::testing::TestWithParam<TComparisonCase> {};

// Runs both interpreters on the same program and needs the same number of moves: each of our
// blocks that leaves records must match one canonical move. Every end must agree to 1e-4. A
// straight move must be a single record, and every point of an arc must lie on rs274's arc to
// 1e-3.
TEST_P(Rs274ComparisonTest, MovesEndWhereRs274sEnd) {
    const std::string rs274 = FindRs274();
    if (rs274.empty())
        GTEST_SKIP() << "rs274 is not installed: the comparison with LinuxCNC's interpreter "
                        "needs the Debian package linuxcnc-uspace (./test.sh installs it)";
    TTempDir dir;
    const std::string program = dir.File("prog.ngc"), canon = dir.File("out.canon");
    WriteFile(program, GetParam().program);
    // rs274 keeps its tool table in $HOME/.tool.mmap and truncates it on start: cases run in
    // parallel would share it, so each gets a home of its own.
    const std::string errors = dir.File("rs274.err");
    // stdin from /dev/null keeps rs274 from waiting for input; its output goes to a file that is
    // shown when the status is not 0.
    const std::string command = "HOME='" + dir.path().string() + "' '" + rs274 + "' -g '" +
                                program + "' '" + canon + "' >'" + errors + "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << "rs274 did not read the program:\n" << ReadFile(errors);
    const std::vector<TCanonMove> theirs = ReadCanon(ReadFile(canon));

    TProgramRun run(GetParam().program);
    run.Run();
    // Our moves: the records of one block each.
    std::vector<std::vector<TBackplotLine>> ours;
    for (const TBackplotLine& r : run.Records()) {
        // Consecutive records sharing posvon belong to one block and form one move; a block that
        // leaves no records forms none.
        if (ours.empty() || ours.back().back().posvon != r.posvon) ours.emplace_back();
        ours.back().push_back(r);
    }
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const TCanonMove& m = theirs[i];
        // A move's last record holds its end point.
        EXPECT_TRUE(Near(PointOf(ours[i].back()), m.end, 1e-4)) << "move " << i;
        if (!m.arc) {
            EXPECT_EQ(ours[i].size(), 1u) << "move " << i;
            continue;
        }
        // The records of an arc are checked against evenly spaced fractions, with record 0 at t =
        // 0 and the last at t = 1. The chords must therefore span equal angles, and an arc of a
        // single record has nothing to compare.
        const std::size_t chords = ours[i].size() - 1;
        ASSERT_GT(chords, 0u);
        for (std::size_t k = 0; k <= chords; ++k)
            ASSERT_TRUE(Near(PointOf(ours[i][k]), ArcPoint(m, double(k) / double(chords)), 1e-3))
                << "move " << i << ", point " << k << " of " << chords;
    }
}

// The arcs include an end equal to the start (a full circle), Z or Y set on an arc (a helix),
// incremental arcs and both G18 and G19, which exercise the plane handling in ReadCanon and
// ArcPoint.
INSTANTIATE_TEST_SUITE_P(
    Programs, Rs274ComparisonTest,
    ::testing::Values(TComparisonCase{"StraightMoves", "G21 G90 G17\n"
                                                       "G0 X10 Y5 Z2\n"
                                                       "G1 Z-1 F100\n"
                                                       "G1 X20 Y15\n"
                                                       "G91 G1 X-5 Y2.5\n"
                                                       "Y-1 Z0.5\n"
                                                       "G0 Z3\n"
                                                       "G90 G0 X0 Y1\n"
                                                       "M2\n"},
                      TComparisonCase{"ArcsInG17", "G21 G90 G17 F100\n"
                                                   "G0 X0 Y1\n"
                                                   "G1 Y0\n"
                                                   "G2 X10 Y0 R5\n"
                                                   "G3 X20 Y0 R5\n"
                                                   "G2 X30 Y10 I10 J0\n"
                                                   "G3 X20 Y20 I-10 J0\n"
                                                   "G2 X20 Y20 I0 J-5\n"
                                                   "G3 X30 Y20 Z-3 R5\n"
                                                   "G2 X40 Y30 R10\n"
                                                   "G91 G2 X0 Y0 Z-2 I5 J0\n"
                                                   "G3 X-10 Y0 R5.5\n"
                                                   "M2\n"},
                      TComparisonCase{"ArcsInG18AndG19", "G21 G90 F100\n"
                                                         "G18\n"
                                                         "G1 X0 Y0 Z1\n"
                                                         "G1 Z0\n"
                                                         "G2 X10 Z0 R5\n"
                                                         "G2 X20 Z0 I5 K0\n"
                                                         "G3 X30 Z0 I5 K0\n"
                                                         "G3 X40 Z0 R5\n"
                                                         "G3 X40 Z0 I0 K5\n"
                                                         "G2 X50 Z-10 Y3 I10 K0\n"
                                                         "G19\n"
                                                         "G0 X0 Y0 Z0\n"
                                                         "G2 Y10 Z0 R5\n"
                                                         "G3 Y20 Z0 J5 K0\n"
                                                         "G2 Y30 Z10 J0 K10\n"
                                                         "G3 Y20 Z20 X-2 J-10 K0\n"
                                                         "M2\n"},
                      TComparisonCase{"VariablesAndFunctions",
                                      "G21 G90 G17 F100\n"
                                      "#1=10\n"
                                      "#2=[#1*2+SIN[30]]\n"
                                      "#3=[#2/4]\n"
                                      "G1 X#1 Y#2\n"
                                      "G1 X[#3+1] Y[SQRT[16]]\n"
                                      "G1 X[ABS[-3]*2] Y[FIX[2.7]] Z[FUP[-2.2]]\n"
                                      "#4=[#1 MOD 3]\n"
                                      "#5=[#4+#3-2*#1]\n"
                                      "G1 X#4 Y[2**3] Z[ROUND[2.6]]\n"
                                      "G1 X[COS[60]*10] Y[ATAN[1]/[1]] Z#5\n"
                                      "G2 X[#1+5] Y[45-5] Z0 R[#1]\n"
                                      "G91 G1 X[-#1] Y[#3*-2]\n"
                                      "M2\n"},
                      TComparisonCase{"Pocket",
                                      "%\n"
                                      "(Rectangular pocket 40 x 20, depth 2 in two passes)\n"
                                      "N10 G21 G90 G17\n"
                                      "N20 G0 Z5\n"
                                      "N30 G0 X1 Y1\n"
                                      "N40 S12000 M3\n"
                                      "N50 G1 Z-1 F300\n"
                                      "N60 G1 X40 F800\n"
                                      "N70 G1 Y20\n"
                                      "N80 G1 X0\n"
                                      "N90 G1 Y0\n"
                                      "N150 G2 X10 Y10 I5 J5\n"
                                      "N160 G3 X0 Y0 R7.5\n"
                                      "N170 G0 Z5\n"
                                      "N180 M5\n"
                                      "N190 M30\n"
                                      "%\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
