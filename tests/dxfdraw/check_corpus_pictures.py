#!/usr/bin/python3
"""Our plot of every corpus drawing's model space against python3-ezdxf's drawing add-on.

usage: check_corpus_pictures.py [--out DIR] [--only TEXT] CLI CORPUS_DIR
       (exit 77: python3-ezdxf or matplotlib is missing)

  --out DIR    write, per drawing, ezdxf.png, ours.png, overlay.png (ink of ours red, of ezdxf's
               blue, of both black) and thinned.png (the thinned lines: matched grey, ezdxf's
               lines that we miss blue, ours that ezdxf does not have red) into DIR/<drawing>/
  --only TEXT  check only the drawings whose path holds TEXT

Each drawing ezdxf reads (ezdxf.readfile, else ezdxf.recover.readfile) is drawn twice at
SIZE pixels over the same drawing area:

  area    ezdxf.bbox.extents of the model space entities, without XLINE and RAY (they have no
          end) and without entities on layers that are off or frozen (nobody draws them),
          plus MARGIN of the larger side all round. Both plots use the same area, so the
          choice only has to keep what is drawn in view.
  ezdxf   the drawing add-on with its matplotlib backend (Agg) on a figure of exactly SIZE
          pixels, one axes filling it, its limits the area widened to the picture's aspect
          about its centre, white background (colour 7 black), every line one pixel wide
          (lineweight_scaling 0, the backend's minimum of one pixel). Two things are put
          right first, both where the add-on departs from the DXF reference: layers that
          entities name but the LAYER table lacks get a table entry with the defaults (the
          add-on would draw their entities white), and XLINE and RAY are drawn long enough
          to leave the picture (the add-on cuts them to a fixed length).
  ours    orvantis-cli dxf-plot --window AREA --background white --no-origin.

Both pictures become ink (every pixel that is not pure white: anti-aliasing fringes are ink)
and are thinned to one-pixel lines (Zhang-Suen). Then

  A   share of ezdxf's thinned pixels within NEAR pixels (Euclidean, pixel centres) of ours;
  B   share of our thinned pixels within NEAR pixels of ezdxf's.

A drawing passes when A >= SHARE and B >= SHARE. A side without any ink has nothing that can
be missed: its own share counts as 1, so two empty pictures pass and a picture against an
empty one fails.

Drawings listed in corpus_picture_known_differences.txt (drawing, reason) are shown with their
numbers but do not fail the check; a listed drawing that passes is reported.

Drawings listed in corpus_picture_open.txt (drawing, what of ours is still wrong) are faults of
ours not mended yet: shown as "open", they do not fail the check, so that it guards all the
others; an open drawing that passes fails it, so that the list never outlives the fault.
"""

import logging
import os
import sys
import tempfile
import time

try:
    import numpy as np
    import ezdxf
    from ezdxf import bbox
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.figure import Figure
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.config import Configuration
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
    from PIL import Image
except ImportError as missing:
    print("python3-ezdxf, matplotlib or PIL is not installed (%s; scripts/setup.sh tests "
          "installs them): check skipped" % missing)
    sys.exit(77)

# Reading a drawing with ezdxf and running our CLI as the cut check does.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dxf"))
from check_corpus_cuts import read_drawing, run_cli  # noqa: E402

logging.getLogger("ezdxf").setLevel(logging.CRITICAL)  # its repair and drawing notes are not ours
logging.getLogger("matplotlib").setLevel(logging.ERROR)

SIZE = (800, 600)
MARGIN = 0.03
NEAR = 2.0
SHARE = 0.95
NO_EXTENT = ("XLINE", "RAY")


# --------------------------------------------------------------------------- ezdxf's side

def add_missing_layers(doc):
    """Gives every layer that entities name but the LAYER table lacks a table entry with the
    defaults (colour 7, CONTINUOUS, on), as a CAD program's repair does. ezdxf's drawing
    add-on draws such entities white whatever the background, so on white they would vanish
    from its picture, while their colour is colour 7."""
    known = {layer.dxf.name.lower() for layer in doc.layers}
    missing = {}
    for e in list(doc.entitydb.values()):
        try:
            name = e.dxf.get("layer")
        except Exception:  # an entity without a layer attribute
            continue
        if isinstance(name, str) and name and name.lower() not in known:
            missing.setdefault(name.lower(), name)
    for name in missing.values():
        try:
            doc.layers.add(name)
        except Exception:  # a name ezdxf does not accept as a table entry: left as it is
            pass


