#!/bin/sh
# Every dxf-edit script of the golden folder, run on both built-in templates (scripts named
# newer*.txt on the newer one only), checked by ezdxf_check.py.
# usage: check_with_ezdxf.sh ORVANTIS-CLI GOLDEN-DIR
cli=$1
dir=$2
py=/usr/bin/python3
here=$(dirname "$0")
if ! [ -x "$py" ] || ! "$py" -c "import ezdxf" 2>/dev/null; then
    echo "SKIP: $py with python3-ezdxf is not installed (apt-get install python3-ezdxf)"
    exit 77
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0
for script in "$dir"/*.txt; do
    name=$(basename "$script" .txt)
    case $name in newer*) templates=1 ;; *) templates="0 1" ;; esac
    for t in $templates; do
        { echo "new $t"; cat "$script"; } > "$work/$name-$t.txt"
        if ! "$cli" dxf-edit "$work/$name-$t.txt" -o "$work/$name-$t.dxf"; then
            echo "FAIL: dxf-edit $name (template $t)"
            status=1
            continue
        fi
        if ! "$py" "$here/ezdxf_check.py" "$work/$name-$t.txt" "$work/$name-$t.dxf"; then
            echo "FAIL: $name (template $t)"
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "all dxf-edit scripts read back as asked"
exit $status
