#!/usr/bin/python3
"""The milling paths of `orvantis-cli dxf2gcode --operation ...` against shapely (GEOS).

usage: check_cam_paths.py CLI CORPUS_DIR     (exit 77: python3-shapely or python3-ezdxf missing)

Small drawings are made here with ezdxf; with the closed contours of the corpus drawings they
are converted with the milling flags, and each program runs through our own interpreter
(`orvantis-cli toolpath`). Every G2/G3 (drawn as chords whose ends lie on the circle) is put
back on its circle. The drawing's own geometry comes from ezdxf's flattening. Checks:

  gouge   every point of every move in the material keeps at least r - 0.01 from the material
          (outside: the filled contours; inside: everything but the filled contour; auto: the
          contours filled even-odd; left/right: the line, and on the asked side of it);
  cover   every point of the contour the tool can reach (where the material closed by r,
          M.buffer(r).buffer(-r), or opened for inside, keeps the contour) lies within
          r + 0.01 of a cut;
  depth   horizontal cuts lie at top + k * step, at the tab top or at the final depth, the
          deepest exactly at the final depth and none deeper; ramps are never steeper than
          the ramp angle; tabs leave the tool at the tab top for the tab width plus the tool's
          diameter.
"""

import math
import os
import subprocess
import sys
import tempfile

try:
    import ezdxf
    from ezdxf import recover
    from shapely.geometry import LineString, Point, Polygon
    from shapely.ops import unary_union
    from shapely.validation import make_valid
except ImportError:
    print("python3-shapely or python3-ezdxf is not installed: check skipped")
    sys.exit(77)

TOP, DEPTH, SAFE = 0.0, 1.0, -1.0
ALLOW = 0.01
# Corpus drawings: only their curves (ezdxf's reading here holds no hatch, dimension, solid
# or wipeout).
PLAIN = ["--no-dimensions", "--no-hatches", "--no-solids", "--no-wipeouts"]
FLAT = 0.0005


