#pragma once
// The DXF document: the text `dxf` and the structures `processdxf` rebuilds from it.
//
// The text is the single source of truth. Editors change lines of `dxf` and parse again; the
// renderer and the G-code generator only read the parsed arrays. Line-number fields tie every
// value to the line it was read from (0-based indices into `dxf`).
//
// Points: an object's point list `ps` holds its vertices and handles, and the points of its
// tessellated arcs, circles and ellipses (101 each, 50 per bulge). The arc points are not
// stored one by one: an arc is kept as one run (centre, axes, angles) and its points are made
// when read, so a drawing of many arcs costs about 150 bytes per arc instead of 10 KB.
// `TDxfDocument::ps(k)` gives the list of object k with indexed access and iteration.

#include "dxf/DxfCurves.h"
#include "dxf/DxfText.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// One point of an object, as its readers see it.
struct Tmypoi {
    double x = 0, y = 0, z = 0;
    double bulge = 0;
    std::int32_t anzpunkte0 = 0;
    std::int32_t botharrows = 0;
    std::int32_t mode = 0;
    std::int32_t linex = 0, liney = 0, linez = 0;
    bool isg2 = false;
    bool createarcs = false;
    bool setwid = false;
    bool doadddimtexthere = false;
    bool moveonly = false;
    bool donotdraw = false;
    std::int32_t curve = -1; ///< see TStoredPoint::curve
    double centerx = 0, centery = 0;
    double winkel1 = 0, winkel2 = 0;
    double wid = 0;
};

/// A vertex or handle as stored (the arc fields of Tmypoi belong to runs).
struct TStoredPoint {
    double x = 0, y = 0, z = 0;
    double bulge = 0;
    double wid = 0;
    std::int32_t linex = 0, liney = 0, linez = 0;
    std::int8_t mode = 0;
    std::int8_t botharrows = 0;
    bool setwid = false;
    bool doadddimtexthere = false;
    bool moveonly = false;
    bool donotdraw = false;
    /// >= 0: this point starts curve `curve` of the document (a spline or an elliptic edge),
    /// whose other points (TDxfCurve::samples of them) are the stored points that follow.
    std::int32_t curve = -1;
};

/// The exact shape behind the sampled points of a spline or an elliptic hatch edge, in world
/// coordinates: a cut follows it within a tolerance, the picture draws the samples.
struct TDxfCurve {
    enum TKind : std::uint8_t { Ellipse, Spline } kind = Ellipse;
    /// Run from t1 to t0: the points were stored the other way round.
    bool reversed = false;
    std::int32_t samples = 0; ///< stored points after the first
    std::int32_t nurbs = -1;  ///< Spline: index of its B-spline in the document
    double cx = 0, cy = 0, ux = 0, uy = 0, vx = 0, vy = 0; ///< Ellipse: C + cos t U + sin t V
    double t0 = 0, t1 = 0;                                 ///< the parameter range, t0 < t1
};

/// One line family of a hatch pattern, in world coordinates, as the file gives it (already
/// turned and scaled by the hatch's pattern angle and scale): lines through the base point
/// along the unit direction, repeated at every whole multiple of the offset, each dashed by
/// `dashes` (drawing units; > 0 a dash, < 0 a gap, 0 a dot; none: solid).
struct TDxfPatternLine {
    double bx = 0, by = 0;
    double dx = 1, dy = 0;
    double ox = 0, oy = 0;
    std::vector<float> dashes;
};

/// A tessellated arc, circle or ellipse: `count` points C + cos(a) U + sin(a) V for a from
/// a0 to a1 in equal steps (a in degrees when `degrees`). C, U, V are world coordinates, so an
/// object coordinate system is already applied.
struct TArcRun {
    std::int32_t start = 0;  ///< index in the object's point list of the run's first point
    std::int32_t before = 0; ///< points of the object's earlier runs
    std::int32_t count = 0;
    std::int32_t radiusline = 0; ///< line of the radius value, for the radius handles
    enum TRadiusMarks : std::uint8_t { NoMarks, Middle, Quadrants } marks = NoMarks;
    bool degrees = false;
    bool createarcs = false;
    bool isg2 = false;
    bool setwid = false;
    double cx = 0, cy = 0, cz = 0;
    double ux = 0, uy = 0, uz = 0;
    double vx = 0, vy = 0, vz = 0;
    double a0 = 0, a1 = 0;
    double wid = 0;
    double centerx = 0, centery = 0, winkel1 = 0, winkel2 = 0;
    std::int32_t anzpunkte0 = 0;

