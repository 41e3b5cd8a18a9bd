/*
 * Walks a parsed DXF drawing in draw order and hands each visible object's lines, arcs, curves,
 * text, images, fills and clip outlines to a TDxfSink. As it descends into inserts, dimension
 * blocks, multileader blocks and viewports, it composes a 2D affine TDxfTransform. TabView and
 * TabNames map a tab number to a layout. TDxfWalkIndex precomputes name lookups, per-block member
 * lists in draw order and per-object float boxes once, so repeated draws can share them. A TWalker
 * carries one draw's state (blocks being entered, viewport-frozen layers, dimension and table
 * depths) through its recursive Walk and Object calls, started by Drawpolys and DrawTab;
 * GetDimension reruns the walk with an extents-gathering sink, and ZoomFullIn and getcolornr turn
 * results into a zoom and RGB colours.
 */
#include "dxf/DxfWalk.h"

#include "dxf/DxfCodes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

// The fields combine as the matrix [a c e; b d f], and the result applies `in` first and this
// transform second. So in t.Then(Translate(...)).Then(Rotate(...)) an object's points are rotated
// first, then moved, then put through t.
TDxfTransform TDxfTransform::Then(const TDxfTransform& in) const {
    return {a * in.a + c * in.b, b * in.a + d * in.b,     a * in.c + c * in.d,
            b * in.c + d * in.d, a * in.e + c * in.f + e, b * in.e + d * in.f + f};
}

// Positive degrees turn counterclockwise: the x column becomes (cos, sin) and the y column (-sin,
// cos). At 90 degrees cos leaves a residue near 1e-16 rather than an exact zero.
TDxfTransform TDxfTransform::Rotate(double degrees) {
    const double r = degrees * std::numbers::pi / 180;
    const double co = std::cos(r), si = std::sin(r);
    return {co, si, -si, co, 0, 0};
}

// The square root of the absolute determinant is the geometric mean of the two axis scales:
// Scale(2, 8) gives 4, any rotation gives 1, and a mirror still gives a positive value through
// fabs. Heights, widths, dash lengths and arc radii that must stay single numbers are scaled by
// it.
double TDxfTransform::LengthScale() const {
    return std::sqrt(std::fabs(a * d - b * c));
}

// Gives the direction of the x column in degrees from -180 to 180. A mirror in y leaves it
// unchanged, so such a mirror survives only in the stretch TextObject computes.
double TDxfTransform::Angle() const {
    return std::atan2(b, a) * 180 / std::numbers::pi;
}

namespace {

// Spaces and tabs are stripped at both ends, but a carriage return only at the end. Layer names
// pass through this both when indexed and when looked up, so padded names still match.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Holds pointers into doc.layouts, valid only while that vector is unchanged. stable_sort keeps
// layouts with equal order values in file order, which fixes which layout each tab number gets.
std::vector<const Tlayout*> LayoutsInTabOrder(const TDxfDocument& doc) {
    std::vector<const Tlayout*> v;
    for (const Tlayout& l : doc.layouts)
        v.push_back(&l);
    std::stable_sort(v.begin(), v.end(),
                     [](const Tlayout* x, const Tlayout* y) { return x->order < y->order; });
    return v;
}

bool Finite(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

// Tab 0 is the model tab, and any other in-range tab is a paper layout. When `block` is given, it
// receives the name of the block whose handle equals the layout's handle; it is cleared first, so
// it is empty when no block matches. For a tab beyond the layouts the handle falls back to -999,
// which DrawnAtTop reads as no layout filter, and only tab 1 then shows paper space, matching the
// two default names of TabNames.
TDxfView TabView(const TDxfDocument& doc, int tab, std::string* block) {
    TDxfView v;
    if (block) block->clear();
    const auto layouts = LayoutsInTabOrder(doc);
    if (tab >= 0 && std::size_t(tab) < layouts.size()) {
        v.thelayhan = std::int64_t(layouts[std::size_t(tab)]->layhan);
        v.showmodel = tab == 0;
        // Paper layouts in inches report 25.4 mm per drawing unit; the model tab keeps the view's
        // default even when its layout entry is flagged in inches.
        if (tab != 0 && layouts[std::size_t(tab)]->paperinches) v.mmperunit = 25.4;
        if (block)
            for (const tblock& b : doc.blocks)
                if (std::int64_t(b.hand) == v.thelayhan) {
                    *block = b.blockname;
                    break;
                }
    } else {
        v.thelayhan = -999;
        v.showmodel = tab != 1;
    }
    return v;
}

// Lists names in the same stable tab order TabView indexes, so name i and TabView(doc, i) describe
// the same layout. With no layouts the two defaults match TabView's fallback, where tab 0 is model
// and tab 1 paper.
std::vector<std::string> TabNames(const TDxfDocument& doc) {
    std::vector<std::string> names;
    for (const Tlayout* l : LayoutsInTabOrder(doc))
        names.push_back(l->name);
    if (names.empty()) names = {"Model", "Layout"};
    return names;
}

// Builds the full index, with per-object boxes only when `boxes` is set. It keeps a reference to
// `doc`, so it must not outlive it or be used after its objects change.
TDxfWalkIndex::TDxfWalkIndex(const TDxfDocument& doc, bool boxes) : doc_(doc) {
    Make(doc, 0, boxes);
}

// Serves a document that has gained objects from index firstNew on. Name maps and block lists are
// rebuilt in full, but the boxes of objects below firstNew are taken over. The takeover needs the
// very same document object, a firstNew within the object count, and a previous box array covering
// at least firstNew objects. Otherwise keep stays 0 and every box is recomputed.
TDxfWalkIndex::TDxfWalkIndex(const TDxfDocument& doc, TDxfWalkIndex&& previous,
                             std::int32_t firstNew)
    : doc_(doc) {
    // The boxes cost a walk over every point; those of the old objects still hold.
    std::int32_t keep = 0;
    if (&previous.doc_ == &doc && firstNew >= 0 && std::size_t(firstNew) <= doc.polys.size() &&
        previous.boxes_.size() >= std::size_t(firstNew) * 4) {
        boxes_ = std::move(previous.boxes_);
        keep = firstNew;
    }
    Make(doc, keep);
}

void TDxfWalkIndex::Make(const TDxfDocument& doc, std::int32_t keep, bool boxes) {
    // The first entry of a name wins, as a scan from the front would find it.
    for (std::size_t i = 0; i < doc.layers.size(); ++i)
        layers_.try_emplace(Trim(doc.layers[i].name), std::int32_t(i));
    for (std::size_t i = 0; i < doc.linetype.size(); ++i)
        linetypes_.try_emplace(doc.linetype[i].name, std::int32_t(i));
    // The order list may be longer or shorter than anzpoly; only the first min of the two entries
    // are walked, the same bound Walk uses at the top level. So each block's member list comes out
    // in drawing order, and order entries pointing outside polys are dropped.
    const std::int32_t n = std::min<std::int32_t>(doc.anzpoly, std::int32_t(doc.order.size()));
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t k = doc.order[std::size_t(i)];
        if (k < 0 || std::size_t(k) >= doc.polys.size()) continue;
        const tpoly& p = doc.polys[std::size_t(k)];
        if (p.isblock) blocks_[p.theblockname].push_back(k);
    }
    // Holds one entry for every object, including ones not in the order list. The entry is -1
    // where the object's trimmed layer name matches no layer, so LayerOf needs no string lookup.
    layerOf_.assign(doc.polys.size(), -1);
    for (std::size_t k = 0; k < doc.polys.size(); ++k) {
        const auto it = layers_.find(Trim(doc.polys[k].layer));
        if (it != layers_.end()) layerOf_[k] = it->second;
    }
    // Without boxes the array is emptied, so Box returns false for every object and all objects
    // are drawn in full.
    if (!boxes) {
        boxes_.clear();
        return;
    }
    // Boxes rounded outwards to float, so a box always holds its points.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Shrinking to keep*4 first drops any boxes beyond the kept objects; the second resize fills
    // the new slots with NaN. A NaN minimum x is what Box reads as no box, and every object
    // skipped below keeps it.
    boxes_.resize(std::size_t(keep) * 4);
    boxes_.resize(doc.polys.size() * 4, float(nan));
    for (std::size_t k = std::size_t(keep); k < doc.polys.size(); ++k) {
        const TDxfKind kind = TDxfKind(doc.polys[k].kind);
        if (kind == TDxfKind::Text || kind == TDxfKind::MText || kind == TDxfKind::Insert ||
            kind == TDxfKind::Dimension || kind == TDxfKind::Viewport)
            continue; // drawn in full: their pictures reach beyond their points
        double b[4] = {nan, nan, nan, nan};
        const bool any = doc.ps(std::int32_t(k)).Bounds(b);
        // Empty bounds, or any coordinate beyond 1e30, leave the object without a box; the cap
        // keeps values well inside float range before the conversion below.
        if (!any || std::fabs(b[0]) > 1e30 || std::fabs(b[1]) > 1e30 || std::fabs(b[2]) > 1e30 ||
            std::fabs(b[3]) > 1e30)
            continue;
        // The double-to-float conversion may round a bound inwards, and one float step outwards
        // makes up for it. Example: 0.1 converts to a float slightly above 0.1, which as a minimum
        // would cut its own point off; nextafter moves it just below.
        boxes_[k * 4 + 0] = std::nextafter(float(b[0]), -INFINITY);
        boxes_[k * 4 + 1] = std::nextafter(float(b[1]), -INFINITY);
        boxes_[k * 4 + 2] = std::nextafter(float(b[2]), INFINITY);
        boxes_[k * 4 + 3] = std::nextafter(float(b[3]), INFINITY);
    }
}

// Returns null for an index outside the objects or for an object whose layer name matched no
// layer.
const TLayer* TDxfWalkIndex::LayerOf(std::int32_t k) const {
    if (k < 0 || std::size_t(k) >= layerOf_.size()) return nullptr;
    const std::int32_t l = layerOf_[std::size_t(k)];
    return l < 0 ? nullptr : &doc_.layers[std::size_t(l)];
}

// Fills box as min x, min y, max x, max y in the object's stored coordinates, block base not yet
// taken off. Returns false when boxes were not built, k is outside them, or the object was left
// without a box.
bool TDxfWalkIndex::Box(std::int32_t k, double (&box)[4]) const {
    if (k < 0 || std::size_t(k) * 4 + 3 >= boxes_.size()) return false;
    for (int i = 0; i < 4; ++i)
        box[i] = boxes_[std::size_t(k) * 4 + std::size_t(i)];
    return !std::isnan(box[0]);
}

// The query is trimmed like the stored names, so " Walls\r" finds a layer named "Walls".
const TLayer* TDxfWalkIndex::Layer(std::string_view name) const {
    const auto it = layers_.find(Trim(name));
    return it == layers_.end() ? nullptr : &doc_.layers[std::size_t(it->second)];
}

// Linetype names are matched exactly and untrimmed, unlike layer names.
const TLineType* TDxfWalkIndex::LineType(std::string_view name) const {
    const auto it = linetypes_.find(name);
    return it == linetypes_.end() ? nullptr : &doc_.linetype[std::size_t(it->second)];
}

// Gives indices into doc.polys in drawing order, or null when the block has no member within the
// walked order. The pointer lives as long as this index.
const std::vector<std::int32_t>* TDxfWalkIndex::BlockObjects(std::string_view name) const {
    const auto it = blocks_.find(name);
    return it == blocks_.end() ? nullptr : &it->second;
}

// With the -999 handle there is no layout test: a model view hides paper-space objects, and a
// paper view hides model-space ones unless a block is being drawn. With a real handle the object
// must carry it, except that in a model view objects with handle 0 also pass. Finally, a plain
// view takes only objects outside blocks, and a block view only members of that block.
bool DrawnAtTop(const tpoly& p, const TDxfView& v) {
    if (v.thelayhan == -999) {
        if (v.showmodel && p.ispaperspace) return false;
        if (!v.showmodel && !p.ispaperspace && v.blocktodraw.empty()) return false;
    } else if (!(std::int64_t(p.layhan) == v.thelayhan || (v.showmodel && p.layhan == 0))) {
        return false;
    }
    if (v.blocktodraw.empty()) return !p.isblock;
    return p.isblock && p.theblockname == v.blocktodraw;
}

namespace {

// Holds the state of one draw. Every push or increment made before a nested Walk is undone after
// it, so each level sees the state of the levels enclosing it.
class TWalker {
public:
    TWalker(const TDxfDocument& doc, const TDxfWalkIndex& index, TDxfSink& sink)
        : doc_(doc), index_(index), sink_(sink) {}

