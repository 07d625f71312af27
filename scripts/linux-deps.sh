#!/usr/bin/env bash
# Builds libzip as a static library for this machine, into a cache folder
# outside the source tree, and prints that prefix as the last line of its
# output (the only line on stdout):
#
#   prefix=$(scripts/linux-deps.sh [CACHE_DIR])
#
# Debian's libzip links OpenSSL's libcrypto, GnuTLS, bzip2, lzma and zstd for
# encrypted and non-deflate archives, which packages never use; loading them
# is most of what the programs' start spends in the dynamic loader. This
# build takes Debian's source package (apt-get source, with Debian's patches)
# and keeps only deflate, through the system's zlib. The prefix is named by
# the libzip source version, the compiler and this recipe: with it present a
# run only reads the package lists. A build goes into KEY.partial and is
# renamed when complete, so the cache never holds a half-made prefix.
#
# The prefix holds lib/libzip.a (position-independent, for PIE programs),
# include/zip.h, include/zipconf.h and versions.txt (what the key was made
# of). cmake/VantrelDeps.cmake links it when VANTREL_LINUX_DEPS names it.
set -euo pipefail

recipe=1
cache_root=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel/linux-deps}
jobs=${LINUX_DEPS_JOBS:-2}

say() { echo "linux-deps: $*" >&2; }
die() {
  say "ERROR: $*"
  exit 1
}
trap 'die "command failed (line $LINENO): $BASH_COMMAND"' ERR

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
source "$(dirname "$0")/debian-sources.sh"

install_missing build-essential dpkg-dev cmake ninja-build zlib1g-dev

ensure_deb_src libzip
zip_version=$(source_version_updating libzip)

# ---- cache key -------------------------------------------------------------
manifest="recipe=$recipe
arch=$(dpkg --print-architecture)
libzip=$zip_version
gcc=$(installed_version gcc)
zlib1g-dev=$(installed_version zlib1g-dev)
"
key="zip$(upstream "$zip_version")-gcc$(upstream "$(installed_version gcc)")-r$recipe"
key+="-$(printf '%s' "$manifest" | sha256sum | cut -c1-10)"
prefix=$cache_root/$key

if [ -f "$prefix/versions.txt" ]; then
  say "cached: $prefix"
  echo "$prefix"
  exit 0
fi

# ---- build -----------------------------------------------------------------
begin_build linux-deps
start=$(date +%s)

say "building libzip $zip_version into $partial"
mkdir -p "$work/src"
(cd "$work/src" && step apt-get source -q --download-only "libzip=$zip_version")
for dsc in "$work"/src/*.dsc; do
  (cd "$work/src" && step dpkg-source -x "$dsc")
done
zip_src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'libzip-*' | head -n 1)
[ -n "$zip_src" ] || die "no unpacked libzip source in $work/src"

# Only what reading and writing deflated archives needs; the library's own
# tools, tests and manual pages are not built.
step nice -n 19 cmake -S "$zip_src" -B "$work/libzip" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$partial" -DCMAKE_INSTALL_LIBDIR=lib \
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
step nice -n 19 cmake --build "$work/libzip" -j "$jobs"
step cmake --install "$work/libzip"
[ -f "$partial/lib/libzip.a" ] || die "the build made no lib/libzip.a"

printf '%s' "$manifest" >"$partial/versions.txt"
mv -T "$partial" "$prefix"
rm -f "$cache_root/last-failure.log"
say "libzip built in $(($(date +%s) - start))s with fetching"
echo "$prefix"
