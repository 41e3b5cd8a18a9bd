#!/usr/bin/python3
"""dxf-print measured in its PDF: pdftocairo -svg turns the page into paths whose lengths
(in points, 72 to the inch) give the printed size.

usage: dxf_print_check.py ORVANTIS-CLI   (exit 0 ok, 1 failure, 77 without pdftocairo)"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

if not shutil.which("pdftocairo"):
    print("SKIP: pdftocairo is not installed (apt-get install poppler-utils)")
    sys.exit(77)

cli = sys.argv[1]
failures = []
MM_PER_PT = 25.4 / 72


def strokes(pdf):
    """Every stroked path as its list of points, in millimetres."""
    svg = pdf + ".svg"
    subprocess.run(["pdftocairo", "-svg", pdf, svg], check=True)
    out = []
    for m in re.finditer(r'<path style="fill:none;[^"]*" d="([^"]*)"(?: transform="matrix\(([^)]*)\)")?',
                         open(svg).read()):
        scale = float(m.group(2).split(",")[0]) if m.group(2) else 1.0
        nums = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", m.group(1))]
        out.append([(nums[i] * scale * MM_PER_PT, nums[i + 1] * scale * MM_PER_PT)
                    for i in range(0, len(nums) - 1, 2)])
    return out


def run(d, script, args):
    s = os.path.join(d, "s.txt")
    open(s, "w").write(script)
    dxf, pdf = os.path.join(d, "d.dxf"), os.path.join(d, "d.pdf")
    subprocess.run([cli, "dxf-edit", s, "-o", dxf], check=True)
    subprocess.run([cli, "dxf-print", dxf, "-o", pdf] + args, check=True,
                   stderr=subprocess.DEVNULL)
    return strokes(pdf)


with tempfile.TemporaryDirectory() as d:
    for scale, want in (("1", 10.0), ("2.5", 25.0)):
        paths = run(d, "new 1\nline 0 0 10 0\n", ["--scale", scale])
        lines = [p for p in paths if len(p) == 2]
        if len(lines) != 1:
            failures.append(f"scale {scale}: {len(lines)} lines printed, not 1")
            continue
        (x1, y1), (x2, y2) = lines[0]
        length = math.hypot(x2 - x1, y2 - y1)
        if abs(length - want) > 0.05:
            failures.append(f"scale {scale}: the line is {length:.3f} mm, not {want}")
        # The drawing's origin sits on the printable area's lower left corner (10 mm margin).
        if abs(min(x1, x2) - 10) > 0.05 or abs((297 - y1) - 10) > 0.05:
            failures.append(f"scale {scale}: the line starts at {x1:.2f}, {297 - y1:.2f} mm")
    # A layout with two viewports prints the model in both.
    paths = run(d, "new 1\ncircle 5 5 3\nlayout Layout\nviewport 50 50 60 60\n",
                ["--layout", "Layout"])
    circles = [p for p in paths if len(p) > 20]
    if len(circles) != 2:
        failures.append(f"two viewports: {len(circles)} circles printed, not 2")

if failures:
    for f in failures:
        print("FAIL:", f)
    sys.exit(1)
print("dxf-print measures to scale and prints every viewport")
