#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those that are missing.
set -euo pipefail
# Recommended packages are not installed: libwmf's fonts (fonts-urw-base35), without which it refuses
# every Windows metafile, are named here. xdg-utils finds and opens the desktop's viewer of an
# exported DXF or VRML file.
packages=(build-essential cmake ninja-build ccache pkg-config qt6-base-dev libgtest-dev libgmock-dev
          zlib1g-dev libbenchmark-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
          libpolyclipping-dev qt6-multimedia-dev qt6-translations-l10n liblua5.4-dev
          libcups2-dev poppler-utils qt6-image-formats-plugins libevdev-dev qt6-svg-dev libwmf-dev libemf2svg-dev
          librsvg2-bin libwmf-bin fonts-urw-base35 libeigen3-dev libcgal-dev libgmp-dev libmpfr-dev
          libtinygltf-dev nlohmann-json3-dev xdg-utils)
# --peers: the programs that only the tests use to read what the system writes (DXF files: ezdxf
# and LibreCAD's dxf2pdf; dBase tables: dbfread and dbf), shapely, which the chain points
# benchmark is timed beside, xterm under Xvfb, the measure the text console's benchmark
# compares with, gdal_grid (gdal-bin), which the terrain benchmark is timed beside, matplotlib,
# which ezdxf's drawing add-on renders the symbol grid benchmark's thumbnails with, unrtf, which
# reads the drawing properties' report, libinput's debug-events (libinput-tools), which the
# digitizer benchmark reads a uinput tablet beside, and pxlib (pxlib-dev), which reads the Paradox
# tables our engine writes; dbus-daemon, python3-dbus, python3-gi and gdbus (libglib2.0-bin), the private
# session bus and the clients the automation server's tests run; assimp (assimp-utils), which reads the O2C
# exports (glTF binary), view3dscene, whose tovrmlx3d reads the VRML files, and ImageMagick, which the polygon cut's
# benchmark is timed beside.
if [ "${1:-}" = "--peers" ]; then
  packages+=(python3-ezdxf librecad python3-dbfread python3-dbf python3-shapely xterm xvfb gdal-bin python3-matplotlib unrtf
             libinput-tools pxlib-dev dbus-daemon python3-dbus python3-gi libglib2.0-bin assimp-utils view3dscene
             imagemagick)
fi
# libzip writes the DWFx packages of the DWF export; the HLI tests check their files with
# python3-jsonschema, and the DWF tests render the packages with xpstopng (libgxps-utils).
packages+=(libzip-dev)
if [ "${1:-}" = "--peers" ]; then
  packages+=(python3-jsonschema libgxps-utils)
fi
# f3d, which renders the shading benchmark's boxes beside our shading driver (bench/shading_peer.sh).
if [ "${1:-}" = "--peers" ]; then
  packages+=(f3d)
fi
# OpenSCAD, which the solid operations benchmark times beside the modeller on the same difference.
if [ "${1:-}" = "--peers" ]; then
  packages+=(openscad)
fi
# FreeCAD, which turns the view rotation benchmark's faces beside the panel (bench/view_rotation_peer.sh).
if [ "${1:-}" = "--peers" ]; then
  packages+=(freecad)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
