#!/usr/bin/python3
"""Times ezdxf building and saving the polyface mesh of bench/dxf_export_bench.cpp's
BM_ExportPolyfaceMesh (a grid of 180 x 180 quads, corners shared through MeshVertexMerger, DXF
2000), for comparison with the export of one element as a polyface mesh. Run with Debian's
python3, where python3-ezdxf lives.

Usage: ezdxf_mesh_timing.py [TARGET.dxf]
"""
import os
import sys
import tempfile
import time

import ezdxf
from ezdxf.render import MeshVertexMerger


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(tempfile.gettempdir(), "ezdxf_mesh.dxf")
    side = 180
    start = time.perf_counter()
    mesh = MeshVertexMerger(precision=3)
    for i in range(side):
        for j in range(side):
            # A corner's height depends on the corner alone, so that neighbours share it.
            def corner(a, b):
                return (a * 10.0, b * 10.0, float((a * 7 + b * 3) % 11))
            mesh.add_face([corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)])
    doc = ezdxf.new("R2000")
    mesh.render_polyface(doc.modelspace())
    doc.saveas(target)
    elapsed = time.perf_counter() - start
    print(f"{side * side} faces, {len(mesh.vertices)} vertices: {elapsed * 1000:.0f} ms")


if __name__ == "__main__":
    main()
