#!/usr/bin/env python3
"""Writes a large DXF drawing for the reader, renderer and converter benchmarks.

usage: make_drawing.py [--lines-only] ENTITIES OUT.dxf

Without --lines-only: an R2010 drawing (AC1024) of ENTITIES model-space entities, a mix of
LINEs, ARCs, CIRCLEs and bulged LWPOLYLINEs on a few layers, plus two block definitions that are
inserted (rotated and scaled) among them; 120000 entities give about 27 MB.
With --lines-only: ENTITIES LINEs and nothing else (1000000 give about 60 MB).

The output is the same for the same arguments (fixed random seed), with CR LF line ends as CAD
programs on the shop floor write them.
"""
import random
import sys

EOL = "\r\n"


class Writer:
    def __init__(self, out):
        self.out = out
        self.handle = 0x100  # below: table and object handles of the fixed parts
        self.parts = []

    def next_handle(self):
        self.handle += 1
        return "%X" % self.handle

    def group(self, code, value):
        self.parts.append("%3d%s%s%s" % (code, EOL, value, EOL))


def num(v):
    # Coordinates as CAD programs write them: up to 6 decimals, no exponent, "." always.
    text = "%.6f" % v
    text = text.rstrip("0")
    return text + "0" if text.endswith(".") else text


def entity_head(w, kind, layer, owner, subclass):
    w.group(0, kind)
    w.group(5, w.next_handle())
    w.group(330, owner)
    w.group(100, "AcDbEntity")
    w.group(8, layer)
    w.group(100, subclass)


def line(w, rnd, x, y, layer, owner):
    entity_head(w, "LINE", layer, owner, "AcDbLine")
    w.group(10, num(x))
    w.group(20, num(y))
    w.group(30, "0.0")
    w.group(11, num(x + rnd.uniform(-20, 20)))
    w.group(21, num(y + rnd.uniform(-20, 20)))
    w.group(31, "0.0")


def circle(w, rnd, x, y, layer, owner):
    entity_head(w, "CIRCLE", layer, owner, "AcDbCircle")
    w.group(10, num(x))
    w.group(20, num(y))
    w.group(30, "0.0")
    w.group(40, num(rnd.uniform(0.5, 15)))


def arc(w, rnd, x, y, layer, owner):
    entity_head(w, "ARC", layer, owner, "AcDbCircle")
    w.group(10, num(x))
    w.group(20, num(y))
    w.group(30, "0.0")
    w.group(40, num(rnd.uniform(0.5, 15)))
    w.group(100, "AcDbArc")
    w.group(50, num(rnd.uniform(0, 360)))
    w.group(51, num(rnd.uniform(0, 360)))


def lwpolyline(w, rnd, x, y, layer, owner):
    n = rnd.randint(4, 12)
    closed = rnd.random() < 0.5
    entity_head(w, "LWPOLYLINE", layer, owner, "AcDbPolyline")
    w.group(90, n)
    w.group(70, 1 if closed else 0)
    w.group(43, "0.0")
    for _ in range(n):
        w.group(10, num(x))
        w.group(20, num(y))
        if rnd.random() < 0.3:
            w.group(42, num(rnd.uniform(-1, 1)))
        x += rnd.uniform(-10, 10)
        y += rnd.uniform(-10, 10)


def insert(w, rnd, x, y, layer, owner, blocks):
    entity_head(w, "INSERT", layer, owner, "AcDbBlockReference")
    w.group(2, rnd.choice(blocks))
    w.group(10, num(x))
    w.group(20, num(y))
    w.group(30, "0.0")
    scale = num(rnd.uniform(0.5, 2))
    w.group(41, scale)
    w.group(42, scale)
    w.group(43, scale)
    w.group(50, num(rnd.uniform(0, 360)))


TABLE_HANDLES = {"VPORT": "8", "LTYPE": "5", "LAYER": "2", "STYLE": "3", "VIEW": "6",
                 "UCS": "7", "APPID": "9", "DIMSTYLE": "A", "BLOCK_RECORD": "1"}
LAYERS = ["0", "CONTOUR", "HOLES", "ENGRAVE", "HELPER"]


def header(w):
    w.group(0, "SECTION")
    w.group(2, "HEADER")
    w.group(9, "$ACADVER")
    w.group(1, "AC1024")
    w.group(9, "$DWGCODEPAGE")
    w.group(3, "ANSI_1252")
    w.group(9, "$INSUNITS")
    w.group(70, 4)
    w.group(9, "$HANDSEED")
    w.group(5, "%X" % (w.handle + 1))
    w.group(0, "ENDSEC")


