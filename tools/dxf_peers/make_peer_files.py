#!/usr/bin/python3
"""Writes the DXF files the reader module's tests read, with ezdxf, into a folder:

  make_peer_files.py FOLDER            one small file per kind at R12, R2000 and R2018
                                       (KIND_R12.dxf ...; kinds a release lacks are left out)
  make_peer_files.py --anchor FILE     the benchmark's anchor file: 100,000 lines, circles, arcs
                                       and closed light-weight polylines on 20 layers, R2000
  make_peer_files.py --mix FILE        one R2018 file of the kinds the import builds from several
                                       records: a bulged outline with its associative hatch, a mesh,
                                       a multiline, Czech texts, a block placed twice with
                                       attributes and a rotated dimension
  make_peer_files.py --hostile FOLDER  files an import must report on: LAYERS.dxf (1,100 layers, 50
                                       lines), CUT.dxf (25 lines, cut inside the 20th), EMPTY.dxf (no
                                       byte), UTF16.dxf (a small file in UTF-16), NAN.dxf (lines of
                                       nan coordinates), BINARY.dxf (binary DXF), HEADER.dwg (a DWG
                                       file's first bytes)
  make_peer_files.py --symbol FILE     one R2000 file of a table block STUL (lines and a circle, in
                                       metres) placed once on the layer Nabytek and once on Vybaveni
  make_peer_files.py --texts FILE      10,000 texts in the style STANDARD, whose font txt the
                                       program lacks, R2000
  make_peer_files.py --lines FILE      10,000 lines at the places of those texts, R2000
  make_peer_files.py --planes FILE     one R2018 file in millimetres: a square hatched with ANSI31
                                       at scale 50, and an ellipse arc seen from above and one seen
                                       from below (extrusion 0, 0, -1); FILE.points holds what ezdxf
                                       makes of them: the hatch's line spacing and nine world points
                                       along each ellipse

Nothing is downloaded. Run with Debian's python3, where python3-ezdxf lives. The files carry no
time stamps or fresh handles of their own, so that the reader's dumps of them stay the same.
"""
import os
import sys

import ezdxf

RELEASES = {"R12": "R12", "R2000": "R2000", "R2018": "R2018"}


def fixed(doc):
    # Values ezdxf would take from the clock or a random source.
    for name in ("$TDCREATE", "$TDUPDATE", "$TDUCREATE", "$TDUUPDATE", "$TDINDWG", "$TDUSRTIMER"):
        if name in doc.header:
            doc.header[name] = 2451545.0 if name.startswith("$TDC") or name.startswith("$TDU") else 0.0
    for name in ("$FINGERPRINTGUID", "$VERSIONGUID"):
        if name in doc.header:
            doc.header[name] = "{00000000-0000-0000-0000-000000000000}"


