// The groups of one object: the codes common to all kinds and those of each kind.

#include "dxf/DxfCurves.h"
#include "dxf/DxfReaderImpl.h"

#include <algorithm>
#include <cmath>

using namespace dxfread;

// Reads the groups of one entity, up to the next code-0 group that is not a VERTEX or SEQEND of a
// POLYLINE. A negative target appends a new tpoly; otherwise the tpoly at target is rebuilt in
// place. Every per-entity scratch buffer is reset, each group goes to the reader for its kind, and
// Finish then moves the collected points into the document's pools.
void TDxfReader::ReadEntity(const TDxfKindInfo& kind, std::int32_t target) {
    if (target < 0) d_.polys.emplace_back();
    const std::int32_t index = target < 0 ? std::int32_t(d_.polys.size()) - 1 : target;
    tpoly& p = d_.polys[std::size_t(index)];
    // When an existing tpoly is reread, its details slot is remembered here, before the reset
    // below wipes p.details, so Finish can overwrite that slot instead of appending a new one. A
    // new tpoly gets -1.
    const std::int32_t oldDetails = target < 0 ? -1 : p.details;
    // A full reset, so nothing from an earlier read of the same slot survives except the
    // remembered details index.
    p = tpoly{};
    target_ = index;
    oldDetails_ = oldDetails;
    p.kind = std::uint8_t(kind.kind);
    p.linefrom = CodeLine();
    p.nr = -1;
    // An entity inside a block definition carries the block's name, handle and base point, taken
    // from the block currently being read.
    if (inBlockDef_ && block_) {
        p.isblock = true;
        p.theblockname = block_->blockname;
        p.layhan = block_->hand;
        p.blockbasex = block_->basex;
        p.blockbasey = block_->basey;
        p.blockbasez = block_->basez;
    }
    const TDxfKind k = kind.kind;
    // flag and flag2 are pointers to bool members of tpoly that mark this kind's variant; a null
    // pointer sets nothing.
    if (kind.flag) p.*kind.flag = true;
    if (kind.flag2) p.*kind.flag2 = true;
    // These kinds start out marked as lacking each extrusion component; reading 210, 220 or 230
    // clears the matching mark, even when its value cannot be parsed.
    if (k == TDxfKind::Ellipse || k == TDxfKind::Text || k == TDxfKind::MText)
        p.needext210 = p.needext220 = p.needext230 = true;
    pts_.clear();
    runs_.clear();
    snaps_.clear();
    ctrl_.clear();
    fit_.clear();
    knots_.clear();
    weights_.clear();
    // The hatch's exact edge curves are appended to d_.curves_ while it is read; curve0_ marks
    // where this entity's curves begin, so Finish transforms only those.
    curve0_ = d_.curves_.size();
    for (auto& l : ctrlLines_)
        l.clear();
    for (auto& l : fitLines_)
        l.clear();
    text_.clear();
    faces_.clear();
    pattern_.clear();
    meshfaces_.clear();
    s_ = TEntityState{};
    hatch_ = THatchState{};
    loop_.clear();
    det_ = TPolyDetails{};
    // Only these kinds always store a TPolyDetails record; the others get one in Finish only for a
    // pattern fill, an image or a non-default extrusion.
    needDetails_ = k == TDxfKind::Dimension || k == TDxfKind::Viewport || k == TDxfKind::Ellipse ||
                   k == TDxfKind::Text || k == TDxfKind::MText || k == TDxfKind::Insert ||
                   p.ismleader;
    mlLines_.clear();
    hatchLoops_.clear();
    linked_.clear();
    // An ellipse defaults to the full parameter range, so a file without group 42 gives a closed
    // ellipse.
    if (k == TDxfKind::Ellipse) s_.end = 2 * pi;

    double v;
    while (Next()) {
        if (code_ == 0) {
            // The VERTEX and SEQEND records of a POLYLINE are read as part of the polyline. Each
            // VERTEX first closes the previous one, so that a face record is taken out before the
            // next vertex's points arrive.
            if (k == TDxfKind::Polyline && (value_ == "VERTEX" || value_ == "SEQEND")) {
                if (s_.inVertex) EndVertex();
                // vertexStart is the index in pts_ of the first point this vertex adds; EndVertex
                // truncates to it when the vertex turns out to be a face record.
                s_.inVertex = value_ == "VERTEX";
                s_.afterVertices = !s_.inVertex;
                s_.vertexStart = pts_.size();
                continue;
            }
            // Any other code-0 group belongs to the next object: pending_ leaves it unconsumed,
            // and Finish uses it to place the entity's last line.
            pending_ = true;
            break;
        }
        // "101 Embedded Object" starts data of another object (MTEXT columns repeat the
        // insertion point, direction and sizes there); it must not overwrite the entity's own.
        if (code_ == 101) s_.embedded = true;
        // A table's own data follows its insert's: none of it is an insert's.
        if (p.istable && code_ == 100 && value_ == "AcDbTable") s_.embedded = true;
        // Once embedded data has begun, it lasts to the end of the entity. For MTEXT it feeds the
        // column settings, and every other kind ignores it.
        if (s_.embedded) {
            if (k == TDxfKind::MText) MTextColumnGroup(false);
            continue;
        }
        // MTEXT extended data carries the older form of the column settings.
        if (k == TDxfKind::MText && code_ >= 1000) {
            MTextColumnGroup(true);
            continue;
        }
        // "102 {NAME ... 102 }" holds application data (reactors, extension dictionaries):
        // its handles are not the object's owner, nor are its other groups the object's.
        if (code_ == 102) {
            // A 102 value beginning with '{' opens an application group, and any other 102 value
            // (the closing "}") ends it.
            s_.inAppGroup = !value_.empty() && value_.front() == '{';
            continue;
        }
        if (s_.inAppGroup) continue;
        if (code_ == 210 || code_ == 220 || code_ == 230) {
            // The extrusion vector feeds the OCS in Finish; its z component is also kept in the
            // details record.
            if (Real(v)) {
                (code_ == 210 ? s_.ex : code_ == 220 ? s_.ey : s_.ez) = v;
                if (code_ == 230) det_.ext230 = v;
            }
            (code_ == 210 ? p.needext210 : code_ == 220 ? p.needext220 : p.needext230) = false;
            continue;
        }
        // A POLYLINE's own handle is its header's; its vertices and SEQEND have their own.
        if (code_ == 5 && k == TDxfKind::Polyline && (s_.inVertex || s_.afterVertices)) {
            NoteHandle();
            continue;
        }
        // Groups that CommonCode accepts for this kind's common set are consumed here, before the
        // kind's own reader can see them.
        if (CommonCode(p, kind.common)) continue;
        // Group 105 holds a handle and is treated like the handles of vertices.
        if (code_ == 105) {
            NoteHandle();
            continue;
        }
        switch (k) {
        case TDxfKind::Line:
        case TDxfKind::Ray:
        case TDxfKind::XLine:
        case TDxfKind::LwPolyline:
        case TDxfKind::Leader:
            // An entity flagged ismleader is read by MLeaderGroup, whichever of these linear kinds
            // it was given.
            if (p.ismleader)
                MLeaderGroup(p);
            else
                LinearGroup(p, k);
            break;
        case TDxfKind::Polyline:
            LinearGroup(p, k);
            break;
        case TDxfKind::Arc:
        case TDxfKind::Circle:
            ArcGroup(p, k);
            break;
        case TDxfKind::Ellipse:
            EllipseGroup(p, k);
            break;
        case TDxfKind::Spline:
            SplineGroup(p, k);
            break;
        case TDxfKind::Text:
        case TDxfKind::MText:
            TextGroup(p, k);
            break;
        case TDxfKind::Insert:
            InsertGroup(p, k);
            break;
        case TDxfKind::Solid:
        case TDxfKind::Point:
        case TDxfKind::Face:
            SolidGroup(p, k);
            break;
        case TDxfKind::Hatch:
            HatchGroup(p, k);
            break;
        case TDxfKind::Wipeout:
            WipeoutGroup(p, k);
            break;
        case TDxfKind::Dimension:
            DimensionGroup(p, k);
            break;
        case TDxfKind::Viewport:
            ViewportGroup(p, k);
            break;
        case TDxfKind::None:
            break;
        }
    }
    if (s_.inVertex) EndVertex(); // a file cut off inside a vertex
    Finish(p, kind);
    // Attributes follow their insert in d_.polys. The search skips back over sibling attributes to
    // the first earlier tpoly; if that is an insert in the same block context, the attribute takes
    // its layer handle and paper-space flag. For example, with an INSERT at 5 and ATTRIBs at 6 and
    // 7, the attribute at 7 skips 6 and copies from 5.
    if (p.isattrib) {
        // An attribute's owner is its insert (as CAD programs write it) or the insert's
        // owner: either way it is shown where its insert is.
        for (std::int32_t j = index - 1; j >= 0; --j) {
            // The search stops at the first tpoly that is not an attribute, whether or not it is
            // an insert.
            const tpoly& q = d_.polys[std::size_t(j)];
            if (q.isattrib) continue;
            if (q.isinsert && q.isblock == p.isblock) {
                p.layhan = q.layhan;
                p.ispaperspace = q.ispaperspace;
            }
            break;
        }
    }
}

