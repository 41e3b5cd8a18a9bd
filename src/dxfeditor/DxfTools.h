#pragma once
// The drawing area's mouse state machine: tool selection, the clicks each tool collects,
// snapping, the rubber band and the zoom and pan tools. Pure logic on screen coordinates
// (pixels of the drawing area, unrounded) and drawing units; the window feeds it events and
// paints what it records, so every click sequence can be tested without a window.

#include "dxfeditor/DxfEditor.h"
#include "dxfeditor/DxfSnapIndex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Zoom by `factor` about pixel (mx, my), keeping the drawing point under it in place; the
/// zoom stays within 5 ... 1 000 000.
void ZoomAbout(TDxfScreen& s, double factor, double mx, double my);
inline constexpr double minZoom = 5, maxZoom = 1000000;

/// One rubber-band segment on screen (pixels) and the pen style it was drawn with.
struct tremove {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t syl = 0; ///< 0 solid, 1 dotted (auxiliary lines)
};

/// The tools of the left tool bar and the "Zeichnen" menu.
enum class TDxfToolKind {
    None,
    Line, ///< arcmode 0 LINE, 1 XLINE, 2 RAY
    Arrow,
    PolyLine,
    Freehand,
    Spline,
    Rectangle,
    Arc,     ///< arcmode 0 start-middle-end, 3 start-end-middle, 1 centre-start-end
    Circle,  ///< arcmode 0 centre+radius, 1 three points, 2 centre+diameter, 3 two points
    Polygon, ///< arcmode 5
    Ellipse, ///< arcmode 0 axes, 2 centre, 1 and 3 the elliptic arcs
    Text,
    Point,
    Solid,
    Dimension,
    Hand,
    Zoom,
};

/// A mouse event on the drawing area.
struct TDxfMouse {
    double x = 0, y = 0;
    enum TButton { NoButton, Left, Right } button = NoButton;
    bool ctrl = false, shift = false;
};

/// What the machine needs from the window (or from a test).
class TDxfToolHost {
public:
    virtual ~TDxfToolHost() = default;
    virtual void ShowError(const std::string& text) = 0;
    /// Opens the polyline pop-up menu ("Fertig", "Linienzug schließen", "Kreisbogen",
    /// "Linie") at pixel (x, y); its entries call the machine's menu functions.
    virtual void PolylineMenu(double x, double y) = 0;
    /// The text dialog; false when cancelled.
    virtual bool AskText(std::string& text, double& height) = 0;
    /// The polygon dialog: number of corners; false when cancelled.
    virtual bool AskCorners(int& corners) = 0;
    /// The pressed tool button changed (released after a first click, or pressed again).
    virtual void ToolButtonChanged() {}
    /// The drawing changed through a writer; objects from `firstNew` on are new and every
    /// object before keeps its index and shape (-1: anything may have changed).
    virtual void DrawingChanged(std::int32_t firstNew) = 0;
    /// The zoom or scroll position changed through a tool or the wheel.
    virtual void ViewChanged() = 0;
    /// Escape with no tool in progress: the selection is cleared.
    virtual void ClearSelection() {}
};

class TDxfToolMachine;

/// A mouse tool: the drawing tools here, and the picking and modify tools added beside them.
/// The machine hands every event to the current tool.
class TDxfMouseTool {
public:
    virtual ~TDxfMouseTool() = default;
    /// Points are being collected (the first click happened).
    virtual bool Busy() const = 0;
    virtual void Press(TDxfToolMachine& m, const TDxfMouse& e) = 0;
    virtual void Move(TDxfToolMachine& m, const TDxfMouse& e) { (void)m, (void)e; }
    virtual void Release(TDxfToolMachine& m, const TDxfMouse& e) { (void)m, (void)e; }
    virtual void DoubleClick(TDxfToolMachine& m, const TDxfMouse& e) { (void)m, (void)e; }
    /// Escape: ends the tool; polyline tools write what they have.
    virtual void Escape(TDxfToolMachine& m) { (void)m; }
    /// Adds the preview for the cursor at `cursor` (already snapped or aligned) to the band.
    virtual void RubberBand(TDxfToolMachine& m, double cx, double cy) {
        (void)m, (void)cx, (void)cy;
    }
    /// The tool button stays pressed (no first click yet, or a tool that stays armed).
    virtual bool ButtonDown() const = 0;
    /// What the tool wants next, for the status line (German; one of ToolPrompts()).
    virtual const char* Prompt() const { return ""; }
    /// Whether its clicks snap onto object points (the pointer then shows what it would
    /// catch).
    virtual bool Snaps() const { return true; }
};

class TDxfToolMachine {
public:
    TDxfToolMachine(TDxfEditor& editor, TDxfDocument& doc, TDxfToolHost& host);
    ~TDxfToolMachine();

