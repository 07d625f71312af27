#!/usr/bin/env bash
# Moves presets and a session plan between two demo installations without a
# display, lists the backups the installs kept, undoes both installs and
# checks that the receiving installation is byte for byte as it was. Then
# kills an install in the middle (SIGKILL once its journal is written) and
# shows the next command putting the installation back byte for byte.
# Usage: transfer-demo.sh [TOOL [WORKDIR]]  (defaults: build/tools/vantrel-tool, a new temporary folder)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
T=${1:-$here/build/tools/vantrel-tool}
# The tool is run from the work folder: a path given relative to here must
# still name it there.
case "$T" in /*) ;; *) T=$(cd "$(dirname "$T")" && pwd)/$(basename "$T") ;; esac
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

# Everything the receiving installation holds, but its backups and the
# installs' lock file, with a checksum per file.
snapshot() {
  (cd "$B" && find . -path ./Backups -prune -o -name VantrelInstall.lock -prune -o -type f -print0 |
    sort -z | xargs -0 sha256sum)
}
snapshot >before.sums

# Compares the installation with before.sums (FILE: where its sums go): says
# WHAT when it is the same, else shows the difference, says WHY and ends.
# Usage: same_as_before FILE WHAT WHY
same_as_before() {
  snapshot >"$1"
  if cmp -s before.sums "$1"; then
    echo "transfer-demo: $2; $B is byte for byte as before"
  else
    diff before.sums "$1" >&2 || true
    echo "transfer-demo: $3" >&2
    exit 1
  fi
}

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

same_as_before after.sums "both installs undone" "the restored installation differs from the one before the installs"

# An install killed in the middle: the kill comes as soon as its journal is
# there, so some files may be new and others old. The next command that
# opens the installation puts it back from the backup the journal names,
# says so, and stops with exit code 9.
killed=no
for attempt in $(seq 1 50); do
  "$T" presets install moved.PRX --class SMR --program "$B" --yes >/dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && [ ! -e "$B/VantrelInstall.journal" ]; do :; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -e "$B/VantrelInstall.journal" ]; then
    killed=yes
    break
  fi
  # The install ended first: undo it and try again.
  last=$("$T" backups list --program "$B" | sed -n '1s/:.*//p')
  "$T" backups restore "$last" --program "$B" --yes >/dev/null || true
done
if [ "$killed" != yes ]; then
  echo "transfer-demo: no kill landed inside an install in 50 attempts" >&2
  exit 1
fi
echo "transfer-demo: install killed with its journal in place (attempt $attempt)"
set +e
"$T" backups list --program "$B" >/dev/null 2>recovered.err
code=$?
set -e
cat recovered.err
if [ "$code" -ne 9 ] || [ -e "$B/VantrelInstall.journal" ]; then
  echo "transfer-demo: the next command did not put the interrupted install back (exit $code)" >&2
  exit 1
fi
same_as_before recovered.sums "the interrupted install was put back" \
  "the installation after the recovery differs from the one before"
