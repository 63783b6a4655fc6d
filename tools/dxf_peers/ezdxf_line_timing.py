#!/usr/bin/python3
"""Times ezdxf writing the lines of bench/own_writer_bench.cpp (100,000 lines on one layer, R12),
for comparison with the program's own DXF writer. Run with Debian's python3, where python3-ezdxf
lives.

Usage: ezdxf_line_timing.py [TARGET.dxf]
"""
import os
import sys
import tempfile
import time

import ezdxf


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(tempfile.gettempdir(), "ezdxf_lines.dxf")
    start = time.perf_counter()
    doc = ezdxf.new("R12")
    doc.layers.add("L0", color=7)
    msp = doc.modelspace()
    for i in range(100000):
        x, y = (i % 1000) * 40 / 1259.8425, (i // 1000) * 30 / 1259.8425
        msp.add_line((x, y), (x + 15 / 1259.8425, y + 7 / 1259.8425), dxfattribs={"layer": "L0"})
    doc.saveas(target)
    print(f"ezdxf: 100000 lines written in {(time.perf_counter() - start) * 1000:.0f} ms")


if __name__ == "__main__":
    main()
