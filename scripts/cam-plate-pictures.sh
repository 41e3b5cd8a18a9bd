#!/bin/sh
# The README's plate before and after milling: the drawing as dxf-plot draws it, and the
# backplot of the milling program (holes and slot inside, the outline outside with ramps,
# passes, tabs and lead arcs on its own layer).
# usage: scripts/cam-plate-pictures.sh [CLI]   (default build/src/cli/orvantis-cli)
set -eu
cd "$(dirname "$0")/.."
cli=${1:-build/src/cli/orvantis-cli}
prog=$(mktemp)
trap 'rm -f "$prog"' EXIT
export QT_QPA_PLATFORM=offscreen
"$cli" dxf-plot examples/plate.dxf --size 640x400 --background white --no-origin \
    -o docs/cam-plate-drawing.png
"$cli" dxf2gcode --operation auto --tool-diameter 6 --depth 2 --step-down 0.5 --ramp-angle 5 \
    --layer KONTUR:tabs=3,tab-width=4,tab-height=0.8,lead-in-radius=4,lead-out-radius=4 \
    examples/plate.dxf -o "$prog"
"$cli" plot "$prog" --view iso --size 640x400 -o docs/cam-plate-backplot.png