def drawing_area(doc):
    """(x0, y0, x1, y1) to show, or None when nothing has an extent."""
    hidden = set()
    for layer in doc.layers:
        try:
            if layer.is_off() or layer.is_frozen():
                hidden.add(layer.dxf.name.lower())
        except Exception:  # a broken layer entry: drawn, as nothing says otherwise
            pass

    def shown(e):
        if e.dxftype() in NO_EXTENT:
            return False
        try:
            return e.dxf.get("layer", "0").lower() not in hidden
        except Exception:  # an entity without a layer attribute
            return True

    try:
        box = bbox.extents((e for e in doc.modelspace() if shown(e)), fast=True)
    except Exception:  # ezdxf cannot size one of them: size each alone, leave out the broken
        box = bbox.BoundingBox()
        for e in doc.modelspace():
            if shown(e):
                try:
                    box.extend(bbox.extents([e], fast=True))
                except Exception:
                    pass
    if not box.has_data:
        return None
    x0, y0, x1, y1 = box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y
    if not all(np.isfinite([x0, y0, x1, y1])):
        return None
    side = max(x1 - x0, y1 - y0)
    # A single point or a line along an axis: some area around it all the same.
    pad = MARGIN * side if side > 0 else 1.0
    pad = max(pad, 1e-9 * max(abs(x0), abs(y0), abs(x1), abs(y1), 1.0))
    return x0 - pad, y0 - pad, x1 + pad, y1 + pad


def infinite_length(doc, area):
    """A length for XLINE and RAY that reaches past the picture from wherever they start:
    they have no end, but the add-on draws them as lines of a fixed length (20 by default)."""
    x0, y0, x1, y1 = area
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    reach = 0.0
    for e in doc.entitydb.values():
        if e.dxftype() in NO_EXTENT:
            try:
                p = e.dxf.start
                reach = max(reach, float(np.hypot(p.x - cx, p.y - cy)))
            except Exception:  # no usable start point: nothing to reach from
                pass
    diagonal = float(np.hypot(x1 - x0, y1 - y0))
    # Twice the farthest start plus the picture: an XLINE reaches half of it either way.
    return 4 * (reach + diagonal)


def view_limits(area, size):
    """The axes limits that show `area` as our --window does: scale min(W/w, H/h), centred."""
    x0, y0, x1, y1 = area
    w, h = size
    scale = min(w / (x1 - x0), h / (y1 - y0))
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    return (cx - w / 2 / scale, cx + w / 2 / scale), (cy - h / 2 / scale, cy + h / 2 / scale)


def ezdxf_picture(doc, area, size):
    """RGB array (H, W, 3) of ezdxf's drawing of the model space."""
    w, h = size
    dpi = 100
    fig = Figure(figsize=(w / dpi, h / dpi), dpi=dpi)
    canvas = FigureCanvasAgg(fig)
    ax = fig.add_axes((0, 0, 1, 1))
    # The limits are set, not found: matplotlib need not work out the extent of every text
    # outline it is given (most of the add-on's time on a text-heavy drawing).
    ax._update_patch_limits = lambda patch: None
    ax._update_line_limits = lambda line: None
    msp = doc.modelspace()
    ctx = RenderContext(doc)
    layout = LayoutProperties.from_layout(msp)
    layout.set_colors("#ffffff")  # and colour 7 black
    backend = MatplotlibBackend(ax, adjust_figure=False)
    config = Configuration.defaults().with_changes(
        lineweight_scaling=0, infinite_line_length=infinite_length(doc, area))
    Frontend(ctx, backend, config=config).draw_layout(msp, finalize=True,
                                                      layout_properties=layout)
    # finalize() autoscales: the limits are set afterwards. They have the picture's aspect
    # already, so "auto" keeps them exactly.
    xlim, ylim = view_limits(area, size)
    ax.set_autoscale_on(False)
    ax.set_aspect("auto")
    ax.set_xlim(*xlim)
    ax.set_ylim(*ylim)
    ax.set_facecolor("white")
    fig.patch.set_facecolor("white")
    canvas.draw()
    rgba = np.asarray(canvas.buffer_rgba())
    if rgba.shape[:2] != (h, w):
        raise RuntimeError("matplotlib drew %dx%d, not %dx%d" % (rgba.shape[1], rgba.shape[0], w, h))
    return on_white(rgba)


def on_white(rgba):
    """RGB of an RGBA picture laid on white."""
    a = rgba[..., 3:4].astype(np.float64) / 255.0
    rgb = rgba[..., :3].astype(np.float64) * a + 255.0 * (1.0 - a)
    return np.rint(rgb).astype(np.uint8)


# --------------------------------------------------------------------------- our side