    Tmypoi Point(std::int32_t k) const;
};

struct TSnapPoint {
    double x = 0, y = 0, z = 0;
};

/// The values of an object that only some kinds have (dimensions, viewports, ellipses, texts,
/// inserts, extrusions), kept apart so that the common kinds stay small.
struct TPolyDetails {
    std::int32_t viewid = 0;
    std::int32_t addtextmode = 0;
    std::int32_t dimtyp = 0;
    double viewheight = 0;
    double cx1 = 0, cy1 = 0, cz1 = 0;
    double cx3 = 0, cy3 = 0, cz3 = 0;
    double cx4 = 0, cy4 = 0, cz4 = 0;
    double cx5 = 0, cy5 = 0, cz5 = 0;
    double cx6 = 0, cy6 = 0, cz6 = 0;
    double oblique = 0;
    double panx = 0, pany = 0;
    double widx = 0, widy = 0;
    double dimtextrotate = 0;
    double ext230 = 0;
    double radius1 = 0, radius2 = 0, radius3 = 0;
    double zoomedvalue = 0;
    // The extrusion direction (codes 210/220/230, (0, 0, 1) when absent). Points are stored
    // in world coordinates; the editor maps changed values back through it.
    double extx = 0, exty = 0, extz = 1;
    // INSERT: scale factors (41/42/43, 1 when absent), columns and rows (70/71, 1 when
    // absent) and their spacings (44/45). The object walk applies them.
    double scalex = 1, scaley = 1, scalez = 1;
    std::int32_t columns = 1, rows = 1;
    double columnspacing = 0, rowspacing = 0;
    // TEXT: alignment codes 72 and 73.
    std::int32_t halign = 0, valign = 0;
    // TEXT: width factor (41) and the backwards (2) and upside-down (4) flags (71). MTEXT: the
    // reference width words wrap at (41, 0: no wrap) and the line spacing factor (44).
    double widthfactor = 1;
    std::int32_t textflags = 0;
    // TEXT aligned (72 = 3) or fitted (72 = 5) between two points: the first point (world);
    // the stored point is the second.
    double textx0 = 0, texty0 = 0;
    bool textbetween = false;
    double refwidth = 0, linespacing = 1;
    // MTEXT: attachment point (code 71): 1-3 top, 4-6 middle, 7-9 bottom; left, centre, right.
    std::int32_t attachment = 1;
    // MTEXT columns: 0 none, 1 static (broken at \N), 2 dynamic (the text flows on at the
    // column height: `definedheight` (46) when `autoheight`, else the column's own height,
    // 0 for no limit); each next column `columnwidth` + `columngutter` to the right.
    std::int32_t columntype = 0;
    bool autoheight = false;
    // MTEXT background (90): 1 filled with `bgcolour` (63) or `bgtrue` (421, 0xRRGGBB; -1
    // none), 2 with the window's colour, 16 framed; the box reaches `bgscale` (45) times the
    // text's height round it, counted from the text's own box.
    std::int32_t bgflags = 0, bgcolour = 0, bgtrue = -1;
    double bgscale = 1.5;
    double columnwidth = 0, columngutter = 0, definedheight = 0;
    std::vector<double> columnheights;
    // VIEWPORT: the layers frozen in it (331, their handles) and the object whose outline
    // clips it (340, a handle; 0: its rectangle).
    std::vector<std::uint64_t> frozenlayers;
    std::uint64_t clipobject = 0;
    // IMAGE: its picture's definition (340, a handle of an IMAGEDEF), the corner the picture
    // stands on and its sides (the pixel vectors 11/21 and 12/22 times its size 13/23).
    std::uint64_t imagedef = 0;
    double imagex = 0, imagey = 0, imageux = 0, imageuy = 0, imagevx = 0, imagevy = 0;
    // HATCH: its pattern's line families (TDxfDocument::Pattern), and the loops (by number,
    // from 0) that take no part in its fill: boxes of texts where the fill leaves a hole.
    std::int32_t pattern0 = 0, npattern = 0;
    std::vector<std::int32_t> unfilledloops;
    // MULTILEADER: the arrows' size and block (a BLOCK_RECORD handle; 0: a closed filled
    // arrow); the colours of its lines, text and block as the file gives them (0xC0...: by
    // layer, 0xC1...: by block, 0xC2RRGGBB, 0xC3 with a colour number); its text (textstr,
    // the object's radius its height, its rotation the object's) at the anchor `cx1`, `cy1`;
    // its block content (a BLOCK_RECORD handle) at `blockx`, `blocky` scaled and turned.
    double arrowsize = 0;
    std::uint64_t arrowblock = 0, contentblock = 0;
    std::int32_t leadercolor = 0, textcolor = 0, blockcolor = 0;
    bool hastext = false;
    double blockx = 0, blocky = 0, blocksx = 1, blocksy = 1, blockrotation = 0;
    std::string insertstr;
    std::string messuaretxt;
    std::string textstr; ///< decoded as UTF-8 (see TDxfDocument::DecodeText)
};

