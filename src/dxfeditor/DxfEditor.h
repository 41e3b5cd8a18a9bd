#pragma once
// Editing a drawing through its DXF text: writers build the lines of a new entity and insert
// them, every change is one undo step, and the document is parsed again after each.

#include "dxf/DxfDocument.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TXyz;

/// One elementary change of the text.
struct taction {
    std::int32_t typ = 0;   ///< 0 = lines inserted, 1 = lines deleted, 2 = one line overwritten
    std::int32_t start = 0; ///< first line concerned
    std::int32_t len = 0;   ///< number of lines (types 0 and 1)
    std::int32_t dest = 0;
    std::vector<std::string> ustrs; ///< type 1: the deleted lines; type 2: the old line
};

/// One undo step: its actions in the order they were made.
struct tundo {
    std::vector<taction> actions;
};

/// A similarity map of the plane (rotation or reflection, uniform scale, translation):
/// (x, y) -> (a x + b y + tx, c x + d y + ty). Z values are left alone.
struct TAffine2 {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static TAffine2 Translation(double dx, double dy);
    /// About (cx, cy) by `degrees` counter-clockwise.
    static TAffine2 Rotation(double cx, double cy, double degrees);
    static TAffine2 Scaling(double cx, double cy, double factor);
    /// Across the line through (x1, y1) and (x2, y2); identity when the points coincide.
    static TAffine2 Mirror(double x1, double y1, double x2, double y2);
    void Apply(double& x, double& y) const;
    /// Directions and vectors: without translation.
    void ApplyVector(double& x, double& y) const;
    double Det() const { return a * d - b * c; }
    bool Reflects() const { return Det() < 0; }
    /// The length factor.
    double Factor() const;
    /// Rotation: the angle turned; reflection: twice the mirror line's angle (degrees).
    double AngleDeg() const;
    bool IsTranslation() const { return a == 1 && b == 0 && c == 0 && d == 1; }
};

/// Why a writer added nothing.
enum class TEditResult { Ok, Degenerate, NotInThisVersion };

/// The point arguments of the writers.
struct TPt {
    double x = 0, y = 0, z = 0;
};

/// A polyline vertex as the drawing tools collect it: its bulge runs towards the next vertex
/// with the opposite sign of the file's (negative: counter-clockwise).
struct TVertex {
    double x = 0, y = 0, z = 0;
    double bulge = 0;
};

/// Lines of a new drawing (R12 when `newer` is false), built into the program.
std::string_view DxfTemplate(bool newer);

/// The circle through three points. False (and everything 0) when they lie on one line.
struct TArc3 {
    double mx = 0, my = 0, radius = 0;
    double winkel1 = 0, winkel2 = 0; ///< the counter-clockwise arc through P2, radians
    double bulge = 0;                ///< the arc of at most half a circle from P1 to P3
};
bool ArcDurch3Punkte(double x1, double y1, double x2, double y2, double x3, double y3, TArc3& arc);

class TDxfEditor {
public:
    explicit TDxfEditor(TDxfDocument& doc) : doc_(doc) {}

    /// Starts a new drawing from the built-in template; clears the undo stack.
    void NewDrawing(bool newer);
    /// The document was replaced from outside (a file was opened): clears the undo stack.
    void FreeUndos() {
        undos.clear();
        redos.clear();
    }
    /// Records a new step: what was undone can no longer be redone.
    void PushStep(tundo&& step) {
        undos.push_back(std::move(step));
        redos.clear();
    }

    /// Index of the tab new entities go to: 0 = model, then the layouts in tab order.
    std::int32_t currenttab = 0;

    std::vector<tundo> undos;
    std::vector<tundo> redos; ///< the steps undone, newest last
    bool changed = false;
    std::string afilename;
    std::string maincap = "Orvantis DXF";

    /// "MAINCAP - [NAME*]" or "MAINCAP - [NAME]".
    std::string Caption() const;
    void SetChanged() { changed = true; }
    void SetUnChanged() { changed = false; }

