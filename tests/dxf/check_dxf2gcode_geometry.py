#!/usr/bin/python3
"""The cut path of `orvantis-cli dxf2gcode` against python3-ezdxf's own flattening.

usage: check_dxf2gcode_geometry.py CLI            (exit 77: python3-ezdxf is missing)

Test drawings are made here with ezdxf: lines, arcs across 0 degrees, bulged polylines,
ellipses, splines (control points, and fit points only), rotated and scaled nested block
inserts and arcs with the extrusion (0, 0, -1). Each is converted (default, --no-arcs,
--relative); the program runs through our own interpreter (`orvantis-cli toolpath`), and:
  - every cutting move lies on the drawing (its ends within 0.01, its middle within 0.01 plus
    the chord error of a chord of that length),
  - every drawn curve is cut (each point of ezdxf's flattening lies within 0.01 plus the chord
    error of the nearest cutting move),
  - no rapid move runs below the safe height.
"""

import math
import os
import subprocess
import sys
import tempfile

try:
    import ezdxf
    from ezdxf import path as ezpath
    from ezdxf.math import bspline
except ImportError:
    print("python3-ezdxf is not installed (scripts/setup.sh tests installs it): check skipped")
    sys.exit(77)

SAFE, DEPTH = -1.0, 1.0
TOL = 0.01
FLATTEN = 0.0005
# A chord of length L of an arc cut in at least 50 chords a turn stands off the curve by at
# most L * tan(7.2 deg / 4) / 2.
CHORD = math.tan(math.radians(7.2) / 4) / 2


