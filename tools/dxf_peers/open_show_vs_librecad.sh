#!/usr/bin/env bash
# Times opening a drawing of the 100,000-entity anchor geometry and showing it whole, as a whole
# process, against LibreCAD loading the same geometry as DXF and drawing it (dxf2pdf), the two run
# in turn round after round: open_show_vs_librecad.sh [BUILD_DIR [ROUNDS [save]]] (default
# build/release, 7 rounds). Prints each round's wall seconds and the medians and their ratio. Needs
# python3-ezdxf (the anchor file) and librecad (scripts/install_deps.sh --peers). The program ends the unchanged
# drawing without saving it ("Ukončit práci bez uložení výkresu?" answered yes), since a save is no
# part of opening and showing; a third argument "save" times the end with saving instead (the
# drawing copied whole, synced and its .BAK rotated).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build/release}")
rounds=${2:-7}
end_keys=S0^S9^F1^F5
[[ ${3:-} == save ]] && end_keys=S0^S9^F5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
export XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
/usr/bin/python3 tools/dxf_peers/make_peer_files.py --anchor "$work/anchor.dxf"
scripts/prepare_home.sh "$build" >/dev/null
drawings=$XDG_DATA_HOME/kavrel/DRW
cp "$XDG_DATA_HOME/kavrel/NOVY.vx6" "$drawings/anchor.vx6"
# The anchor imported from the file menu, the whole drawing zoomed, the drawing ended with saving:
# it opens at that view.
(cd "$drawings" && "$build/bin/kavrel" anchor.vx6 --unattended \
  "--keys=S0^S6^F4^$work/anchor.dxf\$^S0^S8^F1^S9^F5" >/dev/null 2>&1)
if (($(stat -c %s "$drawings/anchor.vx6") < 10000000)); then
  echo "the anchor file was not imported into the drawing" >&2
  exit 1
fi
seconds() { /usr/bin/time -f %e -o "$work/t" "$@" >/dev/null 2>&1 || true; cat "$work/t" | tail -1; }
ours=() theirs=()
for ((i = 1; i <= rounds; ++i)); do
  ours+=("$(cd "$drawings" && seconds "$build/bin/kavrel" anchor.vx6 --unattended "--keys=$end_keys")")
  theirs+=("$(seconds librecad dxf2pdf -o "$work/anchor.pdf" "$work/anchor.dxf")")
  echo "round $i: kavrel ${ours[-1]} s, librecad ${theirs[-1]} s"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
a=$(median "${ours[@]}") b=$(median "${theirs[@]}")
echo "median: kavrel $a s, librecad $b s, ratio $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", a / b}')"
