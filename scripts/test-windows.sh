#!/usr/bin/env bash
# Builds the Windows programs and test programs with the MinGW-w64 cross
# compiler (the dependencies come from the versioned cache that
# windows-deps.sh fills once), runs every Windows test program under Wine,
# packs the programs into their zip (windows-package.sh), then drives the
# Windows build's windows and the unpacked zip from the Linux side (the tests
# labelled "windows" of the Linux tree in build/). Everything under one
# virtual X server and a fresh Wine prefix in a temporary folder.
#
#   scripts/test-windows.sh [BUILD_DIR]   (default build-win; needs build/ built)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
dir=${1:-build-win}

echo "== Windows build ($dir)"
# The package script configures the tree and builds the programs; the test
# programs follow.
zip=$(scripts/windows-package.sh "$dir")
cmake --build "$dir"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all
cleanup() {
  # Ends only the Wine server of this run's own prefix.
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== Windows tests under Wine"
# One virtual X server for every Wine process: Wine started without a
# display while its server lives would never show a window later.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  wineboot --init >/dev/null 2>&1 || true
  ctest --test-dir "$1" --output-on-failure -j2
  status=$?
  VANTREL_WINDOWS_BUILD="$2" VANTREL_WINDOWS_ZIP="$3" ctest --test-dir build --output-on-failure -L windows || status=1
  exit $status' sh "$dir" "$here/$dir" "$zip"