/// One drawable object.
struct tpoly {
    /// Index of its TPolyDetails in the document, -1 when it has none (all defaults).
    std::int32_t details = -1;
    // Where its points live in the document's pools (see TDxfDocument::ps / snap).
    std::uint32_t pt0 = 0, npt = 0, run0 = 0, nrun = 0, snap0 = 0;

    std::int32_t ltnamelinenr = 0;
    std::int32_t layerlinenr = 0;
    std::int32_t feedrate3 = 0, feedrate2 = 0, feedrate1 = 0;
    std::int32_t repetitions = 0;
    std::int32_t power3 = 0, power2 = 0, power = 0;
    std::uint64_t han = 0;
    std::int32_t lineweightlinenr = 0;
    std::int32_t lineweight = 0;
    std::int32_t colorlinenr = 0;
    std::int32_t colornr = 0;
    std::int32_t truecolor = -1; ///< code 420, 0xRRGGBB; -1 when the object has none
    std::int32_t winkel1linenr = 0, winkel2linenr = 0;
    std::int32_t radiuslinenr = 0;
    std::int32_t anzs = 0;
    std::int32_t linefrom = 0;
    std::int32_t linebis = 0;
    std::int32_t anzp = 0;
    bool linweightpresent = false;
    bool layerpresent = false;
    bool ltnamepresent = false;
    bool ishatch = false, isline = false, isleader = false, iscircle = false, isarc = false;
    bool isspline = false, ispolyline = false, islwpolyline = false, isdimension = false;
    bool istext = false, isviewport = false;
    bool ispaperspace = false;
    bool locked = false;
    bool setwidonce = false;
    bool linweighttpolypresent = false;
    bool patternfill = false;
    bool iswipeout = false, ispoint = false, issolid = false;
    bool arrowhead = false;
    bool colorispresent = false;
    bool needext210 = false, needext220 = false, needext230 = false;
    bool isellipse = false, ismtext = false;
    bool isblock = false;
    bool ray = false, xline = false;
    bool massselected = false, selected = false;
    bool isclosed = false;
    bool isinsert = false; ///< INSERT (the kinds without a flag of their own are told by `kind`)
    bool ismesh = false;   ///< a POLYLINE that is a polyface or polygon mesh (flags 64, 16)
    /// An ATTRIB of the insert before it: drawn as a TEXT, never cut, not listed for cutting.
    bool isattrib = false;
    bool invisible = false; ///< ATTRIB flag 1: not shown
    /// An ATTDEF: outside a block its tag is shown (as CAD programs show it); a block's
    /// ATTDEFs are not drawn through its inserts (their ATTRIBs are).
    bool isattdef = false;
    /// Shown, never cut: an IMAGE (its frame), an ACAD_TABLE (the block that draws it).
    bool isimage = false, istable = false;
    /// ARC_DIMENSION or LARGE_RADIAL_DIMENSION: a dimension drawn by its block.
    bool isotherdimension = false;
    bool issubdmesh = false; ///< MESH: drawn as the edges of its faces, as a 3DFACE is
    bool ismleader = false;  ///< MULTILEADER: leader lines with arrows, and a text or a block
    /// The milling operation the order list gives it: 0 none of its own, else 1 + its index
    /// in objectOperations.
    std::uint8_t camop = 0;
    float ltscale = 1;     ///< code 48: the object's own scale of its line type
    std::uint8_t kind = 0; ///< TDxfKind of the object
    double thewid = 0;
    double cx = 0, cy = 0, cz = 0;
    double blockbasex = 0, blockbasey = 0, blockbasez = 0;
    double rotation = 0; ///< TEXT, MTEXT: degrees; INSERT: code 50 in degrees
    double radius = 0;
    double rausx = 0, rausy = 0, rausz = 0;
    double reinx = 0, reiny = 0, reinz = 0;
    std::uint64_t layhan = 0;
    std::int32_t nr = -1;
    std::string layer;
    std::string ltname;
    std::string theblockname;
};