def kinds(release):
    """(name, builder) for every kind the release can hold."""
    def line(doc, msp):
        doc.layers.add("Zdi", color=1)
        msp.add_line((1.5, 2, 0), (10, -3.25, 0), dxfattribs={"layer": "Zdi", "color": 3, "thickness": 2})
        msp.add_line((0, 0, 0), (0, 5, 0), dxfattribs={"layer": "Zdi", "linetype": "DASHED", "ltscale": 0.5})

    def point(doc, msp):
        msp.add_point((4, 5, 6))

    def circle(doc, msp):
        msp.add_circle((1, 2), 3.5, dxfattribs={"extrusion": (0, 0, -1)})

    def arc(doc, msp):
        msp.add_arc((0, 0), 2, 30, 120)

    def text(doc, msp):
        doc.styles.new("PISMO", dxfattribs={"font": "isocp.shx"})
        msp.add_text("Plan", dxfattribs={"style": "PISMO", "height": 2.5, "rotation": 90, "insert": (1, 1)})
        msp.add_text("Stred", dxfattribs={"height": 1}).set_placement((5, 5), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)

    def solid(doc, msp):
        msp.add_solid([(0, 0), (4, 0), (0, 3), (4, 3)])
        msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])

    def face(doc, msp):
        msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)], dxfattribs={"invisible": 5})

    def insert(doc, msp):
        block = doc.blocks.new("OKNO", base_point=(1, 1))
        block.add_line((0, 0), (2, 0))
        block.add_circle((1, 1), 0.5)
        block.add_attdef("CISLO", (0, 0), dxfattribs={"height": 0.5})
        ref = msp.add_blockref("OKNO", (10, 10), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 45})
        ref.add_attrib("CISLO", "12", (10, 10))

    def polyline(doc, msp):
        msp.add_polyline2d([(0, 0), (5, 0), (5, 5)], close=True, dxfattribs={"elevation": (0, 0, 2)})
        msp.add_polyline3d([(0, 0, 0), (1, 1, 1), (2, 0, 3)])

    def polyface(doc, msp):
        mesh = msp.add_polyface()
        mesh.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
        mesh.append_face([(1, 0, 0), (2, 0, 0), (2, 1, 0)])

    def dimension(doc, msp):
        dim = msp.add_linear_dim(base=(0, 3), p1=(0, 0), p2=(10, 0), override={"dimtxt": 0.5, "dimclrt": 3})
        dim.render()
        msp.add_aligned_dim(p1=(0, 0), p2=(3, 4), distance=1).render()

    def ellipse(doc, msp):
        msp.add_ellipse((1, 1), major_axis=(3, 0, 0), ratio=0.5, start_param=0, end_param=3.14159)

    def spline(doc, msp):
        msp.add_spline_control_frame([(0, 0), (1, 2), (3, 2), (4, 0)])
        msp.add_spline([(0, 0, 0), (2, 1, 0), (4, 0, 0)])

    def mtext(doc, msp):
        msp.add_mtext("Prvni\\PDruhy", dxfattribs={"char_height": 0.7, "width": 20, "insert": (2, 3)})

    def leader(doc, msp):
        msp.add_leader([(0, 0), (2, 2), (4, 2)])

    def mline(doc, msp):
        msp.add_mline([(0, 0), (10, 0), (10, 5)], dxfattribs={"scale_factor": 2})

    def lwpolyline(doc, msp):
        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (4, 0, 0.1, 0.2, 0), (4, 4, 0, 0, 0)], format="xyseb", close=True)
        msp.add_lwpolyline([(0, 0), (1, 1)], dxfattribs={"const_width": 0.3, "elevation": 2})

    def hatch(doc, msp):
        h = msp.add_hatch(color=2)
        h.set_pattern_fill("ANSI31", scale=0.5, angle=15)
        h.paths.add_polyline_path([(0, 0), (4, 0), (4, 4)], is_closed=True)
        edges = h.paths.add_edge_path()
        edges.add_line((10, 0), (12, 0))
        edges.add_arc((11, 0), 1, 0, 180)
        edges.add_ellipse((11, 5), (2, 0), 0.5, 0, 360)

    def associative_hatch(doc, msp):
        outline = msp.add_lwpolyline([(0, 0), (3, 0), (3, 3), (0, 3)], close=True)
        h = msp.add_hatch(color=5)
        h.set_pattern_fill("ANSI37", scale=2)
        h.paths.add_polyline_path([(0, 0), (3, 0), (3, 3), (0, 3)], is_closed=True)
        h.associate(h.paths[0], [outline])

    def paper(doc, msp):
        msp.add_line((0, 0), (1, 1))
        doc.layout("Layout1").add_circle((5, 5), 1)

    every = [("line", line), ("point", point), ("circle", circle), ("arc", arc), ("text", text),
             ("solid", solid), ("face", face), ("insert", insert), ("polyline", polyline),
             ("polyface", polyface), ("dimension", dimension), ("paper", paper)]
    later = [("ellipse", ellipse), ("spline", spline), ("mtext", mtext), ("leader", leader), ("mline", mline),
             ("lwpolyline", lwpolyline), ("hatch", hatch), ("associative_hatch", associative_hatch)]
    return every if release == "R12" else every + later


def write_kinds(folder):
    os.makedirs(folder, exist_ok=True)
    for release in RELEASES:
        for name, build in kinds(release):
            doc = ezdxf.new(release, setup=["linetypes"] if name == "line" else False)
            if release == "R2000":
                doc.header["$DWGCODEPAGE"] = "ANSI_1250"
            doc.header["$HANDSEED"] = "FFFF"
            build(doc, doc.modelspace())
            fixed(doc)
            doc.saveas(os.path.join(folder, f"{name}_{release}.dxf"))