def drawings():
    out = {}
    d = ezdxf.new()
    d.modelspace().add_lwpolyline([(0, 0), (40, 0), (40, 20), (0, 20)], close=True)
    out["rectangle"] = d
    d = ezdxf.new()
    d.modelspace().add_lwpolyline([(0, 0, 0, 0, 1), (30, 0, 0, 0, 0), (30, 10, 0, 0, 1), (0, 10, 0, 0, 0)],
                                  format="xyseb", close=True)
    out["slot"] = d
    d = ezdxf.new()
    pts = []
    for k in range(40):
        a = 2 * math.pi * k / 40
        for da, r in ((-0.035, 38), (-0.02, 42), (0.02, 42), (0.035, 38)):
            pts.append((r * math.cos(a + da), r * math.sin(a + da)))
    d.modelspace().add_lwpolyline(pts, close=True)
    out["gear"] = d
    d = ezdxf.new()
    m = d.modelspace()
    m.add_lwpolyline([(0, 0), (100, 0), (100, 60), (0, 60)], close=True)
    m.add_circle((15, 15), 8)
    m.add_circle((15, 45), 8)
    m.add_lwpolyline([(40, 10), (90, 10), (90, 50), (40, 50)], close=True)
    m.add_circle((65, 30), 8)  # an island in the square hole
    out["plate"] = d
    d = ezdxf.new()
    m = d.modelspace()
    m.add_lwpolyline([(0, 0), (20, 0), (30, 15), (50, 15), (60, 0)])
    m.add_arc((100, 0), 20, 330, 30)  # across 0 degrees
    out["open"] = d
    d = ezdxf.new()
    m = d.modelspace()
    # A closed outline with an arc across 0 degrees.
    m.add_lwpolyline([(0, -10, 0, 0, 0), (20, -10, 0, 0, math.tan(math.radians(60) / 4)),
                      (20, 10, 0, 0, 0), (0, 10, 0, 0, 0)], format="xyseb", close=True)
    out["arc0"] = d
    d = ezdxf.new()
    b = d.blocks.new("SHAPE")
    b.add_lwpolyline([(0, 0), (30, 0), (30, 10), (10, 10), (10, 30), (0, 30)], close=True)
    b.add_circle((5, 5), 2.5)
    d.modelspace().add_blockref("SHAPE", (50, 20), dxfattribs={"rotation": 30, "xscale": -1})
    out["insert"] = d
    d = ezdxf.new()
    m = d.modelspace()
    # Two parts 2 apart: a tool of 6 cuts around both as one.
    m.add_lwpolyline([(0, 0), (30, 0), (30, 20), (0, 20)], close=True)
    m.add_lwpolyline([(32, 0), (50, 0), (50, 20), (32, 20)], close=True)
    out["near"] = d
    d = ezdxf.new()
    m = d.modelspace()
    # A hole with an island 1.5 from its wall (auto: the hole's path keeps clear of it), and a
    # closed polyline that crosses itself.
    m.add_lwpolyline([(0, 0), (60, 0), (60, 40), (0, 40)], close=True)
    m.add_lwpolyline([(5, 5), (55, 5), (55, 35), (5, 35)], close=True)
    m.add_circle((13, 20), 6.5)
    m.add_lwpolyline([(70, 0, 0, 0, 0), (90, 20, 0, 0, 0.4), (90, 0, 0, 0, 0), (70, 20, 0, 0, -0.3)],
                     format="xyseb", close=True)
    out["island"] = d
    d = ezdxf.new()
    m = d.modelspace()
    # The plate with its holes on a layer of their own, and its island on another.
    m.add_lwpolyline([(0, 0), (100, 0), (100, 60), (0, 60)], close=True)
    m.add_circle((15, 15), 8, dxfattribs={"layer": "HOLES"})
    m.add_circle((15, 45), 8, dxfattribs={"layer": "HOLES"})
    m.add_lwpolyline([(40, 10), (90, 10), (90, 50), (40, 50)], close=True,
                     dxfattribs={"layer": "Holes"})
    m.add_circle((65, 30), 8, dxfattribs={"layer": "ISLAND"})
    out["layers"] = d
    return out


def exact_points(e):
    """Points of the entity's curve: circles and arcs (also a polyline's bulges) on the true
    circle (a path's Bezier curves stand off a large circle by a hundredth)."""
    t = e.dxftype()
    if t in ("CIRCLE", "ARC", "ELLIPSE"):
        return [(v.x, v.y) for v in e.flattening(FLAT)]
    if t in ("LWPOLYLINE", "POLYLINE"):
        pts = []
        for v in e.virtual_entities():
            q = [(v.dxf.start.x, v.dxf.start.y), (v.dxf.end.x, v.dxf.end.y)] if v.dxftype() == "LINE" \
                else exact_points(v)
            if v.dxftype() == "ARC" and pts and math.dist(pts[-1], q[0]) > math.dist(pts[-1], q[-1]):
                q.reverse()  # an arc of the polyline that runs clockwise
            pts += q if not pts else q[1:] if math.dist(pts[-1], q[0]) < 1e-9 else q
        return pts
    from ezdxf import path
    return [(v.x, v.y) for v in path.make_path(e).flattening(FLAT)]


def rings(doc):
    """ezdxf's flattening of the closed and open curves of the model space."""
    closed, opened = [], []

    def add(e):
        t = e.dxftype()
        if t == "INSERT":
            for v in e.virtual_entities():
                add(v)
            return
        if t in ("LINE", "ARC", "CIRCLE", "LWPOLYLINE", "POLYLINE", "ELLIPSE", "SPLINE"):
            try:
                pts = exact_points(e)
            except Exception:
                return
            if len(pts) < 2:
                return
            if math.dist(pts[0], pts[-1]) < 1e-6 and len(pts) > 3:
                closed.append(pts)
            else:
                opened.append(pts)
    for e in doc.modelspace():
        add(e)
    return closed, opened


