#!/usr/bin/python3
"""The symbol grid benchmark beside python3-ezdxf's drawing add-on (with python3-matplotlib, Debian):
the same 48 symbols of 200 lines (line k of symbol s from (k mod 100, (7k + s) mod 100) to
(100 - k mod 100, (13k + 3s) mod 100)) as blocks of a DXF file, which is read, and each block
rendered into a thumbnail of a 6 x 8 grid's cell (50 x 100 pixels, a side panel of 300 x 800),
timed from reading the file to the last thumbnail, the best of three runs. With the path of a built
symbol_grid_bench it runs that too and prints both times. Skipped when ezdxf or matplotlib is absent.

    bench/symbol_grid_peer.py [build/release/bin/symbol_grid_bench]
"""
import json
import os
import subprocess
import sys
import tempfile
import time

SYMBOLS, MEMBERS = 48, 200
CELL_W, CELL_H, DPI = 50, 100, 100

try:
    import ezdxf
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
except ImportError as missing:
    print(f"{missing.name} not installed (scripts/install_deps.sh --peers): skipped")
    sys.exit(0)


def write_blocks(path):
    doc = ezdxf.new()
    for s in range(SYMBOLS):
        block = doc.blocks.new(name=f"S{s:02d}")
        for k in range(MEMBERS):
            block.add_line((k % 100, (k * 7 + s) % 100), (100 - k % 100, (k * 13 + 3 * s) % 100))
    doc.saveas(path)


def thumbnails(path, folder):
    doc = ezdxf.readfile(path)
    for s in range(SYMBOLS):
        block = doc.blocks.get(f"S{s:02d}")
        fig = plt.figure(figsize=(CELL_W / DPI, CELL_H / DPI), dpi=DPI)
        ax = fig.add_axes([0, 0, 1, 1])
        Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_entities(block)
        fig.savefig(os.path.join(folder, f"S{s:02d}.png"), dpi=DPI)
        plt.close(fig)


def peer_seconds():
    with tempfile.TemporaryDirectory(prefix="kv_symbol_grid_peer") as folder:
        path = os.path.join(folder, "symbols.dxf")
        write_blocks(path)
        best = None
        for _ in range(3):
            start = time.perf_counter()
            thumbnails(path, folder)
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
        return best


def bench_seconds(binary):
    result = subprocess.run([binary, "--benchmark_repetitions=3", "--benchmark_format=json"], check=True,
                            capture_output=True, text=True)
    runs = [b for b in json.loads(result.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    return min(b["real_time"] for b in runs) / 1000  # the benchmark reports milliseconds


def main():
    seconds = peer_seconds()
    print(f"ezdxf drawing add-on: 48 thumbnails in {seconds * 1000:.0f} ms")
    if len(sys.argv) > 1:
        print(f"symbol_grid_bench: the 6 x 8 grid in {bench_seconds(sys.argv[1]) * 1000:.1f} ms")


if __name__ == "__main__":
    main()