// Ends the current POLYLINE vertex. In a polyface mesh (header flag 64), a vertex with flag 128
// and without flag 64 is a face record. Its 71-74 indices become a face, and the point it added is
// removed from pts_ so that only real mesh vertices are indexed.
void TDxfReader::EndVertex() {
    const std::int32_t f = s_.vertexflags;
    if ((s_.polyflags & 64) && (f & 128) && !(f & 64)) {
        faces_.push_back({s_.face[0], s_.face[1], s_.face[2], s_.face[3]});
        // min guards the case where the face record added no point, so the resize never grows
        // pts_.
        pts_.resize(std::min(pts_.size(), s_.vertexStart));
    }
    // The flags and face indices are reset so that values from one vertex cannot leak into a
    // vertex that lacks those groups.
    s_.vertexflags = 0;
    s_.face[0] = s_.face[1] = s_.face[2] = s_.face[3] = 0;
}

// Replaces pts_ with the visible edges of a mesh or 3DFACE, as polylines. Each edge appends its
// end point and continues the current figure when it starts where the last edge ended; otherwise
// it starts a new figure with a moveonly point. For example, edges 0→1, 1→2, 3→0 give 0(move), 1,
// 2, 3(move), 0.
void TDxfReader::MeshEdges(tpoly& p, TDxfKind k) {
    // Each visible edge from vertex a to vertex b; a run of edges that join is one figure.
    std::vector<TStoredPoint> out;
    // The size_t(-1) sentinel together with out.empty() makes the first edge always begin a
    // figure.
    std::size_t last = std::size_t(-1);
    const std::size_t nv = pts_.size();
    const auto edge = [&](std::size_t a, std::size_t b) {
        // Edges naming vertices outside pts_ are skipped silently.
        if (a >= nv || b >= nv) return;
        if (last != a || out.empty()) {
            out.push_back(pts_[a]);
            out.back().moveonly = true;
        }
        out.push_back(pts_[b]);
        out.back().moveonly = false;
        last = b;
    };
    if (p.issubdmesh) {
        // Each face: a vertex count, then the vertices (from 0), joined round.
        for (std::size_t i = 0; i < meshfaces_.size();) {
            // meshfaces_ is a flat list of a count followed by that many indices. For example, [3,
            // 0, 1, 2, 4, ...] gives edges 0-1, 1-2 and 2-0, and the next face starts at i = 4. A
            // negative count counts as 0.
            const std::size_t n = std::size_t(std::max(0, meshfaces_[i]));
            // A count larger than the indices left ends the walk, so reads never pass the end of
            // the list.
            if (n > meshfaces_.size() - i - 1) break; // cut off
            // Faces of fewer than two vertices draw nothing, but they still advance i.
            for (std::size_t j = 0; j < n && n >= 2; ++j) {
                const std::int32_t a = meshfaces_[i + 1 + j], b = meshfaces_[i + 1 + (j + 1) % n];
                if (a >= 0 && b >= 0) edge(std::size_t(a), std::size_t(b));
            }
            i += n + 1;
        }
    } else if (k == TDxfKind::Face) {
        // The fourth corner repeats the third on a triangle.
        std::size_t n = std::min<std::size_t>(nv, 4);
        // The exact comparison of corners 4 and 3 turns a repeated corner into a triangle, so no
        // zero-length edge is drawn.
        if (n == 4 && pts_[3].x == pts_[2].x && pts_[3].y == pts_[2].y && pts_[3].z == pts_[2].z)
            n = 3;
        if (n < 2) return;
        // Bit i of the 70 flags hides the edge from corner i to corner i+1. For example, flags 2
        // hide edge 1→2.
        for (std::size_t i = 0; i < n; ++i)
            if (!(s_.vertexflags & (1 << i))) edge(i, (i + 1) % n);
    } else if (s_.polyflags & 64) {
        // Polyface face indices count from 1, and 0 ends the list. A negative index hides the edge
        // that starts at that vertex, so an edge is drawn only from a positive start, while its
        // end is taken by absolute value.
        for (const auto& face : faces_) {
            std::size_t n = 0;
            while (n < 4 && face[n] != 0)
                ++n;
            // A face that names a vertex the mesh lacks is left out whole.
            bool known = true;
            // A face is dropped whole if any index exceeds the vertex count in absolute value, so
            // no index past pts_ is ever used.
            for (std::size_t i = 0; i < n; ++i)
                known = known && std::llabs(std::int64_t(face[i])) <= std::int64_t(nv);
            for (std::size_t i = 0; i < n && n >= 2 && known; ++i) {
                const std::int64_t a = face[i], b = face[(i + 1) % n];
                if (a > 0) edge(std::size_t(a - 1), std::size_t(std::llabs(b) - 1));
            }
        }
    } else {
        // A polygon mesh: M rows of N vertices, joined along rows and columns, closed in N
        // (flag 32) and in M (flag 1) when the flags say so.
        const std::size_t m = std::size_t(std::max(0, s_.meshm)),
                          n = std::size_t(std::max(0, s_.meshn));
        // n > nv / m checks m·n ≤ nv without overflow; for example, m = 3 and n = 4 need at least
        // 12 points. A mismatched grid keeps its points unchanged.
        if (m == 0 || n == 0 || m > nv || n > nv / m) return; // not a grid: drawn as read
        // Rows first, then columns. With flag 32 and n > 2, j also reaches n-1, and the modulo
        // adds the closing edge; for n = 4 that is 3→0. Flag 1 does the same for columns.
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j + 1 < n + ((s_.polyflags & 32) && n > 2); ++j)
                edge(i * n + j, i * n + (j + 1) % n);
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t i = 0; i + 1 < m + ((s_.polyflags & 1) && m > 2); ++i)
                edge(i * n + j, ((i + 1) % m) * n + j);
    }
    // The edge figures now stand for the whole shape, so the polyline closing is turned off to
    // avoid an extra segment.
    pts_.swap(out);
    p.isclosed = false;
}

