#!/usr/bin/env bash
# The shading benchmark beside f3d (Debian f3d): the same 16,667 boxes (the binary STL file that
# shading_bench writes, 200,004 triangles) rendered to a 1920 x 1080 PNG under xvfb-run (Mesa's
# llvmpipe), wall time of the whole run, median of 5. Given the path of a built shading_bench, runs
# it first (which also writes the file). Skipped when f3d or xvfb-run is absent.
#
#     bench/shading_peer.sh [build/release/bin/shading_bench]
set -euo pipefail
for tool in f3d xvfb-run; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not installed (scripts/install_deps.sh --peers): skipped"
    exit 0
  fi
done
folder="${TMPDIR:-/tmp}/kv_shading_bench"
if [ -n "${1:-}" ]; then
  "$1" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
stl="$folder/boxes.stl"
if [ ! -f "$stl" ]; then
  echo "no $stl: run shading_bench first (give its path)" >&2
  exit 1
fi
times=()
for run in 1 2 3 4 5; do
  start=$(date +%s.%N)
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" \
    f3d --resolution=1920,1080 --output="$folder/boxes_f3d.png" "$stl" >/dev/null 2>&1
  end=$(date +%s.%N)
  times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", (e - s) * 1000 }')")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "f3d 16,667 boxes (200,004 triangles), 1920 x 1080 PNG under xvfb-run: median ${median} ms of ${times[*]}"
