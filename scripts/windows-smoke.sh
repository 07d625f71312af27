#!/usr/bin/env bash
# Checks that a prefix from scripts/windows-deps.sh links and runs: builds a
# small program against its static Tcl, Tk, libzip and GoogleTest with the
# MinGW-w64 toolchain, lays it out as the product ships (bin/ beside lib/),
# and runs it under Wine, in a fresh Wine prefix, on a virtual X server. The
# program opens a Tk window, sets a cursor that only Tk's own resources hold,
# loads msgcat and round-trips a deflated zip in memory.
#
#   scripts/windows-smoke.sh [PREFIX]   (default: what windows-deps.sh prints)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-$("$here/scripts/windows-deps.sh")}
[ -f "$prefix/versions.txt" ] || { echo "windows-smoke: $prefix is not a complete dependency prefix" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/windows-smoke.XXXXXX")
export WINEPREFIX=$work/wine WINEDEBUG=-all
cleanup() {
  # Ends only the Wine server of this run's own prefix.
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(windows_smoke CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(GTest REQUIRED CONFIG)
foreach(name tk86 tkstub86 tcl86 tclstub86 zip)
  find_library(lib_${name} ${name} REQUIRED)
endforeach()
# The archive, not the import library that sits beside it.
find_library(zlib_archive NAMES libz.a REQUIRED)
add_executable(smoke main.cpp "${VANTREL_WINDOWS_DEPS}/lib/tk_base.res.o")
target_compile_definitions(smoke PRIVATE STATIC_BUILD ZIP_STATIC)
target_include_directories(smoke PRIVATE "${VANTREL_WINDOWS_DEPS}/include")
# Tk and Tcl are compiled against their stub tables even when static.
target_link_libraries(smoke PRIVATE GTest::gmock
  ${lib_tk86} ${lib_tkstub86} ${lib_tcl86} ${lib_tclstub86} ${lib_zip} ${zlib_archive}
  netapi32 userenv ws2_32 gdi32 comdlg32 imm32 comctl32 shell32 uuid ole32 oleaut32)
EOF

cat >"$work/main.cpp" <<'EOF'
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After GoogleTest: Tk's X11 headers define Bool, None and Status as macros.
#include <tcl.h>
#include <tk.h>
#include <zip.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Eval(Tcl_Interp* interp, const char* script) {
  int status = Tcl_Eval(interp, script);
  std::string result = Tcl_GetStringResult(interp);
  EXPECT_EQ(status, TCL_OK) << script << ": " << result;
  return result;
}

TEST(WindowsDeps, TkShowsAWindowWithItsOwnCursors) {
  Tcl_Interp* interp = Tcl_CreateInterp();
  ASSERT_EQ(Tcl_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
  ASSERT_EQ(Tk_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
  EXPECT_EQ(Eval(interp, "tk windowingsystem"), "win32");
  Eval(interp, "pack [ttk::button .done -text Done]; update");
  EXPECT_EQ(Eval(interp, "winfo ismapped .done"), "1");
  // gumby is in Tk's resources only; without them Tk refuses the cursor.
  Eval(interp, ". configure -cursor gumby; update");
  EXPECT_EQ(Eval(interp, "package require msgcat"), "1.6.1");
  EXPECT_THAT(Eval(interp, "info library"), testing::EndsWith("/lib/tcl8.6"));
  Tcl_DeleteInterp(interp);
}

TEST(WindowsDeps, ZipRoundTripsInMemory) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  ASSERT_NE(buffer, nullptr);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << zip_error_strerror(&error);
  static const char kText[] = "deflate deflate deflate deflate deflate";
  zip_source_t* entry = zip_source_buffer(archive, kText, std::strlen(kText), 0);
  ASSERT_EQ(zip_file_add(archive, "dir/a.txt", entry, ZIP_FL_ENC_UTF_8), 0);
  ASSERT_EQ(zip_set_file_compression(archive, 0, ZIP_CM_DEFLATE, 9), 0);
  ASSERT_EQ(zip_close(archive), 0);

  ASSERT_EQ(zip_source_open(buffer), 0);
  ASSERT_EQ(zip_source_seek(buffer, 0, SEEK_END), 0);
  std::vector<char> bytes(static_cast<size_t>(zip_source_tell(buffer)));
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(zip_source_seek(buffer, 0, SEEK_SET), 0);
  ASSERT_EQ(zip_source_read(buffer, bytes.data(), bytes.size()),
            static_cast<zip_int64_t>(bytes.size()));
  zip_source_close(buffer);
  zip_source_free(buffer);

  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* reread = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(reread, nullptr) << zip_error_strerror(&error);
  zip_stat_t stat;
  ASSERT_EQ(zip_stat_index(reread, 0, 0, &stat), 0);
  EXPECT_STREQ(stat.name, "dir/a.txt");
  EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
  zip_file_t* file = zip_fopen_index(reread, 0, 0);
  ASSERT_NE(file, nullptr);
  char text[64] = {};
  EXPECT_EQ(zip_fread(file, text, sizeof text), static_cast<zip_int64_t>(std::strlen(kText)));
  EXPECT_STREQ(text, kText);
  zip_fclose(file);
  zip_discard(reread);
}

}  // namespace

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
EOF

echo "windows-smoke: building against $prefix" >&2
nice -n 19 cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-mingw64.cmake" \
  -DVANTREL_WINDOWS_DEPS="$prefix" >"$work/configure.log" ||
  { cat "$work/configure.log" >&2; exit 1; }
nice -n 19 cmake --build "$work/build" >&2

# Tcl finds its script library in lib/tcl8.6 beside the executable's folder.
mkdir -p "$work/app/bin" "$work/app/lib"
cp "$work/build/smoke.exe" "$work/app/bin/"
cp -R "$prefix/lib/tcl8.6" "$prefix/lib/tcl8" "$prefix/lib/tk8.6" "$work/app/lib/"

echo "windows-smoke: running under Wine" >&2
# Every Wine process of the run under the one virtual X server: a Wine
# server started without DISPLAY keeps later windows from appearing. The
# server ends before the X server does.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  sh -c 'wine "$1"; status=$?; wineserver -k; exit $status' sh "$work/app/bin/smoke.exe"
