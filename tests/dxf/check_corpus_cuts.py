#!/usr/bin/python3
"""The cut path of `orvantis-cli dxf2gcode` on every corpus drawing against python3-ezdxf.

usage: check_corpus_cuts.py CLI CORPUS_DIR     (exit 77: python3-ezdxf is missing)

Each drawing ezdxf reads (ezdxf.readfile, else ezdxf.recover.readfile) is converted four
times: `default` and `--no-arcs`, each once in full and once "plain" (--no-dimensions
--no-hatches --no-solids --no-wipeouts). Each program runs through our own interpreter
(`orvantis-cli toolpath`) and is held against ezdxf's reading of the model space:

  cut     every point of ezdxf's geometry that the run must cut lies within ALLOW of a cut;
  extra   every point of every cutting move lies within ALLOW of geometry the run may cut.

What ezdxf's reading holds, by class ("must" = must be cut, "may" = may be cut):
  curve      LINE ARC CIRCLE ELLIPSE SPLINE LWPOLYLINE and 2D POLYLINE     must (all runs)
  hatch      HATCH boundary edges                                          must (full runs)
  dimension  the graphics of a DIMENSION's block (its lines, arcs, solids)  must (full runs)
  otherdimension  the same of ARC_DIMENSION and LARGE_RADIAL_DIMENSION      may (full runs)
  solid      SOLID and TRACE outlines                                      must (full runs)
  wipeout    WIPEOUT frames                                                must (full runs)
  leader     LEADER vertex paths                                           must (all runs)
  point, face3d, poly3d, mesh   POINTs (also those of dimensions), 3DFACE outlines, 3D polylines,
             polyface and polygon meshes                                   may (all runs)

Layers: an entity (also one inside a block) on a layer that is off (negative colour) or
frozen (flag 1) is left out, and so is an INSERT or DIMENSION on such a layer with all it
holds. Entities on layer "0" inside a block are judged by layer "0" itself: the CAD rule that
they follow the insert's layer is not modelled (nor by our converter).

Curves are flattened exactly, by ezdxf's own construction tools (ARC, CIRCLE, ELLIPSE, SPLINE,
bulges through ARC entities from `virtual_entities()`); Bezier paths are not used because
their own error (about 2.7e-4 of a radius) would eat the tolerance. Hatch edges are built the
way `ezdxf.path.from_hatch` builds them, but flattened exactly; the straight lines that
from_hatch adds to close gaps between edges are ezdxf's guess and are left out. Splines with
fit points only go through `fit_points_to_cad_cv`, with the file's end tangents where given.

The interpreter draws each G2/G3 as 99 chords; those chords are put back on their circle
(densified until they stand off it by less than FLATTEN), so every cut is compared with the
same tolerance whether it was written as an arc or as lines.

TOL is 0.01 drawing units, the converter's own default tolerance, for every drawing: the
converter's tolerance and the 4 written decimals are absolute, so a large drawing does not
earn a larger one. Only the grid cell and the sampling step along straight segments grow
with the drawing's total length (to bound the work); a gap in a cut shorter than that step
can go unseen.

Differences listed in corpus_cut_known_differences.txt (drawing, what, reason) are shown but
do not fail the check.
"""

import bisect
import logging
import math
import os
import subprocess
import sys
import tempfile
import time

try:
    import numpy as np
    import ezdxf
    from ezdxf import recover
    from ezdxf.entities import Ellipse, boundary_paths as bp
    from ezdxf.lldxf.const import DXFStructureError, DXFTypeError
    from ezdxf.math import NonUniformScalingError, InsertTransformationError
    from ezdxf.math import (BSpline, ConstructionArc, ConstructionEllipse, Vec3,
                            bulge_to_arc, estimate_tangents, fit_points_to_cad_cv)
except ImportError:
    print("python3-ezdxf is not installed (scripts/setup.sh tests installs it): check skipped")
    sys.exit(77)