def drawings():
    """name -> ezdxf document."""
    out = {}

    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_line((0, 0), (40, 10))
    msp.add_line((40, 10), (40, 30))
    msp.add_arc((60, 20), 10, 300, 60)  # across 0 degrees
    msp.add_circle((100, 20), 7.5)
    msp.add_lwpolyline([(0, 50, 0), (20, 50, 0.5), (30, 60, -1), (50, 60, 0), (50, 80, 0.3)],
                       format="xyb")
    msp.add_lwpolyline([(70, 50, 1), (90, 50, 1)], format="xyb", close=True)
    out["lines-arcs-bulges"] = doc

    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_ellipse((0, 0), major_axis=(20, 5), ratio=0.4)
    msp.add_ellipse((60, 0), major_axis=(0, 15), ratio=0.5, start_param=0.3, end_param=4.0)
    msp.add_open_spline([(0, 40), (10, 60), (30, 30), (50, 55), (70, 40)], degree=3)
    spline = msp.add_spline(fit_points=[(0, 80), (15, 95), (35, 75), (60, 90), (80, 80)])
    spline.dxf.degree = 3
    out["ellipses-splines"] = doc

    doc = ezdxf.new("R2010")
    inner = doc.blocks.new("INNER", base_point=(1, 1))
    inner.add_line((1, 1), (11, 1))
    inner.add_arc((11, 6), 5, 270, 90)
    inner.add_circle((5, 5), 2)
    outer = doc.blocks.new("OUTER")
    outer.add_blockref("INNER", (0, 0), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2})
    outer.add_blockref("INNER", (30, 0), dxfattribs={"rotation": -45})
    outer.add_line((0, -5), (40, -5))
    msp = doc.modelspace()
    msp.add_blockref("OUTER", (10, 10), dxfattribs={"rotation": 15, "xscale": 1.5, "yscale": 1.5})
    msp.add_blockref("OUTER", (120, 10), dxfattribs={"rotation": 90})
    out["nested-inserts"] = doc

    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_arc((10, 10), 8, 20, 160, dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_arc((40, 10), 5, 300, 45, dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_circle((70, 10), 6, dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_lwpolyline([(0, 30, 0.4), (20, 30, 0), (20, 40, 0)], format="xyb",
                       dxfattribs={"extrusion": (0, 0, -1)})
    out["mirrored-arcs"] = doc
    return out


def flatten(doc):
    """The drawing as polylines (lists of (x, y)), ezdxf's own flattening."""
    lines = []

    def add(entity):
        kind = entity.dxftype()
        if kind == "INSERT":
            for e in entity.virtual_entities():
                add(e)
            return
        if kind not in ("LINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "LWPOLYLINE", "POLYLINE"):
            return
        if kind == "SPLINE" and entity.dxf.n_control_points == 0:
            # Fit points only: the curve CAD programs draw through them.
            curve = bspline.fit_points_to_cad_cv(ezdxf.math.Vec3.list(entity.fit_points))
            pts = [(v.x, v.y) for v in curve.flattening(FLATTEN)]
        elif kind in ("ARC", "CIRCLE", "ELLIPSE", "SPLINE"):
            # The exact curve: a path would approximate it by Bezier curves first, whose own
            # error counts against the tolerance.
            pts = [(v.x, v.y) for v in entity.flattening(FLATTEN)]
        else:
            p = ezpath.make_path(entity)
            pts = [(v.x, v.y) for v in p.flattening(distance=FLATTEN)]
        if len(pts) >= 2:
            lines.append(pts)

    for e in doc.modelspace():
        add(e)
    return lines


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


class Segments:
    """Segments in a grid, for nearest-distance queries."""

    def __init__(self, segs, cell=2.0):
        self.segs = segs
        self.cell = cell
        self.grid = {}
        for i, (ax, ay, bx, by, *_rest) in enumerate(segs):
            for cx in range(int(math.floor(min(ax, bx) / cell)), int(math.floor(max(ax, bx) / cell)) + 1):
                for cy in range(int(math.floor(min(ay, by) / cell)), int(math.floor(max(ay, by) / cell)) + 1):
                    self.grid.setdefault((cx, cy), []).append(i)

    def near(self, x, y, reach):
        """(distance, index) of the nearest segment within about `reach`."""
        best = (math.inf, -1)
        r = int(math.ceil(reach / self.cell)) + 1
        cx, cy = int(math.floor(x / self.cell)), int(math.floor(y / self.cell))
        for gx in range(cx - r, cx + r + 1):
            for gy in range(cy - r, cy + r + 1):
                for i in self.grid.get((gx, gy), ()):
                    ax, ay, bx, by = self.segs[i][:4]
                    d = seg_dist(x, y, ax, ay, bx, by)
                    if d < best[0]:
                        best = (d, i)
        return best


def toolpath(cli, program):
    """The interpreter's records as (kind, x0, y0, z0, x1, y1, z1); kind 'G0' or 'cut'."""
    text = open(program, "rb").read()
    out = subprocess.run([cli, "toolpath", program], check=True, capture_output=True).stdout
    moves = []
    prev = None
    for n, line in enumerate(out.decode().splitlines()):
        f = line.split()
        posvon = int(f[0])
        x, y, z = float(f[3]), float(f[4]), float(f[5])
        if n < 7:  # the axis cross and the start point
            prev = (x, y, z) if n == 6 else prev
            continue
        block = text[posvon:text.find(b"\n", posvon)].strip().upper() if posvon >= 0 else b""
        kind = "G0" if block.startswith(b"G0") and not block[2:3].isdigit() else "cut"
        if block.startswith(b"G00"):
            kind = "G0"
        if prev is not None:
            moves.append((kind, prev[0], prev[1], prev[2], x, y, z))
        prev = (x, y, z)
    return moves


def check(cli, name, doc, mode, folder):
    dxf = os.path.join(folder, name + ".dxf")
    doc.saveas(dxf)
    program = os.path.join(folder, name + "-" + mode.strip("-") + ".nc")
    args = [cli, "dxf2gcode"] + ([mode] if mode != "default" else []) + [dxf, "-o", program]
    subprocess.run(args, check=True)
    moves = toolpath(cli, program)
    drawing = flatten(doc)
    dsegs = [(a[0], a[1], b[0], b[1]) for pts in drawing for a, b in zip(pts, pts[1:])]
    dgrid = Segments(dsegs)
    errors = []
    cuts = []
    for kind, x0, y0, z0, x1, y1, z1 in moves:
        # The interpreter ends an arc on its circle, a hair beside the written end point: a
        # move of less than 0.001 is a retract or a plunge, not a travel.
        moved = math.hypot(x1 - x0, y1 - y0) > 1e-3
        if kind == "G0":
            if moved and (abs(z0 - SAFE) > 1e-9 or abs(z1 - SAFE) > 1e-9):
                errors.append("rapid below the safe height: (%g %g %g) -> (%g %g %g)" % (x0, y0, z0, x1, y1, z1))
            continue
        if not moved:
            continue  # a plunge
        if abs(z0 - DEPTH) > 1e-9 or abs(z1 - DEPTH) > 1e-9:
            errors.append("cutting move off the depth: z %g -> %g" % (z0, z1))
            continue
        length = math.hypot(x1 - x0, y1 - y0)
        for (px, py, tol) in ((x0, y0, TOL), (x1, y1, TOL),
                              ((x0 + x1) / 2, (y0 + y1) / 2, TOL + CHORD * length)):
            d, _ = dgrid.near(px, py, tol + FLATTEN)
            if d > tol + FLATTEN:
                errors.append("cut (%g %g)-(%g %g) leaves the drawing by %g at (%g %g)" % (x0, y0, x1, y1, d, px, py))
                break
        mid = dgrid.near((x0 + x1) / 2, (y0 + y1) / 2, TOL + CHORD * length + FLATTEN)[0]
        cuts.append((x0, y0, x1, y1, min(mid, CHORD * length)))
    cgrid = Segments(cuts)
    missed = 0
    for pts in drawing:
        for (px, py) in pts:
            d, i = cgrid.near(px, py, 1.0)
            tol = TOL + FLATTEN + (cuts[i][4] if i >= 0 else 0)
            if d > tol:
                missed += 1
                if missed <= 5:
                    errors.append("drawing point (%g %g) not cut (nearest cut %g away)" % (px, py, d))
    print("%-20s %-9s %6d moves %6d cuts  %s" % (name, mode, len(moves), len(cuts), "ok" if not errors else "FAILED"))
    for e in errors[:10]:
        print("    " + e)
    return not errors


def main():
    cli = sys.argv[1]
    ok = True
    with tempfile.TemporaryDirectory() as folder:
        for name, doc in drawings().items():
            for mode in ("default", "--no-arcs", "--relative"):
                ok = check(cli, name, doc, mode, folder) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
