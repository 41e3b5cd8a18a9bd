#!/bin/sh
# The README's picture of the DXF window while a line is drawn: the point the next click
# would catch (the centre of a hole) is marked and the status line says what the tool wants
# (docs/dxf-snap-prompt.png). Needs xvfb, xdotool and imagemagick; run from the source tree
# after building into build/.
set -eu
cd "$(dirname "$0")/.."
[ "${1:-}" = inner ] || exec xvfb-run -a -s "-screen 0 1280x860x24" sh "$0" inner
home=$(mktemp -d)
HOME="$home" ./build/src/app/orvantis examples/pocket.nc >/dev/null 2>&1 &
pid=$!
sleep 6
xdotool mousemove 20 10 click 1; sleep 1       # "Datei"
xdotool mousemove 70 119 click 1; sleep 2      # "DXF Import..."
xdotool type --delay 20 "$(pwd)/examples/plate.dxf"; sleep 0.5
xdotool key Return; sleep 4
xdotool mousemove 80 453 click 1; sleep 1      # "Alles zeigen"
xdotool mousemove 80 72 click 1; sleep 1       # "Linie"
xdotool mousemove 250 320 click 1; sleep 1     # its start
xdotool mousemove 385 429; sleep 0.3           # near the large hole's centre
xdotool mousemove 386 430; sleep 1
import -window root -crop 1000x700+0+0 docs/dxf-snap-prompt.png
kill $pid
rm -rf "$home"
