#!/usr/bin/python3
"""The chain points benchmark beside python3-shapely (Debian): the same search line crossed with a
MultiLineString of the same edges (100,000 lines the line does not reach, the four sides of 1,000
wall bodies standing across it), the intersection alone timed (the shape is made beforehand), as
edges per second, the best of five runs. With the path of
a built chain_points_bench it runs that too and prints both figures.

    bench/chain_points_shapely.py [build/release/bin/chain_points_bench]
"""
import json
import subprocess
import sys
import time

from shapely.geometry import LineString, MultiLineString

LINES, WALLS = 100000, 1000


def edges():
    out = []
    for i in range(LINES):
        x, y = (i // 100) * 200.0, 10 + (i % 100) * 5.0
        out.append(((x, y), (x + 50, y + 30)))
    for j in range(WALLS):
        x = 100 + j * 200.0
        lo, hi = x - 10, x + 10
        corners = [(lo, -100.0), (hi, -100.0), (hi, 100.0), (lo, 100.0)]
        out.extend((corners[k], corners[(k + 1) % 4]) for k in range(4))
    return out


def shapely_rate():
    all_edges = edges()
    line = LineString([(0, 0), (200000, 0)])
    shape = MultiLineString(all_edges)  # made once: only the intersection is timed
    best = None
    for _ in range(5):
        start = time.perf_counter()
        crossings = line.intersection(shape)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    points = len(getattr(crossings, "geoms", [crossings]))
    return len(all_edges) / best, best, points


def bench_rate(binary):
    result = subprocess.run([binary, "--benchmark_repetitions=5", "--benchmark_format=json"], check=True,
                            capture_output=True, text=True)
    runs = [b for b in json.loads(result.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    return max(b["edges/s"] for b in runs)


def main():
    rate, seconds, points = shapely_rate()
    print(f"shapely: {rate:,.0f} edges/s ({seconds * 1000:.1f} ms, {points} crossings)")
    if len(sys.argv) > 1:
        print(f"chain_points_bench: {bench_rate(sys.argv[1]):,.0f} edges/s")


if __name__ == "__main__":
    main()