    /// The layer new entities get: the first of the LAYER table, else "0".
    std::string NewLayer() const;
    /// Inserts `lines` at the insertion line (creating the ENTITIES section when the drawing
    /// has none) as one undo step, updates $HANDSEED and parses again.
    void InsertCode(const std::vector<std::string>& lines);
    /// Appends the ownership lines of the current tab; may move the insertion line into a
    /// layout's block.
    void AddToLayout(std::vector<std::string>& lines, bool nopaperspacemarker);
    /// Undoes the newest step; false when there is none.
    bool Rckgngig1Click();
    /// Makes the newest undone step again; false when there is none.
    bool Redo();

    // The writers. Each is one undo step, or nothing at all when it refuses.
    /// `mode` 0: LINE p1-p2; 1: XLINE, 2: RAY through p1 with direction p2 - p1.
    TEditResult AddLine(TPt p1, TPt p2, int mode = 0);
    /// Corners in outline order.
    TEditResult AddSolid(TPt p1, TPt p2, TPt p3, TPt p4);
    TEditResult AddPoint(TPt p);
    /// TEXT (first line only in R12) or MTEXT; `text` is UTF-8 with '\n' between lines.
    TEditResult AddText(TPt p, double height, double angle, std::string_view text);
    /// POLYLINE (R12) or LWPOLYLINE, or LEADER (newer only) when `leader`.
    TEditResult AddPolyLine(const std::vector<TVertex>& pts, bool closed, bool leader = false);
    /// Centre and radius.
    TEditResult AddCircle(TPt c, double radius);
    TEditResult AddCircleDurch3Punkte(TPt p1, TPt p2, TPt p3);
    /// `mode` 0: start, point on the arc, end; 1: centre, start, end; 3: start, end, point
    /// on the arc.
    TEditResult AddArc(TPt p1, TPt p2, TPt p3, int mode = 0);
    /// Centre, major-axis end relative to the centre, ratio; with `arc` the parameters.
    TEditResult AddEllipse(TPt c, TPt major, double ratio, bool arc = false, double start = 0,
                           double end = 0);
    /// The ellipse tool's form: `mode` 0 or 1: p1 and p2 are the ends of the major axis;
    /// 2 or 3: p1 is the centre and p2 an end of it; p3 gives the minor radius. Modes 1 and
    /// 3 make an elliptic arc from parameter `start` to `end`.
    TEditResult AddEllipseByPoints(TPt p1, TPt p2, TPt p3, int mode, double start = 0,
                                   double end = 0);
    /// A spline passing through `fit` (newer drawings only).
    TEditResult AddSPLINE(const std::vector<TPt>& fit, bool closed);
    /// The same leaving the first point in the direction from `t1` through it and arriving
    /// at the last heading towards `t2` (the spline tool's tangent points).
    TEditResult AddSPLINE(const std::vector<TPt>& fit, bool closed, TPt t1, TPt t2);
    /// A regular polygon of `n` corners, one on `corner`.
    TEditResult AddPolyGon(TPt c, TPt corner, int n);
    /// A solid arrow head with its point on `tip`, along the line to `tail`.
    TEditResult AddArrowToLine(TPt tip, TPt tail);
    /// Extension lines, dimension line with arrows and the measured length, as one step.
    /// `offset` moves the dimension line away from the measured points.
    TEditResult AddDimension(TPt p, TPt q, TPt offset);

    // Selection: flags of the parsed objects, carried over the parse that follows each
    // change of the editor by the objects' new line positions.
    /// The object belongs to the tab shown (model space, or the layout and its block).
    bool InTab(std::int32_t k) const;
    /// Selected objects of the tab shown, in file order.
    std::vector<std::int32_t> Selection() const;
    /// Every unlocked object of the tab shown.
    void SelectAll();
    /// Clears the selection of every object.
    void SelectNone();
    /// Selects the last object of the tab shown (the newest one added); false when none.
    bool SelectLast();
    /// Adds the object with this handle (of the tab shown) to the selection; false when none.
    bool SelectHandle(std::uint64_t handle);

