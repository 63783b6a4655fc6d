#!/usr/bin/python3
"""Times ezdxf writing the anchor mix of bench/dxf_writer_bench.cpp (100,000 lines, circles, arcs and
closed light-weight polylines of eight vertices on 20 layers, DXF 2000), for comparison with the
writer module. Run with Debian's python3, where python3-ezdxf lives.

Usage: ezdxf_save_timing.py [TARGET.dxf]
"""
import math
import os
import sys
import tempfile
import time

import ezdxf


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(tempfile.gettempdir(), "ezdxf_anchor_mix.dxf")
    doc = ezdxf.new("R2000")
    for i in range(20):
        doc.layers.add(f"Vrstva{i}", color=1 + i % 7)
    msp = doc.modelspace()
    for i in range(100000):
        attribs = {"layer": f"Vrstva{i % 20}", "color": 1 + i % 7}
        x, y = (i % 1000) * 1.25, (i // 1000) * 0.75
        kind = i % 4
        if kind == 0:
            msp.add_line((x, y), (x + 0.5, y + 0.3), dxfattribs=attribs)
        elif kind == 1:
            msp.add_circle((x, y), 0.2, dxfattribs=attribs)
        elif kind == 2:
            msp.add_arc((x, y), 0.3, math.degrees(0.25), math.degrees(2.5), dxfattribs=attribs)
        else:
            points = [(x + 0.4 * math.cos(k * 0.785398), y + 0.4 * math.sin(k * 0.785398)) for k in range(8)]
            msp.add_lwpolyline(points, close=True, dxfattribs=attribs)
    start = time.perf_counter()
    doc.saveas(target)
    print(f"ezdxf saveas of 100,000 records: {time.perf_counter() - start:.2f} s")


if __name__ == "__main__":
    main()