logging.getLogger("ezdxf").setLevel(logging.ERROR)  # its repair messages are not ours to show

SAFE, DEPTH = -1.0, 1.0
TOL = 0.01
FLATTEN = 0.0005
# The tolerance, both flattenings (ezdxf's and our densified arcs) and the rounding of the
# written coordinates to 4 decimals.
ALLOW = TOL + 2 * FLATTEN + 1e-4
PLAIN = ["--no-dimensions", "--no-hatches", "--no-solids", "--no-wipeouts"]
MUST = {"full": {"curve", "hatch", "dimension", "solid", "wipeout", "leader"},
        "plain": {"curve", "leader"}}
MAY = {"full": MUST["full"] | {"point", "face3d", "poly3d", "mesh", "otherdimension"},
       "plain": MUST["plain"] | {"point", "face3d", "poly3d", "mesh"}}
DIMENSIONS = ("DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION")
MAX_DEPTH = 16  # nesting of inserts; deeper ones are cyclic or absurd


# --------------------------------------------------------------------------- ezdxf's reading

class Drawing:
    """ezdxf's geometry: polylines of (x, y) with a class and a source description each."""

    def __init__(self, doc):
        self.doc = doc
        self.lines = []   # (class, source, [(x, y), ...])
        self.notes = []
        self._hidden = {}

    def hidden(self, entity):
        try:
            name = entity.dxf.get("layer", "0")
        except Exception:  # an entity without a layer attribute (ACAD_TABLE in ezdxf)
            name = "0"
        key = name.lower()
        if key not in self._hidden:
            layer = None
            try:
                layer = self.doc.layers.get(name)
            except Exception:  # no such layer: drawn, as the layer table does not say otherwise
                pass
            self._hidden[key] = bool(layer is not None and (layer.is_off() or layer.is_frozen()))
        return self._hidden[key]

    def add(self, cls, source, pts):
        pts = [(float(p[0]), float(p[1])) for p in pts]
        if pts and all(math.isfinite(v) for p in pts for v in p):
            self.lines.append((cls, source, pts))

    def walk(self, entities, cls=None, where="", depth=0):
        for e in entities:
            try:
                self.entity(e, cls, where, depth)
            except Exception as ex:  # one entity ezdxf cannot explode: note it, go on
                self.notes.append("ezdxf cannot explode %s%s: %s: %s"
                                  % (where, describe(e), type(ex).__name__, ex))

    def explode(self, ins):
        """(class, label, entity) of a block reference's pieces, placed: ezdxf's virtual_entities(),
        exploded here only to know which pieces are a DIMENSION's graphics."""
        m = ins.matrix44()
        block = ins.block()
        if block is None:
            raise DXFStructureError("no block %r" % ins.dxf.name)
        for e in block:
            if e.dxftype() == "ATTDEF" or self.hidden(e):
                continue
            dim = "dimension" if e.dxftype() == "DIMENSION" else "otherdimension"
            cls, label = (dim, describe(e) + " > ") if e.dxftype() in DIMENSIONS else (None, "")
            try:
                pieces = [e.copy()]
                if hasattr(pieces[0], "remove_association"):
                    pieces[0].remove_association()
            except DXFTypeError:  # a DIMENSION: its pieces, as ezdxf gives them
                pieces = list(e.virtual_entities()) if hasattr(e, "virtual_entities") else []
            for piece in self.place(pieces, m):
                yield cls, label, piece

    def place(self, pieces, m):
        """ezdxf's transform step of virtual_block_reference_entities()."""
        for e in pieces:
            try:
                e.transform(m)
            except NotImplementedError:
                self.notes.append("ezdxf cannot place %s in a block reference" % e.dxftype())
            except NonUniformScalingError:
                if e.dxftype() in ("ARC", "CIRCLE"):
                    if abs(e.dxf.radius) > 1e-12:
                        yield Ellipse.from_arc(e).transform(m)
                elif e.dxftype() in ("LWPOLYLINE", "POLYLINE"):
                    yield from self.place(list(e.virtual_entities()), m)
                else:
                    self.notes.append("ezdxf cannot scale %s unevenly" % e.dxftype())
            except InsertTransformationError:
                yield from self.place(list(e.virtual_entities()), m)
            else:
                yield e

    def entity(self, e, cls, where, depth):
        if self.hidden(e):
            return
        kind = e.dxftype()
        src = where + describe(e)
        if kind == "INSERT":
            if depth >= MAX_DEPTH:
                return
            inserts = list(e.multi_insert()) if e.mcount > 1 else [e]
            for ins in inserts:
                for piece_cls, label, piece in self.explode(ins):
                    self.walk([piece], cls or piece_cls, src + " > " + label, depth + 1)
        elif kind in DIMENSIONS:
            # The kinds our reader does not take yet (arc and large radial dimensions) may be
            # cut, but need not be.
            dim = "dimension" if kind == "DIMENSION" else "otherdimension"
            self.walk(list(e.virtual_entities()), cls or dim, src + " > ", depth + 1)
        elif kind == "LINE":
            self.add(cls or "curve", src, [e.dxf.start, e.dxf.end])
        elif kind in ("ARC", "CIRCLE", "ELLIPSE"):
            self.add(cls or "curve", src, e.flattening(FLATTEN))
        elif kind == "SPLINE":
            self.add(cls or "curve", src, spline_curve(e).flattening(FLATTEN))
        elif kind == "LWPOLYLINE":
            self.walk(list(e.virtual_entities()), cls or "curve", src + " > ", depth)
        elif kind == "POLYLINE":
            if e.is_2d_polyline:
                self.walk(list(e.virtual_entities()), cls or "curve", src + " > ", depth)
            elif e.is_3d_polyline:
                self.add(cls or "poly3d", src, e.points())
            else:
                self.walk(list(e.virtual_entities()), cls or "mesh", src + " > ", depth)
        elif kind == "HATCH":
            for pts in hatch_edges(e):
                self.add(cls or "hatch", src, pts)
        elif kind in ("SOLID", "TRACE", "3DFACE"):
            v = e.wcs_vertices(close=True) if kind != "3DFACE" else face_vertices(e)
            self.add(cls or ("solid" if kind != "3DFACE" else "face3d"), src, v)
        elif kind == "WIPEOUT":
            self.add(cls or "wipeout", src, e.boundary_path_wcs())
        elif kind == "LEADER":
            self.add(cls or "leader", src, e.vertices)
        elif kind == "POINT":
            p = e.dxf.location
            self.add("point", src, [p, p])  # a point, also in a dimension: nothing to cut
        # TEXT, MTEXT, ATTRIB, IMAGE, VIEWPORT, RAY, XLINE, ...: never cut, and not allowed


