#!/usr/bin/env bash
# Builds Tcl, Tk, libzip and GoogleTest statically for 64-bit Windows
# (x86_64-w64-mingw32) into a cache folder outside the source tree and prints
# that prefix as the last line of its output (the only line on stdout):
#
#   prefix=$(scripts/windows-deps.sh [CACHE_DIR])
#
# Debian ships no MinGW builds of these, so the script takes Debian's source
# packages (apt-get source) and the GoogleTest source that libgtest-dev
# installs. The prefix is named by the versions of those sources, of the
# cross compiler and of this recipe: with the prefix present a run only reads
# the package lists and takes seconds. A build goes into KEY.partial and is
# renamed when complete, so the cache never holds a half-made prefix.
#
# The prefix holds, for the program's build:
#   lib/libtcl86.a lib/libtclstub86.a lib/libtk86.a lib/libtkstub86.a
#   lib/libzip.a (define ZIP_STATIC), lib/libgtest*.a lib/libgmock*.a,
#   include/, lib/cmake/GTest; Tcl and Tk headers want STATIC_BUILD defined
#   lib/tcl8.6 lib/tcl8 lib/tk8.6
#                          the script libraries and Tcl's modules (msgcat,
#                          which Tk's dialogs use): ship them as bin/../lib/
#                          or set tcl_library and tk_library before Tcl_Init
#   lib/tk_base.res.o      Tk's resources (cursors and the like) compiled for
#                          linking into the executable; a static Tk needs them
#   share/tk-rc/           their source, to include from the program's own .rc
#   versions.txt           what the key was made of
set -euo pipefail

recipe=1
target=x86_64-w64-mingw32
cache_root=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel/windows-deps}
jobs=${WINDOWS_DEPS_JOBS:-2}

say() { echo "windows-deps: $*" >&2; }
die() {
  say "ERROR: $*"
  exit 1
}
trap 'die "command failed (line $LINENO): $BASH_COMMAND"' ERR

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || die "not root and no sudo: cannot install packages or add source lines"
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
source "$(dirname "$0")/debian-sources.sh"

# ---- packages --------------------------------------------------------------
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine wine64 xvfb xauth
  dpkg-dev libgtest-dev googletest
  cmake ninja-build make
)
install_missing "${packages[@]}"

# ---- source lines ----------------------------------------------------------
ensure_deb_src "tcl8.6, tk8.6 and libzip"
tcl_version=$(source_version tcl8.6)
if [ -z "$tcl_version" ]; then
  say "no source package lists yet: apt-get update"
  "${as_root[@]}" apt-get update -q >&2 || die "apt-get update failed"
  tcl_version=$(source_version tcl8.6)
fi
tk_version=$(source_version tk8.6)
zip_version=$(source_version libzip)
for pair in "tcl8.6:$tcl_version" "tk8.6:$tk_version" "libzip:$zip_version"; do
  [ -n "${pair#*:}" ] || die "apt-cache knows no source package ${pair%%:*}: check the deb-src entries"
done

# ---- cache key -------------------------------------------------------------
manifest="recipe=$recipe
target=$target
tcl8.6=$tcl_version
tk8.6=$tk_version
libzip=$zip_version
googletest=$(installed_version googletest)
g++-mingw-w64-x86-64-posix=$(installed_version g++-mingw-w64-x86-64-posix)
mingw-w64-x86-64-dev=$(installed_version mingw-w64-x86-64-dev)
binutils-mingw-w64-x86-64=$(installed_version binutils-mingw-w64-x86-64)
libz-mingw-w64-dev=$(installed_version libz-mingw-w64-dev)
"
gcc_upstream=$(installed_version g++-mingw-w64-x86-64-posix)
gcc_upstream=${gcc_upstream%%-*}
key="tcl$(upstream "$tcl_version")-tk$(upstream "$tk_version")-zip$(upstream "$zip_version")"
key+="-gtest$(upstream "$(installed_version googletest)")-gcc$gcc_upstream-r$recipe"
key+="-$(printf '%s' "$manifest" | sha256sum | cut -c1-10)"
prefix=$cache_root/$key

if [ -f "$prefix/versions.txt" ]; then
  say "cached: $prefix"
  echo "$prefix"
  exit 0
fi

# ---- build -----------------------------------------------------------------
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/toolchain-mingw64.cmake
[ -f "$toolchain" ] || die "missing $toolchain"