struct TLayer {
    std::string newltname;
    std::string name;
    std::string ltname;
    std::int32_t ltnamelinenr = 0;
    std::int32_t newlineweight = 0;
    std::int32_t newflag = 0;
    std::int32_t flaglinenr = 0;
    std::int32_t lineweightlinenr = 0;
    std::int32_t lineweight = 0;
    std::int32_t newcolornr = 0;
    std::int32_t colorlinenr = 0;
    std::int32_t colornr = 0;
    std::int32_t plotflag = 0;
    std::int32_t flag = 0;
    bool ltnamepresent = false;
    bool flagpresent = false;
    bool linweightpresent = false;
    bool colorpresent = false;
    std::uint64_t layhan = 0; ///< the layer's own handle (code 5)
};

struct TLineType {
    std::string name;
    std::string desc;
    std::vector<float> parts;
};

struct Tlayout {
    std::string name;
    std::int32_t scrollxvalue = 0, scrollyvalue = 0;
    std::int32_t order = 0;
    std::uint64_t layhan = 0;
    double zoomvalue = 0;
    double eminx = 0, eminy = 0, eminz = 0;
    double emaxx = 0, emaxy = 0, emaxz = 0;
    double lminx = 0, lminy = 0, lminz = 0;
    double lmaxx = 0, lmaxy = 0, lmaxz = 0;
    bool zoomsetted = false;
    /// The plot settings' paper units (72 = 0): the layout's coordinates are inches on paper.
    bool paperinches = false;
};

struct tblock {
    std::string blockname;
    std::int32_t linetoinsert = 0;
    std::uint64_t hand = 0;
    double basex = 0, basey = 0, basez = 0;
};

/// The points of one object: indexed access and forward iteration, each point made on
/// demand. Valid until the next parse.
class TPointList {
public:
    TPointList(const TStoredPoint* pts, std::int32_t npt, const TArcRun* runs, std::int32_t nrun,
               std::int32_t size)
        : pts_(pts), runs_(runs), npt_(npt), nrun_(nrun), size_(size) {}
    std::int32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    /// Point i, 0 <= i < size().
    Tmypoi operator[](std::int32_t i) const;
    /// The box (min x, min y, max x, max y) of the finite points that are drawn (not
    /// `donotdraw`); false when there is none. The same box a look at every point gives, but
    /// a long arc run computes only its points next to its ends and its extremes.
    bool Bounds(double (&box)[4]) const;

    class iterator {
    public:
        Tmypoi operator*() const;
        iterator& operator++();
        bool operator!=(const iterator& o) const { return i_ != o.i_; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }
        /// The arc run whose first point is the current one; null when none starts here.
        const TArcRun* RunHere() const;
        /// Moves past the rest of the arc run the current point belongs to (a sink that takes
        /// whole arcs needs none of its points).
        iterator& SkipRestOfRun();
        /// Moves on by n points.
        iterator& Skip(std::int32_t n);

    private:
        friend class TPointList;
        const TPointList* list_ = nullptr;
        std::int32_t i_ = 0, j_ = 0, r_ = 0; // point, stored point, next run
    };
    iterator begin() const;
    iterator end() const;

private:
    const TStoredPoint* pts_;
    const TArcRun* runs_;
    std::int32_t npt_, nrun_, size_;
};

/// What a file read gave.
enum class TDxfLoadResult {
    Ok,         ///< read (perhaps cut off: see TDxfDocument::truncated)
    CannotRead, ///< the file could not be read; the previous drawing stays
    NotDxf,     ///< the file has no DXF section structure; the previous drawing stays
};

class TDxfDocument {
public:
    TDxfText dxf;

