#!/bin/sh
# Screenshots of the main window and the DXF window in English and Russian for the README
# (docs/*-en.png, docs/*-ru.png). Needs xvfb, xdotool and imagemagick; run from the source
# tree after building into build/. Each language starts with a fresh settings folder.
set -eu
cd "$(dirname "$0")/.."
[ "${1:-}" = inner ] || exec xvfb-run -a -s "-screen 0 1280x860x24" sh "$0" inner
dxf=$(pwd)/tests/corpus/dxf/ezdxf-examples/hatches_1.dxf
for pair in "1 en" "6 ru"; do
    set -- $pair
    home=$(mktemp -d)
    mkdir -p "$home/.local/share/Velquist/Orvantis"
    # options.dat: port, baud, data bits, stop bits, parity, language (int32 each)
    python3 -c "import struct,sys; open(sys.argv[1],'wb').write(struct.pack('<6i',0,0,0,0,0,int(sys.argv[2])))" \
        "$home/.local/share/Velquist/Orvantis/options.dat" "$1"
    HOME="$home" ./build/src/app/orvantis examples/pocket.nc >/dev/null 2>&1 &
    pid=$!
    sleep 6
    import -window root -crop 1200x800+0+0 "docs/main-window-$2.png"
    xdotool mousemove 20 10 click 1; sleep 1      # "Datei"
    xdotool mousemove 70 119 click 1; sleep 2     # "DXF Import..."
    xdotool type --delay 20 "$dxf"; sleep 0.5
    xdotool key Return; sleep 4
    xdotool mousemove 20 8 click 1; sleep 1       # the DXF window's "Ansicht"
    import -window root -crop 1000x700+0+0 "docs/dxf-window-$2.png"
    kill $pid
    rm -rf "$home"
done
