#!/usr/bin/env bash
# Builds every fuzz target with clang and runs each for SECONDS (default 20).
# Usage: fuzz.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build="$here/build-fuzz"
source "$here/scripts/compiler-cache.sh"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
targets=()
for file in "$here"/fuzz/*_fuzz.cpp; do
  [ -e "$file" ] || continue
  targets+=("$(basename "$file" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
cmake --build "$build" --target "${targets[@]}"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$here/fuzz/crashes/$target"
  seeds="$here/fuzz/seeds/$target"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "fuzzing $target for ${seconds}s"
  (cd "$build" && "./fuzz/$target" -max_total_time="$seconds" -print_final_stats=0 \
     -artifact_prefix="$here/fuzz/crashes/$target/" "${dirs[@]}" 2>"$build/$target.log") || {
    tail -n 60 "$build/$target.log"
    echo "fuzz target $target failed: the input is kept in fuzz/crashes/$target/ (commit it with the fix)"
    exit 1
  }
done