    // A block view walks that block's member list; any other view walks doc.order up to anzpoly.
    // orderfrom and orderto cut a window of positions in whichever list is walked. Objects with an
    // index below firstobject are skipped only at the top, while blocks entered from later objects
    // are drawn whole. Each visible object goes to Object once per pass, with repetitions clamped
    // to 1..3: 0 gives one pass and 5 gives three.
    void Walk(const TDxfView& view, const TDxfTransform& t, int depth, std::int32_t byblock) {
        const std::vector<std::int32_t>* members = nullptr;
        if (!view.blocktodraw.empty()) {
            members = index_.BlockObjects(view.blocktodraw);
            if (!members) return;
        }
        const std::int32_t n =
            members ? std::int32_t(members->size())
                    : std::min<std::int32_t>(doc_.anzpoly, std::int32_t(doc_.order.size()));
        for (std::int32_t i = std::max(view.orderfrom, 0), end = std::min(n, view.orderto); i < end;
             ++i) {
            const std::int32_t k =
                members ? (*members)[std::size_t(i)] : doc_.order[std::size_t(i)];
            if (k < 0 || std::size_t(k) >= doc_.polys.size()) continue;
            if (depth == 0 && k < view.firstobject) continue;
            const tpoly& p = doc_.polys[std::size_t(k)];
            if (!Visible(p, view)) continue;
            // Nested objects report, in props.top, the top-level object they were reached through.
            if (depth == 0) top_ = k;
            const int reps = std::clamp(p.repetitions, 1, 3);
            for (int pass = 1; pass <= reps; ++pass)
                Object(k, p, pass, view, t, depth, byblock);
        }
    }

private:
    static bool Visible(const tpoly& p, const TDxfView& v) { return DrawnAtTop(p, v); }

