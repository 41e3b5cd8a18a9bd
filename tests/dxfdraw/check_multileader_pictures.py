#!/usr/bin/python3
"""Our plot of MULTILEADERs against python3-ezdxf's rendering of the same MULTILEADERs.

usage: check_multileader_pictures.py [--out DIR] CLI
       (exit 77: python3-ezdxf or matplotlib is missing)

A MULTILEADER holds no graphics of its own a DXF reader could draw (only its definition data,
and in files written by CAD programs a binary proxy picture): ezdxf's drawing add-on draws it
from the proxy picture only, so a drawing ezdxf writes shows nothing there. Each case below
is therefore written twice by ezdxf:

  ml.dxf        the MULTILEADERs as ezdxf's builders make them: what we read and plot;
  exploded.dxf  the same drawing with every MULTILEADER replaced by the lines, arrow inserts,
                MTEXT and block insert ezdxf renders it as (MultiLeader.virtual_entities).

Our plot of ml.dxf and ezdxf's drawing of exploded.dxf, over exploded.dxf's extents, are then
compared as the corpus picture check compares (check_corpus_pictures.py: both thinned to
one-pixel lines, 95 % of each side's pixels within 2 pixels of the other's).
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_corpus_pictures as pictures  # noqa: E402  (exits 77 when ezdxf is missing)

import ezdxf  # noqa: E402
from ezdxf.math import Vec2  # noqa: E402
from ezdxf.render import mleader  # noqa: E402


def text_leaders(doc, msp):
    """An MTEXT of two lines, leaders on both sides, one of them bent."""
    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("Bohrung\\P%%c 8 H7", char_height=2.5, alignment=mleader.TextAlignment.left)
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(-20, -15)])
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(-25, 5), Vec2(-15, 10)])
    ml.add_leader_line(mleader.ConnectionSide.right, [Vec2(40, -15)])
    ml.build(insert=Vec2(0, 0))


def block_content(doc, msp):
    """A block scaled and turned at the leader's end."""
    blk = doc.blocks.new("MARK")
    blk.add_circle((0, 0), 2)
    blk.add_line((-2, 0), (2, 0))
    mb = msp.add_multileader_block("Standard")
    mb.set_content(name="MARK", alignment=mleader.BlockAlignment.center_extents, scale=2)
    mb.add_leader_line(mleader.ConnectionSide.bottom, [Vec2(60, -20)])
    mb.build(insert=Vec2(60, 10), rotation=30)


def vertical(doc, msp):
    """A leader attached above the text: no dogleg."""
    mv = msp.add_multileader_mtext("Standard")
    mv.set_content("Oben", char_height=3)
    mv.add_leader_line(mleader.ConnectionSide.top, [Vec2(0, 50)])
    mv.build(insert=Vec2(0, 30))


def splines(doc, msp):
    """Spline leaders through three vertices."""
    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("Kurve", char_height=2.5)
    ml.set_leader_properties(leader_type=mleader.LeaderType.splines)
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(-30, -20), Vec2(-20, 5)])
    ml.add_leader_line(mleader.ConnectionSide.right, [Vec2(40, 20), Vec2(30, -5)])
    ml.build(insert=Vec2(0, 0))


def no_dogleg(doc, msp):
    """Without a dogleg, big arrows, red text."""
    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("ohne Knick", char_height=4, color=1)
    ml.set_connection_properties(dogleg_length=0)
    ml.set_arrow_properties(size=8)
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(-40, -30)])
    ml.build(insert=Vec2(0, 0), rotation=15)


def in_block(doc, msp):
    """A MULTILEADER in a block inserted turned, mirrored and scaled.

    Equal scales only: ezdxf keeps a text's proportions under unequal ones, where we stretch
    it with the insert (as the rest of the block is stretched)."""
    blk = doc.blocks.new("NOTE")
    blk.add_lwpolyline([(0, 0), (30, 0), (30, 20), (0, 20)], close=True)
    ml = blk.add_multileader_mtext("Standard")
    ml.set_content("im Block", char_height=2)
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(5, 5)])
    ml.build(insert=Vec2(15, 12))
    msp.add_blockref("NOTE", (0, 0), dxfattribs={"xscale": 1.5, "yscale": 1.5, "rotation": 40})
    msp.add_blockref("NOTE", (80, 0), dxfattribs={"xscale": -1.5, "yscale": 1.5})


def block_arrows(doc, msp):
    """Arrows the drawing defines as blocks: dots and ticks."""
    for arrow, y in ((ezdxf.ARROWS.dot, 0), (ezdxf.ARROWS.architectural_tick, -30)):
        name = ezdxf.ARROWS.create_block(doc.blocks, arrow)
        ml = msp.add_multileader_mtext("Standard")
        ml.set_content(name, char_height=2.5)
        ml.set_arrow_properties(name=name, size=3)
        ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(-20, y - 10), Vec2(-30, y + 5)])
        ml.build(insert=Vec2(0, y))


CASES = [text_leaders, block_content, vertical, splines, no_dogleg, in_block, block_arrows]


def explode(doc):
    """Every MULTILEADER of every layout and block replaced by its rendering."""
    for space in [doc.modelspace()] + [b for b in doc.blocks]:
        for e in list(space.query("MULTILEADER")):
            for v in e.virtual_entities():
                space.add_entity(v)
            space.delete_entity(e)


def main():
    args = sys.argv[1:]
    out_dir = None
    if len(args) >= 2 and args[0] == "--out":
        out_dir, args = os.path.abspath(args[1]), args[2:]
    if len(args) != 1:
        sys.exit(__doc__.strip().splitlines()[2])
    cli = os.path.abspath(args[0])
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        for case in CASES:
            doc = ezdxf.new(setup=True)
            case(doc, doc.modelspace())
            ml = os.path.join(folder, "ml.dxf")
            doc.saveas(ml)
            exploded = ezdxf.readfile(ml)
            explode(exploded)
            area = pictures.drawing_area(exploded)
            theirs = pictures.ezdxf_picture(exploded, area, pictures.SIZE)
            ours, note = pictures.our_picture(cli, ml, area, pictures.SIZE,
                                              os.path.join(folder, "ours.png"))
            if ours is None:
                a = b = 0.0
                print("%-14s %s" % (case.__name__, note))
            else:
                a, b, t_ez, t_our = pictures.compare(ours, theirs)
                if out_dir:
                    pictures.save_pictures(os.path.join(out_dir, case.__name__), ours, theirs,
                                           t_ez, t_our)
            ok = a >= pictures.SHARE and b >= pictures.SHARE
            print("%-14s A %.3f  B %.3f  %s  (%s)" % (case.__name__, a, b,
                                                       "pass" if ok else "FAIL",
                                                       case.__doc__.splitlines()[0]), flush=True)
            if not ok:
                failed.append(case.__name__)
    for name in failed:
        print("FAILED: " + name)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
