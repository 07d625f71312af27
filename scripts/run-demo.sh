#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo installation of the host
# under demo/ and starts the utility on it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
scripts/setup.sh
scripts/build.sh build
# The tool prints the drive setting for the folder it really used.
output=$(build/tools/vantrel-tool demo-install "$here/demo")
echo "$output"
setting=$(printf '%s\n' "$output" | grep '^VANTREL_DRIVE_C=')
export "$setting"
if [ -z "${DISPLAY:-}" ]; then
  echo "There is no X display to show the utility on. Run this command in a desktop session," >&2
  echo "or under a virtual one: xvfb-run -a scripts/run-demo.sh" >&2
  exit 1
fi
exec build/src/app/vantrel "$@"