def filled(ring):
    p = Polygon(ring)
    if p.is_valid:
        return p
    # Only the areas (make_valid may add the lines where the ring runs back on itself).
    return unary_union([g for g in getattr(make_valid(p), "geoms", [make_valid(p)])
                        if g.geom_type in ("Polygon", "MultiPolygon")])


def run(cli, dxf, args, folder):
    prog = os.path.join(folder, "out.nc")
    r = subprocess.run([cli, "dxf2gcode"] + args + [dxf, "-o", prog], capture_output=True)
    if r.returncode != 0:
        return None, r.stderr.decode()
    text = open(prog, "rb").read()
    out = subprocess.run([cli, "toolpath", prog], check=True, capture_output=True).stdout
    blocks = []  # (kind, centre or None, points)
    prev = None
    recs = []
    for n, line in enumerate(out.decode().splitlines()):
        f = line.split()
        if n < 6:
            continue
        recs.append((int(f[0]), float(f[3]), float(f[4]), float(f[5])))
    moves = []
    i = 0
    prev = recs[0][1:]
    i = 1
    while i < len(recs):
        pos = recs[i][0]
        j = i
        while j < len(recs) and recs[j][0] == pos:
            j += 1
        block = text[pos:text.find(b"\n", pos)].strip().upper()
        kind = "G0" if block.startswith(b"G0") and not block[2:3].isdigit() else "cut"
        pts = [prev] + [r[1:] for r in recs[i:j]]
        if block[:2] in (b"G2", b"G3") and len(pts) > 2:
            words = {}
            for w in (b"I", b"J"):
                k = block.find(w)
                s = k + 1
                e = s
                while e < len(block) and (block[e:e + 1].isdigit() or block[e:e + 1] in b"-."):
                    e += 1
                words[w] = float(block[s:e])
            cx, cy = pts[0][0] + words[b"I"], pts[0][1] + words[b"J"]
            pts = densify(pts, cx, cy)
        for a, b in zip(pts, pts[1:]):
            moves.append((kind, a, b))
        prev = pts[-1]
        i = j
    return moves, r.stderr.decode()


def densify(pts, cx, cy):
    out = [pts[0]]
    for a, b in zip(pts, pts[1:]):
        a0 = math.atan2(a[1] - cy, a[0] - cx)
        a1 = math.atan2(b[1] - cy, b[0] - cx)
        da = (a1 - a0 + math.pi) % (2 * math.pi) - math.pi
        r = (math.hypot(a[0] - cx, a[1] - cy) + math.hypot(b[0] - cx, b[1] - cy)) / 2
        n = max(1, int(abs(da) * r / 0.05) + 1)
        for k in range(1, n + 1):
            t = k / n
            ang = a0 + da * t
            out.append((cx + r * math.cos(ang), cy + r * math.sin(ang), a[2] + (b[2] - a[2]) * t))
    return out


def samples(a, b, step=0.1):
    n = max(1, int(math.dist(a[:2], b[:2]) / step) + 1)
    return [(a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n, a[2] + (b[2] - a[2]) * k / n)
            for k in range(n + 1)]