def write_anchor(target):
    doc = ezdxf.new("R2000")
    for n in range(20):
        doc.layers.add(f"V{n:02d}", color=1 + n % 7)
    msp = doc.modelspace()
    for i in range(25000):
        layer = f"V{i % 20:02d}"
        x, y = (i % 500) * 3.0, (i // 500) * 3.0
        msp.add_line((x, y), (x + 2.5, y + 1.25), dxfattribs={"layer": layer})
        msp.add_circle((x + 1, y + 1), 0.75, dxfattribs={"layer": layer})
        msp.add_arc((x + 1, y + 2), 0.5, 15, 195, dxfattribs={"layer": layer})
        msp.add_lwpolyline([(x, y), (x + 2, y), (x + 2, y + 2), (x, y + 2)], close=True, dxfattribs={"layer": layer})
    fixed(doc)
    doc.saveas(target)


def write_mix(target):
    doc = ezdxf.new("R2018")
    doc.layers.add("Obrys", color=1)
    doc.layers.add("Texty", color=3)
    msp = doc.modelspace()
    outline = msp.add_lwpolyline([(0, 0, 0.4), (8, 0, 0), (8, 6, 0), (0, 6, 0)], format="xyb", close=True,
                                 dxfattribs={"layer": "Obrys"})
    h = msp.add_hatch(color=5, dxfattribs={"layer": "Obrys"})
    h.set_pattern_fill("ANSI31", scale=1)
    h.paths.add_polyline_path([(0, 0, 0.4), (8, 0, 0), (8, 6, 0), (0, 6, 0)], is_closed=True)
    h.associate(h.paths[0], [outline])
    mesh = msp.add_polymesh((3, 4))
    for i in range(3):
        for j in range(4):
            mesh.set_mesh_vertex((i, j), (12 + j, i, (i + j) * 0.25))
    msp.add_mline([(0, 10), (8, 10), (8, 14)], dxfattribs={"scale_factor": 0.5})
    msp.add_text("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148",
                 dxfattribs={"layer": "Texty", "height": 0.5, "insert": (0, -2)})
    msp.add_mtext("Dve\\P\u0159\u00e1dky", dxfattribs={"layer": "Texty", "char_height": 0.4, "width": 10,
                                                        "insert": (0, -4)})
    block = doc.blocks.new("OKNO", base_point=(0, 0))
    block.add_line((0, 0), (1.5, 0))
    block.add_line((0, 0.2), (1.5, 0.2))
    block.add_attdef("CISLO", (0, 0.4), dxfattribs={"height": 0.25})
    for n, x in enumerate((2, 5)):
        ref = msp.add_blockref("OKNO", (x, 6), dxfattribs={"layer": "Obrys"})
        ref.add_attrib("CISLO", str(n + 1), (x, 6.4), dxfattribs={"height": 0.25})
    msp.add_linear_dim(base=(20, 8), p1=(16, 4), p2=(22, 8), angle=30,
                       override={"dimtxt": 0.3}).render()
    fixed(doc)
    doc.saveas(target)


def write_symbol(target):
    doc = ezdxf.new("R2000")
    doc.layers.add("Nabytek", color=3)
    doc.layers.add("Vybaveni", color=5)
    msp = doc.modelspace()
    block = doc.blocks.new("STUL", base_point=(0, 0))
    for a, b in (((0, 0), (1.2, 0)), ((1.2, 0), (1.2, 0.8)), ((1.2, 0.8), (0, 0.8)), ((0, 0.8), (0, 0))):
        block.add_line(a, b)
    block.add_circle((0.6, 0.4), 0.25)
    msp.add_blockref("STUL", (1.0, 1.2), dxfattribs={"layer": "Nabytek"})
    msp.add_blockref("STUL", (2.8, 2.2), dxfattribs={"layer": "Vybaveni", "rotation": 90})
    fixed(doc)
    doc.saveas(target)


def small_doc(count, layer="0"):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(count):
        msp.add_line((i, 0), (i, 10), dxfattribs={"layer": layer})
    fixed(doc)
    return doc


def write_hostile(folder):
    os.makedirs(folder, exist_ok=True)
    doc = ezdxf.new("R2000")
    for n in range(1100):
        doc.layers.add(f"L{n:04d}", color=1 + n % 7)
    msp = doc.modelspace()
    # Every 22nd layer holds a line: the last ones lie beyond what a drawing can hold.
    for i in range(50):
        msp.add_line((i, 0), (i, 10), dxfattribs={"layer": f"L{i * 22:04d}"})
    fixed(doc)
    doc.saveas(os.path.join(folder, "LAYERS.dxf"))

    path = os.path.join(folder, "CUT.dxf")
    small_doc(25).saveas(path)
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    # The file stops inside the word LINE of the 20th line entity.
    starts = [i for i in range(len(lines) - 1) if lines[i].strip() == b"0" and lines[i + 1].strip() == b"LINE"]
    with open(path, "wb") as f:
        f.write(b"\n".join(lines[:starts[19] + 1]) + b"\nLI")

    open(os.path.join(folder, "EMPTY.dxf"), "wb").close()

    path = os.path.join(folder, "UTF16.dxf")
    small_doc(5).saveas(path)
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data.decode("ascii").encode("utf-16"))

    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(5):
        msp.add_line((0, 0), (1, 1))
    fixed(doc)
    path = os.path.join(folder, "NAN.dxf")
    doc.saveas(path)
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    inside = False
    for i in range(len(lines) - 1):
        if lines[i].strip() in (b"ENTITIES", b"ENDSEC"):
            inside = lines[i].strip() == b"ENTITIES"
        code = lines[i].strip()
        if inside and i % 2 == 0 and code in (b"10", b"20", b"30", b"11", b"21", b"31"):
            lines[i + 1] = b"nan"
    with open(path, "wb") as f:
        f.write(b"\n".join(lines))

    small_doc(5).saveas(os.path.join(folder, "BINARY.dxf"), fmt="bin")

    with open(os.path.join(folder, "HEADER.dwg"), "wb") as f:
        f.write(b"AC1032" + bytes(122))