def describe(e):
    h = e.dxf.get("handle")
    return "%s#%s" % (e.dxftype(), h) if h else e.dxftype()


def spline_curve(e):
    """The B-spline of a SPLINE; fit points only: the curve CAD programs draw through them."""
    if e.control_point_count():
        return e.construction_tool()
    points = Vec3.list(e.fit_points)
    start = e.dxf.get("start_tangent")
    end = e.dxf.get("end_tangent")
    tangents = None
    if start is not None or end is not None:
        # One tangent alone: ezdxf's estimate stands in for the other.
        est = estimate_tangents(points, method="5-points", normalize=False)
        tangents = [start if start is not None else est[0], end if end is not None else est[-1]]
    return fit_points_to_cad_cv(points, tangents=tangents)


def face_vertices(e):
    v = [Vec3(p) for p in e.wcs_vertices()]
    if len(v) == 4 and v[3].isclose(v[2]):
        v = v[:3]
    return v + v[:1]


def hatch_edges(hatch):
    """Each boundary edge of a HATCH, flattened exactly; ezdxf's from_hatch reading."""
    ocs = hatch.ocs()
    elevation = hatch.dxf.elevation.z
    extrusion = ocs.uz

    def wcs(v):
        return ocs.to_wcs(Vec3(v[0], v[1], elevation))

    def wcs_dir(v):
        return ocs.to_wcs(Vec3(v[0], v[1], 0))

    for path in hatch.paths:
        if isinstance(path, bp.PolylinePath):
            verts = list(path.vertices)
            if path.is_closed and len(verts) > 1:
                verts.append(verts[0])
            for (x0, y0, b), (x1, y1, _b) in zip(verts, verts[1:]):
                if abs(b) < 1e-6:  # as from_hatch: a tiny bulge is a straight line
                    yield [wcs((x0, y0)), wcs((x1, y1))]
                else:
                    c, a0, a1, r = bulge_to_arc((x0, y0), (x1, y1), b)
                    arc = ConstructionArc(c, r, math.degrees(a0), math.degrees(a1))
                    yield [wcs(p) for p in arc.flattening(FLATTEN)]
            continue
        for edge in path.edges:
            if isinstance(edge, bp.LineEdge):
                yield [wcs(edge.start), wcs(edge.end)]
            elif isinstance(edge, bp.ArcEdge):
                if abs(edge.radius) > 1e-12:
                    el = ConstructionEllipse.from_arc(
                        center=(edge.center[0], edge.center[1], elevation), radius=edge.radius,
                        extrusion=extrusion, start_angle=edge.start_angle,
                        end_angle=edge.end_angle)
                    yield list(el.flattening(FLATTEN))
            elif isinstance(edge, bp.EllipseEdge):
                if not (edge.major_axis[0] == 0 and edge.major_axis[1] == 0):
                    o = edge.construction_tool()
                    el = ConstructionEllipse(
                        center=wcs(o.center), major_axis=wcs_dir(o.major_axis), ratio=o.ratio,
                        extrusion=extrusion, start_param=o.start_param, end_param=o.end_param)
                    yield list(el.flattening(FLATTEN))
            elif isinstance(edge, bp.SplineEdge):
                if edge.control_points:
                    curve = BSpline([wcs(p) for p in edge.control_points], order=edge.degree + 1,
                                    knots=edge.knot_values,
                                    weights=edge.weights if edge.weights else None)
                elif edge.fit_points:
                    tangents = None
                    if edge.start_tangent and edge.end_tangent:
                        tangents = (wcs_dir(edge.start_tangent), wcs_dir(edge.end_tangent))
                    curve = fit_points_to_cad_cv([wcs(p) for p in edge.fit_points],
                                                 tangents=tangents)
                else:
                    continue
                yield list(curve.flattening(FLATTEN))