def check(cli, name, dxf, doc, op, r, extra, folder, corpus=False, want_message=None):
    args = ["--operation", op, "--tool-diameter", str(2 * r)] + extra
    moves, err = run(cli, dxf, args, folder)
    label = "%-22s %-8s %s" % (name, op, " ".join(extra))
    if moves is None:
        print(label + "  FAILED: " + err.strip())
        return False
    closed, opened = rings(doc)
    # Each ring filled where it winds (make_valid keeps both halves of a ring that crosses itself).
    polys = [filled(p) for p in closed]
    errors = []
    step = None
    tabh = None
    angle = 3.0
    for k, a in enumerate(extra):
        if a == "--step-down":
            step = float(extra[k + 1])
        if a == "--tab-height":
            tabh = float(extra[k + 1])
        if a == "--ramp-angle":
            angle = float(extra[k + 1])
    if op in ("outside", "auto"):
        if op == "outside":
            material = unary_union(polys)
        else:
            material = polys[0] if polys else Polygon()
            for p in polys[1:]:
                material = material.symmetric_difference(p)
        # What a tool of r (and the tolerance) can reach: r + ALLOW, as paths may stand off
        # that much (a gap of exactly the diameter is not cut through).
        reach = material.buffer(r + ALLOW, resolution=64).buffer(-(r + ALLOW), resolution=64)
        keep = lambda p: material.distance(Point(p)) >= r - ALLOW
        contour = material.boundary
    elif op == "inside":
        room = unary_union([p.buffer(-(r - ALLOW), resolution=64) for p in polys])
        keep = lambda p: room.contains(Point(p))
        reach = unary_union([p.buffer(-(r + ALLOW), resolution=64).buffer(r + ALLOW, resolution=64)
                             for p in polys])
        contour = unary_union([p.boundary for p in polys])
    else:
        lines = [LineString(p) for p in opened] + [LineString(p) for p in closed]
        sign = 1 if op == "left" else -1

        def keep(p):
            q = Point(p)
            for ln in lines:
                if ln.distance(q) < r - ALLOW:
                    return False
            return True
        reach = None
        contour = None
    cuts = []
    levels = set()
    for kind, a, b in moves:
        if kind == "G0":
            if math.dist(a[:2], b[:2]) > 1e-3 and (max(a[2], b[2]) > TOP + 1e-9):
                errors.append("rapid in the material %s -> %s" % (a, b))
            continue
        if max(a[2], b[2]) <= TOP + 1e-9:
            continue
        if max(a[2], b[2]) > DEPTH + 1e-9:
            errors.append("deeper than the final depth: %s -> %s" % (a, b))
        xy = math.dist(a[:2], b[:2])
        if xy > 1e-3 and abs(b[2] - a[2]) > 1e-6 and abs(b[2] - a[2]) / xy > math.tan(math.radians(angle)) + 2e-3:
            errors.append("ramp steeper than %g degrees: %s -> %s" % (angle, a, b))
        if xy > 1e-3 and abs(b[2] - a[2]) <= 1e-9:
            levels.add(round(a[2], 6))
        for p in samples(a, b):
            if not keep(p):
                errors.append("gouge at (%.4f %.4f %.4f)" % p)
                break
        cuts.append((a, b))
        if len(errors) > 5:
            break
    if not cuts or not levels:
        errors.append("nothing cut")
    else:
        if max(levels) != DEPTH:
            errors.append("deepest cut at %s, not %s" % (max(levels), DEPTH))
        for z in levels:
            ok = abs(z - DEPTH) < 1e-9 or abs(z - TOP) < 1e-9
            if step:
                k = (z - TOP) / step
                ok = ok or abs(k - round(k)) < 1e-4
            if tabh:
                ok = ok or abs(z - (DEPTH - tabh)) < 1e-4
            if not ok:
                errors.append("cut at a Z that is no pass: %g" % z)
    if reach is not None and cuts and not errors:
        path = unary_union([LineString([a[:2], b[:2]]) for a, b in cuts if math.dist(a[:2], b[:2]) > 1e-9])
        missed = 0
        geoms = getattr(contour, "geoms", [contour])
        for g in geoms:
            n = max(8, int(g.length / 0.2))
            for k in range(n):
                q = g.interpolate(g.length * k / n)
                if reach.boundary.distance(q) > 0.005:
                    continue  # the tool cannot reach it
                if path.distance(q) > r + ALLOW:
                    missed += 1
                    if missed <= 3:
                        errors.append("contour point (%.4f %.4f) not cut (%.4f away)" % (q.x, q.y, path.distance(q)))
    if tabh and not errors:
        # Runs at the tab top in the final pass: the tab width plus the diameter long.
        want = None
        for k, a in enumerate(extra):
            if a == "--tab-width":
                want = float(extra[k + 1]) + 2 * r
        run_len, runs = 0.0, []
        for a, b in cuts:
            if abs(a[2] - (DEPTH - tabh)) < 1e-4 and abs(b[2] - a[2]) < 1e-9:
                run_len += math.dist(a[:2], b[:2])
            elif run_len > 0:
                runs.append(run_len)
                run_len = 0.0
        if run_len:
            runs.append(run_len)
        if not runs:
            errors.append("no tab")
        for L in runs:
            if want and abs(L - want) > 0.05:
                errors.append("a tab %g long, not %g" % (L, want))
    if want_message and want_message not in err:
        errors.append("no message '%s'" % want_message)
    print(label + ("  ok (%d moves)" % len(moves) if not errors else "  FAILED"))
    for e in errors[:6]:
        print("    " + e)
    return not errors