    // Transformations of the selection. Each is one undo step (none when nothing changed);
    // false when nothing is selected or nothing changed.
    bool Loeschen();
    bool MoveObjects(double dx, double dy);
    /// The selection mapped by `m`, written in place. Objects whose plane is tilted from the
    /// z axis are only ever translated; `skipped` counts the others left as they were.
    bool TransformObjects(const TAffine2& m, std::int32_t* skipped = nullptr);
    bool RotateObjects(double cx, double cy, double degrees);
    bool ScaleObjects(double cx, double cy, double factor);
    /// With `keepOriginal` the mirror images are added as copies (one undo step).
    bool MirrorObjects(double x1, double y1, double x2, double y2, bool keepOriginal = false);
    /// Copies of the selection moved by (dx, dy), appended where new entities go.
    bool CopyObjects(double dx, double dy);
    /// COLUMNS x ROWS copies (the selection itself at column 0, row 0) at the spacings, the
    /// grid turned by `degrees`; all copies are one insertion and one undo step.
    bool MakeArray(std::int32_t columns, std::int32_t rows, double dx, double dy,
                   double degrees = 0);
    /// Drags point `pointnr` of object `k` to (x, y) by (dx, dy): the reshaping of an object
    /// through its handles. False when the point has no value line or the drag is degenerate.
    bool MovePoint(std::int32_t k, std::int32_t pointnr, double x, double y, double dx, double dy);

    // Properties. Each is one undo step; false when nothing changed.
    bool SetLayerForObjects(std::string_view layer);
    /// 256 = by layer, 0 = by block.
    bool SetColorForObjects(std::int32_t color);
    bool SetLineTypeForObjects(std::string_view ltname);
    /// Hundredths of a millimetre; -3 default, -2 by block, -1 by layer.
    bool SetLeineWeightForObjects(std::int32_t weight);
    /// The text of object k (UTF-8, '\n' between lines); with finite values also its height
    /// and angle (degrees), in the same undo step.
    bool ChangeText(std::int32_t k, std::string_view text, double height = NAN,
                    double degrees = NAN);

    /// A name the LAYER or LTYPE table can hold: not empty, none of <>/\":;?*|= and no
    /// control characters.
    static bool ValidTableName(std::string_view name);
    /// What the layer dialog changes of one layer.
    struct TLayerChange {
        std::int32_t color = 7; ///< 1 ... 255
        bool visible = true;
        bool frozen = false;
        bool locked = false;
        std::string ltname;
        std::int32_t lineweight = -3;
        bool plot = true;
    };
    TLayerChange LayerState(std::int32_t layer) const;
    /// Writes the differences to the layer's record (missing lines are added); one step.
    bool SetLayer(std::int32_t layer, const TLayerChange& change);
    enum class TTableResult { Ok, BadName, Exists, NoTable, NoPattern };
    TTableResult AddNewLayer(std::string_view name, std::string_view ltname, std::int32_t weight,
                             std::int32_t color);
    TTableResult AddLineStil(std::string_view name, std::string_view desc,
                             const std::vector<double>& pattern);

    // Files.
    /// Writes the text to `name` (a temporary file beside it, then a rename): every line
    /// not changed keeps its bytes. On success the drawing takes the name and is unchanged;
    /// on failure name and changed flag stay as they were.
    bool SaveFileUnder(const std::string& name);
    /// Opens `name`; when it cannot be read the drawing shown keeps its text, name and undo
    /// steps.
    bool OpenFile(const std::string& name);

    // Layouts and viewports.
    /// The page viewports are sized for (millimetres), and the scale in mm per unit.
    struct TPage {
        double width = 210, height = 297, margin = 10;
        double mmPerUnit = 1;
        double xoffset = 0, yoffset = 0; ///< of the drawing's origin on the page
    };
    TPage page;
    /// Number of tabs: the layouts, or model and "Layout1" without layout records.
    std::int32_t TabCount() const;
    std::string TabName(std::int32_t t) const;
    /// Shows tab t; a paper-space tab without viewports gets its default ones. Those are undo
    /// steps but do not mark the drawing changed: looking is not changing.
    bool SwitchTab(std::int32_t t);
    /// A viewport on the tab shown (the model extents in a frame filling the page); with
    /// `first`, the layout's viewport 1 (the paper itself).
    /// `frame` (centre x, y, width, height on paper), when given, places it instead.
    void AddViewport(bool first = false, const double* frame = nullptr);

