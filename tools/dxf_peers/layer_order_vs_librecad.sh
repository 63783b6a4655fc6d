#!/usr/bin/env bash
# Times LibreCAD loading a DXF of 1,000 layers named in reverse order, whose layer list it sorts as
# it loads, and drawing it (dxf2pdf), against the same program on a DXF of one layer, round after
# round: layer_order_vs_librecad.sh [ROUNDS] (default 7). Prints each round's wall seconds, the
# medians and their difference, the share the 1,000 layers cost LibreCAD; build/release's
# layer_order_bench gives the program's sort of the same list (SortLayersInMemory/1000). Needs
# librecad (scripts/install_deps.sh --peers).
set -euo pipefail
rounds=${1:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The files are written here, as plain R12 text: a LAYER table and one line on layer 0.
/usr/bin/python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def pairs(*items):
    return "".join("%s\n%s\n" % (items[i], items[i + 1]) for i in range(0, len(items), 2))
for count, name in ((1000, "layers"), (0, "plain")):
    names = ["0"] + ["L%04d" % i for i in reversed(range(count))]
    text = pairs(0, "SECTION", 2, "TABLES", 0, "TABLE", 2, "LAYER", 70, len(names))
    for layer in names:
        text += pairs(0, "LAYER", 2, layer, 70, 0, 62, 7, 6, "CONTINUOUS")
    text += pairs(0, "ENDTAB", 0, "ENDSEC", 0, "SECTION", 2, "ENTITIES")
    text += pairs(0, "LINE", 8, "0", 10, "0.0", 20, "0.0", 30, "0.0", 11, "100.0", 21, "0.0", 31, "0.0")
    text += pairs(0, "ENDSEC", 0, "EOF")
    with open("%s/%s.dxf" % (work, name), "w") as f:
        f.write(text)
PY
seconds() { /usr/bin/time -f %e -o "$work/t" "$@" >/dev/null 2>&1 || true; tail -1 "$work/t"; }
layers=() plain=()
for ((i = 1; i <= rounds; ++i)); do
  layers+=("$(seconds librecad dxf2pdf -o "$work/layers.pdf" "$work/layers.dxf")")
  plain+=("$(seconds librecad dxf2pdf -o "$work/plain.pdf" "$work/plain.dxf")")
  echo "round $i: 1,000 layers ${layers[-1]} s, one layer ${plain[-1]} s"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
a=$(median "${layers[@]}") b=$(median "${plain[@]}")
echo "median: 1,000 layers $a s, one layer $b s, the layers' share $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a - b}') s"