void TDxfReader::Finish(tpoly& p, const TDxfKindInfo& kind) {
    const TDxfKind k = kind.kind;
    // The last line of the object: the one before the next code-0 line, never past the text.
    const std::int64_t bis = pending_ ? std::int64_t(pos_) - 3 : std::int64_t(n_) - 1;
    // When reading stopped at a pending code-0 group, the last line is taken as three before pos_;
    // at the end of the text it is the last line. The clamp keeps it between linefrom and the
    // text's final line.
    p.linebis = std::int32_t(std::clamp<std::int64_t>(bis, p.linefrom, std::int64_t(n_) - 1));
    if (!text_.empty()) det_.textstr = d_.DecodeText(text_);
    // POLYLINEs flagged 3D (8), polygon mesh (16) or polyface (64) hold world coordinates and take
    // no OCS; for them a default-constructed TOcs is used.
    const bool ocsKind =
        kind.ocs && !(k == TDxfKind::Polyline && (s_.polyflags & (8 | 16 | 64)) != 0);
    const TOcs ocs = ocsKind ? TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez) : TOcs{};
    // The raw extrusion is stored in the details, whether or not they are kept in the end.
    det_.extx = s_.ex, det_.exty = s_.ey, det_.extz = s_.ez;
    switch (k) {
    case TDxfKind::Line:
    case TDxfKind::Ray:
    case TDxfKind::XLine:
    case TDxfKind::LwPolyline:
    case TDxfKind::Leader:
    case TDxfKind::Polyline:
        // The leader's lines are built first, so the mesh and bulge steps see its final points.
        if (p.ismleader) MLeaderFinish(p);
        if (p.ismesh) MeshEdges(p, k);
        // ExpandBulges works on pts_ with the closed flag and the OCS, filling runs_ and snaps_.
        ExpandBulges(pts_, p.isclosed, ocs, runs_, snaps_);
        // For RAY and XLINE the second point holds a direction. It is replaced by the point 10000
        // direction units beyond the base, and an XLINE is also extended the same distance
        // backwards. For example, base (0,0) with direction (1,0) gives a ray to (10000,0) and an
        // xline from (-10000,0) to (10000,0).
        if (pts_.size() >= 2 && (k == TDxfKind::XLine || k == TDxfKind::Ray)) {
            TStoredPoint& a = pts_[0];
            TStoredPoint& b = pts_[1];
            const double bx = a.x + 10000 * b.x, by = a.y + 10000 * b.y, bz = a.z + 10000 * b.z;
            if (k == TDxfKind::XLine) {
                a.x -= 10000 * b.x;
                a.y -= 10000 * b.y;
                a.z -= 10000 * b.z;
            }
            b.x = bx, b.y = by, b.z = bz;
        }
        break;
    case TDxfKind::Arc:
        MakeArc(p, false);
        break;
    case TDxfKind::Circle:
        MakeArc(p, true);
        break;
    case TDxfKind::Ellipse:
        MakeEllipse(p);
        break;
    case TDxfKind::Spline:
        MakeSpline(p);
        break;
    case TDxfKind::Text:
    case TDxfKind::MText:
        if (k == TDxfKind::Text) {
            // With an alignment other than left/baseline the alignment point places the text.
            if ((det_.halign != 0 || det_.valign != 0) && s_.alignGiven) {
                // An alignment point with no 10 group still gets a first point to hold it.
                if (pts_.empty()) Add(0, 0, 0);
                TStoredPoint& q = pts_.front();
                // Horizontal alignments 3 and 5 span two points. The first point, converted to
                // world coordinates, is saved before it is overwritten with the alignment point.
                if (det_.halign == 3 || det_.halign == 5) {
                    // Aligned and fitted texts run from the first point to the second.
                    double x0 = q.x, y0 = q.y, z0 = q.z;
                    ocs.ToWorld(x0, y0, z0);
                    det_.textx0 = x0, det_.texty0 = y0;
                    det_.textbetween = true;
                }
                // The alignment point, still in OCS, replaces the first point, together with its
                // source lines; the conversion below then applies to it.
                q.x = s_.alx, q.y = s_.aly, q.z = s_.alz;
                q.linex = s_.allx, q.liney = s_.ally, q.linez = s_.allz;
            }
            if (!pts_.empty()) {
                TStoredPoint& q = pts_.front();
                ocs.ToWorld(q.x, q.y, q.z);
                p.cx = q.x, p.cy = q.y, p.cz = q.z;
            }
            // The rotation is converted from degrees to radians, mapped through the OCS, and
            // converted back only when the OCS is not the identity.
            if (!ocs.identity) p.rotation = ocs.WorldAngle(p.rotation * pi / 180) * 180 / pi;
        } else {
            // Linked column MTEXTs are recorded only for column type 1 with a positive, finite
            // width; each handle gathered from 1005 groups gets this width.
            if (det_.columntype == 1 && det_.columnwidth > 0 && std::isfinite(det_.columnwidth))
                for (const std::uint64_t h : linked_)
                    d_.linkedcolumns.emplace_back(h, det_.columnwidth);
            // Group 11/21 clears rotationGiven, so whichever of 50 and the direction comes last
            // decides; a direction (0,1) gives 90°. The OCS here is built from the extrusion
            // directly, apart from kind.ocs.
            if (!s_.rotationGiven)
                p.rotation = std::atan2(s_.diry, s_.dirx) * 180 / pi;
            else if (!TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez).identity)
                p.rotation =
                    TOcs::FromExtrusion(s_.ex, s_.ey, s_.ez).WorldAngle(p.rotation * pi / 180) *
                    180 / pi;
        }
        break;
    case TDxfKind::Insert:
        // Only the insertion point is converted to world coordinates.
        if (!pts_.empty()) ocs.ToWorld(pts_[0].x, pts_[0].y, pts_[0].z);
        break;
    case TDxfKind::Face:
        MeshEdges(p, k);
        break;
    case TDxfKind::Solid:
    case TDxfKind::Point:
        // SOLID corners 3 and 4 are stored crosswise; swapping them gives an outline in order. For
        // example, (0,0), (1,0), (0,1), (1,1) becomes (0,0), (1,0), (1,1), (0,1).
        if (pts_.size() == 4) std::swap(pts_[2], pts_[3]);
        for (TStoredPoint& q : pts_)
            ocs.ToWorld(q.x, q.y, q.z);
        break;
    case TDxfKind::Hatch:
        // This must run before ExpandBulges, so that the points of the last loop are in pts_.
        EndHatchLoop(); // a file cut off inside the boundary
        UnfilledTextBoxes();
        ExpandBulges(pts_, false, ocs, runs_, snaps_); // each loop is closed already
        if (!ocs.identity) {
            // The exact curves of the edges into world coordinates as their points are.
            for (std::size_t c = curve0_; c < d_.curves_.size(); ++c) {
                TDxfCurve& e = d_.curves_[c];
                // Spline edges carry their control points in d_.nurbs_. Every other curve converts
                // its centre and its two axis vectors, each with z = 0, and the resulting z is
                // dropped.
                if (e.kind == TDxfCurve::Spline) {
                    for (TXyz& q : d_.nurbs_[std::size_t(e.nurbs)].ctrl)
                        ocs.ToWorld(q.x, q.y, q.z);
                    continue;
                }
                double z = 0, uz = 0, vz = 0;
                ocs.ToWorld(e.cx, e.cy, z);
                ocs.ToWorld(e.ux, e.uy, uz);
                ocs.ToWorld(e.vx, e.vy, vz);
            }
        }
        p.issolid = true;
        // A pattern fill is a hatch with solid-fill flag 0 that is not a gradient.
        p.patternfill = s_.hatchfill == 0 && !hatch_.gradient;
        if (hatch_.gradient && hatch_.gradientColour >= 0) p.truecolor = hatch_.gradientColour;
        if (p.patternfill && !pattern_.empty()) {
            // The families into world coordinates as the boundary's points are.
            for (TDxfPatternLine& l : pattern_) {
                // z is reset before each call because ToWorld writes into it, and each pattern
                // vector lies in the plane.
                double z = 0;
                ocs.ToWorld(l.bx, l.by, z);
                z = 0;
                ocs.ToWorld(l.dx, l.dy, z);
                z = 0;
                ocs.ToWorld(l.ox, l.oy, z);
            }
            // Each hatch's pattern lines are a slice of d_.patterns_, found by pattern0 and
            // npattern, which is why the details record must then be kept.
            det_.pattern0 = std::int32_t(d_.patterns_.size());
            det_.npattern = std::int32_t(pattern_.size());
            d_.patterns_.insert(d_.patterns_.end(), pattern_.begin(), pattern_.end());
            needDetails_ = true;
        }
        break;
    case TDxfKind::Wipeout:
        if (p.isimage) {
            // The unit vectors scaled by the pixel width and height give the edge vectors of the
            // whole picture.
            det_.imagex = s_.px, det_.imagey = s_.py;
            det_.imageux = s_.ux * s_.imagew, det_.imageuy = s_.uy * s_.imagew;
            det_.imagevx = s_.vx * s_.imageh, det_.imagevy = s_.vy * s_.imageh;
            needDetails_ = true;
        }
        // An image with no clipping boundary gets one spanning the pixel centres' extents, from
        // -0.5 to size - 0.5.
        if (p.isimage && pts_.size() < 2) {
            // No clipping boundary: the frame of the whole picture, in the boundary's pixel
            // coordinates.
            pts_.assign(2, TStoredPoint{});
            pts_[0].x = pts_[0].y = -0.5;
            pts_[1].x = s_.imagew - 0.5, pts_[1].y = s_.imageh - 0.5;
        }
        // Two corners become a closed five-point rectangle. For example, a(0,0) and b(4,3) give
        // (0,0), (4,0), (4,3), (0,3), (0,0).
        if (pts_.size() == 2) {
            // A rectangular frame is given by two opposite corners.
            const TStoredPoint a = pts_[0], b = pts_[1];
            // All five start as copies of a, so the unchanged coordinates and the closing point
            // already equal a's.
            pts_.assign(5, a);
            pts_[1].x = b.x, pts_[2].x = b.x, pts_[2].y = b.y, pts_[3].y = b.y;
        }
        for (TStoredPoint& q : pts_) {
            // Boundary pixels count from the picture's top left corner, rows downwards; the
            // insertion point is its lower left corner.
            const double x = q.x + 0.5, y = (s_.imageh > 0 ? s_.imageh : 1) - q.y - 0.5;
            // Pixel coordinates are shifted by half a pixel and flipped in y, then mapped by the
            // insertion point and the unit vectors. With height 100, pixel y -0.5 maps to 100 and
            // 99.5 maps to 0. A non-positive height is treated as 1.
            q.x = s_.px + x * s_.ux + y * s_.vx;
            q.y = s_.py + x * s_.uy + y * s_.vy;
        }
        break;
    case TDxfKind::Dimension:
        MakeDimension(p);
        break;
    case TDxfKind::Viewport:
        MakeViewport(p);
        break;
    case TDxfKind::None:
        break;
    }
    // For dimensions the text is decoded again after MakeDimension, replacing the one decoded
    // before it.
    if (k == TDxfKind::Dimension) det_.textstr = d_.DecodeText(text_);
    // Any extrusion other than (0,0,1) forces the details record to be kept, so the extrusion is
    // not lost.
    if (s_.ex != 0 || s_.ey != 0 || s_.ez != 1) needDetails_ = true;
    if (needDetails_) {
        // A reread entity reuses its old slot, so the details indices of other entities stay
        // valid.
        if (oldDetails_ >= 0) {
            p.details = oldDetails_;
            d_.details_[std::size_t(oldDetails_)] = std::move(det_);
        } else {
            // A new record is appended and its index stored in the tpoly.
            p.details = std::int32_t(d_.details_.size());
            d_.details_.push_back(std::move(det_));
        }
    }

    // Values near the limits of a double can still overflow in the arithmetic above (an XLINE
    // of direction 1e305, an arc of radius 1e308): such an object keeps no points, so no
    // infinity or NaN reaches the renderer or the G-code.
    if (!FiniteShape()) {
        // Points, runs and snaps are cleared together, so the counts written to the pools stay
        // consistent.
        pts_.clear();
        runs_.clear();
        snaps_.clear();
    }
    // Non-finite scalar results are zeroed, field by field.
    for (double* f :
         {&p.cx, &p.cy, &p.cz, &p.radius, &p.rotation, &det_.radius1, &det_.radius2, &det_.radius3})
        if (!std::isfinite(*f)) *f = 0;

    // Into the document's pools.
    p.pt0 = std::uint32_t(d_.pointpool_.size());
    // Each entity's points, runs and snaps are contiguous slices of the shared pools, found by
    // start index and count.
    p.npt = std::uint32_t(pts_.size());
    d_.pointpool_.insert(d_.pointpool_.end(), pts_.begin(), pts_.end());
    p.run0 = std::uint32_t(d_.runpool_.size());
    p.nrun = std::uint32_t(runs_.size());
    d_.runpool_.insert(d_.runpool_.end(), runs_.begin(), runs_.end());
    p.snap0 = std::uint32_t(d_.snappool_.size());
    p.anzs = std::int32_t(snaps_.size());
    d_.snappool_.insert(d_.snappool_.end(), snaps_.begin(), snaps_.end());
    // anzp counts the stored points plus the points each arc run stands for, which is the length
    // of the list that d_.ps returns.
    std::int32_t total = std::int32_t(pts_.size());
    for (const TArcRun& r : runs_)
        total += r.count;
    p.anzp = total;
    if (total > 0) {
        // The entry point is the first listed point. The exit point is the last listed point, or
        // the entry point again for a closed shape.
        const TPointList list = d_.ps(target_);
        const Tmypoi first = list[0];
        p.reinx = first.x, p.reiny = first.y, p.reinz = first.z;
        const Tmypoi exit = p.isclosed ? first : list[total - 1];
        p.rausx = exit.x, p.rausy = exit.y, p.rausz = exit.z;
    }
    // anzpoly grows only when the tpoly just finished is the last one and is not yet counted;
    // rereading an earlier tpoly leaves it unchanged.
    if (std::size_t(target_) + 1 == d_.polys.size() && d_.anzpoly < std::int32_t(d_.polys.size()))
        ++d_.anzpoly;
}

