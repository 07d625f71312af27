# Sourced by the scripts that build libraries from Debian's source packages
# (windows-deps.sh, linux-deps.sh). Expects `say`, `die` and `as_root` (the
# command prefix that runs as root, empty when already root) from the caller.
#
#   installed_version PACKAGE   the installed version, or nothing
#   install_missing PACKAGE...  installs those not installed
#   ensure_deb_src WHAT         makes apt-get source work: when no deb-src
#                               entry is active, mirrors the Debian archive
#                               entries as deb-src (WHAT names the sources
#                               wanted, for the error when there is none)
#   source_version PACKAGE      the newest version of a source package that
#                               the lists offer, or nothing
#   source_version_updating PACKAGE
#                               the same, updating the lists once when they
#                               know none; dies when there is still none
#   upstream VERSION            a Debian version without epoch and revision
#   begin_build NAME            starts a build into "$prefix.partial" in a
#                               fresh work folder with its log ($partial,
#                               $work, $log); on failure the partial prefix
#                               goes and the log's end is shown and kept as
#                               "$cache_root/last-failure.log"; `step CMD...`
#                               runs a command with its output in the log

installed_version() {
  dpkg-query -W -f='${Status} ${Version}\n' "$1" 2>/dev/null |
    awk '$1 == "install" && $3 == "installed" { print $4 }'
}

install_missing() {
  local missing=() package
  for package in "$@"; do
    [ -n "$(installed_version "$package")" ] || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  say "installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -q >&2 || die "apt-get update failed"
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2 ||
    die "could not install: ${missing[*]}"
}

# apt-get source needs deb-src entries. When none is active, mirror every
# active Debian archive entry (one-line or deb822 format) as deb-src, for the
# same suites and components; other vendors' archives often carry no sources.
has_deb_src() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  local f
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 1
  grep -qsE '^[[:space:]]*deb-src[[:space:]]|^Types:.*[[:space:]]deb-src([[:space:]]|$)' "${files[@]}"
}
deb_src_entries() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" && $0 ~ /\/debian(-security)?\/?[[:space:]]/ { sub(/^deb/, "deb-src"); print }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      BEGIN { RS = "" }
      {
        n = split($0, line, "\n"); types = ""; uris = ""; enabled = 1; body = ""
        for (i = 1; i <= n; i++) {
          if (line[i] ~ /^[ \t]*#/) continue
          if (line[i] ~ /^Types:/) { types = line[i]; sub(/^Types:[ \t]*/, "", types); continue }
          if (line[i] ~ /^URIs:/) uris = line[i]
          if (line[i] ~ /^Enabled:[ \t]*[Nn]o/) enabled = 0
          body = body line[i] "\n"
        }
        if (enabled && (" " types " ") ~ / deb / && uris ~ /\/debian(-security)?\/?([ \t]|$)/)
          printf "Types: deb-src\n%s\n", body
      }' "$f"
  done
}
ensure_deb_src() {
  local entries src_file
  has_deb_src && return 0
  entries=$(deb_src_entries)
  [ -n "$entries" ] || die "no Debian archive entry found in /etc/apt/sources.list{,.d}: add a deb-src line for $1 by hand"
  if grep -q '^Types:' <<<"$entries"; then
    src_file=/etc/apt/sources.list.d/debian-sources.sources
  else
    src_file=/etc/apt/sources.list.d/debian-sources.list
  fi
  say "adding source entries for the configured suites: $src_file"
  printf '%s\n' "$entries" | "${as_root[@]}" tee "$src_file" >/dev/null
  "${as_root[@]}" apt-get update -q >&2 || die "apt-get update failed after adding $src_file"
}

# The newest version of a source package that the lists offer: the one
# apt-get source would take, fetched by exact version so it matches the key.
source_version() {
  local best="" v
  while read -r v; do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done < <(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p')
  echo "$best"
}

# When the lists hold no sources yet (a fresh machine), update them once.
source_version_updating() {
  local v
  v=$(source_version "$1")
  if [ -z "$v" ]; then
    say "no source package lists yet: apt-get update"
    "${as_root[@]}" apt-get update -q >&2 || die "apt-get update failed"
    v=$(source_version "$1")
  fi
  [ -n "$v" ] || die "apt-cache knows no source package $1: check the deb-src entries"
  echo "$v"
}

upstream() {
  local v=${1#*:}
  v=${v%-*}
  echo "${v%%+*}"
}

begin_build() {
  mkdir -p "$cache_root"
  partial=$prefix.partial
  rm -rf "$partial"
  mkdir -p "$partial"
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  chmod 755 "$work" # lets apt fetch as its sandbox user
  log=$work/build.log
  trap build_cleanup EXIT
}

build_cleanup() {
  local status=$?
  if [ $status -ne 0 ]; then
    rm -rf "$partial"
    if [ -f "$log" ]; then
      cp "$log" "$cache_root/last-failure.log"
      say "last lines of the build log (whole log: $cache_root/last-failure.log):"
      tail -n 40 "$log" >&2
    fi
  fi
  rm -rf "$work"
  exit $status
}

# Runs a build step with its output in the log, so the terminal shows only
# the steps and, on failure, the log's end.
step() {
  echo "== $*" >>"$log"
  "$@" >>"$log" 2>&1 || die "failed: $*"
}
