#!/usr/bin/python3
"""Reads a DXF file written by 'orvantis-cli export-dxf' with an independent reader and
checks its polylines against the toolpath printed by 'orvantis-cli toolpath'.

usage: check_exported_dxf.py ezdxf|ogr FILE.dxf TOOLPATH.txt
Exit 0: the file reads back and matches; 1: it does not (the reason on stderr);
77: the reader is not installed.
"""
import math
import shutil
import subprocess
import sys

RAPID_STYLE = 2  # dotted pen of rapid moves


def expected_polylines(toolpath_text):
    """The runs of feed moves, each with the point it starts from."""
    polylines, current, previous = [], None, (0.0, 0.0, 0.0)
    for line in toolpath_text.splitlines():
        f = line.split()
        posvon, visible, style = int(f[0]), int(f[2]), int(f[13])
        x, y, z, a, b, c, u, v, w = (float(t) for t in f[3:12])
        if posvon < 0:
            continue
        x, y, z = x + u, y + v, z + w
        if a:
            r = math.radians(a)
            y, z = y * math.cos(r) - z * math.sin(r), y * math.sin(r) + z * math.cos(r)
        if b:
            r = math.radians(b)
            x, z = x * math.cos(r) - z * math.sin(r), z * math.cos(r) + x * math.sin(r)
        if c:
            r = math.radians(c)
            x, y = x * math.cos(r) - y * math.sin(r), y * math.cos(r) + x * math.sin(r)
        p = (x, y, z)
        if visible and style != RAPID_STYLE:
            if current is None:
                current = [previous]
                polylines.append(current)
            current.append(p)
        else:
            current = None
        previous = p
    return polylines


def same(a, b, rel_tol, abs_tol):
    return len(a) == len(b) and all(
        len(p) == len(q) and all(math.isclose(s, t, rel_tol=rel_tol, abs_tol=abs_tol)
                                 for u, v in zip(p, q) for s, t in zip(u, v))
        for p, q in zip(a, b))


def read_ezdxf(path):
    try:
        import ezdxf
    except ImportError:
        print("python3-ezdxf is not installed", file=sys.stderr)
        sys.exit(77)
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    if auditor.has_errors:
        for e in auditor.errors:
            print("audit:", e.message, file=sys.stderr)
        sys.exit(1)
    polylines = []
    for e in doc.modelspace():
        if e.dxftype() != "POLYLINE" or not e.is_3d_polyline or e.dxf.layer != "0":
            print("unexpected entity", e.dxftype(), file=sys.stderr)
            sys.exit(1)
        polylines.append([tuple(v.dxf.location) for v in e.vertices])
    return polylines


def read_ogr(path):
    if shutil.which("ogrinfo") is None:
        print("ogrinfo (gdal-bin) is not installed", file=sys.stderr)
        sys.exit(77)
    run = subprocess.run(["ogrinfo", "-ro", "-al", path], capture_output=True, text=True)
    if run.returncode != 0 or "ERROR" in run.stderr or "ERROR" in run.stdout:
        print("ogrinfo failed:", run.stderr, file=sys.stderr)
        sys.exit(1)
    polylines = []
    for line in run.stdout.splitlines():
        line = line.strip()
        if not line.startswith("LINESTRING"):
            continue
        inner = line[line.index("(") + 1:line.rindex(")")]
        points = [tuple(float(t) for t in pt.split()) for pt in inner.split(",")]
        polylines.append([p + (0.0,) * (3 - len(p)) for p in points])
    return polylines


def main():
    mode, dxf_path, toolpath_path = sys.argv[1:4]
    with open(toolpath_path) as f:
        want = expected_polylines(f.read())
    got = read_ezdxf(dxf_path) if mode == "ezdxf" else read_ogr(dxf_path)
    # ogrinfo prints coordinates with 15 significant digits.
    ok = same(got, want, 1e-9, 1e-6) if mode == "ogr" else same(got, want, 1e-12, 1e-9)
    if not ok:
        print(f"{len(got)} polylines read, {len(want)} expected", file=sys.stderr)
        for i, (p, q) in enumerate(zip(got, want)):
            if len(p) != len(q) or p != q:
                print(f"first difference in polyline {i}: {p[:4]} ... != {q[:4]} ...", file=sys.stderr)
                break
        sys.exit(1)
    print(f"{len(got)} polylines, {sum(len(p) for p in got)} vertices")


if __name__ == "__main__":
    main()