void TDxfReader::LinearGroup(tpoly& p, TDxfKind k) {
    std::int32_t iv;
    double v;
    // last is the point before this group is handled; the y, z, bulge and width groups apply to
    // it.
    TStoredPoint* last = Last();
    // Before the first VERTEX, groups belong to the POLYLINE header.
    if (k == TDxfKind::Polyline && !s_.inVertex) {
        // The header's own point is not a vertex; its flags say closed and 2D/3D.
        if (code_ == 70 && Int(iv)) {
            s_.polyflags = iv;
            // Bit 1 closes the polyline, and bit 32 closes a polygon mesh in N; for example, 70 =
            // 33 is closed.
            p.isclosed = (iv & 1) || (iv & 32);
            // Bits 16 (polygon mesh) and 64 (polyface) make Finish call MeshEdges.
            p.ismesh = (iv & (16 | 64)) != 0;
            return;
        }
        // 71 is the mesh's M count and 72 its N count, used by the grid case of MeshEdges.
        if ((code_ == 71 || code_ == 72) && Int(iv)) {
            (code_ == 71 ? s_.meshm : s_.meshn) = iv;
            return;
        }
        // The header's point, elevation and other coordinate groups are not vertices, so they are
        // dropped.
        if (code_ >= 10 && code_ <= 39) return;
    } else if (k == TDxfKind::Polyline && code_ == 70) {
        // Inside a vertex, 70 holds the vertex flags that EndVertex tests for a face record.
        if (Int(iv)) s_.vertexflags = iv;
        return;
    } else if (k == TDxfKind::Polyline && code_ >= 71 && code_ <= 74) {
        // 71-74 are a face record's vertex indices, stored at positions 0-3.
        if (Int(iv)) s_.face[code_ - 71] = iv;
        return;
    }
    // Lines index their point by code % 10: 10, 20 and 30 go to point 0, and 11, 21 and 31 to
    // point 1. Missing points are added first, so a 21 read before its 11 still lands in point 1.
    if ((k == TDxfKind::Line || k == TDxfKind::Ray || k == TDxfKind::XLine) &&
        ((code_ >= 10 && code_ <= 11) || (code_ >= 20 && code_ <= 21) ||
         (code_ >= 30 && code_ <= 31))) {
        // A line's two points by their codes: old files write 10, 11, 20, 21.
        const std::size_t which = std::size_t(code_ % 10);
        // Missing points are padded with (0,0,0) until the indexed point exists.
        while (pts_.size() <= which)
            Add(0, 0, 0);
        TStoredPoint& q = pts_[which];
        // Codes 10 and 11 are x values, read through X().
        if (code_ < 20) {
            q.x = X();
            q.linex = ValueLine();
        } else if (Real(v)) {
            (code_ < 30 ? q.y : q.z) = v;
            (code_ < 30 ? q.liney : q.linez) = ValueLine();
        }
        return;
    }
    switch (code_) {
    // Each x group starts a new point; the following y and z groups fill it.
    case 10:
    case 11: {
        v = X();
        TStoredPoint& q = Add(v, 0, 0);
        q.linex = ValueLine();
        // A POLYLINE header's width is every vertex's until the vertex gives its own.
        if (s_.widthSet) {
            // Only a header width set before this point applies; a later 40/41 of the vertex
            // overrides it.
            q.setwid = true;
            q.wid = s_.defaultWidth;
        }
    } break;
    case 20:
    case 21:
        if (last && Real(v)) {
            last->y = v;
            last->liney = ValueLine();
        }
        break;
    case 30:
    case 31:
        if (last && Real(v)) {
            last->z = v;
            last->linez = ValueLine();
        }
        break;
    case 42:
        if (last && Real(v)) last->bulge = v;
        break;
    case 40:
    case 41:
        // A vertex's widths follow its point: they are those of the segment it starts.
        if (Real(v)) {
            // In the header, 40 and 41 set the default width instead of a vertex's width.
            if (k == TDxfKind::Polyline && !s_.inVertex) {
                s_.defaultWidth = v;
                s_.widthSet = true;
            } else if (last) {
                last->setwid = true;
                last->wid = v;
            }
        }
        break;
    // Group 43 is a single width for the whole polyline.
    case 43:
        if (Real(v)) {
            p.thewid = v;
            p.setwidonce = true;
        }
        break;
    case 70:
        // The same closing bits as the POLYLINE header, here for other linear kinds.
        if (Int(iv)) p.isclosed = (iv & 1) || (iv & 32);
        break;
    case 71:
        // Group 71 counts as an arrowhead only for the exact text "1".
        if (k == TDxfKind::Leader) p.arrowhead = value_ == "1";
        break;
    default:
        break;
    }
}

