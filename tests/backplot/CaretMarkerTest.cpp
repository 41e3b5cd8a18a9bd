/*
 * Checks how the backplot finds the record under the caret and how that record's coordinates are
 * turned into a label, with cases for ranges, visibility, decimals, diameter mode and huge values.
 */
#include "backplot/CaretMarker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TBackplotLine Rec(double x, double y, double z, std::int64_t von, std::int64_t bis,
                  std::int8_t visible) {
    TBackplotLine r{};
    r.x = x;
    r.y = y;
    r.z = z;
    r.posvon = von;
    r.posbis = bis;
    r.visible = visible;
    return r;
}

TEST(CaretRecord, LastVisibleRecordWhoseRangeHoldsTheCaret) {
    const std::vector<TBackplotLine> r = {
        Rec(0, 0, 0, -1, -1, 1), // 0: axis cross: no text
        Rec(0, 0, 0, 0, 9, 0),   // 1: invisible
        Rec(1, 0, 0, 10, 19, 1), // 2
        Rec(2, 0, 0, 10, 19, 1), // 3: same block, later
        Rec(3, 0, 0, 20, 29, 0), // 4: invisible
        Rec(4, 0, 0, 30, 39, 1), // 5
    };
    struct Case {
        std::int64_t caret, index;
    };
    // Caret 10 gives record 3 rather than 2 because the later record with the same range wins.
    // Carets 5 and 25 fall only in invisible records, and -1 does not match the axis cross's
    // -1..-1 range, so all three give -1.
    for (const Case c : {Case{10, 3}, Case{19, 3}, Case{25, -1}, Case{39, 5}, Case{40, -1},
                         Case{5, -1}, Case{-1, -1}})
        EXPECT_EQ(FindCaretRecord(r.data(), r.size(), c.caret), c.index) << c.caret;
    EXPECT_EQ(FindCaretRecord(nullptr, 0, 10), -1);
}

TEST(CaretRecord, LabelTextWithDecimalsAndDiameterMode) {
    TBackplotLine r = Rec(20, -1.5, 0.375, 0, 0, 1);
    r.u = 100; // never part of the label
    r.a = 90;
    EXPECT_EQ(FormatCaretLabel(r, 2, false), "X 20.00, Y -1.50, Z 0.38");
    EXPECT_EQ(FormatCaretLabel(r, 4, false), "X 20.0000, Y -1.5000, Z 0.3750");
    // In diameter mode X is doubled, from 20 to 40, while Y and Z are unchanged.
    EXPECT_EQ(FormatCaretLabel(r, 2, true), "X 40.00, Y -1.50, Z 0.38");
    r.x = 1e20;
    // 1e20 is printed in full digits, not in exponent form.
    EXPECT_EQ(FormatCaretLabel(r, 2, false).substr(0, 25), "X 100000000000000000000.0");
}

} // namespace
