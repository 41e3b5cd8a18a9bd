#pragma once
// The reader behind processdxf, shared by its files: DxfReader.cpp (groups, sections, tables,
// blocks, layouts, the parse and the partial re-parse), DxfEntityReader.cpp (the groups of
// one object) and DxfEntityShapes.cpp (the points of arcs, ellipses, splines, dimensions and
// viewports).

#include "dxf/DxfCodes.h"
#include "dxf/DxfDocument.h"
#include "dxf/DxfGeometry.h"

#include "common/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace dxfread {

inline constexpr double pi = std::numbers::pi;

inline std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

inline bool ReadInt(std::string_view s, std::int32_t& v) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    std::int32_t r = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), r);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || s.empty()) return false;
    v = r;
    return true;
}

inline bool ReadHandle(std::string_view s, std::uint64_t& v) {
    std::uint64_t r = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), r, 16);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || s.empty()) return false;
    v = r;
    return true;
}

inline constexpr int noCode = -999999;

} // namespace dxfread

/// The parse itself; a friend of the document so that it fills the point pools.
class TDxfReader {
public:
    explicit TDxfReader(TDxfDocument& d) : d_(d), t_(d.dxf), n_(d.dxf.size()) {}
    void Run();
    /// Reads object k again from its lines; false when they no longer make that object.
    bool ReparseObject(std::int32_t k);

private:
    // Reading groups.
    bool Next();
    bool Real(double& v) const { return ReadDxfReal(value_, v); }
    /// The value of a code that starts a new point: the point is made even when the value
    /// does not convert (its coordinate then stays 0), so the codes after it find it.
    double X() const {
        double v = 0;
        ReadDxfReal(value_, v);
        return v;
    }
    bool Int(std::int32_t& v) const { return dxfread::ReadInt(value_, v); }
    std::int32_t ValueLine() const { return std::int32_t(pos_ - 1); }
    std::int32_t CodeLine() const { return std::int32_t(pos_ - 2); }
    void NoteHandle() {
        std::uint64_t h;
        if (dxfread::ReadHandle(value_, h)) d_.maxhandle = std::max(d_.maxhandle, h);
    }

    void ReadTable();
    void ReadBlockHeader();
    void ReadLayout();
    /// Reads the object at the current code-0 group into a new entry of `polys`, or over
    /// entry `target` (an object read again after an edit of its values).
    void ReadEntity(const TDxfKindInfo& kind, std::int32_t target = -1);
    bool CommonCode(tpoly& p, std::uint8_t common);
    // The groups of each kind (the current group; p is the object being read).
    void LinearGroup(tpoly& p, TDxfKind k);
    void MLeaderGroup(tpoly& p);
    void MLeaderEndLeader();
    void MLeaderFinish(tpoly& p);
    void MLeaderSplines();
    void ArcGroup(tpoly& p, TDxfKind k);
    void EllipseGroup(tpoly& p, TDxfKind k);
    void SplineGroup(tpoly& p, TDxfKind k);
    void TextGroup(tpoly& p, TDxfKind k);
    /// MTEXT: a group of its column data (in the embedded object or in extended data).
    void MTextColumnGroup(bool xdata);
    void InsertGroup(tpoly& p, TDxfKind k);
    void SolidGroup(tpoly& p, TDxfKind k);
    void HatchGroup(tpoly& p, TDxfKind k);
    void WipeoutGroup(tpoly& p, TDxfKind k);
    void DimensionGroup(tpoly& p, TDxfKind k);
    void ViewportGroup(tpoly& p, TDxfKind k);
    void Finish(tpoly& p, const TDxfKindInfo& kind);
    /// Every point, run and snap point of the object being read is finite and far from
    /// overflowing.
    bool FiniteShape() const;