void TDxfReader::ArcGroup(tpoly& p, TDxfKind) {
    double v;
    // Centre, radius and angles each keep their source line. The angles wait in s_ for MakeArc;
    // group 51 overrides the default end angle.
    switch (code_) {
    case 10:
        if (Real(v)) p.cx = v, s_.lx = ValueLine();
        break;
    case 20:
        if (Real(v)) p.cy = v, s_.ly = ValueLine();
        break;
    case 30:
        if (Real(v)) p.cz = v, s_.lz = ValueLine();
        break;
    case 40:
        if (Real(v)) p.radius = v, p.radiuslinenr = ValueLine();
        break;
    case 50:
        if (Real(v)) s_.start = v, p.winkel1linenr = ValueLine();
        break;
    case 51:
        if (Real(v)) s_.end = v, p.winkel2linenr = ValueLine();
        break;
    default:
        break;
    }
}

void TDxfReader::EllipseGroup(tpoly& p, TDxfKind) {
    double v;
    switch (code_) {
    case 10:
        if (Real(v)) p.cx = v, s_.lx = ValueLine();
        break;
    case 20:
        if (Real(v)) p.cy = v, s_.ly = ValueLine();
        break;
    case 30:
        if (Real(v)) p.cz = v, s_.lz = ValueLine();
        break;
    case 11:
        // The 11/21/31 vector is kept in s_ with its source lines for MakeEllipse.
        if (Real(v)) s_.mx = v, s_.mlx = ValueLine();
        break;
    case 21:
        if (Real(v)) s_.my = v, s_.mly = ValueLine();
        break;
    case 31:
        if (Real(v)) s_.mz = v, s_.mlz = ValueLine();
        break;
    case 40:
        // Group 40, the axis ratio in DXF, is kept in p.radius.
        if (Real(v)) p.radius = v, p.radiuslinenr = ValueLine();
        break;
    case 41:
        // The 41/42 parameters replace the defaults of 0 and 2π set in ReadEntity.
        if (Real(v)) s_.start = v, p.winkel1linenr = ValueLine();
        break;
    case 42:
        if (Real(v)) s_.end = v, p.winkel2linenr = ValueLine();
        break;
    default:
        break;
    }
}

void TDxfReader::SplineGroup(tpoly& p, TDxfKind) {
    std::int32_t iv;
    double v;
    switch (code_) {
    case 71:
        // The degree is read straight into s_, and the value stays unchanged when it cannot be
        // parsed.
        Int(s_.degree);
        break;
    case 40:
        if (Real(v)) knots_.push_back(v);
        break;
    // Each 10 starts a control point and pushes a slot onto all three line arrays, so they stay
    // the same length as ctrl_; 20 and 30 then fill the last slot.
    case 10: {
        v = X();
        ctrl_.push_back({v, 0, 0});
        ctrlLines_[0].push_back(ValueLine());
        ctrlLines_[1].push_back(0);
        ctrlLines_[2].push_back(0);
    } break;
    case 20:
    // y and z without a preceding 10 are dropped.
    case 30:
        if (!ctrl_.empty() && Real(v)) {
            (code_ == 20 ? ctrl_.back().y : ctrl_.back().z) = v;
            // ctrlLines_[1] holds y's source line and ctrlLines_[2] z's.
            ctrlLines_[code_ == 20 ? 1 : 2].back() = ValueLine();
        }
        break;
    case 11: {
        v = X();
        fit_.push_back({v, 0, 0});
        fitLines_[0].push_back(ValueLine());
        fitLines_[1].push_back(0);
        fitLines_[2].push_back(0);
    } break;
    case 21:
    case 31:
        if (!fit_.empty() && Real(v)) {
            (code_ == 21 ? fit_.back().y : fit_.back().z) = v;
            fitLines_[code_ == 21 ? 1 : 2].back() = ValueLine();
        }
        break;
    case 70:
        // Only bit 1 of the flags is read, as the closed flag.
        if (Int(iv)) p.isclosed = iv & 1;
        break;
    case 41:
        // Weights are collected in file order, one per 41 group.
        if (Real(v)) weights_.push_back(v);
        break;
    case 12:
    case 22:
    case 32:
    case 13:
    case 23:
    case 33: {
        // 12/22/32 give the start tangent and 13/23/33 the end tangent. code / 10 - 1 selects the
        // component: 12 → 0, 22 → 1, 32 → 2.
        double* d = code_ % 10 == 2 ? s_.tan0 : s_.tan1;
        // The tangent counts as given even when its value cannot be parsed.
        if (Real(v)) d[code_ / 10 - 1] = v;
        (code_ % 10 == 2 ? s_.tan0Given : s_.tan1Given) = true;
    } break;
    default:
        break;
    }
}

void TDxfReader::MTextColumnGroup(bool xdata) {
    double v;
    std::int32_t iv;
    // Older files keep the columns in extended data, as (tag, value) pairs of 1070 and 1040
    // groups; newer ones in the embedded object, a code each.
    std::int32_t tag = code_;
    // In extended data, a 1070 group first names a tag, and the next 1070 or 1040 group is that
    // tag's value. For example, 1070 75 followed by 1070 1 sets column type 1.
    if (xdata) {
        // Only the column groups ACAD writes: other applications' pairs mean other things.
        if (code_ == 1000 &&
            (value_ == "ACAD_MTEXT_COLUMNS_BEGIN" || value_ == "ACAD_MTEXT_COLUMNS_END")) {
            // Between the BEGIN and END markers, each 1005 group holds the handle of a following
            // column.
            s_.xlinked = value_ == "ACAD_MTEXT_COLUMNS_BEGIN";
            return;
        }
        if (code_ == 1005 && s_.xlinked) {
            // The MTEXTs holding the next columns: they wrap at this one's column width.
            if (std::uint64_t h = 0; ReadHandle(value_, h) && h != 0) linked_.push_back(h);
            return;
        }
        if (code_ == 1000) {
            // Only inside these marker pairs are tag/value pairs read; either marker also clears a
            // half-read tag.
            const bool begin = value_ == "ACAD_MTEXT_COLUMN_INFO_BEGIN" ||
                               value_ == "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN";
            if (begin || value_ == "ACAD_MTEXT_COLUMN_INFO_END" ||
                value_ == "ACAD_MTEXT_DEFINED_HEIGHT_END")
                s_.xcolumns = begin, s_.xtag = -1, s_.xheights = 0;
            return;
        }
        // A new application name (1001) ends both kinds of column data.
        if (code_ == 1001) s_.xcolumns = s_.xlinked = false;
        if (!s_.xcolumns || (code_ != 1070 && code_ != 1040)) return;
        // After tag 50, the next xheights 1040 groups are column heights without tags. For
        // example, 1070 50, 1070 2, 1040 5, 1040 6 gives heights [5, 6].
        if (s_.xheights > 0 && code_ == 1040) {
            --s_.xheights;
            // Heights are capped at 1000 entries; further values are dropped.
            if (Real(v) && det_.columnheights.size() < 1000) det_.columnheights.push_back(v);
            return;
        }
        // Only a 1070 can name a tag; a value group arriving with no tag pending is dropped.
        if (s_.xtag < 0) {
            if (code_ == 1070 && Int(iv)) s_.xtag = iv;
            return;
        }
        // The pending tag is consumed by this one value group.
        tag = s_.xtag;
        s_.xtag = -1;
    }
    // Embedded codes and extended-data tags differ for the same setting, so each case lists both.
    switch (tag) {
    case 71: // embedded: the column type
    case 75: // extended data: the column type
        if (Int(iv)) det_.columntype = std::clamp(iv, 0, 2);
        break;
    case 73:
    case 79:
        if (Int(iv)) det_.autoheight = iv != 0;
        break;
    case 44:
    case 48:
        if (Real(v)) det_.columnwidth = v;
        break;
    case 45:
    case 49:
        if (Real(v)) det_.columngutter = v;
        break;
    case 46:
        // Tag 46 is the defined height in extended data but one column's height in embedded data.
        if (xdata) {
            if (Real(v)) det_.definedheight = v;
        } else if (Real(v) && det_.columnheights.size() < 1000) {
            det_.columnheights.push_back(v);
        }
        break;
    case 50:
        // The height count is clamped to 0-1000, the same bound as the list of heights.
        if (xdata && Int(iv)) s_.xheights = std::clamp(iv, 0, 1000);
        break;
    default: // 72, 76: the column count (the text says how many it fills), and the rest
        break;
    }
}