def table(w, name, entries):
    w.group(0, "TABLE")
    w.group(2, name)
    w.group(5, TABLE_HANDLES[name])
    w.group(330, "0")
    w.group(100, "AcDbSymbolTable")
    w.group(70, len(entries))
    if name == "DIMSTYLE":
        w.group(100, "AcDbDimStyleTable")
    for entry in entries:
        entry()
    w.group(0, "ENDTAB")


def tables(w, block_records):
    w.group(0, "SECTION")
    w.group(2, "TABLES")

    def vport():
        w.group(0, "VPORT")
        w.group(5, w.next_handle())
        w.group(330, TABLE_HANDLES["VPORT"])
        w.group(100, "AcDbSymbolTableRecord")
        w.group(100, "AcDbViewportTableRecord")
        w.group(2, "*Active")
        w.group(70, 0)

    table(w, "VPORT", [vport])

    def ltype(name, desc, parts):
        def write():
            w.group(0, "LTYPE")
            w.group(5, w.next_handle())
            w.group(330, TABLE_HANDLES["LTYPE"])
            w.group(100, "AcDbSymbolTableRecord")
            w.group(100, "AcDbLinetypeTableRecord")
            w.group(2, name)
            w.group(70, 0)
            w.group(3, desc)
            w.group(72, 65)
            w.group(73, len(parts))
            w.group(40, num(sum(abs(p) for p in parts)))
            for p in parts:
                w.group(49, num(p))
                w.group(74, 0)
        return write

    table(w, "LTYPE", [ltype("ByBlock", "", []), ltype("ByLayer", "", []),
                       ltype("Continuous", "Solid line", []),
                       ltype("DASHED", "Dashed __ __ __", [6.35, -3.175])])

    def layer(name, color, ltname):
        def write():
            w.group(0, "LAYER")
            w.group(5, w.next_handle())
            w.group(330, TABLE_HANDLES["LAYER"])
            w.group(100, "AcDbSymbolTableRecord")
            w.group(100, "AcDbLayerTableRecord")
            w.group(2, name)
            w.group(70, 0)
            w.group(62, color)
            w.group(6, ltname)
            w.group(370, -3)
            w.group(390, "F")
        return write

    table(w, "LAYER", [layer(n, c, lt) for n, c, lt in
                       zip(LAYERS, [7, 1, 3, 5, 8],
                           ["Continuous", "Continuous", "Continuous", "Continuous", "DASHED"])])

    def style():
        w.group(0, "STYLE")
        w.group(5, w.next_handle())
        w.group(330, TABLE_HANDLES["STYLE"])
        w.group(100, "AcDbSymbolTableRecord")
        w.group(100, "AcDbTextStyleTableRecord")
        w.group(2, "Standard")
        w.group(70, 0)
        w.group(40, "0.0")
        w.group(41, "1.0")
        w.group(3, "txt")

    table(w, "STYLE", [style])
    table(w, "VIEW", [])
    table(w, "UCS", [])

    def appid():
        w.group(0, "APPID")
        w.group(5, w.next_handle())
        w.group(330, TABLE_HANDLES["APPID"])
        w.group(100, "AcDbSymbolTableRecord")
        w.group(100, "AcDbRegAppTableRecord")
        w.group(2, "ACAD")
        w.group(70, 0)

    table(w, "APPID", [appid])

    def dimstyle():
        w.group(0, "DIMSTYLE")
        w.group(105, w.next_handle())
        w.group(330, TABLE_HANDLES["DIMSTYLE"])
        w.group(100, "AcDbSymbolTableRecord")
        w.group(100, "AcDbDimStyleTableRecord")
        w.group(2, "Standard")
        w.group(70, 0)

    table(w, "DIMSTYLE", [dimstyle])

    def block_record(name, handle):
        def write():
            w.group(0, "BLOCK_RECORD")
            w.group(5, handle)
            w.group(330, TABLE_HANDLES["BLOCK_RECORD"])
            w.group(100, "AcDbSymbolTableRecord")
            w.group(100, "AcDbBlockTableRecord")
            w.group(2, name)
        return write

    table(w, "BLOCK_RECORD", [block_record(n, h) for n, h in block_records])
    w.group(0, "ENDSEC")