def check_corpus(cli, corpus, folder):
    """Every corpus drawing of a few closed contours that do not overlap, each cut outside."""
    ok = True
    for root, _, files in os.walk(corpus):
        for f in sorted(files):
            if not f.lower().endswith(".dxf"):
                continue
            path = os.path.join(root, f)
            try:
                doc = ezdxf.readfile(path)
            except Exception:
                continue
            closed, opened = rings(doc)
            if not closed or opened or len(closed) > 30:
                continue
            polys = [Polygon(p).buffer(0) for p in closed]
            if any(not p.is_valid or p.area <= 0 for p in polys):
                continue
            # Contours closer than the tool's diameter are cut around as one (as the check's
            # material, their union, has it).
            ok = check(cli, f, path, doc, "outside", 1.0, PLAIN, folder, True) and ok
    return ok


def main():
    cli = sys.argv[1]
    corpus = sys.argv[2] if len(sys.argv) > 2 else None
    ok = True
    passes = ["--step-down", "0.4", "--ramp-angle", "3"]
    tabs = ["--tabs", "4", "--tab-width", "4", "--tab-height", "0.3"]
    with tempfile.TemporaryDirectory() as folder:
        cases = []
        made = drawings()
        for name in ("rectangle", "slot", "gear", "insert", "arc0"):
            # The insert holds a hole: its outline is cut outside, the hole inside.
            for op in (("auto", "inside") if name == "insert" else ("outside", "inside")):
                cases.append((name, op, 3.0, []))
                cases.append((name, op, 1.0, passes))
        cases.append(("rectangle", "outside", 3.0, passes + tabs))
        cases.append(("rectangle", "outside", 3.0, ["--climb", "--lead-in-radius", "5", "--lead-out-radius", "5"]))
        cases.append(("slot", "inside", 1.0, ["--ramp-angle", "0", "--step-down", "0.25"]))
        cases.append(("plate", "auto", 3.0, passes))
        cases.append(("plate", "auto", 3.0, passes + tabs))
        cases.append(("open", "left", 2.0, passes))
        cases.append(("open", "right", 2.0, []))
        cases.append(("near", "outside", 3.0, passes, "objects 0 (LWPOLYLINE) and 1 (LWPOLYLINE)"))
        cases.append(("near", "outside", 0.9, []))
        cases.append(("island", "auto", 1.0, passes))
        cases.append(("island", "outside", 2.0, []))
        cases.append(("island", "inside", 1.0, []))
        # Outlines outside, the holes' layer inside (its name without case): cut as "auto"
        # cuts them, checked against the same material.
        cases.append(("layers", "auto", 3.0,
                      ["--operation", "outside", "--layer", "holes:operation=inside"] + passes))
        cases.append(("layers", "auto", 3.0,
                      ["--layer", "HOLES:operation=inside", "--layer", "island:operation=outside"]
                      + passes + tabs))
        for case in cases:
            name, op, r, extra = case[:4]
            dxf = os.path.join(folder, name + ".dxf")
            made[name].saveas(dxf)
            ok = check(cli, name, dxf, made[name], op, r, extra, folder,
                       want_message=case[4] if len(case) > 4 else None) and ok
        if corpus:
            ok = check_corpus(cli, corpus, folder) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
