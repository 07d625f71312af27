#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh DIR [cmake options...]
# The static libzip comes from the cache that linux-deps.sh fills once.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
source "$here/scripts/compiler-cache.sh"
deps=$("$here/scripts/linux-deps.sh")
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DVANTREL_LINUX_DEPS="$deps" "$@" >/dev/null
cmake --build "$dir"
