# Sourced by the build scripts: sets `launcher` to the CMake options that
# compile through ccache when it is installed (the setup script installs it).
# The test command builds three trees; an unchanged file, from any clone of
# the repository, then costs a cache look-up. Paths below the clone are
# hashed relative to it, so clones in other folders share the cache.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
