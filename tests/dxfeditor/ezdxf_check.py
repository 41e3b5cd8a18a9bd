#!/usr/bin/python3
"""Checks a dxf-edit result with ezdxf: audit() free of errors, and the entities of the
model space have the geometry the script asked for, in script order.

usage: ezdxf_check.py SCRIPT OUT.dxf   (exit 0 ok, 1 mismatch, 77 without ezdxf)"""
import math
import sys

try:
    import ezdxf
    from ezdxf.math import bulge_to_arc
except ImportError:
    print("SKIP: python3-ezdxf is not installed (apt-get install python3-ezdxf)")
    sys.exit(77)

EPS = 1e-6
failures = []


def near(a, b, what):
    if abs(a - b) > EPS * max(1.0, abs(b)):
        failures.append(f"{what}: {a} != {b}")


def on_arc(e, x, y, what):
    c = e.dxf.center
    near(math.hypot(x - c.x, y - c.y), e.dxf.radius, what + " radius")
    a = math.degrees(math.atan2(y - c.y, x - c.x)) % 360
    s, t = e.dxf.start_angle % 360, e.dxf.end_angle % 360
    span = (t - s) % 360
    if (a - s) % 360 > span + 1e-6 and min(abs(a - s), abs(a - t)) > 1e-6:
        failures.append(f"{what}: angle {a} not in {s}..{t}")


def vertices(words):
    words = words[1:]
    closed = bool(words) and words[0] == "closed"
    if closed:
        words = words[1:]
    groups = [g.split() for g in " ".join(words).replace(",", " , ").split(",")]
    return closed, [[float(v) for v in g] for g in groups]


def expected(script):
    """Commands in effect after the undos: (words) per entity-adding command."""
    steps = []
    for raw in open(script, encoding="utf-8"):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        w = line.split()
        if w[0] == "new":
            steps = []
        elif w[0] == "undo":
            if steps:
                steps.pop()
        else:
            steps.append(w)
    return steps