begin_build windows-deps
now() { date +%s; }
start_all=$(now)

say "building into $partial"
say "fetching sources: tcl8.6=$tcl_version tk8.6=$tk_version libzip=$zip_version"
mkdir -p "$work/src"
# Debian's patches fit the Linux layout; the Windows build takes the
# upstream sources as released.
(cd "$work/src" && step apt-get source -q --download-only \
  "tcl8.6=$tcl_version" "tk8.6=$tk_version" "libzip=$zip_version")
for dsc in "$work"/src/*.dsc; do
  (cd "$work/src" && step dpkg-source --skip-patches -x "$dsc")
done
src_dir() {
  local d
  d=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1" | head -n 1)
  [ -n "$d" ] || die "no unpacked source matching $1 in $work/src"
  echo "$d"
}
tcl_src=$(src_dir 'tcl8.6-*')
tk_src=$(src_dir 'tk8.6-*')
zip_src=$(src_dir 'libzip-*')

export CC=$target-gcc-posix CXX=$target-g++-posix
build_triplet=$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)
declare -A took

# Tcl: static, 64-bit, threaded (the default), without the bundled
# extension packages.
t=$(now)
say "Tcl"
mkdir -p "$work/tcl"
(
  cd "$work/tcl"
  step nice -n 19 "$tcl_src/win/configure" --build="$build_triplet" --host=$target --prefix="$partial" \
    --enable-64bit --enable-static --disable-shared --enable-threads
  step nice -n 19 make -j"$jobs" binaries
  step nice -n 19 make install-binaries install-libraries
)
took[Tcl]=$(($(now) - t))
say "Tcl built in ${took[Tcl]}s"

# Tk: static against that Tcl.
t=$(now)
say "Tk"
mkdir -p "$work/tk"
(
  cd "$work/tk"
  step nice -n 19 "$tk_src/win/configure" --build="$build_triplet" --host=$target --prefix="$partial" \
    --enable-64bit --enable-static --disable-shared --with-tcl="$work/tcl"
  step nice -n 19 make -j"$jobs" binaries
  step nice -n 19 make install-binaries install-libraries
  # A static Tk loads its cursors, bitmaps and directory dialog from the
  # executable's resources: the make only builds them into wish, so compile
  # them on their own for the program to link.
  step $target-windres --include "$tk_src/win/rc" -o tk_base.res.o "$tk_src/win/rc/tk_base.rc"
  cp tk_base.res.o "$partial/lib/tk_base.res.o"
  mkdir -p "$partial/share/tk-rc"
  cp -R "$tk_src/win/rc/." "$partial/share/tk-rc/"
  # The manifest that turns on the themed common controls.
  cp wish.exe.manifest "$partial/share/tk-rc/"
)
took[Tk]=$(($(now) - t))
say "Tk built in ${took[Tk]}s"

# libzip: static, inflate and deflate through the target's static zlib only.
t=$(now)
say "libzip"
step nice -n 19 cmake -S "$zip_src" -B "$work/libzip" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANTREL_WINDOWS_DEPS="$partial" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$partial" \
  -DBUILD_SHARED_LIBS=OFF \
  -DZLIB_INCLUDE_DIR=/usr/$target/include -DZLIB_LIBRARY=/usr/$target/lib/libz.a \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
step nice -n 19 cmake --build "$work/libzip" -j "$jobs"
step cmake --install "$work/libzip"
took[libzip]=$(($(now) - t))
say "libzip built in ${took[libzip]}s"

# GoogleTest and GoogleMock from the source libgtest-dev installs.
t=$(now)
say "GoogleTest"
step nice -n 19 cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVANTREL_WINDOWS_DEPS="$partial" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$partial" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
step nice -n 19 cmake --build "$work/googletest" -j "$jobs"
step cmake --install "$work/googletest"
took[GoogleTest]=$(($(now) - t))
say "GoogleTest built in ${took[GoogleTest]}s"

printf '%s' "$manifest" >"$partial/versions.txt"
mv -T "$partial" "$prefix"
rm -f "$cache_root/last-failure.log"
say "Tcl ${took[Tcl]}s, Tk ${took[Tk]}s, libzip ${took[libzip]}s, GoogleTest ${took[GoogleTest]}s; $(($(now) - start_all))s in all with fetching"
echo "$prefix"