    // Geometry after an entity's groups.
    void MakeArc(tpoly& p, bool circle);
    void MakeEllipse(tpoly& p);
    void MakeSpline(tpoly& p);
    void MakeDimension(tpoly& p);
    void MakeViewport(tpoly& p);
    TStoredPoint& Add(double x, double y, double z) {
        TStoredPoint q;
        q.x = x;
        q.y = y;
        q.z = z;
        pts_.push_back(q);
        return pts_.back();
    }
    TStoredPoint* Last() { return pts_.empty() ? nullptr : &pts_.back(); }
    /// The code of the group after the current one (noCode at the end).
    int PeekCode() const;
    // Hatch boundaries (DxfHatchReader.cpp): the edge read so far joins the loop, the loop
    // joins the object's points.
    void EndHatchEdge();
    void EndHatchLoop();
    /// The points of the elliptic or spline edge in hatchCurve_ (spline values in ctrl_,
    /// knots_, weights_, fit_) into edge_.
    void SampleHatchCurve();
    /// Turns edge_ round, its curve with it.
    void ReverseEdge();

    TDxfDocument& d_;
    const TDxfText& t_;
    std::size_t n_;
    std::size_t pos_ = 0;
    int code_ = dxfread::noCode;
    std::string_view value_;
    bool pending_ = false; // the current group is a code 0 a sub-loop stopped at

    bool inEntities_ = false, inBlocks_ = false, inBlockDef_ = false, inObjects_ = false,
         inTables_ = false, nameExpected_ = false;
    bool handseedArmed_ = false, acadverArmed_ = false, codepageArmed_ = false,
         insunitsArmed_ = false, ltscaleArmed_ = false;
    bool sectionOpen_ = false, eofSeen_ = false;
    tblock* block_ = nullptr;

    // Per-entity scratch, reused so that an entity costs no allocations of its own.
    std::vector<TStoredPoint> pts_;
    std::vector<TArcRun> runs_;
    std::vector<TSnapPoint> snaps_;
    std::vector<TXyz> ctrl_, fit_;
    std::vector<double> knots_, weights_;
    std::vector<TStoredPoint> loop_, edge_; ///< hatch: the loop and the edge being read
    /// Polyface mesh: the vertex numbers of its faces (1-based, negative: the edge that
    /// starts there is invisible, 0: none).
    std::vector<std::array<std::int32_t, 4>> faces_;
    std::vector<TDxfPatternLine> pattern_; ///< hatch: its pattern's line families
    /// MESH: its face list (90 values after 93: a count, then that many vertex numbers).
    std::vector<std::int32_t> meshfaces_;
    /// POLYLINE: ends the vertex being read (a face record keeps its numbers, not a point).
    void EndVertex();
    /// Replaces pts_ by the visible edges of a mesh or a 3DFACE (figures of their own).
    void MeshEdges(tpoly& p, TDxfKind k);
    struct THatchState {
        bool inBoundary = false; ///< past code 91
        bool inLoop = false;
        bool polyPath = false;            ///< the loop is a polyline path (else an edge path)
        bool textbox = false;             ///< the loop is a text's box (path flag 8)
        bool sources = false;             ///< past the loop's geometry: its source object handles
        bool stopped = false;             ///< past the boundary (pattern, seeds)
        bool gradient = false;            ///< 450 = 1: a gradient fill, drawn in its first colour
        std::int32_t gradientColour = -1; ///< its first colour (421), 0xRRGGBB
        int edge = 0; ///< the edge being read: 1 line, 2 arc, 3 ellipse, 4 spline
        double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0, r = 0, a0 = 0, a1 = 0, ratio = 1;
        bool ccw = true;
        int fitCount = -1;
        bool tan0 = false, tan1 = false;
        double t0x = 0, t0y = 0, t1x = 0, t1y = 0;
        std::int32_t degree = 3;
        bool rational = false;
    } hatch_;
    struct THatchCurve {
        enum { Ellipse, Spline } kind = Ellipse;
        double cx = 0, cy = 0, ux = 0, uy = 0, vx = 0, vy = 0, t0 = 0, t1 = 0;
        std::int32_t degree = 3;
        bool tan0 = false, tan1 = false;
        double t0x = 0, t0y = 0, t1x = 0, t1y = 0;
    } hatchCurve_;
    std::vector<std::int32_t> ctrlLines_[3], fitLines_[3];
    std::string text_;
    TPolyDetails det_; // the object's kind-specific values while it is read
    std::int32_t target_ = -1, oldDetails_ = -1;
    bool needDetails_ = false;

