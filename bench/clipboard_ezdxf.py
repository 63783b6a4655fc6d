#!/usr/bin/python3
"""The same 100,000 lines as bench/clipboard_bench.cpp written as SVG by ezdxf's drawing add-on
through matplotlib: the milliseconds of the drawing and the SVG, for comparison."""
import io
import time

import ezdxf
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402

LINES = 100000
doc = ezdxf.new()
msp = doc.modelspace()
for i in range(LINES):
    x1 = (i * 37) % 60000
    y1 = (i * 91) % 40000
    x2 = (x1 + 500 + i % 900) % 60000
    y2 = (y1 + 300 + i % 700) % 40000
    msp.add_line((x1, y1), (x2, y2), dxfattribs={"color": 1 + (i // 1000) % 7})

start = time.perf_counter()
fig = plt.figure()
ax = fig.add_axes([0, 0, 1, 1])
Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(msp, finalize=True)
out = io.BytesIO()
fig.savefig(out, format="svg")
print(f"ezdxf drawing add-on, {LINES} lines to SVG: {(time.perf_counter() - start) * 1000:.0f} ms")