    void Object(std::int32_t k, const tpoly& p, int pass, const TDxfView& view,
                const TDxfTransform& t, int depth, std::int32_t byblock) {
        if (p.isattdef && depth > 0) return; // an insert shows its ATTRIBs instead
        TDxfObjectProps props;
        props.index = k;
        props.top = top_;
        props.pass = pass;
        props.kind = TDxfKind(p.kind);
        // These defaults hold when the object has no usable layer: colour 7 and no layer line
        // weight (-1).
        std::int32_t colour = 7, layerweight = -1;
        std::string_view ltname;
        // Layer settings apply only when the object names a layer that exists. Off, frozen and
        // viewport-frozen layers hide the object at any depth, inside blocks too.
        if (p.layerpresent) {
            if (const TLayer* l = index_.LayerOf(k)) {
                if (l->colorpresent && l->colornr < 0) return; // layer off
                if (l->flag & 1) return;                       // frozen
                if (frozen_ &&
                    std::find(frozen_->begin(), frozen_->end(), l->layhan) != frozen_->end())
                    return; // frozen in the viewport it is seen through
                if (l->colorpresent) colour = l->colornr;
                if (l->linweightpresent) layerweight = l->lineweight;
                if (l->ltnamepresent) ltname = l->ltname;
                props.locked = (l->flag & 4) != 0;
            }
        }
        // An object's own colour number overrides the layer's only below 256; larger values leave
        // the layer's or the default colour in place. A byblock of -1 means no enclosing insert,
        // and colour 0 then stays 0.
        if (p.colorispresent && p.colornr < 256) colour = p.colornr;
        if (colour == 0 && byblock >= 0) colour = byblock; // ByBlock takes the insert's colour
        props.colornr = colour;
        props.truecolor = p.truecolor;
        // An object weight of 0 or more wins. Otherwise only a positive layer weight is copied,
        // and props keeps its own default.
        if (p.linweightpresent && p.lineweight >= 0)
            props.lineweight = p.lineweight;
        else if (layerweight > 0)
            props.lineweight = layerweight;
        // The names ByLayer and ByBlock fall back to the layer's linetype, which is also used when
        // the object names none. A linetype without parts leaves dashes unset, so the line is
        // drawn solid.
        if (p.ltnamepresent && p.ltname != "ByLayer" && p.ltname != "ByBlock") ltname = p.ltname;
        if (!ltname.empty())
            if (const TLineType* lt = index_.LineType(ltname); lt && !lt->parts.empty())
                props.dashes = &lt->parts;
        props.lengthscale = t.LengthScale();
        // Dashes grow with the insert's scale, the drawing's $LTSCALE and the object's own.
        props.dashscale = props.lengthscale * doc_.ltscale * double(p.ltscale);
        // A negative stored width passes as -1 unscaled; any other width is scaled like lengths,
        // so 0.5 inside a 2× insert becomes 1.
        if (p.setwidonce) props.constwidth = p.thewid < 0 ? -1 : p.thewid * props.lengthscale;
        props.selected = p.selected;
        props.closed = p.isclosed;
        props.ispoint = p.ispoint;
        props.dimension = dimensionDepth_ > 0 || TDxfKind(p.kind) == TDxfKind::Dimension;
        props.mesh = p.ismesh;
        props.notcut = p.isimage || tableDepth_ > 0 || p.istable || p.ismleader;
        // Wipeout and image frames are suppressed only when the document-wide switch for their
        // kind is off.
        props.noframe = (p.iswipeout && !doc_.wipeoutframes) || (p.isimage && !doc_.imageframes);

        const TDxfKind kind = TDxfKind(p.kind);
        // Inserts, multileaders and dimensions with a drawable block make their pictures through
        // nested walks and return before any geometry of their own.
        if (kind == TDxfKind::Insert) {
            Insert(k, p, view, t, depth, colour);
            return;
        }
        if (p.ismleader) {
            MultiLeader(k, p, props, view, t, depth);
            return;
        }
        // A dimension is drawn as the file's own block for it shows it; our picture from its
        // definition points stands in where the file has none.
        if (kind == TDxfKind::Dimension && DimensionBlock(k, p, view, t, depth, colour)) return;
        const TPointList pts = doc_.ps(k);
        // Text without a position point draws nothing. The attribute's own copy serves as the grid
        // cell at row 0, column 0.
        if ((kind == TDxfKind::Text || kind == TDxfKind::MText)) {
            if (pts.empty()) return;
            sink_.BeginObject(props);
            TextObject(k, p, pts[0], t, p.ismtext);
            // The attributes of a multiple insert stand in each of its cells.
            if (p.isattrib)
                if (const tpoly* ins = AttributesInsert(k); ins) {
                    // The insert's index is its offset in doc.polys, recovered from the pointer.
                    const TPolyDetails& d = doc_.Details(std::int32_t(ins - doc_.polys.data()));
                    // Each cell offset is turned by the insert's rotation before going through t.
                    // Example: 3 columns, 2 rows and spacings 10 and 5 add copies at offsets
                    // (10,0), (20,0), (0,5), (10,5) and (20,5). A grid above 100000 cells gets no
                    // extra copies at all.
                    const std::int64_t cols = std::clamp(d.columns, 1, 1000);
                    const std::int64_t rows = std::clamp(d.rows, 1, 1000);
                    const TDxfTransform turn = TDxfTransform::Rotate(ins->rotation);
                    for (std::int64_t r = 0; r < rows && cols * rows <= 100000; ++r)
                        for (std::int64_t c = 0; c < cols; ++c) {
                            if (r == 0 && c == 0) continue;
                            const double ox = double(c) * d.columnspacing;
                            const double oy = double(r) * d.rowspacing;
                            const TDxfTransform cell =
                                t.Then(TDxfTransform::Translate(turn.X(ox, oy), turn.Y(ox, oy)));
                            TextObject(k, p, pts[0], cell, p.ismtext);
                        }
                }
            sink_.EndObject();
            return;
        }
        // This is the level-of-detail step. All four corners of the stored box, block base taken
        // off, go through t, because under a rotation the two stored corners are no longer the
        // extremes.
        if (double b[4]; index_.Box(k, b)) {
            // The box on the sink's side of the transform.
            const double bx0 = b[0] - p.blockbasex, by0 = b[1] - p.blockbasey;
            const double bx1 = b[2] - p.blockbasex, by1 = b[3] - p.blockbasey;
            const double xs[4] = {t.X(bx0, by0), t.X(bx1, by0), t.X(bx1, by1), t.X(bx0, by1)};
            const double ys[4] = {t.Y(bx0, by0), t.Y(bx1, by0), t.Y(bx1, by1), t.Y(bx0, by1)};
            const double x0 = std::min({xs[0], xs[1], xs[2], xs[3]});
            const double x1 = std::max({xs[0], xs[1], xs[2], xs[3]});
            const double y0 = std::min({ys[0], ys[1], ys[2], ys[3]});
            const double y1 = std::max({ys[0], ys[1], ys[2], ys[3]});
            // Skip drops the object, and Tick replaces it with one stroke from the box's
            // lower-left to its upper-right corner. Any other answer draws the object, possibly
            // thinned below.
            const TDxfSink::TDetail detail = sink_.Detail(x0, y0, x1, y1);
            if (detail == TDxfSink::Skip) return;
            if (detail == TDxfSink::Tick) {
                sink_.BeginObject(props);
                sink_.MoveTo(x0, y0);
                sink_.LineTo(x1, y1);
                sink_.EndObject();
                return;
            }
            // A small smooth curve needs only a few of its points to look the same.
            const double res = sink_.Resolution();
            const bool curve = kind == TDxfKind::Arc || kind == TDxfKind::Circle ||
                               kind == TDxfKind::Ellipse || kind == TDxfKind::Spline ||
                               ((kind == TDxfKind::LwPolyline || kind == TDxfKind::Polyline) &&
                                (!p.setwidonce || p.thewid * t.LengthScale() <= res));
            if (res > 0 && curve && pts.size() >= 16) {
                const double size = std::max(x1 - x0, y1 - y0) / res;
                const std::int32_t keep = std::int32_t(std::clamp(size * 1.5, 8.0, 1e9));
                if (keep * 2 <= pts.size()) {
                    sink_.BeginObject(props);
                    Sparse(p, pts, t, pts.size() / keep);
                    sink_.EndObject();
                    return;
                }
            }
        }
        // Everything not handled above goes point by point through Geometry. A viewport draws its
        // own outline here first and then, unless its view id is 1, the contents seen through it.
        sink_.BeginObject(props);
        Geometry(k, p, pts, t);
        sink_.EndObject();
        if (kind == TDxfKind::Viewport && doc_.Details(k).viewid != 1)
            Viewport(k, p, view, t, depth);
    }