def our_picture(cli, dxf, area, size, png):
    """(RGB array or None, note) of orvantis-cli dxf-plot over `area`."""
    args = [cli, "dxf-plot", dxf, "-o", png, "--size", "%dx%d" % size,
            "--window"] + ["%.17g" % v for v in area] + ["--background", "white", "--no-origin"]
    if os.path.exists(png):
        os.remove(png)
    res = run_cli(args)
    note = ""
    if res.returncode == 6:
        res = run_cli(args + ["--accept-truncated"])
        note = "cut off before its end (--accept-truncated)"
    if res.returncode != 0:
        return None, "dxf-plot exit %d: %s" % (res.returncode,
                                               res.stderr.decode(errors="replace").strip())
    img = Image.open(png)
    img.load()
    return on_white(np.asarray(img.convert("RGBA"))), note


# --------------------------------------------------------------------------- pictures

def ink(rgb):
    """Every pixel that is not pure white."""
    return (rgb < 255).any(axis=2)


def _neighbours(img):
    """P2..P9 of every pixel (clockwise from north), outside the picture 0."""
    p = np.pad(img, 1)
    h, w = img.shape
    return [p[0:h, 1:w + 1], p[0:h, 2:w + 2], p[1:h + 1, 2:w + 2], p[2:h + 2, 2:w + 2],
            p[2:h + 2, 1:w + 1], p[2:h + 2, 0:w], p[1:h + 1, 0:w], p[0:h, 0:w]]


def _zhang_suen_tables():
    """For each of the 256 neighbourhoods (bit k = P(k+2)): may the pixel go, per sub-step."""
    first = np.zeros(256, dtype=bool)
    second = np.zeros(256, dtype=bool)
    for code in range(256):
        p = [(code >> k) & 1 for k in range(8)]  # P2..P9
        b = sum(p)
        a = sum(1 for k in range(8) if p[k] == 0 and p[(k + 1) % 8] == 1)
        p2, p4, p6, p8 = p[0], p[2], p[4], p[6]
        if 2 <= b <= 6 and a == 1:
            first[code] = p2 * p4 * p6 == 0 and p4 * p6 * p8 == 0
            second[code] = p2 * p4 * p8 == 0 and p2 * p6 * p8 == 0
    return first, second


ZS_TABLES = _zhang_suen_tables()


def thin(img):
    """Zhang-Suen thinning of a boolean picture (only the box around the ink is worked on)."""
    out = np.zeros_like(img, dtype=bool)
    rows = np.nonzero(img.any(axis=1))[0]
    if not len(rows):
        return out
    cols = np.nonzero(img.any(axis=0))[0]
    r0, r1, c0, c1 = rows[0], rows[-1] + 1, cols[0], cols[-1] + 1
    cur = img[r0:r1, c0:c1].copy()
    while True:
        changed = False
        for table in ZS_TABLES:
            code = np.zeros(cur.shape, dtype=np.uint8)
            for k, n in enumerate(_neighbours(cur)):
                code |= n.astype(np.uint8) << k
            gone = cur & table[code]
            if gone.any():
                cur &= ~gone
                changed = True
        if not changed:
            break
    out[r0:r1, c0:c1] = cur
    return out


def near(img, radius):
    """Every pixel whose centre lies within `radius` of a set pixel's centre."""
    r = int(radius)
    h, w = img.shape
    p = np.pad(img, r)
    out = np.zeros_like(img, dtype=bool)
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if dx * dx + dy * dy <= radius * radius:
                out |= p[r + dy:r + dy + h, r + dx:r + dx + w]
    return out


def compare(ours, theirs):
    """(A, B, thinned ezdxf, thinned ours) of two RGB pictures."""
    t_ez = thin(ink(theirs))
    t_our = thin(ink(ours))
    n_ez, n_our = int(t_ez.sum()), int(t_our.sum())
    a = float((t_ez & near(t_our, NEAR)).sum()) / n_ez if n_ez else 1.0
    b = float((t_our & near(t_ez, NEAR)).sum()) / n_our if n_our else 1.0
    return a, b, t_ez, t_our


def save_pictures(folder, ours, theirs, t_ez, t_our):
    os.makedirs(folder, exist_ok=True)
    Image.fromarray(theirs).save(os.path.join(folder, "ezdxf.png"))
    Image.fromarray(ours).save(os.path.join(folder, "ours.png"))
    i_ez, i_our = ink(theirs), ink(ours)
    over = np.full(ours.shape, 255, dtype=np.uint8)
    over[i_our & ~i_ez] = (220, 0, 0)
    over[i_ez & ~i_our] = (0, 0, 220)
    over[i_ez & i_our] = (0, 0, 0)
    Image.fromarray(over).save(os.path.join(folder, "overlay.png"))
    th = np.full(ours.shape, 255, dtype=np.uint8)
    th[(t_ez | t_our)] = (170, 170, 170)
    th[t_ez & ~near(t_our, NEAR)] = (0, 0, 230)
    th[t_our & ~near(t_ez, NEAR)] = (230, 0, 0)
    Image.fromarray(th).save(os.path.join(folder, "thinned.png"))


