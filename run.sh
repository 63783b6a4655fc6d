#!/usr/bin/env bash
# Installs what is missing, builds a release build, prepares the home directory and starts the
# program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install_deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kavrel
scripts/prepare_home.sh "$build"
exec "$build/bin/kavrel" "$@"
