#!/usr/bin/env bash
# The terrain benchmark beside gdal_grid (Debian gdal-bin): the same 100,000 points (the CSV that
# terrain_bench writes beside its points file) gridded by inverse distance to a power with the
# nearest 24 points within the extent's diagonal, 101 x 101 nodes (a 100 x 100 grid), one thread.
# Prints gdal_grid's wall time and, given the path of a built terrain_bench, runs its 100,000-point
# 100 x 100 case first (which also writes the points). Skipped when gdal_grid is absent.
#
#     bench/terrain_peer.sh [build/release/bin/terrain_bench]
set -euo pipefail
if ! command -v gdal_grid >/dev/null; then
  echo "gdal_grid not installed (scripts/install_deps.sh --peers): skipped"
  exit 0
fi
folder="${TMPDIR:-/tmp}/kv_terrain_bench"
if [ -n "${1:-}" ]; then
  "$1" --benchmark_filter='BM_TerrainFromFile/100000/100/' --benchmark_min_time=0
fi
csv="$folder/terrain_100000.csv"
if [ ! -f "$csv" ]; then
  echo "no $csv: run terrain_bench first (give its path)" >&2
  exit 1
fi
cat >"$folder/terrain_100000.vrt" <<VRT
<OGRVRTDataSource>
  <OGRVRTLayer name="terrain_100000">
    <SrcDataSource>$csv</SrcDataSource>
    <GeometryType>wkbPoint</GeometryType>
    <GeometryField encoding="PointFromColumns" x="x" y="y" z="z"/>
  </OGRVRTLayer>
</OGRVRTDataSource>
VRT
# The builder's search radius: 1.01 times the diagonal of the points' extent.
radius=$(awk -F, 'NR > 1 { if (NR == 2 || $1 < a) a = $1; if (NR == 2 || $1 > b) b = $1;
                            if (NR == 2 || $2 < c) c = $2; if (NR == 2 || $2 > d) d = $2 }
                  END { printf "%.2f", 1.01 * sqrt((b - a) ^ 2 + (d - c) ^ 2) }' "$csv")
start=$(date +%s.%N)
GDAL_NUM_THREADS=1 gdal_grid -q -a "invdistnn:power=2:radius=$radius:max_points=24" -outsize 101 101 \
  -of GTiff -l terrain_100000 "$folder/terrain_100000.vrt" "$folder/terrain_100000.tif"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "gdal_grid 100000 points, 101 x 101 nodes: %.0f ms\n", (e - s) * 1000 }'