    struct TEntityState {
        double defaultWidth = 0;    ///< POLYLINE: the header's width, for vertices without one
        bool widthSet = false;      ///< POLYLINE: the header gave one
        bool rotationGiven = false; ///< MTEXT: 50 read last (else 11, or neither: world x)
        bool ownerRead = false;     ///< later 330 groups (hatch boundary sources) are no owner
        bool embedded = false;   ///< inside an embedded object (code 101): its groups are not ours
        bool inAppGroup = false; ///< inside a "102 {" application group
        double dirx = 0, diry = 0;
        double alx = 0, aly = 0, alz = 0;
        std::int32_t allx = 0, ally = 0, allz = 0;
        bool alignGiven = false;
        double start = 0, end = 0;
        bool endGiven = false;
        double mx = 0, my = 0, mz = 0;
        std::int32_t mlx = 0, mly = 0, mlz = 0;
        std::int32_t lx = 0, ly = 0, lz = 0; // lines of 10/20/30
        std::int32_t l12 = 0, l22 = 0, l45 = 0, l40 = 0, l41 = 0;
        std::int32_t degree = 3;
        std::int32_t hatchfill = -1;
        bool inVertex = false;
        bool afterVertices = false;
        std::int32_t polyflags = 0;
        std::size_t vertexStart = 0; ///< POLYLINE: the points before the current vertex
        /// POLYLINE: the current vertex's flags (70) and vertex numbers (71-74, the face
        /// records of a polyface mesh), and the mesh's size (71, 72 of the header). 3DFACE:
        /// its invisible edges (70).
        std::int32_t vertexflags = 0, face[4] = {0, 0, 0, 0}, meshm = 0, meshn = 0;
        double px = 0, py = 0, pz = 0, ux = 0, uy = 0, uz = 0, vx = 0, vy = 0, vz = 0;
        int xdata1040 = 0;
        double dim42 = 0;
        bool dim42Given = false;
        double ex = 0, ey = 0, ez = 1;
        double imagew = 0, imageh = 0; ///< IMAGE: its size in pixels (13, 23)
        /// MTEXT column data in extended data: the tag (1070) whose value comes next, and the
        /// column heights still to come.
        std::int32_t xtag = -1, xheights = 0;
        bool xcolumns = false; ///< inside ACAD's column groups of the extended data
        bool xlinked = false;  ///< inside its list of the MTEXTs of the next columns
        /// MESH: the list being read: 1 vertices (92), 2 faces (93), 3 edges, creases...
        int meshlist = 0;
        double tan0[3] = {0, 0, 0}, tan1[3] = {0, 0, 0}; ///< spline end tangents (12, 13)
        bool tan0Given = false, tan1Given = false;
        /// MULTILEADER: 0 its own groups, 1 in its context data, 2 in a leader, 3 in a
        /// leader line; the leader type (0 none, 1 straight, 2 spline) and dogleg flag; the
        /// current leader's end, dogleg direction and length, and attachment (0 horizontal).
        int mldepth = 0, mltype = 1;
        bool mldogleg = true, mlhorizontal = true, mlhasend = false, mlnewline = false;
        double mlendx = 0, mlendy = 0, mlendz = 0, mldogx = 1, mldogy = 0, mldoglen = 0;
        double mlscale = 1, mlbsx = 1, mlbsy = 1; ///< content scale; block scale (16)
        int mltextangle = 0;                      ///< 13 read: the text's direction
        double mldirx = 1, mldiry = 0;
    } s_;
    /// MULTILEADER: the vertices of the current leader's lines (each line's first marked
    /// `moveonly`), closed with the leader's end when the leader ends.
    std::vector<TStoredPoint> mlLines_;
    /// HATCH: where each loop's points start, and whether it is a text's box.
    std::vector<std::pair<std::size_t, bool>> hatchLoops_;
    /// MTEXT: the handles of the MTEXTs that hold its next columns.
    std::vector<std::uint64_t> linked_;
    void UnfilledTextBoxes();
    std::size_t curve0_ = 0; ///< the document's curves before the object's own
    /// Samples `count` points of B-spline `nurbs` (an index of the document's) evenly over
    /// its domain into `out` and records the curve; the first point carries its index.
    void SampleNurbs(std::int32_t nurbs, int count, std::vector<TStoredPoint>& out);
};
