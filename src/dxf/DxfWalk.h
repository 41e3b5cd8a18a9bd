#pragma once
// The one walk over a drawing's objects: which objects are shown, in which order, how often,
// and where (block inserts and viewports place their objects through a transform). The
// picture and the G-code generator both follow it, each through a sink of its own.

#include "dxf/DxfCodes.h"
#include "dxf/DxfDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// A 2D affine map: (x, y) -> (a x + c y + e, b x + d y + f).
struct TDxfTransform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    double X(double x, double y) const { return a * x + c * y + e; }
    double Y(double x, double y) const { return b * x + d * y + f; }
    /// this after `inner`: first inner, then this.
    TDxfTransform Then(const TDxfTransform& inner) const;
    static TDxfTransform Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static TDxfTransform Rotate(double degrees);
    static TDxfTransform Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    /// How much lengths grow (the geometric mean of the axis scales).
    double LengthScale() const;
    /// The angle in degrees of the mapped x axis.
    double Angle() const;
    bool Mirrored() const { return a * d - b * c < 0; }
};

/// Which part of the drawing is shown.
struct TDxfView {
    /// -999: the drawing has no layouts; else the owner handle of the layout to show.
    std::int64_t thelayhan = -999;
    bool showmodel = true;
    /// Millimetres of paper per unit of the tab at 1:1: 25.4 on a layout whose paper units
    /// are inches, else 1.
    double mmperunit = 1;
    /// Empty: ordinary objects; else only the objects of the block of that name.
    std::string blocktodraw;
    /// Objects with a smaller index are left out (their blocks' contents are still drawn
    /// through later inserts): a picture that shows the others gets just the appended ones.
    std::int32_t firstobject = 0;
    /// Only the objects at these positions of the list walked (`order`, or the block's): a
    /// walk split into parts.
    std::int32_t orderfrom = 0;
    std::int32_t orderto = std::numeric_limits<std::int32_t>::max();
};

/// The tab filter the window uses for tab `tab` (0 is model space). `block` receives the
/// name of the layout's own block ("" when none).
TDxfView TabView(const TDxfDocument& doc, int tab, std::string* block = nullptr);
/// Whether the walk of `view` visits object p at its top level (not only through an insert).
bool DrawnAtTop(const tpoly& p, const TDxfView& view);
/// The names of the window's tabs: "Model" and the layouts in their tab order.
std::vector<std::string> TabNames(const TDxfDocument& doc);

enum class TDxfFillKind : std::uint8_t { Solid, Pattern, Wipeout };

/// What a sink needs to know of an object before its geometry.
struct TDxfObjectProps {
    std::int32_t index = -1; ///< index in `polys`
    /// The object of the walk's top level it is drawn for: itself, or the insert, dimension
    /// or viewport that shows it.
    std::int32_t top = -1;
    std::int32_t pass = 1; ///< 1, 2, 3 for the object's repetitions
    TDxfKind kind = TDxfKind::None;
    std::int32_t colornr = 7;     ///< DXF colour number (object's, else its layer's)
    std::int32_t truecolor = -1;  ///< 0xRRGGBB when the object names one, else -1
    std::int32_t lineweight = -1; ///< hundredths of a millimetre; -1 none
    double constwidth = -1;       ///< constant width in drawing units (setwidonce); -1 none
    const std::vector<float>* dashes = nullptr; ///< line-type parts in drawing units
    double dashscale = 1;                       ///< drawing units per part unit (block scale)
    double lengthscale = 1;                     ///< block scale for widths and text
    bool selected = false;
    bool locked = false;
    bool closed = false;
    bool ispoint = false;
    /// Part of a dimension (the DIMENSION itself or the graphics of its block).
    bool dimension = false;
    /// A polyface or polygon mesh: surfaces, nothing a machine cuts along.
    bool mesh = false;
    /// An image's frame or part of a table: shown, never cut.
    bool notcut = false;
    /// A wipeout whose frame the drawing hides: only its fill is seen.
    bool noframe = false;
};

