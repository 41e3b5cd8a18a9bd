// The modify tools as mouse tools of the tool machine, without a window: the selection phase,
// base and target points, the right button, Escape, the keyboard variants, the array with its
// question, and the preview. Results are checked by reading the drawing's text again.

#include "dxfeditor/DxfModifyTools.h"

#include "CaseNames.h"
#include "dxf/DxfCodes.h"
#include "dxf/DxfTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Test double for both host interfaces: it records error texts and change counts, refuses the text
// and corner questions, and answers every rotation, scale and array question from the public
// fields below, so each test sets the answers before it starts a tool.
class TFakeHost : public TDxfToolHost, public TDxfModifyHost {
public:
    // TDxfToolHost
    std::vector<std::string> errors;
    void ShowError(const std::string& t) override { errors.push_back(t); }
    void PolylineMenu(double, double) override {}
    bool AskText(std::string&, double&) override { return false; }
    bool AskCorners(int&) override { return false; }
    // Counted so a test can check that a finished tool reported at least one change of the
    // drawing.
    void DrawingChanged(std::int32_t) override { ++changes; }
    void ViewChanged() override {}
    int changes = 0;

    // TDxfModifyHost
    bool keyboardRotation = false, keyboardScale = false;
    // The keyboard answers: rotation in degrees, scale in percent, so 100 leaves sizes unchanged
    // and 50 halves them.
    double rotation = 0, scale = 100;
    // Returned by ConfirmLargeArray; false makes the array be dropped after the question.
    bool answer = true;
    TDxfArrayParams array;
    // asked counts large-array questions, arrayDialogs counts array dialogs, selectionChanges
    // counts selection callbacks.
    int asked = 0, arrayDialogs = 0, selectionChanges = 0;
    bool KeyboardRotation() const override { return keyboardRotation; }
    bool KeyboardScale() const override { return keyboardScale; }
    bool AskRotation(double& d) override {
        d = rotation;
        return true;
    }
    bool AskScale(double& p) override {
        p = scale;
        return true;
    }
    // Copies the preset array parameters over the tool's own and always accepts the dialog.
    bool AskArray(TDxfArrayParams& a) override {
        ++arrayDialogs;
        a = array;
        return true;
    }
    bool ConfirmLargeArray(std::int64_t) override {
        ++asked;
        return answer;
    }
    // Turns a refusal into an error entry, so the array test can count refusals through errors.
    void RefuseArray(std::int64_t) override { errors.push_back("too large"); }
    void SelectionChanged() override { ++selectionChanges; }
};

/// A line (100, 100)-(200, 100) and a circle about (300, 300) of radius 10 at zoom 100 on an
/// 800 x 500 area: drawing (x, y) is pixel (x, 499 - y).
struct TBench {
    TDxfDocument doc;
    TDxfEditor ed{doc};
    TFakeHost host;
    // Declared after doc, ed and host because it is built from them, and members are built in
    // declaration order.
    TDxfToolMachine m{ed, doc, host};
    TBench() {
        ed.NewDrawing(true);
        ed.AddLine({100, 100, 0}, {200, 100, 0});
        ed.AddCircle({300, 300, 0}, 10);
        ed.undos.clear();
        // Only the screen is set, so every test starts with no tool running.
        m.screen = {100, 0, 0, 800, 500};
    }
    // Flips y with 499 - y, the bottom pixel row of the 500-pixel area; for example drawing (100,
    // 100) is pixel (100, 399).
    static TDxfMouse At(double x, double y, TDxfMouse::TButton b = TDxfMouse::Left) {
        TDxfMouse e;
        e.x = x, e.y = 499 - y;
        e.button = b;
        return e;
    }
    // The move comes first so the machine sees the cursor at the point before the press, as with a
    // real mouse.
    void Click(double x, double y) {
        m.MouseMove(At(x, y, TDxfMouse::NoButton));
        m.MouseDown(At(x, y));
        m.MouseUp(At(x, y));
    }
    // The position is far from both objects, so the right button picks nothing and only acts as
    // the button.
    void Right() { m.MouseDown(At(600, 450, TDxfMouse::Right)); }
    void Start(TDxfModifyKind k) { TDxfModifyTool::Start(m, host, k); }
    // Null both when no tool runs and when the running tool is of another type; the tests read
    // null as "the tool has ended".
    TDxfModifyTool* Tool() const { return dynamic_cast<TDxfModifyTool*>(m.tool()); }
    /// The drawing read again from its text.
    TDxfDocument Reread() const {
        TDxfDocument d;
        // Parsing the written bytes again makes every check depend on the text, not on what the
        // editor kept in memory.
        d.LoadBytes(doc.dxf.Bytes());
        return d;
    }
    /// The end points of the lines of a drawing read again.
    static std::vector<std::vector<double>> Lines(const TDxfDocument& d) { return LineEnds(d); }
};

