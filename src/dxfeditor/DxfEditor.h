#pragma once
// Editing a drawing through its DXF text: writers build the lines of a new entity and insert
// them, every change is one undo step, and the document is parsed again after each.

#include "dxf/DxfDocument.h"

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
    void FreeUndos() { undos.clear(); }

    /// Index of the tab new entities go to: 0 = model, then the layouts in tab order.
    std::int32_t currenttab = 0;

    std::vector<tundo> undos;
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

private:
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

    TDxfDocument& doc_;
};

/// Handle text: upper-case hexadecimal, at least two digits.
std::string HandleText(std::uint64_t h);
