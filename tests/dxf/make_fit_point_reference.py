#!/usr/bin/python3
"""Prints the reference table of DxfCurvesTest.cpp: curves ezdxf draws through fit points.

Run by hand with the system Python that has ezdxf (0.18):
    /usr/bin/python3 tests/dxf/make_fit_point_reference.py > /tmp/table.inc
and paste the output between the table markers of DxfCurvesTest.cpp.
"""
import math

from ezdxf.math import Vec3, estimate_tangents, fit_points_to_cad_cv

SAMPLES = 200


def dedup(points):
    out = []
    for p in points:
        if not out or Vec3(p) != Vec3(out[-1]):
            out.append(p)
    return out


def wave(n, length, height):
    return [(length * i / (n - 1), height * math.sin(2.7 * i / (n - 1) * math.pi), 0)
            for i in range(n)]


def spiral(n):
    return [((10 + 3 * i) * math.cos(0.5 * i), (10 + 3 * i) * math.sin(0.5 * i), 0.5 * i)
            for i in range(n)]


def loop(n, rx, ry):
    pts = [(rx * math.cos(2 * math.pi * i / n), ry * math.sin(2 * math.pi * i / n), 0)
           for i in range(n)]
    return pts + [pts[0]]


# name, fit points (as the test passes them), start tangent, end tangent; None: not given
CASES = [
    ("FourPoints", [(0, 0, 0), (10, 5, 0), (20, -3, 0), (35, 8, 0)], None, None),
    ("FivePointsUneven", [(0, 0, 0), (1, 2, 0), (2, 2.5, 0), (30, 10, 0), (60, -20, 0)], None,
     None),
    ("EightPointsTangents", wave(8, 140, 25), (1, 1, 0), (0.2, -3, 0)),
    ("TwentyPointsSpiral", spiral(20), None, None),
    ("ClosedLookingLoop", loop(7, 80, 40), None, None),
    ("ClosedLoopTangents", loop(9, 50, 50), (0, 1, 0), (0, 1, 0)),
    ("ThreePoints", [(0, 0, 0), (40, 30, 0), (90, 0, 0)], None, None),
    ("TwoPointsTangents", [(0, 0, 0), (100, 20, 0)], (0, 1, 0), (1, -1, 0)),
    ("SpaceTangents", [(0, 0, 0), (10, 10, 10), (20, 0, 5), (30, 15, -5), (45, 5, 0)],
     (0, 0, 1), (1, 0, 0)),
    ("ClusteredPoints", [(0, 0, 0), (0.5, 0.1, 0), (1, 0.3, 0), (1.4, 0.6, 0), (60, 30, 0),
                         (120, 0, 0), (121, -0.2, 0)], None, None),
    ("RepeatedPoints", [(0, 0, 0), (0, 0, 0), (15, 20, 0), (30, 0, 0), (30, 0, 0),
                        (45, -20, 0), (60, 0, 0)], None, None),
    ("StartTangentOnly", [(0, 0, 0), (20, 30, 0), (50, 35, 0), (80, 0, 0), (100, 10, 0)],
     (1, 0, 0), None),
    ("LargeDrawing", [(1000 + 400 * x, 2000 + 300 * y, 0)
                      for x, y in [(0, 0), (1, 1), (2, 0.5), (3, 2), (4, -1), (5, 0)]], None,
     None),
]


def fmt(v):
    return "%.12g" % v


def point(p):
    return "{%s, %s, %s}" % (fmt(p[0]), fmt(p[1]), fmt(p[2]))


def main():
    print("// Made by make_fit_point_reference.py with ezdxf 0.18: %d + 1 points per curve." %
          SAMPLES)
    for name, fit, t0, t1 in CASES:
        pts = [Vec3(p) for p in dedup(fit)]
        if t0 is None and t1 is None:
            tangents = None
        else:
            # A missing end takes the estimate ezdxf makes when neither is given.
            est = None if t0 and t1 else estimate_tangents(pts, method="5-p", normalize=False)
            tangents = [Vec3(t0) if t0 else est[0], Vec3(t1) if t1 else est[-1]]
        bs = fit_points_to_cad_cv(pts, tangents)
        ref = bs.approximate(SAMPLES)
        print("TFitReference{\"%s\", %d," % (name, len(bs.control_points)))
        print("{%s}," % ", ".join(point(p) for p in fit))
        print("%s, %s," % ("true" if t0 else "false", point(t0) if t0 else "{}"))
        print("%s, %s," % ("true" if t1 else "false", point(t1) if t1 else "{}"))
        print("{%s}}," % ", ".join(point(p) for p in ref))


if __name__ == "__main__":
    main()
