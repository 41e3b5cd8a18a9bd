#!/bin/sh
# Compares `orvantis-cli dxf-objects` with python3-ezdxf's reading of every corpus file.
# usage: compare_with_ezdxf.sh CLI CORPUS_DIR      (exit 77: python3-ezdxf is missing)
#
# Files listed in ezdxf_known_differences.txt are left out: there the two readings differ
# by design (see the reasons in that file).
set -u
cli=$1
corpus=$2
here=$(dirname "$0")
if ! /usr/bin/python3 -c 'import ezdxf' 2>/dev/null; then
    echo "python3-ezdxf is not installed (scripts/setup.sh tests installs it): comparison skipped"
    exit 77
fi
files=""
for f in "$corpus"/*/*.dxf "$corpus"/*/*.DXF; do
    [ -f "$f" ] || continue
    rel=${f#"$corpus"/}
    if grep -q "^$rel " "$here/ezdxf_known_differences.txt"; then
        echo "known difference, left out: $rel"
        continue
    fi
    files="$files $f"
done
# shellcheck disable=SC2086
exec /usr/bin/python3 "$here/ezdxf_objects.py" --compare "$cli" $files
