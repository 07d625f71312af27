#!/usr/bin/env bash
# Builds the Windows programs (as test-windows.sh does, without the tests)
# and packs them with the Tcl and Tk script libraries into one zip that runs
# from any folder it is unpacked to:
#
#   vantrel/bin/vantrel.exe vantrel-tool.exe vantrel-clients.exe vantrel-prefs.exe
#   vantrel/lib/tcl8.6 tcl8 tk8.6   (Tcl looks for them beside bin/)
#
#   scripts/windows-package.sh [BUILD_DIR]   prints the zip's path
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
dir=${1:-build-win}

prefix=$(scripts/windows-deps.sh)
source scripts/compiler-cache.sh
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DVANTREL_WINDOWS_DEPS="$prefix" >/dev/null
cmake --build "$dir" --target vantrel vantrel-tool vantrel-clients vantrel-prefs >&2

stage=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-zip.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/vantrel/bin" "$stage/vantrel/lib"
cp "$dir/src/app/vantrel.exe" "$dir/src/app/vantrel-clients.exe" "$dir/src/app/vantrel-prefs.exe" \
  "$dir/tools/vantrel-tool.exe" "$stage/vantrel/bin/"
cp -r "$prefix/lib/tcl8.6" "$prefix/lib/tcl8" "$prefix/lib/tk8.6" "$stage/vantrel/lib/"
zip=$here/$dir/vantrel-windows-x64.zip
rm -f "$zip.partial"
(cd "$stage" && cmake -E tar cf "$zip.partial" --format=zip vantrel)
mv "$zip.partial" "$zip"
echo "$zip"
