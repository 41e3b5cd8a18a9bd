// orvantis-cli dxf-edit: script errors stop with the line number and write nothing.

#include "TestSupport.h"
#include "dxf/DxfDocument.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads the whole file as raw bytes, keeping any CR characters; a file that cannot be opened
// yields an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Outcome of one CLI run: the exit status, or -1 when the process did not exit normally, and
// everything it wrote to standard error.
struct TRun {
    int status = -1;
    std::string err;
};

// Writes the script to script.txt, then runs dxf-edit on it with the output aimed at out.dxf and
// standard error captured in the file err. With an empty input no drawing argument is passed, so
// the command line holds only the script and the output.
TRun Edit(const TTempDir& dir, const std::string& script, const std::string& input = "") {
    { std::ofstream(dir.File("script.txt"), std::ios::binary) << script; }
    // Every path is wrapped in single quotes so spaces in the temporary directory survive the
    // shell. The name script.txt is the prefix the expected messages quote back.
    const std::string command = std::string("'") + ORVANTIS_CLI + "' dxf-edit " +
                                (input.empty() ? "" : "'" + input + "' ") + "'" +
                                dir.File("script.txt") + "' -o '" + dir.File("out.dxf") + "' 2>'" +
                                dir.File("err") + "'";
    const int raw = std::system(command.c_str());
    // WIFEXITED keeps an abnormal end, such as a signal, from passing as one of the exit statuses
    // the tests compare with.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir.File("err"))};
}

// One failing script. Its name becomes the test name, script is the whole text fed in, and message
// must appear somewhere in standard error.
struct TScriptError {
    const char* name;
    const char* script;
    const char* message; ///< part of the message on standard error
};

// Lets gtest print a parameter by its name instead of the raw bytes of the struct.
void PrintTo(const TScriptError& c, std::ostream* os) {
    *os << c.name;
}

class DxfEditCliErrors : public testing::TestWithParam<TScriptError> {};

// Status 1 together with no out.dxf shows that a script error stops the run before anything is
// written. The fresh TTempDir means no file is left over from another case.
TEST_P(DxfEditCliErrors, StopWithTheLineAndWriteNothing) {
    TTempDir dir;
    const TRun r = Edit(dir, GetParam().script);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.dxf")));
}

