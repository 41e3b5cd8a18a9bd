#!/usr/bin/python3
"""Pictures of our DXF plot beside python3-ezdxf's drawing of the same area, for the README.

usage: scripts/dxf-side-by-side.py CLI OUT_DIR

Each picture is ours (left) and ezdxf's (right) of the same drawing area, 480 x 360 pixels
each, drawn as tests/dxfdraw/check_corpus_pictures.py draws them (the model space), or a
layout with its viewports (there ezdxf draws the layout's own extents and so do we).
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "dxfdraw"))
import check_corpus_pictures as pic  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image, ImageDraw  # noqa: E402

CORPUS = os.path.join(HERE, "..", "tests", "corpus", "dxf", "ezdxf-examples")
SIZE = (480, 360)
DRAWINGS = [
    ("text", "text.dxf", None),
    ("mtext", "mtext_columns_R2018.dxf", None),
    ("hatch-patterns", "hatch_issues.dxf", None),
    ("title-block", "multi_insert_with_attribs.dxf", None),
    ("layout-viewports", "viewport_frozen_layers.dxf", "Layout1"),
]


def layout_pictures(cli, path, name, png):
    """Ours and ezdxf's of layout `name`: the layout's own extents, white paper."""
    doc = pic.ezdxf.readfile(path)
    layout = doc.layouts.get(name)
    # The viewports and what is drawn on the sheet, not the sheet's own main viewport.
    box = pic.bbox.extents((e for e in layout
                            if not (e.dxftype() == "VIEWPORT" and e.dxf.get("id", 0) == 1)),
                           fast=True)
    m = max(box.size.x, box.size.y) * pic.MARGIN
    area = (box.extmin.x - m, box.extmin.y - m, box.extmax.x + m, box.extmax.y + m)
    w, h = SIZE
    fig = pic.Figure(figsize=(w / 100, h / 100), dpi=100)
    canvas = pic.FigureCanvasAgg(fig)
    ax = fig.add_axes((0, 0, 1, 1))
    props = pic.LayoutProperties.from_layout(layout)
    props.set_colors("#ffffff")
    backend = pic.MatplotlibBackend(ax, adjust_figure=False)
    config = pic.Configuration.defaults().with_changes(lineweight_scaling=0)
    pic.Frontend(pic.RenderContext(doc), backend, config=config).draw_layout(
        layout, finalize=True, layout_properties=props)
    xlim, ylim = pic.view_limits(area, SIZE)
    ax.set_autoscale_on(False)
    ax.set_aspect("auto")
    ax.set_xlim(*xlim)
    ax.set_ylim(*ylim)
    canvas.draw()
    theirs = pic.on_white(np.asarray(canvas.buffer_rgba()))
    subprocess.run([cli, "dxf-plot", path, "-o", png, "--size", "%dx%d" % SIZE, "--layout", name,
                    "--window"] + ["%r" % v for v in area] +
                   ["--background", "white", "--no-origin"], check=True,
                   capture_output=True)
    ours = np.asarray(Image.open(png).convert("RGB"))
    return ours, theirs


def side_by_side(ours, theirs, out):
    w, h = SIZE
    canvas = Image.new("RGB", (2 * w + 12, h + 24), "white")
    canvas.paste(Image.fromarray(ours), (0, 24))
    canvas.paste(Image.fromarray(theirs), (w + 12, 24))
    d = ImageDraw.Draw(canvas)
    d.line([(w + 5, 0), (w + 5, h + 24)], fill=(160, 160, 160), width=2)
    d.text((6, 5), "Orvantis (dxf-plot)", fill=(0, 0, 0))
    d.text((w + 18, 5), "ezdxf drawing add-on", fill=(0, 0, 0))
    canvas.save(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    cli, out_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        png = os.path.join(folder, "ours.png")
        for stem, name, layout in DRAWINGS:
            path = os.path.join(CORPUS, name)
            if layout:
                ours, theirs = layout_pictures(cli, path, layout, png)
            else:
                doc, _how = pic.read_drawing(path)
                pic.add_missing_layers(doc)
                area = pic.drawing_area(doc)
                theirs = pic.ezdxf_picture(doc, area, SIZE)
                ours, _note = pic.our_picture(cli, path, area, SIZE, png)
            side_by_side(ours, theirs, os.path.join(out_dir, stem + ".png"))
            print("wrote", os.path.join(out_dir, stem + ".png"))


if __name__ == "__main__":
    main()