    TDxfScreen screen;       ///< the current view, kept up to date by the window
    double snapDistance = 5; ///< pixels
    bool useexact = false;   ///< the next press comes from typed coordinates
    double exactx = 0, exacty = 0;

    /// Selects a tool; false (with the version message shown) when the drawing's version
    /// cannot hold its objects. Cancels whatever was in progress first.
    bool SelectTool(TDxfToolKind kind, int arcmode = 0);
    /// Puts in a tool made elsewhere (picking, modify tools), cancelling the current one.
    void SetTool(std::unique_ptr<TDxfMouseTool> tool);
    /// Cancels everything: erases the rubber band and drops the tool (`SetAlltoFalse`).
    void SetAlltoFalse();

    TDxfToolKind kind() const { return kind_; }
    int arcmode() const { return arcmode_; }
    TDxfMouseTool* tool() const { return tool_.get(); }
    /// A tool has collected points.
    bool Busy() const { return tool_ && tool_->Busy(); }
    /// The tool's button is shown pressed.
    bool ButtonDown() const { return tool_ && tool_->ButtonDown(); }

    void MouseDown(TDxfMouse e);
    void MouseMove(TDxfMouse e);
    void MouseUp(TDxfMouse e);
    void DoubleClick(TDxfMouse e);
    /// Escape (`keyeditKeyDown` with key 27).
    void Escape();
    /// Mouse wheel: `notches` > 0 away from the user.
    void Wheel(double notches, double mx, double my, bool shift, bool ctrl);

    /// "Klick an diese Stelle (Anstatt Mausklick)": a left press at the drawing point.
    void ClickAt(double x, double y);

    // The polyline pop-up menu.
    void Fertig1Click();
    void Linienzugschlieen1Click();
    void Kreisbogen2Click();
    void Linie2Click();

    /// The snapped point of a click: `SnapPoints`. (x, y) in/out screen point; on an object
    /// point `dx`, `dy` get its exact coordinates and true is returned.
    bool SnapPoints(double& x, double& y, double& dx, double& dy, double rx, double ry, bool ctrl);
    /// A press/click position turned into drawing coordinates: typed (exact), snapped or
    /// converted, with (rx, ry) as the reference.
    TPt ClickPoint(const TDxfMouse& e, double rx, double ry);

    // The rubber band: the segments currently shown.
    std::vector<tremove> remove_;
    std::size_t anzrem() const { return remove_.size(); }
    /// Erases the band (`removeall`).
    void removeall();
    /// Records a segment (pixels, clamped to the screen's neighbourhood; nothing for a
    /// segment of two equal points).
    void AddBand(double x1, double y1, double x2, double y2, int syl = 0);
    /// The band's polyline through drawing points.
    void AddBandPath(const std::vector<TPt>& pts, bool closed, int syl = 0);

    /// Last cursor position (pixels) and its drawing coordinates for the status bar.
    double lastmousex = 0, lastmousey = 0;
    /// "X, Y" with four decimals.
    std::string StatusText() const;
    /// What the active tool wants next ("" without a tool).
    const char* Prompt() const { return tool_ ? tool_->Prompt() : ""; }
    /// The kind of object point the last snap landed on.
    enum class TSnapKind { None, End, Centre };
    TSnapKind lastsnap = TSnapKind::None;

    TDxfEditor& editor() { return editor_; }
    TDxfDocument& doc() { return doc_; }
    TDxfToolHost& host() { return host_; }
    TDxfSnapIndex& snapIndex() { return snap_; }

    /// Runs a writer: `write` returns its result; shows nothing on refusal, reports the
    /// change to the host and keeps the snap index current. True when something was added.
    template <class F> bool Write(F&& write) {
        const std::int32_t before = doc_.anzpoly;
        const std::size_t steps = editor_.undos.size();
        const TEditResult r = write();
        if (r != TEditResult::Ok || editor_.undos.size() == steps) return false;
        AfterWrite(before);
        return true;
    }
    /// The document was changed from outside (undo, a file, another tool): forget the index.
    void DocumentReplaced();

private:
    void AfterWrite(std::int32_t before);
    TDxfEditor& editor_;
    TDxfDocument& doc_;
    TDxfToolHost& host_;
    std::unique_ptr<TDxfMouseTool> tool_;
    TDxfToolKind kind_ = TDxfToolKind::None;
    int arcmode_ = 0;
    TDxfSnapIndex snap_;
    /// Tools dropped while one of their own handlers runs, freed when it has returned.
    std::vector<std::unique_ptr<TDxfMouseTool>> retired_;
    double exactdx = 0, exactdy = 0; ///< the typed point itself, unrounded
};

/// A typed coordinate: "." or "," as decimal separator, blanks around it. False for
/// anything else.
bool ReadTypedCoordinate(std::string_view text, double& value);

/// Every prompt a drawing or view tool shows, for the translation table.
const std::vector<const char*>& ToolPrompts();
