#!/usr/bin/python3
"""Programs written for the control's radius compensation (`dxf2gcode --cutter-comp`: the
contours themselves with G41/G42 and D words), run through rs274 (LinuxCNC's standalone
interpreter, package linuxcnc-uspace), which offsets the tool as a control does, and held
against shapely as check_cam_paths.py holds our own offset paths (no gouge, coverage, depths,
tabs).

usage: check_cutter_comp.py CLI [CORPUS_DIR]
       (exit 77: rs274, python3-shapely or python3-ezdxf missing)

rs274's tool table counts in inches whatever the program's units: the tool of diameter D mm
is written there as D / 25.4.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_cam_paths as cam  # noqa: E402  (exits 77 when shapely or ezdxf is missing)

RS274 = shutil.which("rs274")


def numbers(line):
    inside = line[line.index("(") + 1:line.rindex(")")]
    return [float(v) for v in inside.split(",")]


def run_compensated(cli, dxf, args, folder):
    """(moves, stderr) as check_cam_paths.run gives them, the moves as rs274 makes them."""
    r = None
    for k, a in enumerate(args):
        if a == "--tool-diameter":
            r = float(args[k + 1]) / 2
    prog = os.path.join(folder, "out.nc")
    res = subprocess.run([cli, "dxf2gcode"] + args + ["--cutter-comp", "--tool-change", dxf,
                                                      "-o", prog], capture_output=True)
    if res.returncode != 0:
        return None, res.stderr.decode()
    table = os.path.join(folder, "tools.tbl")
    with open(table, "w") as f:
        f.write("T1 P1 D%.12f\n" % (2 * r / 25.4))
    out = subprocess.run([RS274, "-t", table, "-g", prog], capture_output=True, cwd=folder)
    text = out.stdout.decode(errors="replace") + out.stderr.decode(errors="replace")
    moves = []
    pos = (0.0, 0.0, 0.0)
    for line in text.splitlines():
        if "STRAIGHT_TRAVERSE(" in line or "STRAIGHT_FEED(" in line:
            v = numbers(line)
            to = (v[0], v[1], v[2])
            moves.append(("G0" if "TRAVERSE" in line else "cut", pos, to))
            pos = to
        elif "ARC_FEED(" in line:
            v = numbers(line)
            ex, ey, cx, cy, rot, ez = v[0], v[1], v[2], v[3], int(v[4]), v[5]
            a0 = math.atan2(pos[1] - cy, pos[0] - cx)
            a1 = math.atan2(ey - cy, ex - cx)
            rad = math.hypot(pos[0] - cx, pos[1] - cy)
            sweep = a1 - a0
            if rot > 0:
                while sweep <= 1e-12:
                    sweep += 2 * math.pi
            else:
                while sweep >= -1e-12:
                    sweep -= 2 * math.pi
            n = max(2, int(abs(sweep) * rad / 0.05))
            prev = pos
            for k in range(1, n + 1):
                t = k / n
                a = a0 + sweep * t
                p = (cx + rad * math.cos(a), cy + rad * math.sin(a), pos[2] + (ez - pos[2]) * t)
                if k == n:
                    p = (ex, ey, ez)
                moves.append(("cut", prev, p))
                prev = p
            pos = (ex, ey, ez)
        elif "rror" in line or "not greater" in line or "annot" in line or "oncave" in line:
            return None, "rs274: " + line.strip()
    return moves, res.stderr.decode()


def main():
    if RS274 is None:
        print("rs274 (linuxcnc-uspace) is not installed: check skipped")
        sys.exit(77)
    cli = sys.argv[1]
    cam.run = run_compensated
    passes = ["--step-down", "0.4"]
    tabs = ["--tabs", "4", "--tab-width", "4", "--tab-height", "0.3"]
    made = cam.drawings()
    # A hole with an island 1.5 from its wall: compensated apart, the hole's path would cut
    # into the island; offset here as one area instead.
    d = cam.ezdxf.new()
    m = d.modelspace()
    m.add_lwpolyline([(0, 0), (60, 0), (60, 40), (0, 40)], close=True)
    m.add_lwpolyline([(5, 5), (55, 5), (55, 35), (5, 35)], close=True)
    m.add_circle((13, 20), 6.5)
    made["close island"] = d
    cases = [
        ("rectangle", "outside", 3.0, []),
        ("rectangle", "inside", 3.0, passes),
        ("rectangle", "outside", 3.0, passes + tabs),
        ("rectangle", "outside", 3.0, ["--climb"]),
        ("slot", "inside", 1.0, passes),
        ("slot", "outside", 2.0, []),
        ("arc0", "outside", 3.0, []),
        ("insert", "auto", 1.0, []),
        ("plate", "auto", 3.0, passes),
        ("open", "left", 2.0, []),
        ("open", "right", 2.0, passes),
        # Parts closer together than the tool: offset here as one (a control compensating
        # each alone would cut into the other).
        ("near", "outside", 3.0, []),
        ("close island", "auto", 1.0, passes),
    ]
    ok = True
    with tempfile.TemporaryDirectory() as folder:
        for name, op, r, extra in cases:
            dxf = os.path.join(folder, name + ".dxf")
            made[name].saveas(dxf)
            ok = cam.check(cli, name, dxf, made[name], op, r, extra, folder) and ok
        if len(sys.argv) > 2:
            ok = cam.check_corpus(cli, sys.argv[2], folder) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