    std::vector<tpoly, THugePageAllocator<tpoly>> polys;
    std::int32_t anzpoly = 0;
    std::vector<std::int32_t> order;
    std::vector<TLayer> layers;
    std::int32_t anzlayer = 0;
    std::vector<TLineType> linetype;
    std::int32_t anzlt = 0;
    std::vector<Tlayout> layouts;
    /// MTEXTs that go on with another one's static columns (newer files write each column
    /// after the first as an MTEXT of its own, listed by the first one): their handle and the
    /// column width they wrap at.
    std::vector<std::pair<std::uint64_t, double>> linkedcolumns;
    std::vector<tblock> blocks;
    std::int32_t insertlinepos = -1;
    std::int32_t layerinsertlinenr = -1;
    std::int32_t ltypeinsetlinenr = -1;
    std::int32_t handleseedpos = -1;
    std::uint64_t maxhandle = 0;
    std::int32_t maxviewportid = 2;
    std::int32_t cadver = 1009;
    std::string plotstylereaded;
    std::string dwgcodepage; ///< $DWGCODEPAGE as read ("" when absent: ANSI_1252)
    std::string afilename;
    /// The text has at least one section ("0 SECTION"): it is a drawing at all.
    bool hassections = false;
    /// The text ends before its end: no EOF, or a section left open (a file cut off while it
    /// was written or copied). What was read before is kept.
    bool truncated = false;
    /// The number of lines read (the last one, 1-based) when `truncated`.
    std::int32_t lastlineread = 0;
    /// $INSUNITS as read (0: not given or unitless).
    std::int32_t insunits = 0;
    double ltscale = 1; ///< $LTSCALE: the length of every line type's dashes
    /// WIPEOUTVARIABLES and RASTERVARIABLES (70): wipeouts' and images' frames are shown.
    bool wipeoutframes = true, imageframes = true;
    /// IMAGEDEF objects: their handle and the file of their picture (as the drawing names
    /// it: absolute, or relative to the drawing).
    std::vector<std::pair<std::uint64_t, std::string>> imagefiles;

    /// Rebuilds every parsed structure from `dxf`. The result always equals a parse of the
    /// whole text; after edits that only overwrote values of objects, only those objects
    /// are read again.
    void processdxf();
    /// Loads FILE into `dxf` and parses it. When the file cannot be read or holds no DXF
    /// sections, `dxf` keeps its previous text (parsed again) and the result says so; the
    /// window shows message 50 and the path. A file cut off is read as far as it goes
    /// (`truncated`).
    TDxfLoadResult openfilewithname(const std::string& fname);
    /// Replaces the text by `bytes` (ASCII or binary DXF) and parses it.
    void LoadBytes(std::string_view bytes);
    /// `order` back to 0, 1, ..., anzpoly - 1.
    void InitOrderList();

    TPointList ps(std::int32_t k) const;
    /// The kind-specific values of object k (defaults when it has none).
    const TPolyDetails& Details(std::int32_t k) const {
        static const TPolyDetails none;
        const std::int32_t d = polys[std::size_t(k)].details;
        return d < 0 ? none : details_[std::size_t(d)];
    }
    const TSnapPoint* snap(std::int32_t k) const { return snappool_.data() + polys[k].snap0; }
    /// The pattern line families of hatch k (none when it is solid or the file gives none).
    std::span<const TDxfPatternLine> Pattern(std::int32_t k) const {
        const TPolyDetails& d = Details(k);
        if (d.npattern <= 0) return {};
        return {patterns_.data() + d.pattern0, std::size_t(d.npattern)};
    }
    /// Curve c of a stored point's `curve`.
    const TDxfCurve& Curve(std::int32_t c) const { return curves_[std::size_t(c)]; }
    /// The point and the derivative of curve c at t (world coordinates).
    TXyz CurveAt(const TDxfCurve& c, double t) const;
    TXyz CurveTangent(const TDxfCurve& c, double t) const;

    /// A value of `dxf` as text for display and editing (UTF-8): UTF-8 from AC1021 on, else
    /// by $DWGCODEPAGE, with \U+XXXX escapes resolved.
    std::string DecodeText(std::string_view value) const;
    /// The inverse: UTF-8 text as the bytes of a value line of this drawing.
    std::string EncodeText(std::string_view text) const;

private:
    friend class TDxfReader;
    void FullParse();
    /// After overwritten value lines only: reads again just the objects holding them. False
    /// when the edit reaches further (then a full parse follows).
    bool ReparseChangedObjects();
    bool parsed_ = false; ///< the parsed structures belong to `dxf` as of its last MarkClean
    std::vector<TStoredPoint, THugePageAllocator<TStoredPoint>> pointpool_;
    std::vector<TArcRun, THugePageAllocator<TArcRun>> runpool_;
    std::vector<TSnapPoint, THugePageAllocator<TSnapPoint>> snappool_;
    std::vector<TPolyDetails> details_;
    std::vector<TDxfCurve> curves_;
    std::vector<TNurbs> nurbs_;
    std::vector<TDxfPatternLine> patterns_;
};

/// The DXF entity name of an object's kind ("LINE", "MTEXT", ...).
std::string_view KindName(const tpoly& p);