void TDxfReader::TextGroup(tpoly& p, TDxfKind k) {
    double v;
    std::int32_t iv;
    TStoredPoint* last = Last();
    switch (code_) {
    // Groups 3 and 1 are joined in file order to form the text.
    case 1:
    case 3:
        if (!p.isattdef) text_ += value_; // an ATTDEF's default value and prompt are not shown
        break;
    case 2:
        // An ATTDEF shows its tag, which replaces any text read before it.
        if (p.isattdef) text_ = value_; // its tag
        break;
    // Every 10 adds a point; p.cx, p.cy and p.cz follow the latest one.
    case 10: {
        v = X();
        TStoredPoint& q = Add(v, 0, 0);
        q.linex = ValueLine();
        p.cx = v;
    } break;
    case 20:
        if (last && Real(v)) last->y = v, last->liney = ValueLine(), p.cy = v;
        break;
    case 30:
        if (last && Real(v)) last->z = v, last->linez = ValueLine(), p.cz = v;
        break;
    case 40:
        if (Real(v)) p.radius = v, p.radiuslinenr = ValueLine();
        break;
    case 50:
        if (Real(v)) {
            // rotationGiven lets a later 50 take precedence over an MTEXT direction read earlier.
            p.rotation = v;
            s_.rotationGiven = true;
        }
        break;
    case 11:
    case 21:
    case 31:
        if (Real(v)) {
            // For MTEXT, 11/21 is the direction vector (31 is ignored); for TEXT it is the
            // alignment point used in Finish.
            if (k == TDxfKind::MText) {
                if (code_ == 11) s_.dirx = v;
                if (code_ == 21) s_.diry = v;
                s_.rotationGiven = false;
            } else {
                (code_ == 11 ? s_.alx : code_ == 21 ? s_.aly : s_.alz) = v;
                (code_ == 11 ? s_.allx : code_ == 21 ? s_.ally : s_.allz) = ValueLine();
                s_.alignGiven = true;
            }
        }
        break;
    case 51:
        if (Real(v)) det_.oblique = v;
        break;
    case 72:
        // The value stays unchanged when group 72 cannot be parsed.
        if (k == TDxfKind::Text) Int(det_.halign);
        break;
    case 73: // an attribute's 73 is its field length
        // The vertical alignment of attributes comes from 74 instead.
        if (k == TDxfKind::Text && !p.isattrib && !p.isattdef) Int(det_.valign);
        break;
    case 74:
        if (p.isattrib || p.isattdef) Int(det_.valign);
        break;
    case 70:
        // Bit 1 of an attribute's flags makes it invisible.
        if (p.isattrib && Int(iv)) p.invisible = iv & 1;
        break;
    case 71:
        // MTEXT attachments outside 1-9 are ignored, keeping the earlier value.
        if (k == TDxfKind::MText && Int(iv) && iv >= 1 && iv <= 9) det_.attachment = iv;
        if (k == TDxfKind::Text && Int(iv)) det_.textflags = iv;
        break;
    case 41:
        // Non-positive and non-finite values are ignored. A TEXT width factor is capped at 100,
        // and for MTEXT the value is the reference width.
        if (Real(v) && std::isfinite(v) && v > 0) {
            if (k == TDxfKind::Text)
                det_.widthfactor = std::min(v, 100.0);
            else
                det_.refwidth = v;
        }
        break;
    case 44:
        // The MTEXT line spacing is clamped to 0.25-4.
        if (k == TDxfKind::MText && Real(v) && std::isfinite(v) && v > 0)
            det_.linespacing = std::clamp(v, 0.25, 4.0);
        break;
    case 46:
        if (k == TDxfKind::MText && Real(v)) det_.definedheight = v;
        break;
    case 90:
        if (k == TDxfKind::MText && Int(iv)) det_.bgflags = iv;
        break;
    case 63:
        if (k == TDxfKind::MText && Int(iv)) det_.bgcolour = iv;
        break;
    case 421:
        // Only the low 24 bits are kept as the colour.
        if (k == TDxfKind::MText && Int(iv)) det_.bgtrue = iv & 0xFFFFFF;
        break;
    case 45:
        if (k == TDxfKind::MText && Real(v) && std::isfinite(v)) det_.bgscale = v;
        break;
    default:
        break;
    }
}

void TDxfReader::InsertGroup(tpoly& p, TDxfKind) {
    double v;
    TStoredPoint* last = Last();
    double TPolyDetails::*field;
    // Codes in insertFields are stored in the details field they map to and are never seen by the
    // switch below.
    if (FindRealField(insertFields, code_, field)) {
        if (Real(v)) det_.*field = v;
        return;
    }
    switch (code_) {
    case 2:
        det_.insertstr = d_.DecodeText(value_);
        break;
    case 50:
        if (Real(v)) p.rotation = v;
        break;
    case 10:
        // The y and z of the insertion point do keep their lines, through last.
        Add(X(), 0, 0); // an insertion point carries no line for its x
        break;
    case 20:
        if (last && Real(v)) last->y = v, last->liney = ValueLine();
        break;
    case 30:
        if (last && Real(v)) last->z = v, last->linez = ValueLine();
        break;
    case 70:
        // Column and row counts are read straight into the details and stay unchanged when
        // unparsable.
        Int(det_.columns);
        break;
    case 71:
        Int(det_.rows);
        break;
    default:
        break;
    }
}

void TDxfReader::SolidGroup(tpoly& p, TDxfKind k) {
    double v;
    std::int32_t iv;
    TStoredPoint* last = Last();
    // A MESH routes its groups by which list is open: 92-95 select lists 1-4, and only the
    // vertices (1) and the face list (2) are kept.
    if (p.issubdmesh) {
        // MESH: vertices after 92, the face list after 93; the edges, creases and the
        // binary proxy picture are not needed for its edges.
        if (code_ >= 92 && code_ <= 95) {
            // Code 92 opens list 1 and 93 opens list 2.
            s_.meshlist = code_ - 91;
        } else if (s_.meshlist == 1 && code_ == 10) {
            Add(X(), 0, 0).linex = ValueLine();
        } else if (s_.meshlist == 1 && (code_ == 20 || code_ == 30)) {
            if (last && Real(v)) (code_ == 20 ? last->y : last->z) = v;
        } else if (s_.meshlist == 2 && code_ == 90 && Int(iv) && meshfaces_.size() < 10000000) {
            // The face list is capped at ten million entries; further values are dropped.
            meshfaces_.push_back(iv);
        }
        return;
    }
    if (k == TDxfKind::Face && code_ == 70) {
        // For a 3DFACE, bits 1-8 hide edges, as tested in MeshEdges.
        if (Int(iv)) s_.vertexflags = iv; // the invisible edges
    } else if (code_ >= 10 && code_ <= 13) {
        // Each x code from 10 to 13 adds a corner, and its y and z fill the last corner added.
        Add(X(), 0, 0).linex = ValueLine();
    } else if (code_ >= 20 && code_ <= 23) {
        if (last && Real(v)) last->y = v, last->liney = ValueLine();
    } else if (code_ >= 30 && code_ <= 33) {
        if (last && Real(v)) last->z = v, last->linez = ValueLine();
    }
}

void TDxfReader::WipeoutGroup(tpoly& p, TDxfKind) {
    double v;
    TStoredPoint* last = Last();
    // The insertion point, the unit vectors and the pixel size wait in s_ for Finish; only the
    // 14/24 boundary vertices go to pts_.
    switch (code_) {
    case 10:
        Real(s_.px);
        break;
    case 20:
        Real(s_.py);
        break;
    case 30:
        Real(s_.pz);
        break;
    case 11:
        Real(s_.ux);
        break;
    case 21:
        Real(s_.uy);
        break;
    case 31:
        Real(s_.uz);
        break;
    case 12:
        Real(s_.vx);
        break;
    case 22:
        Real(s_.vy);
        break;
    case 32:
        Real(s_.vz);
        break;
    case 340:
        // Only an image keeps the handle of its image definition.
        if (p.isimage) ReadHandle(value_, det_.imagedef);
        break;
    case 13:
        // The width and height in pixels scale the unit vectors and flip boundary y in Finish.
        Real(s_.imagew);
        break;
    case 23:
        Real(s_.imageh);
        break;
    case 14:
        // Boundary vertices have no z group, so z stays 0.
        Add(X(), 0, 0).linex = ValueLine();
        break;
    case 24:
        if (last && Real(v)) last->y = v, last->liney = ValueLine();
        break;
    case 42:
        if (last && Real(v)) last->bulge = v;
        break;
    default:
        break;
    }
}