/// A text to draw, in drawing coordinates.
struct TDxfTextItem {
    double x = 0, y = 0; ///< insertion (TEXT: base line start; MTEXT: top left)
    double height = 1;   ///< drawing units
    double rotation = 0; ///< degrees, counter-clockwise
    double oblique = 0;  ///< degrees
    bool mirrored = false;
    bool mtext = false;
    bool centred = false; ///< dimension text: centred on (x, y), horizontal
    std::int32_t halign = 0, valign = 0;
    std::int32_t attachment = 1; ///< MTEXT: 1-9, which corner or middle hangs on (x, y)
    double widthfactor = 1;      ///< TEXT: code 41
    bool backwards = false, upsidedown = false; ///< TEXT: flags 2 and 4 of code 71
    double refwidth = 0;    ///< MTEXT: the width words wrap at, drawing units (0: none)
    double linespacing = 1; ///< MTEXT: line spacing factor
    /// MTEXT background (see TPolyDetails): its flags, colour number and RGB colour (-1:
    /// none), how far it reaches round the text's box; the height of that box (0: as high as
    /// the text).
    std::int32_t bgflags = 0, bgcolour = 0, bgtrue = -1;
    double bgmargin = 0, boxheight = 0;
    /// MTEXT columns (see TPolyDetails): 1 static, 2 dynamic; drawing units.
    std::int32_t columntype = 0;
    double columnstep = 0;   ///< from one column's left side to the next one's
    double columnheight = 0; ///< dynamic, all columns (0: see `columnheights`)
    const std::vector<double>* columnheights = nullptr; ///< dynamic: each column's (0: no limit)
    double columnheightscale = 1; ///< drawing units per unit of `columnheights`
    /// TEXT aligned (3) or fitted (5) between two points: the length it fills, drawing units
    /// (0: none). Aligned keeps its proportions, fitted keeps its height.
    double fitlength = 0;
    std::int32_t fitmode = 0;
    std::string_view text; ///< UTF-8; lines split at "\P"
    /// What an insert's transform does to the text beyond scaling it by its length scale and
    /// turning it (mirroring, stretching, slanting): a linear map (x, y) -> (sa x + sc y,
    /// sb x + sd y) of drawing offsets from (x, y), applied after the text is laid out with
    /// the fields above. The identity for texts outside inserts and in uniform ones.
    double sa = 1, sb = 0, sc = 0, sd = 1;
    bool Stretched() const { return sa != 1 || sb != 0 || sc != 0 || sd != 1; }
};

/// A raster picture to draw (an IMAGE): its file as the drawing names it, and where its
/// pixels go: the lower left corner and the two sides (bottom, left), drawing coordinates.
struct TDxfImageItem {
    std::string_view file;
    double x = 0, y = 0;
    double ux = 0, uy = 0, vx = 0, vy = 0;
};

/// Receives the geometry of the visible objects in drawing coordinates (transforms applied).
class TDxfSink {
public:
    virtual ~TDxfSink() = default;
    virtual void BeginObject(const TDxfObjectProps& props) = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    /// A point of a tessellated arc: the straight segment to (x, y) lies on the circle about
    /// (cx, cy); `clockwise` gives the direction. Sinks that only draw lines treat it as LineTo.
    virtual void ArcTo(double x, double y, double cx, double cy, bool clockwise) {
        (void)cx, (void)cy, (void)clockwise;
        LineTo(x, y);
    }
    /// Whether the sink takes whole arcs through ArcRest (the G-code sink needs only an arc's
    /// ends; the picture and the extents need its points).
    virtual bool WholeArcs() const { return false; }
    /// The rest of a tessellated arc whose first point was just handed over: it ends at (x, y)
    /// on the circle of `radius` about (cx, cy), turning `turn` radians (0 < turn <= 2 pi) in
    /// its direction, its points evenly spaced less than a quarter turn apart. True: taken
    /// whole, as its points would have been; false: the walk hands the points over one by one.
    /// `steps` is the number of segments its points would have made.
    virtual bool ArcRest(double x, double y, double cx, double cy, bool clockwise, double radius,
                         double turn, int steps) {
        (void)x, (void)y, (void)cx, (void)cy, (void)clockwise, (void)radius, (void)turn,
            (void)steps;
        return false;
    }
    /// Whether the sink takes smooth curves (splines, ellipses, elliptic edges) whole through
    /// Curve instead of their sampled points.
    virtual bool WholeCurves() const { return false; }
    using TCurveFunction = std::function<TXyz(double)>;
    /// The rest of a smooth curve whose first point was just handed over: the points f(t) for
    /// t from t0 to t1 (f(t0) is that point), df its derivative, in drawing coordinates;
    /// `segments` is the number of segments its sampled points would have made. True: taken
    /// whole.
    virtual bool Curve(const TCurveFunction& f, const TCurveFunction& df, double t0, double t1,
                       int segments) {
        (void)f, (void)df, (void)t0, (void)t1, (void)segments;
        return false;
    }
    /// Width change inside an object (polyline widths), drawing units.
    virtual void SetWidth(double) {}
    /// Closes the current figure back to its last MoveTo.
    virtual void Close() {}
    /// The figure just begun is a loop of a hatch's boundary that takes no part in its fill
    /// (a text's box where the fill leaves a hole already).
    virtual void UnfilledLoop() {}
    /// The object's figures so far are filled.
    virtual void Fill(TDxfFillKind) {}
    /// The line families of the pattern the next Fill(Pattern) fills with; `t` maps their
    /// world coordinates to drawing coordinates. Sinks that draw no patterns ignore them.
    virtual void PatternLines(std::span<const TDxfPatternLine> lines, const TDxfTransform& t) {
        (void)lines, (void)t;
    }
    /// Arrow head with its tip at (tx, ty) and base centre at (bx, by).
    virtual void Arrow(double tx, double ty, double bx, double by) = 0;
    virtual void Text(const TDxfTextItem& text) = 0;
    /// An IMAGE's picture, inside its frame (handed over just before it, as a figure to clip
    /// to). Sinks that draw no pictures ignore it.
    virtual void Image(const TDxfImageItem& image) { (void)image; }
    /// Drawing inside a viewport: later output is clipped to the quadrangle (4 points).
    virtual void PushClip(const double (&quad)[8]) { (void)quad; }
    /// The same for any polygon (x, y pairs): a viewport clipped by an outline of its own.
    /// Sinks that clip by quadrangles only get the polygon's box.
    virtual void PushClipPolygon(std::span<const double> xy) {
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            x0 = std::min(x0, xy[i]), x1 = std::max(x1, xy[i]);
            y0 = std::min(y0, xy[i + 1]), y1 = std::max(y1, xy[i + 1]);
        }
        const double quad[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
        PushClip(quad);
    }
    virtual void PopClip() {}
    virtual void EndObject() = 0;
    /// How much of an object whose points lie in the box (drawing coordinates) the sink
    /// needs: Skip (out of sight), Tick (smaller than the sink can show: one segment from
    /// corner to corner stands for it) or Full. Sinks that need every point keep the default.
    enum TDetail { Skip, Tick, Full };
    /// Smallest length (drawing units) the sink tells apart; 0: every point counts.
    virtual double Resolution() const { return 0; }
    virtual TDetail Detail(double minx, double miny, double maxx, double maxy) const {
        (void)minx, (void)miny, (void)maxx, (void)maxy;
        return Full;
    }
};

