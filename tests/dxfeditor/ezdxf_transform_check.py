#!/usr/bin/python3
"""Outside check of the transformations of dxf-edit with ezdxf.

For each transformation a drawing of every object kind is made by dxf-edit, then transformed
by a second dxf-edit run; ezdxf reads both, and the geometry after must be the affine image
of the geometry before (lines, arcs, circles, ellipses, polylines with bulges, splines, text
insertion points); audit() must find no errors. Then every ASCII corpus file run through
dxf-edit with an empty script must come back byte for byte.

usage: ezdxf_transform_check.py ORVANTIS-CLI CORPUS-DIR   (exit 0 ok, 1 failure, 77 skip)"""
import math
import os
import subprocess
import sys
import tempfile

try:
    import ezdxf
    from ezdxf.math import Matrix44
except ImportError:
    print("SKIP: python3-ezdxf is not installed (apt-get install python3-ezdxf)")
    sys.exit(77)

cli, corpus = sys.argv[1], sys.argv[2]
failures = []

DRAWING = """line 1 2 5 3
circle 3 4 2
arc 0 0 2 2 4 0
polyline 0 0 0.5 , 4 0 , 4 4 -0.3 , 1 5
point 7 8
solid 0 0 1 0 1 1 0 2
text 2 1 0.5 Ab
"""
NEWER = """ellipse 1 1 3 1 0.5 0.5 4
ellipse -4 2 0 2 0.25
spline 0 0 , 1 2 , 3 1 , 5 4
"""

# name, script line, the map as a function of a point
def rot(cx, cy, deg):
    r = math.radians(deg)
    return lambda x, y: (cx + (x - cx) * math.cos(r) - (y - cy) * math.sin(r),
                         cy + (x - cx) * math.sin(r) + (y - cy) * math.cos(r))


def mirror(x1, y1, x2, y2):
    ux, uy = x2 - x1, y2 - y1
    l2 = ux * ux + uy * uy

    def f(x, y):
        dx, dy = x - x1, y - y1
        t = (dx * ux + dy * uy) / l2
        px, py = x1 + t * ux, y1 + t * uy
        return 2 * px - x, 2 * py - y
    return f


MAPS = [
    ("move", "move 2.5 -1", lambda x, y: (x + 2.5, y - 1)),
    ("copy", "copy 2.5 -1", lambda x, y: (x + 2.5, y - 1)),
    ("rotate", "rotate 1 2 30", rot(1, 2, 30)),
    ("scale", "scale 1 -1 2.5", lambda x, y: (1 + 2.5 * (x - 1), -1 + 2.5 * (y + 1))),
    ("mirror", "mirror 0 1 2 3", mirror(0, 1, 2, 3)),
]


def run(script_text, src, out):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(script_text)
        name = f.name
    try:
        args = [cli, "dxf-edit"] + ([src] if src else []) + [name, "-o", out]
        r = subprocess.run(args, capture_output=True, text=True)
        if r.returncode != 0:
            failures.append(f"dxf-edit {' '.join(args)}: {r.stderr.strip()}")
            return False
        return True
    finally:
        os.unlink(name)


def samples(e):
    """World points along the entity (ezdxf's own construction)."""
    t = e.dxftype()
    if t == "LINE":
        return [e.dxf.start, e.dxf.end]
    if t in ("CIRCLE", "ARC", "ELLIPSE", "SPLINE"):
        if t == "SPLINE":
            return list(e.construction_tool().approximate(64))
        if t == "ELLIPSE":
            return list(e.vertices(ezdxf.math.linspace(e.dxf.start_param, e.dxf.end_param
                                                       if e.dxf.end_param > e.dxf.start_param
                                                       else e.dxf.end_param + math.tau, 33)))
        return list(e.vertices(ezdxf.math.linspace(0, 360, 37))
                    if t == "CIRCLE" else e.flattening(0.001))
    if t in ("LWPOLYLINE", "POLYLINE"):
        from ezdxf import path
        return list(path.make_path(e).flattening(0.001))
    if t == "POINT":
        return [e.dxf.location]
    if t == "SOLID":
        return [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
    if t in ("TEXT", "MTEXT"):
        return [e.dxf.insert]
    return []


def seg_dist(p, q, r):
    dx, dy = r[0] - q[0], r[1] - q[1]
    l2 = dx * dx + dy * dy
    t = 0 if l2 == 0 else max(0, min(1, ((p[0] - q[0]) * dx + (p[1] - q[1]) * dy) / l2))
    return math.hypot(p[0] - q[0] - t * dx, p[1] - q[1] - t * dy)


def point_set_close(a, b, what):
    """Every point of a lies on the outline through the points of b."""
    for p in a:
        if len(b) == 1:
            best = math.hypot(p[0] - b[0][0], p[1] - b[0][1])
        else:
            best = min((seg_dist(p, b[i], b[i + 1]) for i in range(len(b) - 1)), default=1e9)
        if best > 2e-3:
            failures.append(f"{what}: ({p[0]:.6f}, {p[1]:.6f}) has no image (off by {best})")
            return


def check_map(template, name, line, f):
    with tempfile.TemporaryDirectory() as d:
        before, after = os.path.join(d, "before.dxf"), os.path.join(d, "after.dxf")
        text = f"new {template}\n" + DRAWING + (NEWER if template == "1" else "")
        if not run(text, None, before):
            return
        if not run(f"select all\n{line}\n", before, after):
            return
        a, b = ezdxf.readfile(before), ezdxf.readfile(after)
        auditor = b.audit()
        if auditor.has_errors:
            failures.append(f"{name} ({template}): audit errors {[str(e.message) for e in auditor.errors]}")
        ea, eb = list(a.modelspace()), list(b.modelspace())
        if name == "copy":
            if len(eb) != 2 * len(ea):
                failures.append(f"copy ({template}): {len(eb)} entities, not {2 * len(ea)}")
                return
            eb = eb[len(ea):]
        if len(ea) != len(eb):
            failures.append(f"{name} ({template}): {len(eb)} entities, not {len(ea)}")
            return
        for x, y in zip(ea, eb):
            what = f"{name} ({template}) {x.dxftype()}"
            if x.dxftype() != y.dxftype():
                failures.append(f"{what}: became {y.dxftype()}")
                continue
            img = [f(p[0], p[1]) for p in samples(x)]
            point_set_close(img, samples(y), what)


for template in ("0", "1"):
    for name, line, f in MAPS:
        check_map(template, name, line, f)

# Saving an untouched drawing gives its bytes back.
count = 0
with tempfile.TemporaryDirectory() as d:
    empty = os.path.join(d, "empty.txt")
    open(empty, "w").close()
    for root, _, files in os.walk(corpus):
        for n in sorted(files):
            if not n.lower().endswith(".dxf"):
                continue
            src = os.path.join(root, n)
            data = open(src, "rb").read()
            if data.startswith(b"AutoCAD Binary DXF"):
                continue
            try:
                data.decode("ascii")
            except UnicodeDecodeError:
                continue
            out = os.path.join(d, "out.dxf")
            r = subprocess.run([cli, "dxf-edit", src, empty, "-o", out], capture_output=True)
            count += 1
            if r.returncode != 0:
                failures.append(f"{n}: dxf-edit failed: {r.stderr.decode(errors='replace')}")
            elif open(out, "rb").read() != data:
                failures.append(f"{n}: saved bytes differ")

if failures:
    for f in failures:
        print("FAIL:", f)
    sys.exit(1)
print(f"every transformation is the affine image under ezdxf; {count} ASCII corpus files "
      "saved byte for byte")