def read_drawing(path):
    """(ezdxf document, how) or (None, why)."""
    try:
        return ezdxf.readfile(path), "read"
    except Exception as first:
        try:
            doc, _auditor = recover.readfile(path)
            return doc, "recovered"
        except Exception as second:
            return None, "%s: %s / recover: %s: %s" % (type(first).__name__, first,
                                                       type(second).__name__, second)


# --------------------------------------------------------------------------- our program

def run_cli(args):
    """Runs the CLI; waits for it while it is being rebuilt (briefly missing or busy)."""
    for attempt in range(60):
        if os.path.exists(args[0]):
            try:
                return subprocess.run(args, capture_output=True)
            except OSError:  # replaced under us (text file busy)
                pass
        time.sleep(2)
    raise SystemExit("%s is missing" % args[0])


def cut_moves(cli, program):
    """Cutting moves as (x0, y0, x1, y1, line number); G2/G3 put back on their circles."""
    text = open(program, "rb").read()
    res = run_cli([cli, "toolpath", program])
    if res.returncode != 0:
        raise RuntimeError("toolpath failed: " + res.stderr.decode(errors="replace"))
    records = []
    for n, line in enumerate(res.stdout.decode().splitlines()):
        f = line.split()
        if n < 6:  # the axis cross
            continue
        records.append((int(f[0]), float(f[3]), float(f[4]), float(f[5])))
    moves, errors = [], []
    # Consecutive records of one block: one line, or the chords of one arc.
    groups = []
    for rec in records[1:]:
        if groups and groups[-1][0] == rec[0] and rec[0] >= 0:
            groups[-1][1].append(rec[1:])
        else:
            groups.append((rec[0], [rec[1:]]))
    prev = records[0][1:] if records else (0.0, 0.0, 0.0)
    starts = [0] + [i + 1 for i in range(len(text)) if text[i] == 10]
    for posvon, pts in groups:
        chain = [prev] + pts
        prev = pts[-1]
        end = text.find(b"\n", posvon) if posvon >= 0 else -1
        block = text[posvon:end].strip().upper() if posvon >= 0 else b""
        lineno = bisect.bisect_right(starts, posvon) if posvon >= 0 else 0
        rapid = block.startswith(b"G0") and not block[2:3].isdigit() or block.startswith(b"G00")
        xy = [(p[0], p[1]) for p in chain]
        # A chord of a small arc can be shorter than 0.001: the whole block's length counts.
        length = sum(math.hypot(a[0] - b[0], a[1] - b[1]) for a, b in zip(xy, xy[1:]))
        if length <= 1e-3:
            continue  # a plunge or a retract
        at_depth = all(abs(p[2] - DEPTH) < 1e-9 for p in chain)
        if rapid:
            if any(abs(p[2] - SAFE) > 1e-9 for p in chain):
                errors.append("line %d %s: rapid below the safe height" % (lineno, block.decode()))
            continue
        if not at_depth:
            errors.append("line %d %s: cutting move off the depth" % (lineno, block.decode()))
            continue
        # The interpreter starts an arc at the written start, a hair beside where the last
        # move ended: that step stays a straight line, the arc's own points are densified.
        xy = xy[:1] + densify_arc(xy[1:])
        for a, b in zip(xy, xy[1:]):
            moves.append((a[0], a[1], b[0], b[1], lineno))
    return moves, errors, text


