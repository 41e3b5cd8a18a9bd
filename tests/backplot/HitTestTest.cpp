#include "RenderSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(HitTest, PickingGivesTheRecordThatDrewThePixel) {
    std::vector<TBackplotLine> r = StartOfToolpath();
    r.push_back(Rec(2, 0, 0, 10, 1));           // 7: (200,150) -> (280,150)
    r.push_back(Rec(2, 2, 0, 20, 1, 0, psDot)); // 8: -> (280,70), dotted: picked everywhere
    r.push_back(Rec(-2, 2, 0, 30, 0));          // 9: pen up -> (120,70)
    r.push_back(Rec(-2, -2, 0, 40, 1));         // 10: -> (120,230)
    r.push_back(Rec(-1, -2.5, 0, 50, 1));       // 11: -> (160,250)
    TDynaArray<TBackplotLine> lines;
    Fill(lines, r);
    QImage click;
    PaintHitTest(click, lines, TopView());
    ASSERT_EQ(click.size(), QSize(400, 300));

    struct Case {
        int x, y;
        std::int64_t record;
    };
    const Case cases[] = {
        {240, 150, 7},  {240, 149, 7},  {240, 151, 7}, // three pixels wide
        {240, 152, -1}, {280, 100, 8},  {281, 75, 8},
        {279, 75, 8},   {160, 70, -1}, // the pen-up move draws nothing
        {120, 150, 10}, {140, 240, 11}, {0, 0, -1},
        {260, 150, 7},  {300, 150, 5}, // the X axis beyond the segment: axis record 5
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickRecord(click, c.x, c.y, lines.count()), c.record) << c.x << "," << c.y;
    EXPECT_EQ(PickRecord(click, 400, 0, lines.count()), -1);
    EXPECT_EQ(PickRecord(click, -1, 5, lines.count()), -1);
    // A pixel value beyond the list (a stale picture of a longer list) picks nothing.
    EXPECT_EQ(PickRecord(click, 240, 150, 7), -1);
}

TEST(HitTest, RecordNumbersBeyondTwentyFourBitsArePickedExactly) {
    // The records of a list of 20 million, painted from their place in the list.
    const std::uint64_t first = 20'000'000;
    const std::vector<TBackplotLine> part = {Rec(0, 0, 0, 10, 0), Rec(2, 0, 0, 11, 1),
                                             Rec(2, 2, 0, 12, 1)};
    QImage click;
    PaintHitTest(click, part.data(), part.size(), TopView(), first);
    const std::uint64_t count = first + part.size();
    EXPECT_EQ(At(click, 240, 150), first + 2); // index + 1, all 32 bits kept
    EXPECT_EQ(PickRecord(click, 240, 150, count), static_cast<std::int64_t>(first + 1));
    EXPECT_EQ(PickRecord(click, 280, 100, count), static_cast<std::int64_t>(first + 2));
    EXPECT_EQ(PickRecord(click, 240, 100, count), -1);
}

TEST(HitTest, ZeroLengthSegmentsStayPickableAtTheEndOfAPath) {
    // A zero-length record followed by a pen-up move owns its pixels.
    std::vector<TBackplotLine> r = StartOfToolpath();
    r.push_back(Rec(1, 1, 0, 10, 1));       // 7: (200,150) -> (240,110)
    r.push_back(Rec(1, 1.001, 0, 20, 1));   // 8: same pixel
    r.push_back(Rec(-3, -3, 0, 30, 0));     // 9: pen up
    r.push_back(Rec(-3, -3.001, 0, 40, 1)); // 10: same pixel, last record
    TDynaArray<TBackplotLine> lines;
    Fill(lines, r);
    QImage click;
    PaintHitTest(click, lines, TopView());
    EXPECT_EQ(PickRecord(click, 240, 110, lines.count()), 8);
    EXPECT_EQ(PickRecord(click, 241, 111, lines.count()), 8);
    EXPECT_EQ(PickRecord(click, 239, 112, lines.count()), 7);
    EXPECT_EQ(PickRecord(click, 80, 270, lines.count()), 10);
}

} // namespace