def block(w, name, record, content):
    w.group(0, "BLOCK")
    w.group(5, w.next_handle())
    w.group(330, record)
    w.group(100, "AcDbEntity")
    w.group(8, "0")
    w.group(100, "AcDbBlockBegin")
    w.group(2, name)
    w.group(70, 0)
    w.group(10, "0.0")
    w.group(20, "0.0")
    w.group(30, "0.0")
    w.group(3, name)
    w.group(1, "")
    content()
    w.group(0, "ENDBLK")
    w.group(5, w.next_handle())
    w.group(330, record)
    w.group(100, "AcDbEntity")
    w.group(8, "0")
    w.group(100, "AcDbBlockEnd")


def objects(w, layouts):
    w.group(0, "SECTION")
    w.group(2, "OBJECTS")
    w.group(0, "DICTIONARY")
    w.group(5, "C")
    w.group(330, "0")
    w.group(100, "AcDbDictionary")
    w.group(281, 1)
    w.group(3, "ACAD_LAYOUT")
    w.group(350, "D")
    w.group(0, "DICTIONARY")
    w.group(5, "D")
    w.group(330, "C")
    w.group(100, "AcDbDictionary")
    w.group(281, 1)
    for name, handle, _ in layouts:
        w.group(3, name)
        w.group(350, handle)
    for order, (name, handle, record) in enumerate(layouts):
        w.group(0, "LAYOUT")
        w.group(5, handle)
        w.group(330, "D")
        w.group(100, "AcDbPlotSettings")
        w.group(1, "")
        w.group(100, "AcDbLayout")
        w.group(1, name)
        w.group(70, 1)
        w.group(71, order)
        w.group(10, "0.0")
        w.group(20, "0.0")
        w.group(11, "420.0")
        w.group(21, "297.0")
        w.group(330, record)
    w.group(0, "ENDSEC")


def main():
    args = sys.argv[1:]
    lines_only = "--lines-only" in args
    args = [a for a in args if a != "--lines-only"]
    if len(args) != 2:
        sys.exit(__doc__)
    count = int(args[0])
    rnd = random.Random(20261213)
    with open(args[1], "w", encoding="ascii", newline="") as out:
        w = Writer(out)
        model_record, paper_record = "1F", "1E"
        block_records = [("*Model_Space", model_record), ("*Paper_Space", paper_record),
                         ("FLANGE", "20"), ("SLOT", "21")]
        tables(w, block_records)
        w.group(0, "SECTION")
        w.group(2, "BLOCKS")
        block(w, "*Model_Space", model_record, lambda: None)
        block(w, "*Paper_Space", paper_record, lambda: None)

        def flange():
            circle(w, rnd, 0, 0, "0", "20")
            for k in range(6):
                circle(w, rnd, 20 * (k % 3 - 1), 20 * (k // 3 * 2 - 1), "HOLES", "20")

        def slot():
            lwpolyline(w, rnd, 0, 0, "CONTOUR", "21")
            arc(w, rnd, 0, 0, "CONTOUR", "21")

        block(w, "FLANGE", "20", flange)
        block(w, "SLOT", "21", slot)
        w.group(0, "ENDSEC")

        w.group(0, "SECTION")
        w.group(2, "ENTITIES")
        side = max(1, int(count ** 0.5))
        for i in range(count):
            x = (i % side) * 25.0
            y = (i // side) * 25.0
            layer = LAYERS[i % len(LAYERS)]
            if lines_only:
                line(w, rnd, x, y, layer, model_record)
                continue
            pick = rnd.random()
            if pick < 0.35:
                line(w, rnd, x, y, layer, model_record)
            elif pick < 0.55:
                arc(w, rnd, x, y, layer, model_record)
            elif pick < 0.75:
                circle(w, rnd, x, y, layer, model_record)
            elif pick < 0.999:
                lwpolyline(w, rnd, x, y, layer, model_record)
            else:
                insert(w, rnd, x, y, layer, model_record, ["FLANGE", "SLOT"])
        w.group(0, "ENDSEC")
        objects(w, [("Model", "22", model_record), ("Layout1", "23", paper_record)])
        w.group(0, "EOF")
        # The header comes first in the file but needs the final handle seed.
        body = w.parts
        w.parts = []
        header(w)
        out.write("".join(w.parts))
        out.write("".join(body))


if __name__ == "__main__":
    main()