def write_texts(target, texts):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(10000):
        x, y = (i % 100) * 10.0, (i // 100) * 4.0
        if texts:
            msp.add_text(f"T{i}", dxfattribs={"style": "STANDARD", "height": 2.5, "insert": (x, y)})
        else:
            msp.add_line((x, y), (x + 8, y))
    fixed(doc)
    doc.saveas(target)


def write_planes(target):
    doc = ezdxf.new("R2018")
    doc.header["$INSUNITS"] = 4
    msp = doc.modelspace()
    h = msp.add_hatch(color=3)
    h.set_pattern_fill("ANSI31", scale=50)
    h.paths.add_polyline_path([(0, 0), (1000, 0), (1000, 1000), (0, 1000)], is_closed=True)
    ellipses = [
        msp.add_ellipse((1500, 200), major_axis=(300, 100, 0), ratio=0.5, start_param=0.3, end_param=2.5),
        msp.add_ellipse((500, 1600), major_axis=(300, 100, 0), ratio=0.5, start_param=0.3, end_param=2.5,
                        dxfattribs={"extrusion": (0, 0, -1)}),
    ]
    fixed(doc)
    doc.saveas(target)
    with open(target + ".points", "w") as out:
        offset = h.pattern.lines[0].offset
        out.write("spacing %.6f\n" % ((offset[0] ** 2 + offset[1] ** 2) ** 0.5))
        for n, e in enumerate(ellipses):
            a, b = e.dxf.start_param, e.dxf.end_param
            for p in e.vertices([a + (b - a) * i / 8 for i in range(9)]):
                out.write("ellipse %d %.6f %.6f %.6f\n" % (n, p.x, p.y, p.z))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--hostile":
        write_hostile(sys.argv[2])
        sys.exit(0)
    if len(sys.argv) == 3 and sys.argv[1] in ("--texts", "--lines"):
        write_texts(sys.argv[2], sys.argv[1] == "--texts")
        sys.exit(0)
    if len(sys.argv) == 3 and sys.argv[1] == "--anchor":
        write_anchor(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "--mix":
        write_mix(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "--symbol":
        write_symbol(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "--planes":
        write_planes(sys.argv[2])
    elif len(sys.argv) == 2:
        write_kinds(sys.argv[1])
    else:
        sys.exit(__doc__)
