#!/usr/bin/python3
"""An independent reading of a DXF file, for the comparison test of `orvantis-cli dxf-objects`.

usage: ezdxf_objects.py FILE            prints KIND TAB HANDLE TAB LAYER TAB BLOCK per object
       ezdxf_objects.py --compare CLI FILE...
                                        runs `CLI dxf-objects FILE` for each FILE and compares

Objects are the entities of the kinds our reader turns into objects, in the ENTITIES section and
inside block definitions. BLOCK is empty for model space and the active paper space (the entities
of the ENTITIES section); other layouts' entities live in their *Paper_SpaceN block.

The comparison is a multiset comparison by (KIND, HANDLE, LAYER, BLOCK). Where our reader printed
no handle (files without handles, R12 mostly: ezdxf makes up handles for those), the object is
matched by (KIND, LAYER, BLOCK) only. A file ezdxf cannot read is skipped with a message.
Exit status: 0 all equal, 1 a difference, 77 ezdxf is not installed.
"""
import collections
import subprocess
import sys

try:
    import ezdxf
except ImportError:
    print("ezdxf_objects.py: python3-ezdxf is not installed; comparison skipped")
    sys.exit(77)

KINDS = {"LINE", "RAY", "XLINE", "LWPOLYLINE", "POLYLINE", "LEADER", "ARC", "CIRCLE",
         "ELLIPSE", "SPLINE", "TEXT", "MTEXT", "INSERT", "DIMENSION", "HATCH", "WIPEOUT",
         "SOLID", "POINT", "VIEWPORT", "3DFACE", "IMAGE", "ACAD_TABLE", "ATTDEF", "MESH",
         "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "MULTILEADER"}
ACTIVE_LAYOUTS = {"*MODEL_SPACE", "*PAPER_SPACE", "$MODEL_SPACE", "$PAPER_SPACE"}


def norm_handle(text):
    try:
        return "%X" % int(text, 16)
    except (TypeError, ValueError):
        return ""


def ezdxf_objects(path):
    doc = ezdxf.readfile(path)
    rows = []
    for block in doc.blocks:
        name = block.name
        owner = "" if name.upper() in ACTIVE_LAYOUTS else name
        for e in block:
            if e.dxftype() in KINDS:
                # We read the dimensions of other shapes as dimensions.
                kind = "DIMENSION" if e.dxftype().endswith("DIMENSION") else e.dxftype()
                rows.append((kind, norm_handle(e.dxf.handle),
                             e.dxf.get("layer", "0"), owner))
            # An insert's attributes are objects of their own to us.
            if e.dxftype() == "INSERT":
                for a in e.attribs:
                    rows.append(("ATTRIB", norm_handle(a.dxf.handle),
                                 a.dxf.get("layer", "0"), owner))
    return rows


def our_objects(cli, path):
    run = subprocess.run([cli, "dxf-objects", path], capture_output=True)
    if run.returncode != 0:
        raise RuntimeError("exit status %d: %s" % (run.returncode,
                                                    run.stderr.decode(errors="replace")))
    rows = []
    for line in run.stdout.decode("utf-8", errors="replace").splitlines():
        fields = line.split("\t")
        if len(fields) < 4:
            continue
        rows.append((fields[0], norm_handle(fields[1]), fields[2], fields[3]))
    return rows


def compare(cli, path):
    """Returns a list of differences (empty when equal), or None when ezdxf cannot read it."""
    try:
        theirs = ezdxf_objects(path)
    except Exception as error:  # ezdxf raises several kinds for damaged files
        print("skip %s: ezdxf cannot read it (%s)" % (path, error))
        return None
    ours = our_objects(cli, path)
    with_handle = collections.Counter(r for r in ours if r[1])
    without = collections.Counter((r[0], r[2], r[3]) for r in ours if not r[1])
    missing = []
    for row in theirs:
        if with_handle[row] > 0:
            with_handle[row] -= 1
        elif without[(row[0], row[2], row[3])] > 0:
            without[(row[0], row[2], row[3])] -= 1
        else:
            missing.append(row)
    extra = [r for r, n in with_handle.items() for _ in range(n)]
    extra += [(k, "", l, b) for (k, l, b), n in without.items() for _ in range(n)]
    differences = ["only ezdxf: %s" % "\t".join(r) for r in missing]
    differences += ["only ours:  %s" % "\t".join(r) for r in extra]
    return differences


def main():
    args = sys.argv[1:]
    if len(args) == 1 and not args[0].startswith("--"):
        for row in ezdxf_objects(args[0]):
            print("\t".join(row))
        return 0
    if len(args) < 3 or args[0] != "--compare":
        sys.exit(__doc__)
    cli, files = args[1], args[2:]
    failed = 0
    for path in files:
        differences = compare(cli, path)
        if differences is None:
            continue
        if differences:
            failed += 1
            print("DIFFERENT %s (%d differences)" % (path, len(differences)))
            for line in differences[:20]:
                print("  " + line)
        else:
            print("same %s" % path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