    /// A viewport's frame on paper and the part of the model it shows.
    struct TViewportFrame {
        double width = 0, height = 0; ///< on paper (codes 40, 41)
        double cx = 0, cy = 0;        ///< centre on paper (10, 20)
        double mcx = 0, mcy = 0;      ///< model point shown in the centre (12, 22)
        double mheight = 0;           ///< model height shown (45)
    };
    /// What AddViewport gives a new viewport: a frame filling the page less the margin and
    /// 12 mm, showing the model's extents.
    TViewportFrame DefaultViewport();
    /// A viewport placed and showing as `f` says (one undo step).
    void AddViewport(const TViewportFrame& f, bool first = false);
    /// The frame of viewport object k as its lines say; false when k is no viewport.
    bool ViewportFrame(std::int32_t k, TViewportFrame& f) const;
    /// Writes `f` over the lines of viewport k (one undo step); false when nothing changed
    /// or the frame has no size.
    bool SetViewport(std::int32_t k, const TViewportFrame& f);
    /// MovePoint for a viewport's handles: corners 0 to 3 resize keeping the opposite corner,
    /// 5 pans the model shown, 6 changes the model height shown. Point 7 belongs to the
    /// window (it opens the viewport dialog) and changes nothing here.
    bool MoveViewportPoint(std::int32_t k, std::int32_t pointnr, double x, double y, double dx,
                           double dy);

private:
    /// Reverts `step` on the text and parses again; gives the step that reverts that.
    tundo Revert(tundo&& step);
    bool Newer() const { return doc_.cadver > 1009; }
    /// The common head up to the subclass marker; the handle follows.
    void Head(std::vector<std::string>& l, std::string_view name, std::string_view subclass,
              bool always100 = false);
    void Handle(std::vector<std::string>& l);
    void ArrowLines(std::vector<std::string>& l, TPt tip, TPt tail);
    void SolidLines(std::vector<std::string>& l, TPt p1, TPt p2, TPt p3, TPt p4);
    void LineLines(std::vector<std::string>& l, TPt p1, TPt p2);
    TEditResult SplineLines(const std::vector<TXyz>& ctrl, const std::vector<double>& knots,
                            int degree, bool closed);
    void TextLines(std::vector<std::string>& l, TPt p, double height, double angle,
                   std::string_view text);

    /// Records the changes of one step against the text; see DxfModify.cpp.
    friend class TStepWriter;
    /// Pushes a step (when it has actions), parses again and selects the objects `selected`
    /// (indexes; the step changed objects in place) again.
    bool FinishStep(tundo&& step, const std::vector<std::int32_t>& selected,
                    bool markChanged = true);
    std::vector<std::int32_t> SelectedLines() const;
    std::vector<std::int32_t> SelectedIndexes() const;
    /// The lines of object k mapped by `m` (trimmed, new handles), for copies; empty when
    /// the object cannot be mapped.
    std::vector<std::string> MappedCopy(std::int32_t k, const TAffine2& m);
    /// After InsertCode: selects the objects that stood at `lines` before it again.
    void Reselect(const std::vector<std::int32_t>& lines);
    /// Copies of the selection moved by each offset, as one insertion.
    bool CopyOffsets(const std::vector<std::pair<double, double>>& offsets);
    /// Copies of the selection mapped by each of `maps`, appended as one step.
    bool CopyMaps(const std::vector<TAffine2>& maps);

    TDxfDocument& doc_;
};

/// Handle text: upper-case hexadecimal, at least two digits.
std::string HandleText(std::uint64_t h);
