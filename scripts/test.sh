#!/usr/bin/env bash
# Installs what is missing, builds, runs every test (GUI tests under a virtual
# X server), then runs the display-free tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, builds the Windows programs and runs their tests
# under Wine, and runs every fuzz target for 20 seconds.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

scripts/setup.sh

echo "== build"
scripts/build.sh build
echo "== tests"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j2 -LE windows

echo "== sanitizer build"
scripts/build.sh build-asan -DVANTREL_SANITIZE=ON -DVANTREL_BENCH=OFF -DVANTREL_GUI_TESTS=OFF
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 -L unit

scripts/test-windows.sh build-win

echo "== fuzzing"
scripts/fuzz.sh 20