/// Look-ups the walk needs, built once per parse of the document.
class TDxfWalkIndex {
public:
    /// Without `boxes` no object is told apart by its box (Box gives false): a sink that needs
    /// every object in full is spared the walk over all points.
    explicit TDxfWalkIndex(const TDxfDocument& doc, bool boxes = true);
    /// The same after objects `firstNew` ... were appended to the document `previous` was
    /// made for (everything before unchanged): only the new objects' points are looked at.
    TDxfWalkIndex(const TDxfDocument& doc, TDxfWalkIndex&& previous, std::int32_t firstNew);
    const TLayer* Layer(std::string_view name) const;
    const TLineType* LineType(std::string_view name) const;
    /// The objects of a block in `order`; null when the block has none.
    const std::vector<std::int32_t>* BlockObjects(std::string_view name) const;
    /// The box of object k's drawn points (block base point not subtracted); false when it
    /// has none.
    bool Box(std::int32_t k, double (&box)[4]) const;
    /// The layer of object k (as Layer(its layer name)).
    const TLayer* LayerOf(std::int32_t k) const;

private:
    void Make(const TDxfDocument& doc, std::int32_t keep, bool boxes = true);
    std::vector<std::int32_t> layerOf_;
    std::vector<float> boxes_; ///< minx, miny, maxx, maxy per object (NaN: no points)
    std::unordered_map<std::string_view, std::int32_t> layers_, linetypes_;
    std::unordered_map<std::string_view, std::vector<std::int32_t>> blocks_;
    const TDxfDocument& doc_;
};

/// Inserts nested deeper than this are not followed.
inline constexpr int maxInsertDepth = 32;

/// Visits the visible objects of `doc` for `view` and hands them to `sink`.
void Drawpolys(const TDxfDocument& doc, const TDxfView& view, TDxfSink& sink,
               const TDxfWalkIndex* index = nullptr);
/// The window's paint: the tab's objects, then the layout's own block when it has one.
void DrawTab(const TDxfDocument& doc, int tab, TDxfSink& sink, const TDxfWalkIndex* index = nullptr,
             std::int32_t firstobject = 0);

struct TDxfExtents {
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    bool empty = true;
};

/// Widens `e` by what a text covers.
using TTextExtents = std::function<void(const TDxfTextItem& text, TDxfExtents& e)>;

/// Extents of what `DrawTab` shows (XLINE and RAY left out; a text by its insertion point, or
/// by what `text` says it covers).
TDxfExtents GetDimension(const TDxfDocument& doc, int tab, const TDxfWalkIndex* index = nullptr,
                         const TTextExtents& text = {});

/// The zoom (percent: pixels per 100 units) and scroll offsets (pixels) of a view.
struct TDxfZoom {
    double zoomedvalue = 100;
    double scrollx = 0, scrolly = 0;
};

/// The zoom that shows `extents` (the square (0,0)-(10,10) when empty) in width x height.
TDxfZoom ZoomFullIn(const TDxfExtents& extents, int width, int height, double oldzoom = 100);

/// Standard palette colour (0xRRGGBB) of a DXF colour number; 7 and other "foreground"
/// numbers give black when `showmodel` (white background), else white.
std::uint32_t getcolornr(std::int32_t nr, bool showmodel);
