#!/usr/bin/env bash
# Moves presets and a session plan between two demo installations without a
# display, lists the backups the installs kept, undoes both installs and
# checks that the receiving installation is byte for byte as it was.
# Usage: transfer-demo.sh [TOOL [WORKDIR]]  (defaults: build/tools/vantrel-tool, a new temporary folder)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
T=${1:-$here/build/tools/vantrel-tool}
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
rm -rf from to

"$T" demo-install from >/dev/null
"$T" demo-install to >/dev/null
A=from/drive_c/Arvel
B=to/drive_c/Arvel
# Make the exporting side's presets of layout 8 differ, so that the install replaces a file.
sed -i 's/^Duration = 180/Duration = 240/' "$A/Preferences/SMR/presets.8"

# Everything the receiving installation holds, but its backups, with a checksum per file.
snapshot() { (cd "$B" && find . -path ./Backups -prune -o -type f -print0 | sort -z | xargs -0 sha256sum); }
snapshot >before.sums

"$T" presets export --class SMR --layouts 5,8 --title "Clinic presets" --program "$A" moved.PRX
"$T" plan export --client Bob --class SMR --layout 8 --title "Beta plan 2" --program "$A" plan.SPX
"$T" presets install moved.PRX --class SMR --program "$B" --yes | tee presets.out
"$T" plan install plan.SPX --client mfischer --class SMR --program "$B" --yes | tee plan.out
"$T" backups list --program "$B"

presets_backup=$(sed -n 's/^backup: //p' presets.out)
plan_backup=$(sed -n 's/^backup: //p' plan.out)
"$T" backups restore "$presets_backup" --program "$B" --dry-run
"$T" backups restore "$presets_backup" --program "$B" --yes
"$T" backups restore "$plan_backup" --program "$B" --yes

snapshot >after.sums
if cmp -s before.sums after.sums; then
  echo "transfer-demo: both installs undone; $B is byte for byte as before"
else
  diff before.sums after.sums >&2 || true
  echo "transfer-demo: the restored installation differs from the one before the installs" >&2
  exit 1
fi