const TScriptError scriptErrors[] = {
    {"UnknownCommand", "line 0 0 1 1\n# comment\nsquare 1 2\n", "script.txt:3: unknown command"},
    {"BadNumber", "circle 0 0 1,5\n", "script.txt:1: bad number '1,5'"},
    {"MissingNumber", "\nline 0 0 1\n", "script.txt:2:"},
    {"CollinearArc", "arc 0 0 1 1 2 2\n", "script.txt:1:"},
    {"SplineInR12", "new 0\nspline 0 0 , 1 1 , 2 0\n", "script.txt:2:"},
    {"MoveWithoutSelection", "line 0 0 1 1\nmove 1 1\n", "script.txt:2: nothing is selected"},
    {"UnknownHandle", "line 0 0 1 1\nselect FFFF\n", "script.txt:2: no object with handle"},
    {"BadHandle", "select 12G\n", "bad handle '12G'"},
    {"ZeroScale", "line 0 0 1 1\nselect all\nscale 0 0 0\n", "script.txt:3:"},
    {"MirrorOnAPoint", "line 0 0 1 1\nselect all\nmirror 1 1 1 1\n", "script.txt:3:"},
    {"HugeArray", "line 0 0 1 1\nselect all\narray 200 200 1 1\n", "more than 10000"},
    {"BadLayerName", "layer a:b\n", "script.txt:1: a layer name cannot hold"},
    {"UnknownLayer", "line 0 0 1 1\nselect all\nset-layer Nope\n", "no layer 'Nope'"},
    {"UnknownLineType", "line 0 0 1 1\nselect all\nset-linetype Nope\n", "no line type"},
    {"WeightInR12", "new 0\nline 0 0 1 1\nselect all\nset-lineweight 35\n", "no line weights"},
    {"BadWeight", "line 0 0 1 1\nselect all\nset-lineweight 33\n", "line weights are"},
    {"TextWithoutText", "line 0 0 1 1\nselect all\nset-text x\n", "exactly one text"},
    {"UnknownLayout", "layout Nope\n", "no layout 'Nope'"},
    {"ViewportOnModel", "viewport\n", "viewports go on a layout"},
    {"PointOfTwoObjects", "line 0 0 1 1\nline 2 2 3 3\nselect all\ndrag-point 0 1 1\n",
     "exactly one object"},
    {"PointOutOfRange", "line 0 0 1 1\nselect all\ndrag-point 9 1 1\n", "no point 9"},
    {"ViewportInsideOut", "layout layout\nviewport 50 50 20 20\nselect last\ndrag-point 0 30 0\n",
     "script.txt:4:"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DxfEditCliErrors, testing::ValuesIn(scriptErrors),
                         [](const testing::TestParamInfo<TScriptError>& i) {
                             // The test name comes from the name field, so each name must be
                             // unique and hold only letters, digits or underscores.
                             return std::string(i.param.name);
                         });

TEST(DxfEditCli, EditsAFileAndKeepsItsOtherLines) {
    TTempDir dir;
    const std::string input = dir.File("in.dxf");
    // The input uses CRLF line ends and two-space group codes, and the expected output writes the
    // new lines in the same style.
    const std::string text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    std::ofstream(input, std::ios::binary) << text;
    // The comment after the point's arguments is ignored. The line is undone, so only the point
    // reaches the file, on layer 0 with handle 01.
    const TRun r = Edit(dir, "point 1 2   # a point\nline 0 0 1 1\nundo\n", input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir.File("out.dxf")),
              "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n  8\r\n0\r\n  5\r\n01\r\n"
              "  10\r\n1\r\n  20\r\n2\r\n  30\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
}

TEST(DxfEditCli, TextKeepsItsSpacesAndNewStartsFromTheTemplate) {
    TTempDir dir;
    // new 0 starts from the R12 template, whose version string AC1009 must appear; the double
    // space inside the text must survive argument splitting.
    const TRun r = Edit(dir, "new 0\ntext 1 2 0.5 two  words\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = Slurp(dir.File("out.dxf"));
    EXPECT_NE(out.find("AC1009"), std::string::npos);
    EXPECT_NE(out.find("\n  1\r\ntwo  words\r\n"), std::string::npos);
}

TEST(DxfEditCli, ModifyCommandsChangeTheSelection) {
    TTempDir dir;
    // Trace: the circle at (5, 5) moved by (1, 2) ends at (6, 7). The copy is undone, and after
    // undo nothing is selected, so the script selects again. set-layer teile finds the layer
    // Teile, delete followed by undo brings both objects back, and the text becomes the third
    // object.
    const TRun r = Edit(dir, "new 0\n"
                             "line 0 0 1 0\n"
                             "circle 5 5 1\n"
                             "select last\n"
                             "move 1 2\n" // the circle only
                             "select none\n"
                             "select all\n"
                             "copy 0 10\n" // both, one step
                             "undo\n"      // a new parse: nothing selected
                             "select all\n"
                             "layer Teile 3\n"
                             "set-layer teile\n"
                             "set-color 1\n"
                             "delete\n"
                             "undo\n"
                             "text 0 0 1 old\n"
                             "select last\n"
                             "set-text new words\n");
    ASSERT_EQ(r.status, 0) << r.err;
    TDxfDocument doc;
    ASSERT_EQ(doc.openfilewithname(dir.File("out.dxf")), TDxfLoadResult::Ok);
    // Three objects: line, circle and text. The undone copy and delete leave no extra objects.
    ASSERT_EQ(doc.anzpoly, 3);
    EXPECT_EQ(doc.polys[1].cx, 6);
    EXPECT_EQ(doc.polys[1].cy, 7);
    EXPECT_EQ(doc.polys[0].layer, "Teile");
    EXPECT_EQ(doc.polys[1].colornr, 1);
    EXPECT_EQ(doc.Details(2).textstr, "new words");
}

TEST(DxfEditCli, LayoutGetsItsViewport) {
    TTempDir dir;
    // new 1 starts from the newer template; viewport with no arguments still adds one to the
    // layout the layout command made.
    const TRun r = Edit(dir, "new 1\nline 0 0 10 10\nlayout layout\nviewport\n");
    ASSERT_EQ(r.status, 0) << r.err;
    TDxfDocument doc;
    ASSERT_EQ(doc.openfilewithname(dir.File("out.dxf")), TDxfLoadResult::Ok);
    int viewports = 0;
    for (std::int32_t k = 0; k < doc.anzpoly; ++k)
        viewports += doc.polys[std::size_t(k)].isviewport;
    EXPECT_GE(viewports, 2); // the tab's own and the one asked for
}

TEST(DxfEditCli, PointDragsAViewportCorner) {
    // Corner 2 (upper right) of a 20 x 20 frame at (50, 50) dragged by (4, 6): the lower left
    // corner stays at (40, 40).
    TTempDir dir;
    const TRun r = Edit(dir, "new 1\nlayout layout\nviewport 50 50 20 20\nselect last\n"
                             "drag-point 2 4 6\n");
    ASSERT_EQ(r.status, 0) << r.err;
    TDxfDocument doc;
    ASSERT_EQ(doc.openfilewithname(dir.File("out.dxf")), TDxfLoadResult::Ok);
    // The requested viewport is expected to be the last object read back.
    const std::int32_t k = doc.anzpoly - 1;
    ASSERT_TRUE(doc.polys[std::size_t(k)].isviewport);
    // The frame runs from (40, 40) to (60, 60), and the dragged corner moves to (64, 66). The
    // centre becomes ((40 + 64) / 2, (40 + 66) / 2) = (52, 53) and the size 24 x 26.
    EXPECT_DOUBLE_EQ(doc.polys[std::size_t(k)].cx, 52);
    EXPECT_DOUBLE_EQ(doc.polys[std::size_t(k)].cy, 53);
    EXPECT_DOUBLE_EQ(doc.Details(k).widx, 24);
    EXPECT_DOUBLE_EQ(doc.Details(k).widy, 26);
}

} // namespace