    // Sends one object's point list as paths. have marks that a current point exists, and a MoveTo
    // starts each figure: at the first point, at any move-only point, and after a broken point.
    // figures counts the figures, and startx/starty keep the first one's start. i tracks q's index
    // in the list, skipped points included, and jumps forward whenever a run or curve is handed
    // over whole. The object ends with a close, image, pattern or fill as its flags ask.
    void Geometry(std::int32_t k, const tpoly& p, const TPointList& pts, const TDxfTransform& t) {
        bool have = false, split = false, firstSegment = true;
        bool prevSetwid = false; // the width of the segment from the last point
        double prevWid = 0;
        double curx = 0, cury = 0; // current point, object coordinates
        const double ox = -p.blockbasex, oy = -p.blockbasey;
        double startx = 0, starty = 0;
        int figures = 0;
        std::int32_t i = -1;
        const std::int32_t lastIndex = pts.size() - 1;
        const bool wholeArcs = sink_.WholeArcs();
        const bool wholeCurves = sink_.WholeCurves();
        const TPointList::iterator end = pts.end();
        // Hatch loops listed by figure index are flagged to the sink right after the MoveTo that
        // starts them.
        const std::vector<std::int32_t>* unfilled =
            p.ishatch && p.details >= 0 && !doc_.Details(k).unfilledloops.empty()
                ? &doc_.Details(k).unfilledloops
                : nullptr;
        for (TPointList::iterator it = pts.begin(); it != end;) {
            // Reads the run found at q's position before ++it moves past it; it is fetched only
            // for sinks that accept whole arcs or curves.
            const TArcRun* run = wholeArcs || wholeCurves ? it.RunHere() : nullptr;
            const Tmypoi q = *it;
            ++it;
            ++i;
            // Hidden points are skipped but still counted in i, so lastIndex comparisons stay
            // aligned with the list.
            if (q.donotdraw) continue;
            const double x = q.x + ox, y = q.y + oy;
            // The closing point of a figure of several loops returns to the first loop's
            // start; each loop closes on itself instead.
            if (i == lastIndex && figures > 1 && p.isclosed && x == startx && y == starty &&
                !q.moveonly) {
                sink_.Close();
                break;
            }
            if (!Finite(x, y)) {
                have = false; // a broken point breaks the path; NaN never reaches a sink
                continue;
            }
            // A point's width is that of the segment it starts; zero after a wide segment:
            // thin again.
            if (have && !q.moveonly && (prevSetwid ? prevWid != 0 || split : split)) {
                const double w = prevSetwid ? prevWid : 0; // no width of its own: none
                sink_.SetWidth(w < 0 ? -1 : w * t.LengthScale());
                // Once split, the path is a series of separately widened segments, so the
                // whole-path Close after the loop is skipped.
                split = true;
            }
            prevSetwid = q.setwid, prevWid = q.wid;
            if (!have || q.moveonly) {
                sink_.MoveTo(t.X(x, y), t.Y(x, y));
                if (unfilled &&
                    std::find(unfilled->begin(), unfilled->end(), figures) != unfilled->end())
                    sink_.UnfilledLoop();
                // Only the first figure's start is kept, for the multi-loop closing test above.
                if (figures++ == 0) startx = x, starty = y;
                have = true;
            } else {
                // The object's arrowhead flag marks the start of its first segment; botharrows 1
                // or 3 marks this segment's start, and 2 or 3 its end. Each arrow's tip sits at
                // one end and points along the segment toward the other.
                const bool arrowP =
                    (p.arrowhead && firstSegment) || q.botharrows == 1 || q.botharrows == 3;
                const bool arrowQ = q.botharrows == 2 || q.botharrows == 3;
                if (arrowP) Arrow(curx, cury, x, y, t);
                if (arrowQ) Arrow(x, y, curx, cury, t);
                if (q.createarcs) {
                    const double cx = q.centerx + ox, cy = q.centery + oy;
                    // Under a mirroring transform clockwise becomes counterclockwise, so the
                    // direction flag is flipped.
                    sink_.ArcTo(t.X(x, y), t.Y(x, y), t.X(cx, cy), t.Y(cx, cy),
                                q.isg2 != t.Mirrored());
                } else {
                    sink_.LineTo(t.X(x, y), t.Y(x, y));
                }
                firstSegment = false;
                if (q.doadddimtexthere) DimensionText(k, p, t);
            }
            curx = x, cury = y;
            // A spline or an elliptic edge in one piece, for a sink that follows the exact
            // curve.
            if (q.curve >= 0 && wholeCurves && !(p.arrowhead && firstSegment)) {
                const TDxfCurve& c = doc_.Curve(q.curve);
                if (WholeCurve(c, p, t, curx, cury)) {
                    // The iterator and i move past the curve's samples together, so i keeps
                    // matching the position in the list.
                    it.Skip(c.samples);
                    i += c.samples;
                    firstSegment = false;
                    continue;
                }
            }
            // An elliptic arc run likewise.
            if (run && wholeCurves && !run->degrees && !run->createarcs &&
                !(p.arrowhead && firstSegment) &&
                !(p.isclosed && run->start + run->count - 1 >= lastIndex) &&
                WholeEllipse(*run, p, t, curx, cury)) {
                it.SkipRestOfRun();
                i = run->start + run->count - 1;
                firstSegment = false;
                continue;
            }
            // The rest of an arc in one piece, where its points would have told the sink no
            // more (no arrow, no closing point among them).
            if (run && wholeArcs && !(p.arrowhead && firstSegment) &&
                !(p.isclosed && run->start + run->count - 1 >= lastIndex) &&
                WholeArc(*run, p, t, curx, cury)) {
                it.SkipRestOfRun();
                i = run->start + run->count - 1;
                firstSegment = false;
            }
        }
        if (p.isclosed && !split) sink_.Close();
        // Images and patterns take t with the block base offset folded in, because they are
        // computed from the object's stored coordinates.
        if (p.isimage) ImageObject(k, t.Then(TDxfTransform::Translate(ox, oy)));
        if (p.patternfill && p.ishatch)
            if (const auto lines = doc_.Pattern(k); !lines.empty())
                sink_.PatternLines(lines, t.Then(TDxfTransform::Translate(ox, oy)));
        // Each object gets at most one fill, chosen as wipeout first, then pattern, then solid; a
        // pattern hatch gets both its lines and this fill.
        if (p.issolid || p.ishatch || p.iswipeout)
            sink_.Fill(p.iswipeout     ? TDxfFillKind::Wipeout
                       : p.patternfill ? TDxfFillKind::Pattern
                                       : TDxfFillKind::Solid);
    }

    /// Hands the rest of arc run `r` (its first point handed over) to a sink that takes whole
    /// arcs, where its points are plainly an arc of a circle after the transform. (x, y)
    /// becomes the arc's last point in object coordinates.
    bool WholeArc(const TArcRun& r, const tpoly& p, const TDxfTransform& t, double& x, double& y) {
        // The run must be circular in the document: the arc flag is set, it has at least three
        // points, and centerx/centery equal cx/cy.
        if (!r.createarcs || r.count < 3 || r.centerx != r.cx || r.centery != r.cy) return false;
        // The transform keeps circles circles, and so do the run's axes.
        const double sa = t.a * t.a + t.b * t.b, sc = t.c * t.c + t.d * t.d;
        if (!(std::fabs(sa - sc) <= 1e-12 * sa) ||
            !(std::fabs(t.a * t.c + t.b * t.d) <= 1e-12 * sa))
            return false;
        // The run's axes u and v must also be of equal length and perpendicular; otherwise its
        // points lie on an ellipse.
        const double uu = r.ux * r.ux + r.uy * r.uy, vv = r.vx * r.vx + r.vy * r.vy;
        const double uv = r.ux * r.vx + r.uy * r.vy;
        if (!(uu > 0) || !(std::fabs(uu - vv) <= 1e-12 * uu) || !(std::fabs(uv) <= 1e-12 * uu))
            return false;
        // Angles small enough that the steps between the points stay even.
        if (!(std::fabs(r.a0) <= 1e6) || !(std::fabs(r.a1) <= 1e6)) return false;
        // span becomes radians, and step is the angle between neighbouring points. The total turn
        // must be positive and each step at most a quarter turn; 5 points over 180 degrees give
        // steps of 45 degrees.
        double span = r.a1 - r.a0;
        if (r.degrees) span *= std::numbers::pi / 180;
        const double turn = std::fabs(span), step = turn / (r.count - 1);
        if (!(turn > 0) || !(step <= std::numbers::pi / 2)) return false;
        // The points run the way the arc's direction says.
        if ((span * (r.ux * r.vy - r.uy * r.vx) < 0) != r.isg2) return false;
        const double ox = -p.blockbasex, oy = -p.blockbasey;
        const Tmypoi e = r.Point(r.count - 1);
        const double cx = r.cx + ox, cy = r.cy + oy, ex = e.x + ox, ey = e.y + oy;
        const double tcx = t.X(cx, cy), tcy = t.Y(cx, cy), tex = t.X(ex, ey), tey = t.Y(ex, ey);
        const double radius = std::sqrt(uu * sa);
        if (!Finite(tcx, tcy) || !Finite(tex, tey) || !std::isfinite(radius)) return false;
        // Rounding stays far below what tells two points apart or puts one off the circle.
        const double size = std::max(std::fabs(tcx), std::fabs(tcy)) + radius;
        if (!(size <= 1e6 * std::max(1.0, radius)) ||
            !(radius * step >= 1e-6 * std::max(1.0, size)))
            return false;
        // The sink may still decline. The caller then walks the run's points one by one, and x, y
        // stay unchanged.
        if (!sink_.ArcRest(tex, tey, tcx, tcy, r.isg2 != t.Mirrored(), radius, turn, r.count - 1))
            return false;
        x = ex, y = ey;
        return true;
    }

    /// Hands curve c (its first point handed over) to a sink that takes whole curves; (x, y)
    /// becomes its last point in object coordinates.
    bool WholeCurve(const TDxfCurve& c, const tpoly& p, const TDxfTransform& t, double& x,
                    double& y) {
        // The lambdas below refer to this call's locals, so they are valid only until it returns.
        const double ox = -p.blockbasex, oy = -p.blockbasey;
        // Stored the other way round: run through -t, so that the parameter still grows.
        const double sign = c.reversed ? -1 : 1;
        const TDxfSink::TCurveFunction f = [&](double s) {
            const TXyz q = doc_.CurveAt(c, sign * s);
            return TXyz{t.X(q.x + ox, q.y + oy), t.Y(q.x + ox, q.y + oy), 0};
        };
        const TDxfSink::TCurveFunction df = [&](double s) {
            const TXyz d = doc_.CurveTangent(c, sign * s);
            // Tangents take only t's linear part, because a translation does not change a
            // direction.
            return TXyz{sign * (t.a * d.x + t.c * d.y), sign * (t.b * d.x + t.d * d.y), 0};
        };
        // Example: t0 = 0 and t1 = 1 stored reversed give s from -1 to 0, with f evaluating at -s,
        // so the walk starts at the curve's t = 1 end; the tangent is negated to match.
        const double s0 = c.reversed ? -c.t1 : c.t0, s1 = c.reversed ? -c.t0 : c.t1;
        if (!sink_.Curve(f, df, s0, s1, c.samples)) return false;
        // The last point handed over is the curve's end in walking order, which is t0 for a
        // reversed curve.
        const TXyz e = doc_.CurveAt(c, c.reversed ? c.t0 : c.t1);
        x = e.x + ox, y = e.y + oy;
        return true;
    }