void TDxfReader::DimensionGroup(tpoly& p, TDxfKind) {
    double v;
    double TPolyDetails::*field;
    // Codes listed in dimensionFields are stored in their details field first, before the switch
    // below.
    if (FindRealField(dimensionFields, code_, field)) {
        if (Real(v)) det_.*field = v;
        return;
    }
    switch (code_) {
    case 10:
        if (Real(v)) p.cx = v;
        break;
    case 20:
        if (Real(v)) p.cy = v;
        break;
    case 30:
        if (Real(v)) p.cz = v;
        break;
    case 70:
        Int(det_.dimtyp);
        break;
    case 2:
        det_.insertstr = d_.DecodeText(value_); // the block that shows it
        break;
    case 1:
        // The text override replaces any earlier one and is decoded in Finish.
        text_ = value_;
        break;
    case 42:
        // dim42Given tells MakeDimension that a measurement was read, including a 0 value.
        if (Real(v)) s_.dim42 = v, s_.dim42Given = true;
        break;
    default:
        break;
    }
}

void TDxfReader::ViewportGroup(tpoly& p, TDxfKind) {
    std::int32_t iv;
    double v;
    double TPolyDetails::*field;
    // Centre coordinates and the codes in viewportFields share one path: target points to where
    // the value goes.
    double* target = nullptr;
    if (code_ == 10 || code_ == 20 || code_ == 30)
        target = code_ == 10 ? &p.cx : code_ == 20 ? &p.cy : &p.cz;
    else if (FindRealField(viewportFields, code_, field))
        target = &(det_.*field);
    if (target) {
        if (Real(v)) {
            *target = v;
            // Source lines are kept only for the codes named below.
            const std::int32_t l = ValueLine();
            switch (code_) {
            case 10:
                s_.lx = l;
                break;
            case 20:
                s_.ly = l;
                break;
            case 40:
                s_.l40 = l;
                break;
            case 41:
                s_.l41 = l;
                break;
            case 12:
                s_.l12 = l;
                break;
            case 22:
                s_.l22 = l;
                break;
            case 45:
                s_.l45 = l;
                break;
            default:
                break;
            }
        }
        return;
    }
    if (code_ == 69 && Int(iv)) {
        det_.viewid = iv;
        // The largest view id seen so far is tracked across the whole document.
        d_.maxviewportid = std::max(d_.maxviewportid, iv);
    } else if (code_ == 331) {
        std::uint64_t h = 0;
        // Frozen-layer handles are capped at 10000 per viewport.
        if (ReadHandle(value_, h) && det_.frozenlayers.size() < 10000)
            det_.frozenlayers.push_back(h);
    } else if (code_ == 340) {
        // The handle of the clipping object is read straight into the details.
        ReadHandle(value_, det_.clipobject);
    } else if (code_ == 1040) {
        // Extended-data reals are numbered in order: the first three are the view height, pan x
        // and pan y, and any later ones are ignored.
        ++s_.xdata1040;
        if (s_.xdata1040 <= 3 && Real(v)) {
            double* targets[3] = {&det_.viewheight, &det_.panx, &det_.pany};
            *targets[s_.xdata1040 - 1] = v;
        }
    }
}

// Tells whether every point, arc run and snap of this entity is within the bounds, with finite
// bulges and widths.
bool TDxfReader::FiniteShape() const {
    // Bounds keep sums of a few such values finite.
    constexpr double limit = 1e300;
    // A NaN fails this comparison, so it is rejected like an infinity.
    auto ok = [](double v) { return std::fabs(v) < limit; };
    for (const TStoredPoint& q : pts_)
        if (!ok(q.x) || !ok(q.y) || !ok(q.z) || !std::isfinite(q.bulge) || !std::isfinite(q.wid))
            return false;
    for (const TArcRun& r : runs_)
        for (double v : {r.cx, r.cy, r.cz, r.ux, r.uy, r.uz, r.vx, r.vy, r.vz, r.a0, r.a1,
                         r.centerx, r.centery, r.winkel1, r.winkel2, r.wid})
            if (!ok(v)) return false;
    for (const TSnapPoint& q : snaps_)
        if (!ok(q.x) || !ok(q.y) || !ok(q.z)) return false;
    return true;
}

// Reads MLEADER groups as a state machine on s_.mldepth. Depth 0 is the entity, 1 the context
// data, 2 one leader and 3 one leader line. Groups 300/302/304 open a level only when their value
// ends in '{', while 301/303/305 close one.
void TDxfReader::MLeaderGroup(tpoly& p) {
    // The groups nest: the entity's own, its context data (300 ... 301), in that each leader
    // (302 ... 303) and in a leader each line (304 ... 305). The same codes mean other things
    // at each depth.
    std::int32_t iv;
    double v;
    int& depth = s_.mldepth;
    const bool opens = !value_.empty() && value_.back() == '{';
    if (depth == 0) {
        // 300 with '{' opens the context data; other depth-0 groups are the entity's own settings.
        if (code_ == 300 && opens) {
            depth = 1;
        } else if (code_ == 170 && Int(iv)) {
            s_.mltype = iv;
        } else if (code_ == 291 && Int(iv)) {
            s_.mldogleg = iv != 0;
        } else if (code_ == 91 && Int(iv)) {
            det_.leadercolor = iv;
        } else if (code_ == 342) {
            ReadHandle(value_, det_.arrowblock);
        } else if (code_ == 42 && det_.arrowsize == 0 && Real(v)) {
            // The arrow size is taken here only while it is still 0; the context's 140 at depth 1
            // overwrites it.
            det_.arrowsize = v;
        }
        return;
    }
    if (depth == 1) {
        switch (code_) {
        case 301:
            depth = 0;
            break;
        // Opening a leader resets its end, its dogleg and its pending lines, so nothing carries
        // over from the previous leader.
        case 302:
            if (opens) {
                depth = 2;
                s_.mlhasend = false;
                s_.mlhorizontal = true;
                s_.mldogx = 1, s_.mldogy = 0, s_.mldoglen = 0;
                mlLines_.clear();
            }
            break;
        case 40:
            if (Real(v)) s_.mlscale = v;
            break;
        case 41:
            if (Real(v)) p.radius = v;
            break;
        case 140:
            if (Real(v)) det_.arrowsize = v;
            break;
        case 290:
            if (Int(iv)) det_.hastext = iv != 0;
            break;
        // At depth 1, 304 is text content; at depth 2 the same code opens a leader line.
        case 304:
            text_ += value_;
            break;
        case 12:
            det_.cx1 = X();
            break;
        case 22:
            if (Real(v)) det_.cy1 = v;
            break;
        case 13:
            // A text direction marks mltextangle, so 42 is no longer used as the rotation and
            // MLeaderFinish takes the angle from the direction.
            s_.mldirx = X(), s_.mltextangle = 1;
            break;
        case 23:
            if (Real(v)) s_.mldiry = v;
            break;
        case 42:
            // A rotation read in radians is stored in degrees.
            if (!s_.mltextangle && Real(v)) p.rotation = v * 180 / pi;
            break;
        case 43:
            if (Real(v)) det_.refwidth = v;
            break;
        case 45:
            if (Real(v)) det_.linespacing = v;
            break;
        case 171:
            if (Int(iv)) det_.attachment = iv;
            break;
        case 90:
            if (Int(iv)) det_.textcolor = iv;
            break;
        case 341:
            ReadHandle(value_, det_.contentblock);
            break;
        case 15:
            det_.blockx = X();
            break;
        case 25:
            if (Real(v)) det_.blocky = v;
            break;
        case 16:
            s_.mlbsx = X();
            break;
        case 26:
            if (Real(v)) s_.mlbsy = v;
            break;
        case 46:
            if (Real(v)) det_.blockrotation = v * 180 / pi;
            break;
        case 93:
            if (Int(iv)) det_.blockcolor = iv;
            break;
        default:
            break;
        }
        return;
    }
    // Closing a leader (303) turns its lines into points before depth returns to 1.
    if (depth == 2) {
        switch (code_) {
        case 303:
            MLeaderEndLeader();
            depth = 1;
            break;
        case 304:
            // mlnewline makes the first vertex of the line start a new figure.
            if (opens) depth = 3, s_.mlnewline = true;
            break;
        case 10:
            s_.mlendx = X(), s_.mlhasend = true;
            break;
        case 20:
            if (Real(v)) s_.mlendy = v;
            break;
        case 30:
            if (Real(v)) s_.mlendz = v;
            break;
        case 11:
            s_.mldogx = X();
            break;
        case 21:
            if (Real(v)) s_.mldogy = v;
            break;
        case 40:
            if (Real(v)) s_.mldoglen = v;
            break;
        case 271:
            if (Int(iv)) s_.mlhorizontal = iv == 0;
            break;
        default:
            break;
        }
        return;
    }
    // A leader line: its vertices, the first one starting it.
    if (code_ == 305) {
        // 305 ends the line; later vertices wait for the next 304.
        depth = 2;
    } else if (code_ == 10) {
        TStoredPoint q;
        q.x = X();
        q.linex = ValueLine();
        // Only the first vertex of a line is moveonly, so each line draws as one figure.
        q.moveonly = s_.mlnewline;
        s_.mlnewline = false;
        mlLines_.push_back(q);
    } else if ((code_ == 20 || code_ == 30) && !mlLines_.empty() && Real(v)) {
        (code_ == 20 ? mlLines_.back().y : mlLines_.back().z) = v;
        (code_ == 20 ? mlLines_.back().liney : mlLines_.back().linez) = ValueLine();
    }
}