# --------------------------------------------------------------------------- the corpus

def known_differences(path):
    """{drawing: reason} from the list beside this script."""
    out = {}
    if not os.path.exists(path):
        return out
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        pieces = line.split(None, 1)
        if len(pieces) == 2:
            out[pieces[0]] = pieces[1]
    return out


def main():
    args = sys.argv[1:]
    out_dir, only = None, None
    while args and args[0].startswith("--"):
        if args[0] == "--out" and len(args) > 1:
            out_dir, args = os.path.abspath(args[1]), args[2:]
        elif args[0] == "--only" and len(args) > 1:
            only, args = args[1], args[2:]
        else:
            sys.exit(__doc__.strip().splitlines()[2])
    if len(args) != 2:
        sys.exit(__doc__.strip().splitlines()[2])
    cli, corpus = os.path.abspath(args[0]), args[1]
    here = os.path.dirname(os.path.abspath(__file__))
    known = known_differences(os.path.join(here, "corpus_picture_known_differences.txt"))
    still_open = known_differences(os.path.join(here, "corpus_picture_open.txt"))
    open_seen, mended = [], []
    files = sorted(os.path.relpath(os.path.join(d, f), corpus).replace(os.sep, "/")
                   for d, _dirs, names in os.walk(corpus) for f in names
                   if f.lower().endswith(".dxf"))
    files = [f for f in files if only is None or only in f]
    failed, known_seen, skipped, checked = [], [], [], set()
    start = time.time()
    print("A: share of ezdxf's thinned pixels within %g px of ours; B: of ours within %g px of "
          "ezdxf's; pass: both >= %g; %dx%d pixels; px: thinned pixels of ezdxf, of ours"
          % (NEAR, NEAR, SHARE, SIZE[0], SIZE[1]))
    with tempfile.TemporaryDirectory() as folder:
        png = os.path.join(folder, "ours.png")
        for rel in files:
            path = os.path.join(corpus, rel)
            t0 = time.time()
            doc, how = read_drawing(path)
            if doc is None:
                skipped.append((rel, "ezdxf cannot read it (%s)" % how))
                continue
            add_missing_layers(doc)
            area = drawing_area(doc)
            if area is None:
                # Nothing with an extent: both must come out empty over any area.
                area = (-1.0, -1.0, 1.0, 1.0)
            try:
                theirs = ezdxf_picture(doc, area, SIZE)
            except Exception as ex:  # the add-on fails on this drawing: nothing to hold us to
                skipped.append((rel, "ezdxf cannot draw it (%s: %s)" % (type(ex).__name__, ex)))
                continue
            checked.add(rel)
            ours, note = our_picture(cli, path, area, SIZE, png)
            if ours is None:
                a = b = 0.0
                t_ez = t_our = None
            else:
                a, b, t_ez, t_our = compare(ours, theirs)
            ok = a >= SHARE and b >= SHARE
            if ok and rel in still_open:
                status = "FAIL"
                mended.append(rel)
            elif ok:
                status = "pass"
            elif rel in still_open:
                status = "open"
                open_seen.append(rel)
            elif rel in known:
                status = "known"
                known_seen.append(rel)
            else:
                status = "FAIL"
                failed.append(rel)
            counts = ("%7d %7d" % (t_ez.sum(), t_our.sum())) if t_ez is not None else " " * 15
            print("%-58s A %.3f  B %.3f  px %s  %-5s %4.1fs" % (rel, a, b, counts, status,
                                                                time.time() - t0), flush=True)
            if how == "recovered":
                print("    note   read by ezdxf.recover")
            if note:
                print("    note   " + note)
            if status == "known":
                print("    known  " + known[rel])
            if status == "open" or rel in mended:
                print("    open   " + still_open[rel])
            if rel in mended:
                print("    note   listed as open but matches now: take it off the list")
            if ok and rel in known:
                print("    note   listed as a known difference but matches now")
            if out_dir and ours is not None:
                save_pictures(os.path.join(out_dir, rel[:-4]), ours, theirs, t_ez, t_our)
    for rel, why in skipped:
        print("%-58s skipped: %s" % (rel, why))
    print("%d drawings, %d compared, %d skipped, %d passed, %d known differences, %d open, "
          "%d failed (%.0f s)" % (len(files), len(checked), len(skipped),
                                  len(checked) - len(failed) - len(known_seen) - len(open_seen)
                                  - len(mended), len(known_seen), len(open_seen),
                                  len(failed) + len(mended), time.time() - start))
    for rel in failed + mended:
        print("FAILED: " + rel)
    sys.exit(1 if failed or mended else 0)


if __name__ == "__main__":
    main()
