#!/usr/bin/env bash
# Prepares the program's home for a build: prepare_home.sh BUILD_DIR (relative to the checkout or
# absolute). run.sh calls it before every start, and the tests that start the program seed a home
# of their own with it (XDG_DATA_HOME and XDG_CONFIG_HOME pointing into a temporary folder).
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
# The home directory ($XDG_DATA_HOME/kavrel, default ~/.local/share/kavrel): a fresh one (without
# vxad.cfg) is filled from data/, never overwriting a file the user already has. The registry value
# "Path" of the program's key (HKEY_LOCAL_MACHINE, a file in $XDG_CONFIG_HOME/kavrel) is written by
# this script in the registry's file format when the key has none yet.
prepare_home() {
  local data_base=${XDG_DATA_HOME:-} config_base=${XDG_CONFIG_HOME:-}
  [[ $data_base == /* ]] || data_base=$HOME/.local/share
  [[ $config_base == /* ]] || config_base=$HOME/.config
  local home=$data_base/kavrel
  # Every shipped file the home lacks, also in a home an older build seeded; none is replaced.
  mkdir -p "$home"
  # The drawing folder the shipped configuration names (PATHDRAWING), where the start dialog opens.
  mkdir -p "$home/DRW"
  # The macro folder it names (PATHMACROS), where the compiled macros are looked for.
  mkdir -p "$home/MACROS"
  # The work journal's folder (PATHJOURNAL): the journal of a save is written there.
  mkdir -p "$home/JOURNAL"
  # The layer files' folder (PATHLAYER): the layer menu writes and reads its files there.
  mkdir -p "$home/LAYER"
  # The pictures' folder (PATHBACKGROUND): a picture pasted from the clipboard is written there.
  mkdir -p "$home/BACKGRND"
  local file
  while IFS= read -r -d '' file; do
    [[ -e $home/$file ]] || install -D -m 0644 "data/$file" "$home/$file"
  done < <(cd data && find . -type f ! -name messages.txt ! -path './help/*' -printf '%P\0')
  # The message file is made by the build from data/messages.txt (which stays out of the home):
  # a new build's replaces the home's copy, unless that copy was changed after it.
  local messages=$build/data/Kavrel9.msg
  if [[ ! -e $home/Kavrel9.msg || $messages -nt $home/Kavrel9.msg ]]; then
    install -D -m 0644 "$messages" "$home/Kavrel9.msg"
  fi
  # The prototype drawing is made by the build too (NOVY.vx6, PATHDEFAULT and DEFAULTNAME of
  # vxad.cfg). Only a home without one gets it: a user's prototype is theirs to change.
  local prototype=$build/data/NOVY.vx6
  if [[ -e $prototype && ! -e $home/NOVY.vx6 ]]; then
    install -D -m 0644 "$prototype" "$home/NOVY.vx6"
  fi
  # The shipped vector fonts likewise follow the build, so that an older home gets new glyphs.
  local font
  for font in data/font/*.chr; do
    if [[ ! -e $home/font/${font##*/} || $font -nt $home/font/${font##*/} ]]; then
      install -D -m 0644 "$font" "$home/font/${font##*/}"
    fi
  done
  # The help files (data/help/ made into the index and page file the help key reads) go into the
  # language folder (PATHLANGUAGE, the home itself as shipped) and follow the build likewise.
  local help
  for help in data/*.idx data/*.hlp; do
    [[ -e $help ]] || continue
    if [[ ! -e $home/${help##*/} || $help -nt $home/${help##*/} ]]; then
      install -D -m 0644 "$help" "$home/${help##*/}"
    fi
  done
  # The shipped style file only where there is none: the user's own styles are saved into it.
  local styles
  for styles in data/font/*.sty; do
    if [[ ! -e $home/font/${styles##*/} ]]; then
      install -D -m 0644 "$styles" "$home/font/${styles##*/}"
    fi
  done
  local version
  version=$(sed -n 's/^project(Kavrel VERSION \([0-9]*\)\.\([0-9]*\)\.\([0-9]*\).*/\1.\2\3/p' CMakeLists.txt)
  local key="SOFTWARE\\Morvalin\\KAVREL\\$version\\ger_Zeltabor"
  local hive=$config_base/kavrel/HKEY_LOCAL_MACHINE.reg
  if [[ -e $hive ]] && awk -v key="[${key//\\/\\\\}]" '
      { line = tolower($0); sub(/^[ \t]+/, "", line); sub(/[ \t\r]+$/, "", line) }
      substr(line, 1, 1) == "[" { inside = (line == tolower(key)); next }
      inside && index(line, "\"path\"=") == 1 { found = 1 }
      END { exit !found }' "$hive"; then
    return
  fi
  mkdir -p "$config_base"
  mkdir -p -m 0700 "$config_base/kavrel"
  [[ -e $hive ]] || printf '; Kavrel registry: HKEY_LOCAL_MACHINE\n' >"$hive"
  local value=${home//\\/\\\\}
  value=${value//\"/\\\"}
  printf '\n[%s]\n"Path"="%s/"\n' "$key" "$value" >>"$hive"
}
# The session bus starts the program for automation clients (what `kavrel --regserver` writes): the
# activation file in $XDG_DATA_HOME/dbus-1/services names this build's program.
register_automation() {
  local data_base=${XDG_DATA_HOME:-}
  [[ $data_base == /* ]] || data_base=$HOME/.local/share
  local program
  program=$(cd "$build" 2>/dev/null && pwd)/bin/kavrel
  [[ -x $program ]] || return 0
  mkdir -p "$data_base/dbus-1/services"
  printf '[D-BUS Service]\nName=cz.morvalin.Kavrel32\nExec=%s --automation\n' "${program// /\\x20}" \
    >"$data_base/dbus-1/services/cz.morvalin.Kavrel32.service"
}
prepare_home
register_automation