// Moves the finished leader's lines into pts_. After each line's last vertex it adds the leader's
// end point (mode 1 or 3), and for a horizontal attachment also the dogleg's far end (mode 2).
// MLeaderFinish and MLeaderSplines later read these modes.
void TDxfReader::MLeaderEndLeader() {
    // Each line runs on to the leader's end; a horizontal attachment adds the dogleg (drawn
    // or not is told by the entity's flags, which follow the context data: see Finish).
    double dx = s_.mldogx, dy = s_.mldogy;
    // The dogleg direction is normalised; a zero or non-finite length falls back to (1,0).
    const double len = std::hypot(dx, dy);
    if (len > 0 && std::isfinite(len))
        dx /= len, dy /= len;
    else
        dx = 1, dy = 0;
    // A non-finite dogleg length counts as 0.
    const double d = std::isfinite(s_.mldoglen) ? s_.mldoglen : 0;
    for (std::size_t i = 0; i < mlLines_.size(); ++i) {
        pts_.push_back(mlLines_[i]);
        // A line ends at the last vertex or just before the next moveonly vertex.
        const bool lineEnds = i + 1 == mlLines_.size() || mlLines_[i + 1].moveonly;
        // Without an end point read from group 10, the line is copied as it is.
        if (!lineEnds || !s_.mlhasend) continue;
        TStoredPoint& end = Add(s_.mlendx, s_.mlendy, s_.mlendz);
        if (!s_.mlhorizontal) {
            end.mode = 3;
            continue;
        }
        // For example, end (10,5) with direction (2,0) and length 3 adds (10,5) with mode 1 and
        // then (13,5) with mode 2.
        end.mode = 1;
        Add(s_.mlendx + dx * d, s_.mlendy + dy * d, s_.mlendz).mode = 2;
    }
    mlLines_.clear();
}

void TDxfReader::MLeaderFinish(tpoly& p) {
    // Type 0 draws no leader lines; the text and block details are kept.
    if (s_.mltype == 0) pts_.clear(); // invisible leaders
    // Type 2 turns each line into a sampled spline before the modes are cleared.
    if (s_.mltype == 2) MLeaderSplines();
    // The leader's end stays where a dogleg is drawn to it.
    std::size_t n = 0;
    for (TStoredPoint q : pts_) {
        // Without a dogleg, the mode-1 end points are dropped, so each line runs straight from its
        // last vertex to the dogleg's far end.
        if (q.mode == 1 && !s_.mldogleg) continue;
        q.mode = 0;
        pts_[n++] = q;
    }
    pts_.resize(n);
    if (!det_.hastext) det_.textstr.clear();
    // The reference width read at depth 1 is scaled by the context's scale.
    det_.refwidth *= s_.mlscale;
    // A direction from group 13, when given, overrides the rotation taken from group 42.
    if (s_.mltextangle) p.rotation = std::atan2(s_.mldiry, s_.mldirx) * 180 / pi;
    det_.blocksx = s_.mlbsx, det_.blocksy = s_.mlbsy;
}

// Rebuilds pts_ figure by figure; a figure runs from one moveonly point to the next. Each becomes
// a fit-point spline sampled at 40 points, with the arrow's tip kept in front as a moveonly point;
// a figure that cannot form a spline is copied without its mode-1 points.
void TDxfReader::MLeaderSplines() {
    // Each line a spline through its vertices and on to the dogleg's end (a spline has no
    // dogleg of its own): from the arrow's base along the arrow, reaching the end along the
    // dogleg (or along its last segment when attached above or below). The arrow's tip stays
    // the line's first point.
    std::vector<TStoredPoint> out;
    // A negative or non-finite arrow size counts as 0.
    const double size = std::isfinite(det_.arrowsize) ? std::max(0.0, det_.arrowsize) : 0;
    for (std::size_t a = 0; a < pts_.size();) {
        std::size_t b = a + 1;
        while (b < pts_.size() && !pts_[b].moveonly)
            ++b;
        std::vector<TXyz> fit;
        TXyz t1{0, 0, 0};
        for (std::size_t i = a; i < b; ++i) {
            const TStoredPoint& q = pts_[i];
            // The mode-1 end is not a fit point. When a mode-2 dogleg end follows it, the vector
            // between them is the end tangent.
            if (q.mode == 1) {
                if (i + 1 < b && pts_[i + 1].mode == 2)
                    t1 = {pts_[i + 1].x - q.x, pts_[i + 1].y - q.y, pts_[i + 1].z - q.z};
                continue;
            }
            // The mode-2 dogleg end is fitted, so the spline reaches the dogleg's end.
            fit.push_back({q.x, q.y, q.z});
        }
        const std::size_t m = fit.size();
        TNurbs curve;
        TXyz t0{0, 0, 0};
        // The start tangent is the first segment, and the first fit point moves along it by the
        // arrow size. For example, (0,0) to (4,3) with size 1 gives a new start of (0.8,0.6).
        if (m >= 2) {
            t0 = {fit[1].x - fit[0].x, fit[1].y - fit[0].y, fit[1].z - fit[0].z};
            const double len = std::sqrt(t0.x * t0.x + t0.y * t0.y + t0.z * t0.z);
            // A first segment no longer than the arrow produces no curve, so the figure falls back
            // to its straight points.
            if (len > size && std::isfinite(len)) {
                fit[0] = {fit[0].x + t0.x / len * size, fit[0].y + t0.y / len * size,
                          fit[0].z + t0.z / len * size};
                // Without a dogleg tangent, the last segment gives the end direction.
                if (t1.x == 0 && t1.y == 0 && t1.z == 0)
                    t1 = {fit[m - 1].x - fit[m - 2].x, fit[m - 1].y - fit[m - 2].y,
                          fit[m - 1].z - fit[m - 2].z};
                curve = CadFitPointSpline(fit, &t0, &t1);
            }
        }
        // The tip is the figure's original first point, unmoved, so the arrow still points at it.
        if (curve.Valid()) {
            TStoredPoint tip = pts_[a];
            tip.mode = 0;
            tip.moveonly = true;
            out.push_back(tip);
            constexpr int samples = 40;
            // Samples are evenly spaced in the curve's parameter, from Start to End inclusive.
            for (int i = 0; i < samples; ++i) {
                const TXyz q =
                    curve.At(curve.Start() + (curve.End() - curve.Start()) * i / (samples - 1));
                TStoredPoint s;
                s.x = q.x, s.y = q.y, s.z = q.z;
                out.push_back(s);
            }
        } else {
            // The fallback keeps mode-2 and mode-3 points but drops the mode-1 ends.
            for (std::size_t i = a; i < b; ++i)
                if (pts_[i].mode != 1) out.push_back(pts_[i]);
        }
        a = b;
    }
    pts_.swap(out);
}
