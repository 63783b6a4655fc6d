#!/usr/bin/env bash
# Times LibreCAD loading and drawing (dxf2pdf) the layer that build/release's symbol_file_bench
# previews (BM_PreviewLayerFile: 50,000 lines of one unit, at x = i mod 1000, y = i div 1000), written
# as a DXF of one layer, against the same program on a DXF of one line, round after round:
# layer_preview_vs_librecad.sh [ROUNDS] (default 5). Prints each round's wall seconds, the medians
# and the share the 50,000 lines cost LibreCAD, with the lines per second that share comes to. Needs
# librecad (scripts/install_deps.sh --peers).
set -euo pipefail
rounds=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Plain R12 text: the lines on layer STENA, and a single line.
/usr/bin/python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def pairs(*items):
    return "".join("%s\n%s\n" % (items[i], items[i + 1]) for i in range(0, len(items), 2))
for count, name in ((50000, "layer"), (1, "plain")):
    parts = [pairs(0, "SECTION", 2, "ENTITIES")]
    for i in range(count):
        x, y = float(i % 1000), float(i // 1000)
        parts.append(pairs(0, "LINE", 8, "STENA", 10, x, 20, y, 30, "0.0", 11, x + 1, 21, y + 1, 31, "0.0"))
    parts.append(pairs(0, "ENDSEC", 0, "EOF"))
    with open("%s/%s.dxf" % (work, name), "w") as f:
        f.write("".join(parts))
PY
seconds() { /usr/bin/time -f %e -o "$work/t" "$@" >/dev/null 2>&1 || true; tail -1 "$work/t"; }
layer=() plain=()
for ((i = 1; i <= rounds; ++i)); do
  layer+=("$(seconds librecad dxf2pdf -o "$work/layer.pdf" "$work/layer.dxf")")
  plain+=("$(seconds librecad dxf2pdf -o "$work/plain.pdf" "$work/plain.dxf")")
  echo "round $i: 50,000 lines ${layer[-1]} s, one line ${plain[-1]} s"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
a=$(median "${layer[@]}") b=$(median "${plain[@]}")
awk -v a="$a" -v b="$b" 'BEGIN {d = a - b; printf "median: 50,000 lines %s s, one line %s s, the lines %.3f s (%.0f lines/s)\n", a, b, d, (d > 0 ? 50000 / d : 0)}'
