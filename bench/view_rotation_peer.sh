#!/usr/bin/env bash
# The view rotation benchmark beside FreeCAD 0.20 (Debian freecad): the same 100,000 faces (the
# binary STL file view_rotation_bench writes, 200,000 triangles) in FreeCAD's Wireframe style under
# xvfb-run at 1920 x 1080, Mesa's llvmpipe on one thread (LP_NUM_THREADS=1), turned 100 times by
# the panel's step (bench/view_rotation_peer.py); frames per second, median of 5 runs. Given the
# path of a built view_rotation_bench, runs it first (which also writes the file). Skipped when
# freecad or xvfb-run is absent.
#
#     bench/view_rotation_peer.sh [build/release/bin/view_rotation_bench]
set -euo pipefail
for tool in freecad xvfb-run; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not installed (scripts/install_deps.sh --peers): skipped"
    exit 0
  fi
done
here="$(cd "$(dirname "$0")" && pwd)"
folder="${TMPDIR:-/tmp}/kv_view_rotation_bench"
if [ -n "${1:-}" ]; then
  taskset -c 0 "$1" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
stl="$folder/faces.stl"
if [ ! -f "$stl" ]; then
  echo "no $stl: run view_rotation_bench first (give its path)" >&2
  exit 1
fi
rates=()
for run in 1 2 3 4 5; do
  result="$folder/freecad_$run.txt"
  rm -f "$result"
  # FreeCAD's start page runs QtWebEngine, whose sandbox refuses root.
  KV_PEER_STL="$stl" KV_PEER_RESULT="$result" LP_NUM_THREADS=1 LIBGL_ALWAYS_SOFTWARE=1 \
    QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox \
    timeout 900 xvfb-run -a -s "-screen 0 1920x1080x24" freecad "$here/view_rotation_peer.py" >/dev/null 2>&1 || true
  line="$(cat "$result" 2>/dev/null || echo "failed: no result")"
  echo "FreeCAD run $run: $line"
  case "$line" in failed*) exit 1 ;; esac
  rates+=("${line%% *}")
done
median=$(printf '%s\n' "${rates[@]}" | sort -n | sed -n 3p)
echo "FreeCAD 0.20 Wireframe, 100,000 faces, 1920 x 1080 under xvfb-run, one llvmpipe thread: median ${median} frames/s of ${rates[*]}"