def check(w, ents, i, r12):
    """Checks the entities of command w starting at ents[i]; returns the next index."""
    c = w[0]
    n = [float(v) for v in w[1:]] if c not in ("polyline", "spline", "text") else []
    e = ents[i]
    t = e.dxftype()
    tag = f"{' '.join(w)}"
    if c == "line":
        assert t == "LINE", (tag, t)
        for k, v in enumerate((e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)):
            near(v, n[k], tag)
    elif c in ("xline", "ray"):
        assert t == c.upper(), (tag, t)
        near(e.dxf.start.x, n[0], tag); near(e.dxf.start.y, n[1], tag)
        d = e.dxf.unit_vector
        near(d.x * n[3] - d.y * n[2], 0, tag + " direction")
    elif c == "circle":
        assert t == "CIRCLE", (tag, t)
        near(e.dxf.center.x, n[0], tag); near(e.dxf.center.y, n[1], tag)
        near(e.dxf.radius, n[2], tag)
    elif c == "circle3":
        assert t == "CIRCLE", (tag, t)
        for k in range(3):
            c0 = e.dxf.center
            near(math.hypot(n[2 * k] - c0.x, n[2 * k + 1] - c0.y), e.dxf.radius, tag)
    elif c == "arc":
        assert t == "ARC", (tag, t)
        for k in range(3):
            on_arc(e, n[2 * k], n[2 * k + 1], f"{tag} point {k + 1}")
        # The ends of the arc are the first and last point.
        ends = {(round(p.x, 6) + 0.0, round(p.y, 6) + 0.0) for p in (e.start_point, e.end_point)}
        want = {(round(n[0], 6) + 0.0, round(n[1], 6) + 0.0), (round(n[4], 6) + 0.0, round(n[5], 6) + 0.0)}
        if ends != want:
            failures.append(f"{tag}: ends {ends} != {want}")
    elif c == "point":
        assert t == "POINT", (tag, t)
        near(e.dxf.location.x, n[0], tag); near(e.dxf.location.y, n[1], tag)
    elif c == "text":
        assert t == ("TEXT" if r12 else "MTEXT"), (tag, t)
        near(e.dxf.insert.x, float(w[1]), tag); near(e.dxf.insert.y, float(w[2]), tag)
        near(e.dxf.height if r12 else e.dxf.char_height, float(w[3]), tag)
        got = e.dxf.text if r12 else e.text
        if got != " ".join(w[4:]):
            failures.append(f"{tag}: text {got!r}")
    elif c in ("polyline", "polygon"):
        assert t in ("POLYLINE", "LWPOLYLINE"), (tag, t)
        pts = [(p[0], p[1], p[4] if len(p) > 4 else 0) for p in
               (e.get_points("xyseb") if t == "LWPOLYLINE" else
                [(v.dxf.location.x, v.dxf.location.y, 0, 0, v.dxf.bulge) for v in e.vertices])]
        if c == "polyline":
            closed, want = vertices(w)
            if len(pts) != len(want):
                failures.append(f"{tag}: {len(pts)} vertices")
            for k, (p, q) in enumerate(zip(pts, want)):
                near(p[0], q[0], tag); near(p[1], q[1], tag)
                near(p[2], q[2] if len(q) > 2 else 0, f"{tag} bulge {k}")
                if len(q) > 2 and q[2] != 0:
                    # The bulge gives the arc asked for: the arc's ends are the vertices.
                    nxt = want[(k + 1) % len(want)]
                    centre, a0, a1, r = bulge_to_arc((q[0], q[1]), (nxt[0], nxt[1]), q[2])
                    near(math.hypot(q[0] - centre.x, q[1] - centre.y), r, tag + " arc")
            if e.is_closed != closed:
                failures.append(f"{tag}: closed {e.is_closed}")
        else:
            cx, cy, qx, qy, corners = n
            if len(pts) != int(corners) + 1 or not e.is_closed:
                failures.append(f"{tag}: {len(pts)} vertices")
            near(pts[0][0], qx, tag); near(pts[0][1], qy, tag)
            for p in pts:
                near(math.hypot(p[0] - cx, p[1] - cy), math.hypot(qx - cx, qy - cy), tag)
    elif c == "solid":
        assert t == "SOLID", (tag, t)
        v = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
        want = [(n[0], n[1]), (n[2], n[3]), (n[4], n[5]), (n[6], n[7]) if len(n) == 8 else (n[4], n[5])]
        # The outline order 1-2-3-4 is the file's corner order 1-2-4-3.
        for k, j in enumerate((0, 1, 3, 2)):
            near(v[k].x, want[j][0], tag); near(v[k].y, want[j][1], tag)
    elif c == "ellipse":
        assert t == "ELLIPSE", (tag, t)
        cx, cy, mx, my, ratio = n[:5]
        s, en = (n[5], n[6]) if len(n) == 7 else (0, 2 * math.pi)
        # The curve point of each parameter asked for is on the written ellipse.
        for par in (s, en, (s + en) / 2):
            px = cx + mx * math.cos(par) - my * ratio * math.sin(par)
            py = cy + my * math.cos(par) + mx * ratio * math.sin(par)
            got = e.construction_tool().vertices([par if e.dxf.ratio == ratio else par - math.pi / 2])
            g = list(got)[0]
            near(g.x, px, tag); near(g.y, py, tag)
        if e.dxf.ratio > 1:
            failures.append(f"{tag}: ratio {e.dxf.ratio}")
    elif c == "spline":
        assert t == "SPLINE", (tag, t)
        closed, want = vertices(w)
        curve = list(e.construction_tool().approximate(20000))
        for q in want:
            d = min(math.hypot(p.x - q[0], p.y - q[1]) for p in curve)
            if d > 1e-3:
                failures.append(f"{tag}: point {q} is {d} from the curve")
    elif c == "dimension":
        kinds = [x.dxftype() for x in ents[i:i + 6]]
        if kinds != ["LINE", "LINE", "LINE", "SOLID", "SOLID", "TEXT" if r12 else "MTEXT"]:
            failures.append(f"{tag}: {kinds}")
        want = f"{math.hypot(n[2] - n[0], n[3] - n[1]):.2f}"
        x = ents[i + 5]
        if (x.dxf.text if r12 else x.text) != want:
            failures.append(f"{tag}: text")
        return i + 6
    else:
        failures.append(f"unknown command {c}")
    return i + 1


def main():
    script, out = sys.argv[1], sys.argv[2]
    doc = ezdxf.readfile(out)
    audit = doc.audit()
    for err in audit.errors:
        failures.append(f"audit: {err.message}")
    ents = list(doc.modelspace())
    r12 = doc.dxfversion <= "AC1009"
    i = 0
    for w in expected(script):
        if i >= len(ents):
            failures.append(f"missing entity for {' '.join(w)}")
            break
        i = check(w, ents, i, r12)
    if i != len(ents):
        failures.append(f"{len(ents)} entities, {i} expected")
    handles = [e.dxf.handle for e in doc.entitydb.values()]
    if len(handles) != len(set(handles)):
        failures.append("duplicate handles")
    for f in failures:
        print(f"{out}: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
