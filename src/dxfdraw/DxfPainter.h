#pragma once
// The drawing as a picture: the object walk through a QPainter sink. QtGui only, headless.

#include "dxf/DxfWalk.h"

#include <QImage>

class QPainter;

#include <string>

/// How the drawing is placed on the picture: screen x = zoom * x / 100 - scrollx, screen y =
/// height - (scrolly + zoom * y / 100) - 1.
struct TDxfPaintView {
    double zoomedvalue = 100;
    double scrollx = 0, scrolly = 0;
    int tab = 0;
    bool showweight = false; ///< "Linienbreite zeigen"
    bool printpreview = false;
    int dpi = 96;
    /// Page for the layout tabs and the print preview, millimetres.
    double pagewidth = 297, pageheight = 210, margin = 10, xoffset = 0, yoffset = 0;
    double mmperunit = 1; ///< millimetres on paper per drawing unit (0 counts as 1)
    /// Background the picture is drawn on: as the window has it (white model, black layout
    /// sheets), or white or black throughout; the foreground colour 7 contrasts with it.
    enum TBackground : std::uint8_t { AsWindow, White, Black } background = AsWindow;
    bool originmark = true; ///< the origin mark (in a layout: the sheet's frame lines)
};

/// The top-level object (see TDxfObjectProps::top) drawn last of those whose drawn lines pass
/// within `tolerance` of drawing point (x, y), or whose text covers it, in tab `tab`; -1 when
/// none. Texts, inserts and dimensions are picked on what they show, not on a point.
std::int32_t DrawnObjectAt(const TDxfDocument& doc, int tab, double x, double y, double tolerance,
                           const TDxfWalkIndex* index = nullptr);

/// Paints tab `view.tab` of `doc` into `img` (made `width` x `height`, RGB32): background,
/// page frame or origin mark, then every visible object.
void PaintDxf(QImage& img, int width, int height, const TDxfDocument& doc,
              const TDxfPaintView& view, const TDxfWalkIndex* index = nullptr);

/// Paints only objects `first` ... of tab `view.tab` over `img`, which shows the others
/// as PaintDxf painted them: an appended object costs its own drawing, not the drawing's.
void PaintDxfFrom(QImage& img, const TDxfDocument& doc, const TDxfPaintView& view,
                  const TDxfWalkIndex* index, std::int32_t first);

/// The extents of what the picture of tab `tab` shows, texts by what their letters cover
/// (by their insertion points where no QGuiApplication runs).
TDxfExtents PictureExtents(const TDxfDocument& doc, int tab, const TDxfWalkIndex* index = nullptr);

/// Zoom all for a picture of width x height: sets zoom and scroll offsets of `view`.
void ZoomAll(TDxfPaintView& view, const TDxfDocument& doc, int width, int height,
             const TDxfWalkIndex* index = nullptr);

/// Sets the zoom and scroll offsets of `view` so that the drawing area (x0, y0)-(x1, y1)
/// fills a picture of width x height, aspect kept, centred. False (view unchanged) when the
/// area is empty or not finite.
bool ZoomWindow(TDxfPaintView& view, double x0, double y0, double x1, double y1, int width,
                int height);

/// What `orvantis-cli dxf-plot` draws.
struct TDxfPlotOptions {
    int width = 1280, height = 800;
    int tab = 0;
    bool weights = false;
    bool window = false; ///< show the area below instead of zooming all
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    TDxfPaintView::TBackground background = TDxfPaintView::AsWindow;
    bool originmark = true;
};

/// `orvantis-cli dxf-plot`: the picture after zoom all, or of a window. Makes a
/// QGuiApplication on the offscreen platform for the text when the process has none.
QImage RenderDxfPlot(const TDxfDocument& doc, const TDxfPlotOptions& options);
inline QImage RenderDxfPlot(const TDxfDocument& doc, int width, int height, int tab, bool weights) {
    TDxfPlotOptions o;
    o.width = width, o.height = height, o.tab = tab, o.weights = weights;
    return RenderDxfPlot(doc, o);
}

/// Millimetres on paper per unit of tab `tab` for a page set-up of `mmperunit` (out of range
/// counts as 1): the set-up's scale is relative to the tab's paper units, so 1:1 puts an inch
/// layout on paper at its own size.
double PageScale(const TDxfDocument& doc, int tab, double mmperunit);

/// How a tab is put on paper: the scale as millimetres for a drawing unit, the offset of the
/// drawing's origin from the printable area's lower left corner, the page margin (mm).
struct TDxfPrintSettings {
    double mmperunit = 1;
    double xoffset = 0, yoffset = 0, margin = 10;
    bool showweight = false;
};

/// Prints tab `tab` on `painter`, whose device is a page of width x height pixels at `dpi`:
/// clipped to the page less the margin, black on white, to scale.
void PrintDxfTab(QPainter& painter, int width, int height, int dpi, const TDxfDocument& doc,
                 int tab, const TDxfPrintSettings& settings);

/// The index of the tab named `name` (case-insensitive), -1 when there is none.
int FindTab(const TDxfDocument& doc, const std::string& name);