    /// The same for an elliptic arc run.
    bool WholeEllipse(const TArcRun& r, const tpoly& p, const TDxfTransform& t, double& x,
                      double& y) {
        // The parameter is the angle in radians and must grow from a0 to a1. s = 0 gives centre +
        // u, and s = π/2 gives centre + v.
        if (!(r.a1 > r.a0) || !std::isfinite(r.a0) || !std::isfinite(r.a1) || r.count < 2)
            return false;
        const double ox = -p.blockbasex, oy = -p.blockbasey;
        const TDxfSink::TCurveFunction f = [&](double s) {
            const double px = r.cx + std::cos(s) * r.ux + std::sin(s) * r.vx + ox;
            const double py = r.cy + std::cos(s) * r.uy + std::sin(s) * r.vy + oy;
            return TXyz{t.X(px, py), t.Y(px, py), 0};
        };
        const TDxfSink::TCurveFunction df = [&](double s) {
            const double dx = -std::sin(s) * r.ux + std::cos(s) * r.vx;
            const double dy = -std::sin(s) * r.uy + std::cos(s) * r.vy;
            return TXyz{t.a * dx + t.c * dy, t.b * dx + t.d * dy, 0};
        };
        // The run's count - 1 gaps between points are passed as the sample count.
        if (!sink_.Curve(f, df, r.a0, r.a1, r.count - 1)) return false;
        const Tmypoi e = r.Point(r.count - 1);
        x = e.x + ox, y = e.y + oy;
        return true;
    }

    /// Every `stride`-th point of a plain curve and its last one.
    void Sparse(const tpoly& p, const TPointList& pts, const TDxfTransform& t,
                std::int32_t stride) {
        const double ox = -p.blockbasex, oy = -p.blockbasey;
        bool have = false;
        const std::int32_t n = pts.size();
        // Steps by stride but lands on the last index before stepping past it, so the last point
        // is always drawn. Example: 10 points with stride 4 visit 0, 4, 8 and 9; 9 points visit 0,
        // 4 and 8. stride is at least 2 here, because the caller requires at least twice as many
        // points as it keeps.
        for (std::int32_t i = 0; i < n; i = i + stride < n - 1 || i == n - 1 ? i + stride : n - 1) {
            const Tmypoi q = pts[i];
            const double x = q.x + ox, y = q.y + oy;
            // Hidden or non-finite points are dropped without breaking the line, unlike in
            // Geometry. Arcs and widths are not kept either.
            if (q.donotdraw || !Finite(x, y)) continue;
            if (!have)
                sink_.MoveTo(t.X(x, y), t.Y(x, y));
            else
                sink_.LineTo(t.X(x, y), t.Y(x, y));
            have = true;
        }
        if (p.isclosed) sink_.Close();
    }

    // The tip is at (tx, ty), and the base lies 1/6 of a drawing unit toward (fx, fy) before the
    // transform, so arrows grow and shrink with inserts. Example: tip (0, 0) and far end (3, 0)
    // give a base at (1/6, 0).
    void Arrow(double tx, double ty, double fx, double fy, const TDxfTransform& t) {
        const double dx = fx - tx, dy = fy - ty, len = std::hypot(dx, dy);
        if (!(len > 0) || !std::isfinite(len)) return; // no direction on a zero-length segment
        const double bx = tx + dx / len / 6, by = ty + dy / len / 6;
        sink_.Arrow(t.X(tx, ty), t.Y(tx, ty), t.X(bx, by), t.Y(bx, by));
    }

    // Text comes from textstr, except that an empty string or "<>" takes the measured text and a
    // single space means no text beyond the prefix. Mode 3 reads the text as radians and replaces
    // it with degrees to four decimals, so "1.5707963" becomes "90.0000" with the degree sign;
    // text that does not parse is kept as it is.
    void DimensionText(std::int32_t k, const tpoly& p, const TDxfTransform& t) {
        const TPolyDetails& d = doc_.Details(k);
        std::string_view s;
        if (d.textstr == " ")
            s = {};
        else if (!d.textstr.empty() && d.textstr != "<>")
            s = d.textstr;
        else
            s = d.messuaretxt;
        // text_ is a member buffer reused between calls.
        text_.clear();
        if (d.addtextmode == 1) text_ = "\xC3\x98"; // diameter sign
        if (d.addtextmode == 2) text_ = "R";
        text_ += s;
        if (d.addtextmode == 3) {
            double v = 0;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
            if (r.ec == std::errc() && std::isfinite(v)) {
                char buf[64];
                const auto w = std::to_chars(buf, buf + sizeof buf, v * 180 / std::numbers::pi,
                                             std::chars_format::fixed, 4);
                text_.assign(buf, w.ptr);
                text_ += "\xC2\xB0"; // degree sign
            }
        }
        // Nothing is drawn for an empty result or a non-finite definition point.
        if (text_.empty()) return;
        const double x = d.cx1 - p.blockbasex, y = d.cy1 - p.blockbasey;
        if (!Finite(x, y)) return;
        TDxfTextItem item;
        item.x = t.X(x, y);
        item.y = t.Y(x, y);
        // The height is a fixed 0.3 drawing units scaled by t, centred on the definition point
        // cx1, cy1.
        item.height = 0.3 * t.LengthScale();
        item.centred = true;
        item.text = text_;
        sink_.Text(item);
    }

    // Uses the first image file entry whose handle matches imagedef, and a handle of 0 draws
    // nothing. The position goes through t in full, while the u and v vectors take only its linear
    // part; non-finite results are not sent.
    void ImageObject(std::int32_t k, const TDxfTransform& t) {
        const TPolyDetails& d = doc_.Details(k);
        if (d.imagedef == 0) return;
        for (const auto& [handle, file] : doc_.imagefiles)
            if (handle == d.imagedef) {
                TDxfImageItem item;
                item.file = file;
                item.x = t.X(d.imagex, d.imagey), item.y = t.Y(d.imagex, d.imagey);
                item.ux = t.a * d.imageux + t.c * d.imageuy;
                item.uy = t.b * d.imageux + t.d * d.imageuy;
                item.vx = t.a * d.imagevx + t.c * d.imagevy;
                item.vy = t.b * d.imagevx + t.d * d.imagevy;
                if (Finite(item.x, item.y) && Finite(item.ux, item.uy) && Finite(item.vx, item.vy))
                    sink_.Image(item);
                return;
            }
    }

    /// The multiple insert (an array of cells) that attribute k belongs to; null when its
    /// insert is a single one.
    const tpoly* AttributesInsert(std::int32_t k) const {
        // Takes the nearest object before k that is not an attribute as its insert, looking back
        // at most 10000 places. Any other object found there means no multiple insert.
        for (std::int32_t j = k - 1; j >= 0 && k - j <= 10000; --j) {
            const tpoly& q = doc_.polys[std::size_t(j)];
            if (q.isattrib) continue;
            if (!q.isinsert) return nullptr;
            const TPolyDetails& d = doc_.Details(j);
            return d.columns > 1 || d.rows > 1 ? &q : nullptr;
        }
        return nullptr;
    }

    /// A colour as a multileader gives it (by layer, by block, a number or RGB) on `props`.
    static void RawColour(std::int32_t raw, TDxfObjectProps& props) {
        // A top byte of 0xC2 makes the low 24 bits the true colour. A top byte of 0xC3 with a low
        // byte of 1..255 makes that byte the colour number and clears the true colour to -1. Any
        // other value keeps the inherited colour. Example: 0xC3000005 sets colour 5.
        const std::uint32_t u = std::uint32_t(raw);
        if ((u >> 24) == 0xC2) props.truecolor = std::int32_t(u & 0xFFFFFF);
        if ((u >> 24) == 0xC3 && (u & 0xFF) >= 1 && (u & 0xFF) <= 255)
            props.colornr = std::int32_t(u & 0xFF), props.truecolor = -1;
    }