struct TClickCase {
    const char* name;
    TDxfModifyKind kind;
    std::size_t lines;        ///< lines afterwards
    std::vector<double> last; ///< the last line's end points
};

class DxfModifyToolClicks : public ::testing::TestWithParam<TClickCase> {};

// B = (100, 100) (the line's start), E = (130, 140): |E - B| = 50 at 53.13 degrees.
const TClickCase clickCases[] = {
    {"Move", TDxfModifyKind::Move, 1, {130, 140, 230, 140}},
    {"Copy", TDxfModifyKind::Copy, 2, {130, 140, 230, 140}},
    {"Rotate", TDxfModifyKind::Rotate, 1, {100, 100, 160, 180}},
    {"Scale", TDxfModifyKind::Scale, 1, {100, 100, 5100, 100}},
    {"Mirror", TDxfModifyKind::Mirror, 1, {100, 100, 72, 196}},
};

} // namespace

// Each kind is run twice: once with the line selected before the tool starts and once picked in
// the tool's own selection phase.
TEST_P(DxfModifyToolClicks, SelectBaseAndTargetGiveOneUndoStep) {
    const TClickCase& c = GetParam();
    for (const bool selectedBefore : {false, true}) {
        SCOPED_TRACE(selectedBefore ? "selected before" : "selection phase");
        TBench b;
        if (selectedBefore) {
            // With a selection already present the tool starts in the Base phase and skips Select.
            b.ed.SelectHandle(b.doc.polys[0].han);
            b.Start(c.kind);
            ASSERT_NE(b.Tool(), nullptr);
            EXPECT_EQ(b.Tool()->phase(), TDxfModifyTool::TPhase::Base);
        } else {
            b.Start(c.kind);
            ASSERT_NE(b.Tool(), nullptr);
            EXPECT_EQ(b.Tool()->phase(), TDxfModifyTool::TPhase::Select);
            b.Click(150, 100); // the line's middle
            EXPECT_EQ(b.ed.Selection().size(), 1u);
            EXPECT_GT(b.host.selectionChanges, 0);
            // The right button ends the selection phase and asks for the base point.
            b.Right();
            ASSERT_NE(b.Tool(), nullptr);
            EXPECT_EQ(b.Tool()->phase(), TDxfModifyTool::TPhase::Base);
        }
        b.Click(100, 100);
        ASSERT_NE(b.Tool(), nullptr);
        EXPECT_EQ(b.Tool()->phase(), TDxfModifyTool::TPhase::Target);
        // E - B = (30, 40), so for Rotate the end (200, 100) turns by 53.13 degrees to (160, 180);
        // Scale multiplies by 50 to (5100, 100); Mirror reflects across the line through B and E:
        // 2 * 60 * (0.6, 0.8) - (100, 0) = (-28, 96), giving (72, 196).
        b.Click(130, 140);
        EXPECT_EQ(b.m.tool(), nullptr); // the tool has ended
        // No preview lines may be left on screen once the tool is gone.
        EXPECT_EQ(b.m.anzrem(), 0u);
        EXPECT_EQ(b.ed.undos.size(), 1u);
        EXPECT_GE(b.host.changes, 1);
        const auto lines = TBench::Lines(b.Reread());
        ASSERT_EQ(lines.size(), c.lines);
        ExpectLine(lines.back(), c.last);
        // One undo step takes back the whole operation, copies included, and the original line is
        // back in place.
        ASSERT_TRUE(b.ed.Rckgngig1Click());
        ExpectLine(TBench::Lines(b.Reread()).front(), {100, 100, 200, 100});
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, DxfModifyToolClicks, ::testing::ValuesIn(clickCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// Every way out must end the tool with no undo step and no preview left behind.
TEST(DxfModifyTools, RightButtonOrEscapeLeaveWithoutAChange) {
    enum { RightInBase, RightInTarget, EscapeInTarget, RightWithNothingSelected };
    for (const int way : {RightInBase, RightInTarget, EscapeInTarget, RightWithNothingSelected}) {
        SCOPED_TRACE(way);
        TBench b;
        b.Start(TDxfModifyKind::Move);
        if (way != RightWithNothingSelected) {
            b.Click(150, 100);
            b.Right();
            ASSERT_EQ(b.Tool()->phase(), TDxfModifyTool::TPhase::Base);
        }
        // The base click moves the tool on to the Target phase, so the last action is tried there.
        if (way == RightInTarget || way == EscapeInTarget) b.Click(100, 100);
        if (way == EscapeInTarget)
            b.m.Escape();
        else
            b.Right();
        EXPECT_EQ(b.m.tool(), nullptr);
        EXPECT_TRUE(b.ed.undos.empty());
        EXPECT_EQ(b.m.anzrem(), 0u);
    }
}

TEST(DxfModifyTools, DeleteActsAtOnceOrAtTheEndOfItsSelection) {
    TBench b;
    b.ed.SelectHandle(b.doc.polys[0].han);
    // With a selection present Delete acts at once and starts no tool.
    b.Start(TDxfModifyKind::Delete);
    EXPECT_EQ(b.m.tool(), nullptr);
    EXPECT_EQ(b.doc.anzpoly, 1);
    EXPECT_EQ(b.ed.undos.size(), 1u);

    TBench c;
    c.Start(TDxfModifyKind::Delete);
    ASSERT_NE(c.Tool(), nullptr);
    // A window around the circle only: from (280, 280) to (320, 320).
    c.Click(280, 280);
    EXPECT_TRUE(c.Tool()->Busy()); // the window follows the mouse
    c.m.MouseMove(TBench::At(330, 330, TDxfMouse::NoButton));
    // The window's four edges are the only preview items.
    EXPECT_EQ(c.m.anzrem(), 4u);
    // The window from (280, 280) to (320, 320) encloses the circle's extent 290 to 310, but not
    // the line at y = 100.
    c.Click(320, 320);
    EXPECT_EQ(c.ed.Selection().size(), 1u);
    c.Right();
    EXPECT_EQ(c.m.tool(), nullptr);
    ASSERT_EQ(c.doc.anzpoly, 1);
    EXPECT_EQ(TDxfKind(c.doc.polys[0].kind), TDxfKind::Line); // the line stayed
}

TEST(DxfModifyTools, KeyboardRotationTurnsClockwiseAtTheBaseClick) {
    TBench b;
    b.host.keyboardRotation = true;
    b.host.rotation = 90;
    b.ed.SelectHandle(b.doc.polys[0].han);
    b.Start(TDxfModifyKind::Rotate);
    b.Click(100, 100);
    EXPECT_EQ(b.m.tool(), nullptr);
    // Turning (200, 100) by 90 degrees about (100, 100) gives (100, 0), so a positive angle turns
    // clockwise.
    ExpectLine(TBench::Lines(b.Reread()).front(), {100, 100, 100, 0});
    EXPECT_EQ(b.ed.undos.size(), 1u);
}

TEST(DxfModifyTools, KeyboardScaleByFiftyPercentHalvesTheRadius) {
    TBench b;
    b.host.keyboardScale = true;
    b.host.scale = 50;
    b.ed.SelectHandle(b.doc.polys[1].han);
    b.Start(TDxfModifyKind::Scale);
    // The base click alone completes the tool because the scale comes from the host.
    b.Click(250, 300); // 50 left of the centre
    EXPECT_EQ(b.m.tool(), nullptr);
    const TDxfDocument d = b.Reread();
    ASSERT_EQ(d.anzpoly, 2);
    EXPECT_NEAR(d.polys[1].radius, 5, 1e-9);
    // The centre (300, 300) halves its distance to the base (250, 300), giving (275, 300), and the
    // radius 10 becomes 5.
    EXPECT_NEAR(d.polys[1].cx, 275, 1e-9);
    EXPECT_NEAR(d.polys[1].cy, 300, 1e-9);
}

TEST(DxfModifyTools, ArrayAsksAboveTenThousandNewObjects) {
    struct TCase {
        std::int32_t columns, rows;
        bool answer;
        int asked;
        std::int32_t objects; ///< afterwards
        bool error;
    } cases[] = {
        {3, 2, true, 0, 2 + 5, false},  {100, 100, true, 0, 2 + 9999, false},
        {101, 100, false, 1, 2, false}, {101, 100, true, 1, 2 + 10099, false},
        {2000, 2000, true, 0, 2, true},
    };
    // Only the line is selected, so new objects = columns * rows - 1: 5, 9999, 10099; the question
    // comes only for 10099, and 2000 x 2000 is refused without one.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        TBench b;
        b.host.array = {c.columns, c.rows, 10, 10, 90};
        b.host.answer = c.answer;
        b.Start(TDxfModifyKind::Array);
        b.Click(150, 100);
        // The selection is ended by the right button; no base point is asked for.
        b.Right(); // the dialog comes when the selection is made
        EXPECT_EQ(b.host.arrayDialogs, 1);
        EXPECT_EQ(b.m.tool(), nullptr);
        EXPECT_EQ(b.host.asked, c.asked);
        EXPECT_EQ(b.doc.anzpoly, c.objects);
        // An undo step exists only when objects were added.
        EXPECT_EQ(b.ed.undos.size(), c.objects > 2 ? 1u : 0u);
        EXPECT_EQ(b.host.errors.size(), c.error ? 1u : 0u);
        if (c.columns == 3) {
            // Turned by 90 degrees: columns run up, rows to the left.
            const auto lines = TBench::Lines(b.Reread());
            ASSERT_EQ(lines.size(), 6u);
            const double offsets[][2] = {{-10, 0}, {0, 10}, {-10, 10}, {0, 20}, {-10, 20}};
            for (std::size_t i = 0; i < 5; ++i)
                ExpectLine(lines[i + 1], {100 + offsets[i][0], 100 + offsets[i][1],
                                          200 + offsets[i][0], 100 + offsets[i][1]});
        }
    }
}

// The small case previews each object; the large case shows only the frame of the whole selection.
TEST(DxfModifyTools, PreviewShowsTheSelectionMovedOrItsFrameWhenLarge) {
    TBench b;
    b.ed.SelectAll();
    b.Start(TDxfModifyKind::Move);
    b.Click(100, 100);
    // B = (100, 100) and the cursor (400, 50) make a shift of (300, -50), so the line should be
    // drawn from pixel (400, 449) to (500, 449).
    b.m.MouseMove(TBench::At(400, 50, TDxfMouse::NoButton));
    // The band B -> cursor, the line and the circle's outline.
    EXPECT_GT(b.m.anzrem(), 10u);
    bool moved = false;
    for (const tremove& r : b.m.remove_)
        moved = moved || (r.x1 == 400 && r.y1 == 499 - 50 && r.x2 == 500 && r.y2 == 499 - 50);
    EXPECT_TRUE(moved) << "the line drawn at its new place";

    TBench big;
    std::vector<TVertex> zigzag;
    // One point more than previewPointLimit, so the preview falls back to the frame.
    for (int i = 0; i <= int(TDxfModifyTool::previewPointLimit); ++i)
        zigzag.push_back({i * 0.01, double(i % 2), 0, 0});
    big.ed.AddPolyLine(zigzag, false);
    big.ed.AddLine({600, 450, 0}, {610, 460, 0}); // after the limit: only its box is looked at
    big.ed.SelectAll();
    big.Start(TDxfModifyKind::Move);
    big.Click(700, 300);
    big.m.MouseMove(TBench::At(720, 320, TDxfMouse::NoButton));
    // Index 0 is taken as the band; entries 1 to 4 are read as the frame's edges.
    ASSERT_EQ(big.m.anzrem(), 5u); // the band and the frame
    // The frame of everything, (0, 0) ... (610, 460), moved by (20, 20).
    int minx = 10000, maxx = -10000, miny = 10000, maxy = -10000;
    for (std::size_t i = 1; i < 5; ++i) {
        const tremove& r = big.m.remove_[i];
        minx = std::min({minx, r.x1, r.x2}), maxx = std::max({maxx, r.x1, r.x2});
        miny = std::min({miny, r.y1, r.y2}), maxy = std::max({maxy, r.y1, r.y2});
    }
    // The frame (0, 0) to (610, 460) shifted by (20, 20) spans x 20 to 630 and y 20 to 480, so
    // pixel rows 479 and 19.
    EXPECT_EQ(minx, 20);
    EXPECT_EQ(maxx, 630);
    EXPECT_EQ(miny, 499 - 480);
    EXPECT_EQ(maxy, 499 - 20);
}
