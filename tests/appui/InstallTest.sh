#!/bin/sh
# The installed program finds its manual under its own prefix, also after that prefix was
# moved, and carries no path of the source or build tree it was made from.
# Arguments: the build tree, the source tree, and "sanitized" for a sanitizer build.
set -eu
build=$1
source=$2
kind=${3:-plain}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved" # the prefix it was installed to is gone as well
prog="$work/moved/bin/orvantis"
test -x "$prog" || { echo "no installed program"; exit 1; }
test -f "$work/moved/share/orvantis/help/index.html" || { echo "no installed manual"; exit 1; }
test -f "$work/moved/share/orvantis/translate.dat" || { echo "no installed translations"; exit 1; }

# The program's constant texts name neither tree (debug information may, and is not read).
# A sanitizer build is never installed: its instrumentation records every source file's path.
if [ "$kind" != sanitized ]; then
    objcopy -O binary --only-section=.rodata "$prog" "$work/rodata"
    for tree in "$source" "$build"; do
        if grep -aqF "$tree" "$work/rodata"; then
            echo "the installed program refers to $tree"
            exit 1
        fi
    done
fi

# It starts offscreen from the moved prefix (still running when the time is up).
status=0
HOME="$work/home" QT_QPA_PLATFORM=offscreen timeout 5 "$prog" >/dev/null 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
    echo "the installed program ended with status $status"
    exit 1
fi
echo "installed program and manual found under the moved prefix"