    /// The name of the block whose BLOCK_RECORD has handle `h`; empty when there is none.
    std::string_view BlockOfRecord(std::uint64_t h) const {
        // Scans the blocks linearly; handle 0 matches nothing.
        if (h == 0) return {};
        for (const tblock& b : doc_.blocks)
            if (b.hand == h) return b.blockname;
        return {};
    }

    /// Draws the objects of block `name` through `place` (`notcut`: none of them is cut);
    /// false when it has none, or would insert itself (directly or through others: a block is
    /// not followed into itself again).
    bool BlockThrough(std::string_view name, const TDxfView& view, const TDxfTransform& place,
                      int depth, std::int32_t colour, bool notcut) {
        // stack_ holds the names of blocks currently being drawn, so a chain that reaches a block
        // again stops there; depth stops nesting at maxInsertDepth. The inner view has no layout
        // filter, keeps the outer model or paper setting, and passes colour down as the ByBlock
        // colour. stack_ keeps a view of inner.blocktodraw, which lives until the pop after Walk.
        // Since tableDepth_ counts notcut entries, every object drawn inside gets notcut.
        if (name.empty() || depth >= maxInsertDepth) return false;
        for (const std::string_view s : stack_)
            if (s == name) return false;
        const std::vector<std::int32_t>* members = index_.BlockObjects(name);
        if (!members || members->empty()) return false;
        TDxfView inner;
        inner.thelayhan = -999;
        inner.showmodel = view.showmodel;
        inner.blocktodraw = std::string(name);
        stack_.push_back(inner.blocktodraw);
        tableDepth_ += notcut;
        Walk(inner, place, depth + 1, colour);
        tableDepth_ -= notcut;
        stack_.pop_back();
        return true;
    }

    /// A multileader: its leader lines with an arrow at each start (the file's arrow block,
    /// else a closed filled one), then its text or its block.
    void MultiLeader(std::int32_t k, const tpoly& p, const TDxfObjectProps& props,
                     const TDxfView& view, const TDxfTransform& t, int depth) {
        const TPolyDetails& d = doc_.Details(k);
        const double ox = -p.blockbasex, oy = -p.blockbasey;
        const TPointList pts = doc_.ps(k);
        TDxfObjectProps lp = props;
        // Leader lines take the leader colour rather than the object's own.
        RawColour(d.leadercolor, lp);
        const double size = std::isfinite(d.arrowsize) && d.arrowsize > 0 ? d.arrowsize : 0;
        const std::string_view arrowBlock = BlockOfRecord(d.arrowblock);
        const bool ownArrows = !arrowBlock.empty() && index_.BlockObjects(arrowBlock);
        std::vector<std::array<double, 4>> arrows; // tip and the direction along the line
        if (!pts.empty()) {
            sink_.BeginObject(lp);
            Geometry(k, p, pts, t);
            // A leader starts at the first point, or at a move-only point followed by a drawn
            // point. Each start with a usable direction and a positive arrow size records its tip
            // and unit direction. Without the file's arrow block, the sink draws an arrow of that
            // size pointing along the line.
            for (std::int32_t i = 0; i + 1 < pts.size(); ++i) {
                const Tmypoi a = pts[i], b = pts[i + 1];
                if (!(a.moveonly || i == 0) || b.moveonly) continue;
                const double ax = a.x + ox, ay = a.y + oy, bx = b.x + ox, by = b.y + oy;
                const double len = std::hypot(bx - ax, by - ay);
                if (!(len > 0) || !std::isfinite(len) || !(size > 0)) continue;
                arrows.push_back({ax, ay, (bx - ax) / len, (by - ay) / len});
                if (!ownArrows) {
                    const double cx = ax + (bx - ax) / len * size, cy = ay + (by - ay) / len * size;
                    sink_.Arrow(t.X(ax, ay), t.Y(ax, ay), t.X(cx, cy), t.Y(cx, cy));
                }
            }
            sink_.EndObject();
        }
        // An arrow block points along +x: turned to point back along the line.
        if (ownArrows)
            for (const auto& [ax, ay, ux, uy] : arrows) {
                // Example: a leader leaving its tip along +x gives deg = 180, so the block's +x
                // arrow points back at the tip. The arrow block takes the leader colour as its
                // ByBlock colour.
                const double deg = std::atan2(-uy, -ux) * 180 / std::numbers::pi;
                BlockThrough(arrowBlock, view,
                             t.Then(TDxfTransform::Translate(ax, ay))
                                 .Then(TDxfTransform::Rotate(deg))
                                 .Then(TDxfTransform::Scale(size, size)),
                             depth, lp.colornr, true);
            }
        // Text takes precedence over a content block. It is placed at cx1, cy1 and always laid out
        // as MTEXT.
        if (d.hastext && !d.textstr.empty()) {
            TDxfObjectProps tp = props;
            RawColour(d.textcolor, tp);
            Tmypoi at;
            at.x = d.cx1, at.y = d.cy1;
            sink_.BeginObject(tp);
            TextObject(k, p, at, t, true);
            sink_.EndObject();
        } else if (const std::string_view block = BlockOfRecord(d.contentblock); !block.empty()) {
            // A content block scale of 0 counts as 1. The block is placed by translate, rotate,
            // then scale, as an insert is.
            const double bx = d.blockx + ox, by = d.blocky + oy;
            const double sx = d.blocksx == 0 ? 1 : d.blocksx, sy = d.blocksy == 0 ? 1 : d.blocksy;
            if (Finite(bx, by) && Finite(sx, sy) && std::isfinite(d.blockrotation)) {
                TDxfObjectProps bp = props;
                RawColour(d.blockcolor, bp);
                BlockThrough(block, view,
                             t.Then(TDxfTransform::Translate(bx, by))
                                 .Then(TDxfTransform::Rotate(d.blockrotation))
                                 .Then(TDxfTransform::Scale(sx, sy)),
                             depth, bp.colornr, true);
            }
        }
    }

    // Splits t into a uniform scale and a turn, which go into the height and rotation, and a
    // remaining stretch matrix for the sink. Example: Scale(2, 1) gives scale √2 and turn 0, so
    // the height grows by 1.414 and the stretch keeps sa = 1.414 and sd = 0.707.
    void TextObject(std::int32_t k, const tpoly& p, const Tmypoi& at, const TDxfTransform& t,
                    bool mtext) {
        const TPolyDetails& d = doc_.Details(k);
        const double x = at.x - p.blockbasex, y = at.y - p.blockbasey;
        if (!Finite(x, y) || !std::isfinite(p.radius) || !std::isfinite(p.rotation)) return;
        if (p.invisible) return;
        TDxfTextItem item;
        item.x = t.X(x, y);
        item.y = t.Y(x, y);
        // The text is laid out scaled and turned as the insert scales and turns lengths; what
        // else the insert does (a mirror, unequal scales) is left in the stretch.
        const double scale = t.LengthScale(), turn = t.Angle();
        const double rad = turn * std::numbers::pi / 180;
        // The stretch is t's linear part times a rotation by -turn, divided by scale; for a pure
        // rotation with uniform scale it is the identity.
        const double ca = std::cos(rad) / scale, sn = std::sin(rad) / scale;
        const double sa = t.a * ca - t.c * sn, sb = t.b * ca - t.d * sn;
        const double sc = t.a * sn + t.c * ca, sd = t.b * sn + t.d * ca;
        if (std::isfinite(sa) && std::isfinite(sb) && std::isfinite(sc) && std::isfinite(sd)) {
            // Rounding leaves tiny residues on plain turns: those stay the identity.
            const auto snap = [](double v, double to) {
                return std::fabs(v - to) < 1e-12 ? to : v;
            };
            item.sa = snap(sa, 1), item.sb = snap(sb, 0), item.sc = snap(sc, 0);
            item.sd = snap(sd, 1);
        }
        // For text, p.radius serves as the text height.
        item.height = p.radius * scale;
        // The reader gives the base line's direction in world coordinates. Seen from below
        // (extrusion -z) the text's up points the other way across it: mirrored in that line.
        const bool frombelow = d.ext230 < 0;
        item.rotation = p.rotation + turn;
        item.oblique = std::isfinite(d.oblique) ? d.oblique : 0;
        item.mtext = mtext;
        if (!mtext) {
            item.halign = d.halign, item.valign = d.valign;
            item.widthfactor = d.widthfactor;
            // The first point becomes the anchor, and the angle from it to the insertion point
            // replaces the stored rotation. The distance becomes the fit length, and halign moves
            // to fitmode with both alignments cleared. A zero distance keeps the ordinary
            // placement.
            if (d.textbetween && std::isfinite(d.textx0) && std::isfinite(d.texty0)) {
                // From the first point to the second, whatever the rotation says.
                const double x0 = d.textx0 - p.blockbasex, y0 = d.texty0 - p.blockbasey;
                const double len = std::hypot(x - x0, y - y0);
                if (len > 0) {
                    item.rotation = std::atan2(y - y0, x - x0) * 180 / std::numbers::pi + turn;
                    item.x = t.X(x0, y0), item.y = t.Y(x0, y0);
                    item.fitlength = len * scale;
                    item.fitmode = d.halign;
                    item.halign = 0;
                    item.valign = 0;
                }
            }
            // These are bits 2 and 4 of textflags.
            item.backwards = d.textflags & 2;
            item.upsidedown = d.textflags & 4;
        }
        // Text seen from below toggles upside-down, so a text flagged upside-down and seen from
        // below ends upright.
        item.upsidedown = item.upsidedown != frombelow;
        if (mtext) {
            item.attachment = d.attachment;
            item.refwidth = d.refwidth * scale;
            item.linespacing = d.linespacing;
            // A column of another MTEXT's static columns wraps at their width.
            if (d.columntype == 0)
                for (const auto& [h, w] : doc_.linkedcolumns)
                    if (h == p.han && p.han != 0) item.refwidth = w * scale;
            item.bgflags = d.bgflags, item.bgcolour = d.bgcolour, item.bgtrue = d.bgtrue;
            // The margin is the text height times bgscale - 1, with the factor capped at 5: height
            // 2.5 and bgscale 1.5 give 1.25 before scaling. A bgscale of 1 or less gives no
            // margin.
            if (std::isfinite(d.bgscale) && d.bgscale > 1)
                item.bgmargin = p.radius * (std::min(d.bgscale, 5.0) - 1) * scale;
            if (d.definedheight > 0 && d.columntype != 2) item.boxheight = d.definedheight * scale;
            // For column text, the step is the column width plus the gutter, a negative gutter
            // counting as 0: width 50, gutter 5 and scale 2 give a step of 110. With autoheight or
            // no per-column heights, every column gets the defined height. Otherwise the sink
            // reads the document's list through a pointer and applies the scale itself.
            if (d.columntype > 0 && d.columnwidth > 0) {
                item.columntype = d.columntype;
                // The columns' own width is the one words wrap at.
                item.refwidth = d.columnwidth * scale;
                item.columnstep = (d.columnwidth + std::max(0.0, d.columngutter)) * scale;
                if (d.autoheight || d.columnheights.empty())
                    item.columnheight = d.definedheight * scale;
                else
                    item.columnheights = &d.columnheights, item.columnheightscale = scale;
            }
        }
        item.text = d.textstr;
        sink_.Text(item);
    }