def densify_arc(xy):
    """The points of one block; an arc's chords split until they stand off it < FLATTEN."""
    if len(xy) < 4:
        return xy
    c = circle_through(xy[0], xy[len(xy) // 3], xy[2 * len(xy) // 3])
    if c is None:
        return xy
    cx, cy, r = c
    if any(abs(math.hypot(x - cx, y - cy) - r) > 1e-6 * max(1.0, r) for x, y in xy):
        return xy
    out = [xy[0]]
    for (x0, y0), (x1, y1) in zip(xy, xy[1:]):
        a0 = math.atan2(y0 - cy, x0 - cx)
        a1 = math.atan2(y1 - cy, x1 - cx)
        da = (a1 - a0 + math.pi) % (2 * math.pi) - math.pi  # a chord spans < 180 degrees
        step = 2 * math.acos(max(-1.0, 1 - FLATTEN / r)) if r > FLATTEN else math.pi
        n = max(1, int(math.ceil(abs(da) / step)))
        for k in range(1, n):
            a = a0 + da * k / n
            out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        out.append((x1, y1))
    return out


def circle_through(a, b, c):
    ax, ay = a
    bx, by = b[0] - ax, b[1] - ay
    cx, cy = c[0] - ax, c[1] - ay
    d = 2 * (bx * cy - by * cx)
    if abs(d) < 1e-18:
        return None  # collinear: no arc
    ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d
    uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d
    return ax + ux, ay + uy, math.hypot(ux, uy)


# --------------------------------------------------------------------------- distances

class Index:
    """Segments in a hashed grid; nearest distance of many points at once (numpy)."""

    def __init__(self, segs, cell):
        self.segs = np.asarray(segs, dtype=float).reshape(-1, 4)
        self.cell = cell
        if not len(self.segs):
            self.keys = np.zeros(0, dtype=np.int64)
            self.ids = np.zeros(0, dtype=np.int64)
            return
        # Each segment goes into the cells of its points at steps of cell/2: a segment within
        # 0.75 cell of a point then has a sample in the point's cell or a neighbour.
        s = self.segs
        length = np.hypot(s[:, 2] - s[:, 0], s[:, 3] - s[:, 1])
        n = np.ceil(length / (cell / 2)).astype(np.int64) + 1
        ids = np.repeat(np.arange(len(s)), n)
        first = np.repeat(np.cumsum(n) - n, n)
        t = (np.arange(len(ids)) - first) / np.maximum(np.repeat(n, n) - 1, 1)
        x = s[ids, 0] + t * (s[ids, 2] - s[ids, 0])
        y = s[ids, 1] + t * (s[ids, 3] - s[ids, 1])
        keys = self.key(x, y)
        pairs = np.unique(np.stack([keys, ids], axis=1), axis=0)
        self.keys, self.ids = pairs[:, 0], pairs[:, 1]

    def key(self, x, y):
        return (np.floor(x / self.cell).astype(np.int64) << 32) + np.floor(y / self.cell).astype(np.int64)

    def distances(self, pts):
        """Distance of each point to the nearest segment; inf where none is within 0.75 cell."""
        pts = np.asarray(pts, dtype=float).reshape(-1, 2)
        out = np.full(len(pts), np.inf)
        if not len(self.keys) or not len(pts):
            return out
        for lo in range(0, len(pts), 20000):
            p = pts[lo:lo + 20000]
            kx = np.floor(p[:, 0] / self.cell).astype(np.int64)
            ky = np.floor(p[:, 1] / self.cell).astype(np.int64)
            near = np.stack([((kx + dx) << 32) + (ky + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)],
                            axis=1).ravel()
            start = np.searchsorted(self.keys, near, "left")
            count = np.searchsorted(self.keys, near, "right") - start
            total = int(count.sum())
            if total == 0:
                continue
            which = np.repeat(np.arange(len(near)) // 9, count)
            first = np.repeat(np.cumsum(count) - count, count)
            seg = self.ids[np.repeat(start, count) + np.arange(total) - first]
            d = seg_distances(p[which], self.segs[seg])
            per_point = np.bincount(which, minlength=len(p))
            has = per_point > 0
            offsets = (np.cumsum(per_point) - per_point)[has]
            best = np.full(len(p), np.inf)
            best[has] = np.minimum.reduceat(d, offsets)
            out[lo:lo + len(p)] = best
        return out


def seg_distances(p, s):
    ax, ay, bx, by = s[:, 0], s[:, 1], s[:, 2], s[:, 3]
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = np.where(ll > 0, ((p[:, 0] - ax) * dx + (p[:, 1] - ay) * dy) / np.where(ll > 0, ll, 1), 0.0)
    t = np.clip(t, 0.0, 1.0)
    return np.hypot(p[:, 0] - (ax + t * dx), p[:, 1] - (ay + t * dy))


def nearest_any(pts, segs):
    """Exact nearest distance, brute force: only for the few points a report shows."""
    segs = np.asarray(segs, dtype=float).reshape(-1, 4)
    if not len(segs):
        return [math.inf] * len(pts)
    out = []
    for x, y in pts:
        p = np.broadcast_to(np.array([x, y]), (len(segs), 2))
        out.append(float(seg_distances(p, segs).min()))
    return out


def polyline_segments(polylines):
    """(segments (N, 4), index of the polyline of each); a single point is a segment of 0."""
    segs, owner = [], []
    for i, line in enumerate(polylines):
        a = np.asarray(line, dtype=float).reshape(-1, 2)
        if len(a) == 1:
            a = np.vstack([a, a])
        segs.append(np.hstack([a[:-1], a[1:]]))
        owner.append(np.full(len(a) - 1, i))
    if not segs:
        return np.zeros((0, 4)), np.zeros(0, dtype=np.int64)
    return np.vstack(segs), np.concatenate(owner)


def samples(segs, step):
    """Points along segments, both ends and no more than `step` from each other; (points, segment of each)."""
    s = np.asarray(segs, dtype=float).reshape(-1, 4)
    length = np.hypot(s[:, 2] - s[:, 0], s[:, 3] - s[:, 1])
    n = np.maximum(np.ceil(length / step).astype(np.int64), 1) + 1
    seg = np.repeat(np.arange(len(s)), n)
    t = (np.arange(len(seg)) - np.repeat(np.cumsum(n) - n, n)) / np.repeat(n - 1, n)
    p = s[seg, :2] + (s[seg, 2:] - s[seg, :2]) * t[:, None]
    return p, seg


# --------------------------------------------------------------------------- one drawing

def convert(cli, dxf, extra, program):
    """(exit code, note) of dxf2gcode; a cut-off file is converted with --accept-truncated."""
    args = [cli, "dxf2gcode"] + extra + [dxf, "-o", program]
    if os.path.exists(program):
        os.remove(program)
    res = run_cli(args)
    if res.returncode == 6:
        res = run_cli(args[:2] + ["--accept-truncated"] + args[2:])
        return res.returncode, "cut off before its end (--accept-truncated)"
    return res.returncode, ""


def check_run(cli, dxf, drawing, arcs, scope, folder):
    """Differences of one run: list of (what, message)."""
    extra = ([] if arcs == "default" else ["--no-arcs"]) + (PLAIN if scope == "plain" else [])
    program = os.path.join(folder, "out.nc")
    code, note = convert(cli, dxf, extra, program)
    diffs = []
    if code == 2:
        return [("unreadable", "dxf2gcode cannot read the drawing (exit 2)")], note
    if code not in (0, 5):
        return [("failed", "dxf2gcode exit %d" % code)], note
    moves, errors, text = cut_moves(cli, program) if code == 0 else ([], [], b"")
    diffs += [("moves", e) for e in errors]

    must = [(cls, src, pts) for cls, src, pts in drawing.lines if cls in MUST[scope]]
    may_segs, _ = polyline_segments([pts for cls, _s, pts in drawing.lines if cls in MAY[scope]])
    cut_segs = np.asarray([m[:4] for m in moves], dtype=float).reshape(-1, 4)
    must_segs, must_owner = polyline_segments([pts for _c, _s, pts in must])

    total = float(np.hypot(may_segs[:, 2] - may_segs[:, 0], may_segs[:, 3] - may_segs[:, 1]).sum()
                  + np.hypot(cut_segs[:, 2] - cut_segs[:, 0], cut_segs[:, 3] - cut_segs[:, 1]).sum())
    # About 20000 cells along all lines: the work stays bounded on a large drawing.
    cell = max(4 * ALLOW, total / 20000)
    step = cell / 2

    # cut: ezdxf's points against our cuts.
    pts, seg = samples(must_segs, step)
    owner = must_owner[seg]
    d = Index(cut_segs, cell).distances(pts)
    bad = np.nonzero(d > ALLOW)[0]
    by_source = {}
    for i in bad:
        by_source.setdefault(int(owner[i]), []).append(i)
    for o, idx in by_source.items():
        cls, src = must[o][:2]
        show = idx[:: max(1, len(idx) // 50)][:50]
        far = nearest_any([tuple(pts[i]) for i in show], cut_segs)
        k = int(np.argmax(far))
        diffs.append(("missed:" + cls,
                      "%s: %d of %d points not cut, up to %.4g off, e.g. (%.4f %.4f)"
                      % (src, len(idx), int((owner == o).sum()), max(far),
                         pts[show[k]][0], pts[show[k]][1])))

    # extra: our cuts against ezdxf's points.
    cpts, cseg = samples(cut_segs, step)
    d = Index(may_segs, cell).distances(cpts)
    bad = np.nonzero(d > ALLOW)[0]
    by_line = {}
    for i in bad:
        by_line.setdefault(moves[int(cseg[i])][4], []).append(i)
    lines = text.split(b"\n")
    for lineno, idx in sorted(by_line.items()):
        show = idx[:: max(1, len(idx) // 50)][:50]
        far = nearest_any([tuple(cpts[i]) for i in show], may_segs)
        k = int(np.argmax(far))
        block = lines[lineno - 1].strip().decode(errors="replace")
        diffs.append(("extra:" + scope, "line %d %s: cut up to %.4g off the drawing, e.g. (%.4f %.4f)"
                      % (lineno, block, max(far), cpts[show[k]][0], cpts[show[k]][1])))
    return diffs, note


def known_differences(path):
    """{drawing: {what: reason}} from the list beside this script."""
    out = {}
    if not os.path.exists(path):
        return out
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        pieces = line.split(None, 2)
        if len(pieces) == 3:
            out.setdefault(pieces[0], {})[pieces[1]] = pieces[2]
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: check_corpus_cuts.py CLI CORPUS_DIR")
    cli, corpus = os.path.abspath(sys.argv[1]), sys.argv[2]
    known = known_differences(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                            "corpus_cut_known_differences.txt"))
    files = sorted(os.path.relpath(os.path.join(d, f), corpus)
                   for d, _dirs, names in os.walk(corpus) for f in names
                   if f.lower().endswith(".dxf"))
    failed, skipped, used, checked = [], [], set(), set()
    with tempfile.TemporaryDirectory() as folder:
        for rel in files:
            path = os.path.join(corpus, rel)
            doc, how = read_drawing(path)
            if doc is None:
                skipped.append((rel, how))
                continue
            checked.add(rel.replace(os.sep, "/"))
            drawing = Drawing(doc)
            drawing.walk(doc.modelspace())
            results = []
            for arcs in ("default", "--no-arcs"):
                for scope in ("full", "plain"):
                    diffs, note = check_run(cli, path, drawing, arcs, scope, folder)
                    results.append(("%s %s" % (arcs, scope), diffs, note))
            listed = known.get(rel.replace(os.sep, "/"), {})
            own = []
            shown = []
            for mode, diffs, note in results:
                for what, msg in diffs:
                    if what in listed:
                        used.add((rel, what))
                        shown.append("    known  %-17s %s  [%s]" % (mode, msg, listed[what]))
                    else:
                        own.append("    FAIL   %-17s %s" % (mode, msg))
            notes = sorted({n for _m, _d, n in results if n} | set(drawing.notes))
            status = "FAILED" if own else ("ok (known differences)" if shown else "ok")
            print("%-62s %-9s %s" % (rel, how, status))
            for n in notes:
                print("    note   " + n)
            kinds = {}
            for mode, diffs, _n in results:
                for what, _msg in diffs:
                    kinds.setdefault(what, []).append(mode)
            for what, modes in sorted(kinds.items()):
                print("    %-6s %-17s %d in %s" % ("known" if what in listed else "differs", what,
                                                   len(modes), ", ".join(sorted(set(modes)))))
            for line in (own[:40] + shown[:10]):
                print(line)
            if len(own) > 40:
                print("    ... and %d more" % (len(own) - 40))
            if own:
                failed.append(rel)
    for rel, why in skipped:
        print("%-62s skipped: ezdxf cannot read it (%s)" % (rel, why))
    for rel, whats in sorted(known.items()):
        for what in whats:
            if (rel, what) not in used and rel in checked:
                print("note: %s %s is listed as a known difference but no longer differs"
                      % (rel, what))
    print("%d drawings, %d checked, %d skipped, %d failed" % (
        len(files), len(files) - len(skipped), len(skipped), len(failed)))
    for rel in failed:
        print("FAILED: " + rel)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
