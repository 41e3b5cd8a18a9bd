// Programs for a control that offsets the tool itself (G41/G42): the contours as drawn,
// entered and left off the material with the compensation switched on and off.

#include "DxfTestSupport.h"
#include "cam/CamGCode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TCamProgram Comp(const std::string& entities, const std::string& operation, double diameter) {
    TDxfGCodeOptions o;
    o.operation = operation;
    o.tooldiameter = diameter;
    o.cuttercomp = true;
    o.toolnumber = 7;
    return MakeCamGCode(Parse(InEntities(entities)), 0, o);
}

const std::string square =
    "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n40\n20\n0\n10\n40\n20\n20\n10\n0\n20\n"
    "20\n";

} // namespace

// Outside a square (conventional): from two radii below the middle of its bottom side onto
// it with G42 and the tool's number, round along the square itself, on past the start by a
// radius and a half, and off with G40. rs274 offsets such programs in
// check_cutter_comp.py.
TEST(CamCutterComp, TheContourItselfBetweenG42AndG40) {
    const TCamProgram p = Comp(square, "outside", 6);
    ASSERT_TRUE(p.cut);
    EXPECT_NE(p.text.find("G0X20.0000Y-6.0000Z-1\r\nG1Z1\r\nG42D7G1Y0.0000\r\nG1X40.0000\r\n"
                          "G1Y20.0000\r\nG1X0.0000\r\nG1Y0.0000\r\nG1X20.0000\r\nG1X24.5000\r\n"
                          "G40G1Y-6.0000\r\n"),
              std::string::npos)
        << p.text;
    // Inside: from two radii below the middle of its top side (inside the square), the tool
    // right of the path as it runs along that side the other way.
    const TCamProgram in = Comp(square, "inside", 6);
    EXPECT_NE(in.text.find("G0X20.0000Y14.0000Z-1\r\nG1Z1\r\nG42D7G1Y20.0000\r\nG1X40.0000\r\n"
                           "G1Y0.0000\r\n"),
              std::string::npos)
        << in.text;
}

// Where the compensation cannot be trusted the program says so: parts closer than the tool
// are offset here as one, and so is a contour too small for the entry; a contour crossing
// itself has no clear place to start.
TEST(CamCutterComp, WhatTheControlCannotDo) {
    const std::string near =
        square + "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n42\n20\n0\n10\n60\n20\n0\n10\n60\n20\n"
                 "20\n10\n42\n20\n20\n";
    const TCamProgram p = Comp(near, "outside", 6);
    bool offsetHere = false;
    for (const std::string& m : p.messages)
        offsetHere = offsetHere || m.find("offset here, without the control's radius "
                                          "compensation") != std::string::npos;
    EXPECT_TRUE(offsetHere);
    EXPECT_EQ(p.text.find("G42"), std::string::npos); // the one group is offset here
    // A square narrower than the tool's radius three times over: too small to enter square
    // and leave past the start; offset here.
    const TCamProgram small =
        Comp("0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n5\n20\n0\n10\n5\n20\n5\n10\n0\n"
             "20\n5\n",
             "outside", 6);
    ASSERT_FALSE(small.messages.empty());
    EXPECT_NE(small.messages[0].find("tighter than the tool somewhere"), std::string::npos);
    EXPECT_EQ(small.text.find("G42"), std::string::npos);
    EXPECT_NE(small.text.find("X-3.000"), std::string::npos); // its own offset path
    const std::string bow = "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n20\n20\n20\n"
                            "10\n20\n20\n0\n10\n0\n20\n20\n";
    const TCamProgram q = Comp(bow, "outside", 6);
    ASSERT_FALSE(q.messages.empty());
    EXPECT_NE(q.messages[0].find("object 0 (LWPOLYLINE)"), std::string::npos);
}