    // Draws the insert's block once per grid cell. The base point is the insert's first point less
    // its own block base, and scales of 0 count as 1. Each cell is t, then a move to the base, the
    // rotation, a shift by column and row spacing in the rotated but unscaled frame, then the
    // scale. The colour resolved for the insert becomes the block's ByBlock colour, and a table
    // insert marks its contents notcut.
    void Insert(std::int32_t k, const tpoly& p, const TDxfView& view, const TDxfTransform& t,
                int depth, std::int32_t colour) {
        const TPolyDetails& d = doc_.Details(k);
        if (d.insertstr.empty() || depth >= maxInsertDepth) return;
        double ix = 0, iy = 0;
        const TPointList pts = doc_.ps(k);
        if (!pts.empty()) ix = pts[0].x - p.blockbasex, iy = pts[0].y - p.blockbasey;
        const double sx = d.scalex == 0 ? 1 : d.scalex, sy = d.scaley == 0 ? 1 : d.scaley;
        if (!Finite(ix, iy) || !Finite(sx, sy) || !std::isfinite(p.rotation)) return;
        // The block's own base point is subtracted by the objects themselves.
        const TDxfTransform place =
            t.Then(TDxfTransform::Translate(ix, iy)).Then(TDxfTransform::Rotate(p.rotation));
        const TDxfTransform scale = TDxfTransform::Scale(sx, sy);
        // Bad counts would ask for billions of copies; a sane grid is enough for any drawing.
        const std::int64_t cols = std::clamp(d.columns, 1, 10000);
        const std::int64_t rows = std::clamp(d.rows, 1, 10000);
        if (cols * rows > 100000) return;
        const double cs = std::isfinite(d.columnspacing) ? d.columnspacing : 0;
        const double rs = std::isfinite(d.rowspacing) ? d.rowspacing : 0;
        for (std::int64_t r = 0; r < rows; ++r)
            for (std::int64_t c = 0; c < cols; ++c) {
                const TDxfTransform cell =
                    place.Then(TDxfTransform::Translate(double(c) * cs, double(r) * rs))
                        .Then(scale);
                // A block that has nothing to draw (or inserts itself) has no other cells.
                if (!BlockThrough(d.insertstr, view, cell, depth, colour, p.istable)) return;
            }
    }

    // Draws the block a dimension names in place of its own picture. It returns false when there
    // is no name, the walk is too deep, the block is already being entered, or the block is empty;
    // the caller then draws the dimension's own points. Members inside get props.dimension through
    // dimensionDepth_.
    bool DimensionBlock(std::int32_t k, const tpoly& p, const TDxfView& view,
                        const TDxfTransform& t, int depth, std::int32_t colour) {
        const TPolyDetails& d = doc_.Details(k);
        if (d.insertstr.empty() || depth >= maxInsertDepth) return false;
        for (const std::string_view s : stack_)
            if (s == d.insertstr) return false;
        const std::vector<std::int32_t>* members = index_.BlockObjects(d.insertstr);
        if (!members || members->empty()) return false;
        TDxfView inner;
        inner.thelayhan = -999;
        inner.showmodel = view.showmodel;
        inner.blocktodraw = d.insertstr;
        // The block holds the dimension where it stands: only the dimension's own block base
        // (when it lies in a block itself) is taken off.
        const TDxfTransform place = t.Then(TDxfTransform::Translate(-p.blockbasex, -p.blockbasey));
        stack_.push_back(d.insertstr);
        ++dimensionDepth_;
        Walk(inner, place, depth + 1, colour);
        --dimensionDepth_;
        stack_.pop_back();
        return true;
    }

    // Draws the contents seen through a viewport, clipped to it. With a view height, content is
    // scaled by widy / viewheight and panned so the pan point lands on the viewport centre: widy
    // 100 and viewheight 50 give a factor of 2, so a point 10 right of the pan point appears 20
    // right of the centre. The inner view then uses the handle of the first stored layout. Without
    // a view height, content is moved 1:1 with the pan.
    void Viewport(std::int32_t k, const tpoly& p, const TDxfView& view, const TDxfTransform& t,
                  int depth) {
        const TPolyDetails& d = doc_.Details(k);
        if (depth >= maxInsertDepth) return;
        const double cx = p.cx - p.blockbasex, cy = p.cy - p.blockbasey;
        const double hw = d.widx / 2, hh = d.widy / 2;
        if (!Finite(cx, cy) || !Finite(hw, hh) || !Finite(d.panx, d.pany)) return;
        TDxfView inner;
        TDxfTransform model;
        if (d.viewheight != 0 && d.widy != 0 && std::isfinite(d.viewheight)) {
            const double s = d.widy / d.viewheight;
            model = TDxfTransform::Translate(cx, cy)
                        .Then(TDxfTransform::Scale(s, s))
                        .Then(TDxfTransform::Translate(-d.panx, -d.pany));
            if (!doc_.layouts.empty()) inner.thelayhan = std::int64_t(doc_.layouts[0].layhan);
        } else {
            model = TDxfTransform::Translate(cx - d.panx, cy - d.pany);
        }
        // A model view does not draw a viewport whose inner layout is its own, so a layout is not
        // drawn into itself.
        if (inner.thelayhan == view.thelayhan && view.showmodel) return;
        inner.showmodel = true;
        // Clipped by the outline of an object of the layout where it names one.
        clip_.clear();
        // The clip object is looked up by handle among indices below anzpoly. At least three
        // finite points make a polygon; otherwise the viewport's rectangle is used.
        if (d.clipobject != 0)
            for (std::int32_t j = 0; j < doc_.anzpoly; ++j)
                if (doc_.polys[std::size_t(j)].han == d.clipobject) {
                    const tpoly& o = doc_.polys[std::size_t(j)];
                    for (const Tmypoi& q : doc_.ps(j)) {
                        const double x = q.x - o.blockbasex, y = q.y - o.blockbasey;
                        if (Finite(x, y)) clip_.push_back(t.X(x, y)), clip_.push_back(t.Y(x, y));
                    }
                    break;
                }
        if (clip_.size() >= 6) {
            const std::vector<double> outline = clip_; // the walk inside may clip again
            sink_.PushClipPolygon(outline);
        } else {
            // Each of the four corners goes through t, so a rotated viewport clips to its rotated
            // outline.
            const double quad[8] = {t.X(cx - hw, cy - hh), t.Y(cx - hw, cy - hh),
                                    t.X(cx + hw, cy - hh), t.Y(cx + hw, cy - hh),
                                    t.X(cx + hw, cy + hh), t.Y(cx + hw, cy + hh),
                                    t.X(cx - hw, cy + hh), t.Y(cx - hw, cy + hh)};
            sink_.PushClip(quad);
        }
        // The layers frozen in this viewport stay hidden inside it.
        const std::vector<std::uint64_t>* outer = frozen_;
        frozen_ = d.frozenlayers.empty() ? nullptr : &d.frozenlayers;
        Walk(inner, t.Then(model), depth + 1, -1);
        frozen_ = outer;
        sink_.PopClip();
    }

