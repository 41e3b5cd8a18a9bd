// Milling settings by layer: which contours each layer's settings reach (names without case,
// layer 0 in a block taking the insert's), the order of the layers (holes first), the tool
// changes between them and the settings that are refused.

#include "DxfTestSupport.h"
#include "cam/CamGCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A plate 40 x 20 on OUTLINE, two holes of radius 4 on HOLES, a note line on NOTES, and an
// insert on PLATE of a block whose circle (radius 2 at (60, 10)) lies on layer 0.
const std::string plate = Groups(
    "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPIN\n70\n0\n10\n0\n20\n0\n"
    "0\nCIRCLE\n8\n0\n10\n60\n20\n10\n40\n2\n0\nENDBLK\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLWPOLYLINE\n8\nOUTLINE\n90\n4\n70\n1\n10\n0\n20\n0\n10\n40\n20\n0\n10\n40\n20\n20\n10\n0\n"
    "20\n20\n"
    "0\nCIRCLE\n8\nHOLES\n10\n10\n20\n10\n40\n4\n"
    "0\nCIRCLE\n8\nHOLES\n10\n30\n20\n10\n40\n4\n"
    "0\nLINE\n8\nNOTES\n10\n0\n20\n30\n11\n40\n21\n30\n"
    "0\nINSERT\n8\nPLATE\n2\nPIN\n10\n0\n20\n0\n"
    "0\nENDSEC\n0\nEOF\n");

TCamProgram Mill(const std::vector<std::pair<std::string, std::vector<std::string>>>& layers,
                 const std::string& operation = "outside") {
    TDxfGCodeOptions o;
    o.operation = operation;
    o.tooldiameter = 6;
    o.toolchange = true;
    o.layersettings = layers;
    EXPECT_EQ(CamOptionsProblem(o), "");
    return MakeCamGCode(Parse(plate), 0, o);
}

/// The line index of the first line that starts with `prefix` (-1: none).
int LineOf(const std::string& text, const std::string& prefix) {
    int n = 0;
    for (std::size_t at = 0; at < text.size(); ++n) {
        const std::size_t end = text.find("\r\n", at);
        if (text.compare(at, prefix.size(), prefix) == 0) return n;
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return -1;
}

} // namespace

TEST(CamLayers, EachLayerItsToolHolesFirst) {
    const TCamProgram p =
        Mill({{"holes", {"operation=inside", "tool-diameter=2", "tool-number=2", "spindle=20000"}},
              {"NOTES", {"cut=no"}}});
    ASSERT_TRUE(p.cut);
    // The holes (inside, radius 1: their paths at radius 3 about (10, 10)) with tool 2 first,
    // then tool 1 for the rest: the plate outside at radius 3, the pin outside at radius 5.
    const int t2 = LineOf(p.text, "T2M6"), t1 = LineOf(p.text, "T1M6");
    ASSERT_GE(t2, 0);
    ASSERT_GT(t1, t2);
    EXPECT_EQ(LineOf(p.text, "S20000M3"), t2 + 1);
    EXPECT_EQ(LineOf(p.text, "M5"), t1 - 1); // the spindle stops for the change
    const int hole = LineOf(p.text, "G0X13.0000Y10.0000");
    EXPECT_GT(hole, t2);
    EXPECT_LT(hole, t1);
    EXPECT_GT(LineOf(p.text, "G0X0.0000Y-3.000"),
              t1); // the plate's path, a radius (and a hair) below its edge
    EXPECT_GT(LineOf(p.text, "G0X65.0000Y10.0000"), t1);   // the pin through the insert on PLATE
    EXPECT_EQ(p.text.find("Y30.0000"), std::string::npos); // the note is not cut
}

// Layer 0 in a block goes with the insert's layer: the pin is set through PLATE.
TEST(CamLayers, BlockContentsOnLayerZeroTakeTheInsertsLayer) {
    const TCamProgram p = Mill({{"plate", {"cut=no"}}, {"NOTES", {"cut=no"}}});
    EXPECT_EQ(LineOf(p.text, "G0X65.0000Y10.0000"), -1);
    EXPECT_GE(LineOf(p.text, "G0X0.0000Y-3.000"), 0);
}

// The base operation "on" with layer settings: the other layers are cut along their lines.
TEST(CamLayers, OnTheLineBesideOffsetLayers) {
    const TCamProgram p = Mill({{"HOLES", {"operation=inside", "tool-diameter=2"}}}, "on");
    EXPECT_GE(LineOf(p.text, "G0X13.0000Y10.0000"), 0);    // a hole at radius 3
    EXPECT_NE(p.text.find("Y30.0000"), std::string::npos); // the note along its line
    EXPECT_EQ(p.text.find("Y-3.0000"), std::string::npos); // the plate on its line, not beside
}

TEST(CamLayers, BadSettingsAreRefusedWithTheLayer) {
    const struct {
        std::vector<std::string> settings;
        const char* want;
    } cases[] = {
        {{"operation=sideways"}, "layer HOLES: unknown operation 'sideways'"},
        {{"speed=3"}, "layer HOLES: unknown layer setting 'speed'"},
        {{"tool-diameter=-1"}, "layer HOLES: "},
        {{"tool-diameter=abc"}, "layer HOLES: "},
        {{"cut=maybe"}, "layer HOLES: bad value 'maybe' for cut (yes or no)"},
        {{"inside"}, "layer HOLES: 'inside' is not KEY=VALUE"},
    };
    for (const auto& c : cases) {
        TDxfGCodeOptions o;
        o.layersettings = {{"HOLES", c.settings}};
        const std::string problem = CamOptionsProblem(o);
        EXPECT_EQ(problem.rfind(c.want, 0), 0u) << problem;
    }
}

// Without settings by layer too, contours inside others are cut first: the holes, then the
// plate around them (which comes first in the drawing).
TEST(CamLayers, HolesBeforeTheOutlineAroundThem) {
    TDxfGCodeOptions o;
    o.operation = "auto";
    o.tooldiameter = 6;
    const TCamProgram p = MakeCamGCode(Parse(plate), 0, o);
    const int hole = LineOf(p.text, "G0X11.0000Y10.0000"),
              outline = LineOf(p.text, "G0X0.0000Y-3.000");
    ASSERT_GE(hole, 0);
    EXPECT_GT(outline, hole);
}