    const TDxfDocument& doc_;
    const TDxfWalkIndex& index_;
    TDxfSink& sink_;
    // Holds views of the names of blocks being entered; each entry is popped before the string it
    // views goes away.
    std::vector<std::string_view> stack_;
    int dimensionDepth_ = 0; ///< inside the blocks of this many dimensions
    int tableDepth_ = 0;     ///< inside the blocks of this many tables
    std::int32_t top_ = -1;  ///< the top-level object being walked
    // A scratch buffer for dimension text, reused between calls.
    std::string text_;
    // A scratch list of clip outline coordinates, x and y interleaved.
    std::vector<double> clip_;
    /// Inside a viewport: the handles of the layers it freezes (null: none).
    const std::vector<std::uint64_t>* frozen_ = nullptr;
};

} // namespace

// Starts a top-level walk with a default transform and no ByBlock colour (-1). Without an index,
// one is built for this call alone, which costs a full pass over the document.
void Drawpolys(const TDxfDocument& doc, const TDxfView& view, TDxfSink& sink,
               const TDxfWalkIndex* index) {
    if (!index) {
        const TDxfWalkIndex own(doc);
        TWalker(doc, own, sink).Walk(view, {}, 0, -1);
        return;
    }
    TWalker(doc, *index, sink).Walk(view, {}, 0, -1);
}

// Draws a tab's objects first. For a paper layout with a block, it then draws that block's members
// with showmodel set, so members with layout handle 0 also pass. Without an index, one is built
// and the function calls itself, so both passes share it. firstobject applies to both passes.
void DrawTab(const TDxfDocument& doc, int tab, TDxfSink& sink, const TDxfWalkIndex* index,
             std::int32_t firstobject) {
    std::string block;
    TDxfView view = TabView(doc, tab, &block);
    view.firstobject = firstobject;
    if (!index) {
        const TDxfWalkIndex own(doc);
        DrawTab(doc, tab, sink, &own, firstobject);
        return;
    }
    Drawpolys(doc, view, sink, index);
    if (!block.empty()) {
        view.blocktodraw = block;
        view.showmodel = true;
        Drawpolys(doc, view, sink, index);
    }
}

namespace {

// Collects the bounding box of the points it is sent. Xlines and rays are left out because they
// have no end. Text is measured by the text callback when one is set; otherwise only its anchor
// point counts.
class TExtentsSink final : public TDxfSink {
public:
    TDxfExtents e;
    void BeginObject(const TDxfObjectProps& p) override {
        skip_ = p.kind == TDxfKind::XLine || p.kind == TDxfKind::Ray;
    }
    void MoveTo(double x, double y) override { Add(x, y); }
    void LineTo(double x, double y) override { Add(x, y); }
    void Arrow(double tx, double ty, double, double) override { Add(tx, ty); }
    void Text(const TDxfTextItem& t) override {
        if (text && !skip_)
            text(t, e);
        else
            Add(t.x, t.y);
    }
    void EndObject() override {}
    TTextExtents text;

private:
    void Add(double x, double y) {
        if (skip_ || !Finite(x, y)) return;
        // The first finite point starts the extents, and each later one widens them.
        if (e.empty) {
            e = {x, y, x, y, false};
            return;
        }
        e.minx = std::min(e.minx, x), e.maxx = std::max(e.maxx, x);
        e.miny = std::min(e.miny, y), e.maxy = std::max(e.maxy, y);
    }
    bool skip_ = false;
};

} // namespace

// Returns the bounds of everything DrawTab would send for this tab. The index may be null, in
// which case DrawTab builds its own.
TDxfExtents GetDimension(const TDxfDocument& doc, int tab, const TDxfWalkIndex* index,
                         const TTextExtents& text) {
    TExtentsSink s;
    s.text = text;
    DrawTab(doc, tab, s, index);
    return s.e;
}

// Fits the extents into a width × height window with a 10-unit margin and 5 percent slack. Empty
// extents count as 0..10, and a non-positive or non-finite old zoom counts as 100. w and h are the
// drawing's size at the old zoom. The result is clamped to 5..1000000, and a non-finite result
// falls back to 5.
TDxfZoom ZoomFullIn(const TDxfExtents& e, int width, int height, double oldzoom) {
    double minx = 0, miny = 0, maxx = 10, maxy = 10;
    if (!e.empty) minx = e.minx, miny = e.miny, maxx = e.maxx, maxy = e.maxy;
    if (!(oldzoom > 0) || !std::isfinite(oldzoom)) oldzoom = 100;
    const double w = std::round(oldzoom * (maxx - minx) / 100);
    const double h = std::round(oldzoom * (maxy - miny) / 100);
    double zoom = oldzoom * std::min(width / (w + 10), height / (h + 10)) * 0.95;
    if (!std::isfinite(zoom)) zoom = 5;
    zoom = std::clamp(zoom, 5.0, 1000000.0);
    const double w2 = std::round(zoom * (maxx - minx) / 100);
    const double h2 = std::round(zoom * (maxy - miny) / 100);
    TDxfZoom z;
    z.zoomedvalue = zoom;
    // The scrolls centre the drawing, rounded to hundredths, with y taken with the opposite sign.
    // Example: extents 0..200 by 0..100, old zoom 100 and an 800 × 600 window give w = 200, h =
    // 100 and zoom = 100 × min(800/210, 600/110) × 0.95 ≈ 361.9. Then w2 = 724 and h2 = 362, so
    // scrollx = -33 and scrolly = 114.
    z.scrollx = std::round((minx * zoom / 100 - (width - w2 - 10) / 2) * 100) / 100;
    z.scrolly = std::round(((height - h2 - 10) / 2 - miny * zoom / 100) * 100) / 100;
    return z;
}

// Maps a colour number to 0xRRGGBB. Negative numbers give white, and the listed numbers have fixed
// values. Number 0, number 7 and any unlisted number outside 10..249 take the foreground, black on
// model and white on paper; 10..249 come from the hue wheel below.
std::uint32_t getcolornr(std::int32_t nr, bool showmodel) {
    const std::uint32_t fg = showmodel ? 0x000000 : 0xFFFFFF;
    if (nr < 0) return 0xFFFFFF;
    switch (nr) {
    case 1:
        return 0xFF0000;
    case 2:
        return 0xFFFF00;
    case 3:
        return 0x00FF00;
    case 4:
        return 0x00FFFF;
    case 5:
        return 0x0000FF;
    case 6:
        return 0xFF00FF;
    case 8:
        return 0x808080;
    case 9:
        return 0xC0C0C0;
    case 250:
        return 0x2D2D2D;
    case 251:
        return 0x5B5B5B;
    case 252:
        return 0x898989;
    case 253:
        return 0xA0A0A0;
    case 254:
        return 0xB7B7B7;
    case 255:
        return 0xB3B3B3;
    default:
        break;
    }
    if (nr < 10 || nr > 249) return fg;
    // The hue wheel: 24 hues of 15 degrees, five shades each, full and half saturation.
    const int hue = (nr - 10) / 10, j = nr % 10;
    static constexpr double shade[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
    const double v = shade[j / 2];
    const double hdeg = hue * 15.0;
    auto channel = [&](double n) {
        const double kk = std::fmod(n + hdeg / 60, 6);
        const double full = 1 - std::max(0.0, std::min({kk, 4 - kk, 1.0}));
        const double c = (j % 2) ? 0.5 + 0.5 * full : full;
        return std::uint32_t(std::lround(255 * v * c));
    };
    return (channel(5) << 16) | (channel(3) << 8) | channel(1);
}
