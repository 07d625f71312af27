# The third-party libraries, whatever the platform: vantrel::libzip (with
# its headers), vantrel::tcltk (the libraries only) and
# VANTREL_TCLTK_INCLUDES, which only the toolkit layer and the tests that
# look at Tcl's own values put on their include path: tk.h defines None,
# Bool and Status.
#
# On Linux Tcl and Tk are the system's shared libraries, and libzip is the
# deflate-only static build in VANTREL_LINUX_DEPS (scripts/linux-deps.sh,
# which scripts/build.sh runs): the system's libzip would load crypto and
# compression libraries at every start that packages never use. For Windows
# they are the static builds in VANTREL_WINDOWS_DEPS
# (scripts/windows-deps.sh), which bring their own needs: a static Tk still
# calls through the stub tables of Tcl and Tk, and its cursors live in Windows resources that must be linked
# into every program that opens a window.

if(WIN32)
  if(NOT VANTREL_WINDOWS_DEPS OR NOT EXISTS "${VANTREL_WINDOWS_DEPS}/versions.txt")
    message(FATAL_ERROR "VANTREL_WINDOWS_DEPS must name a prefix made by scripts/windows-deps.sh")
  endif()
  set(deps "${VANTREL_WINDOWS_DEPS}")
  foreach(name tk86 tkstub86 tcl86 tclstub86 zip)
    find_library(VANTREL_LIB_${name} ${name} PATHS "${deps}/lib" NO_DEFAULT_PATH REQUIRED)
  endforeach()
  # The archive, not the import library beside it: no zlib DLL to ship.
  find_library(VANTREL_LIB_z NAMES libz.a REQUIRED)

  add_library(vantrel_libzip INTERFACE)
  target_include_directories(vantrel_libzip INTERFACE "${deps}/include")
  target_compile_definitions(vantrel_libzip INTERFACE ZIP_STATIC)
  target_link_libraries(vantrel_libzip INTERFACE ${VANTREL_LIB_zip} ${VANTREL_LIB_z} advapi32 bcrypt)

  # tcl.h and tk.h declare every function imported from a DLL unless told
  # the libraries are static.
  add_compile_definitions(STATIC_BUILD)
  set(VANTREL_TCLTK_INCLUDES "${deps}/include")
  add_library(vantrel_tcltk INTERFACE)
  target_link_libraries(vantrel_tcltk INTERFACE
    ${VANTREL_LIB_tk86} ${VANTREL_LIB_tkstub86} ${VANTREL_LIB_tcl86} ${VANTREL_LIB_tclstub86}
    netapi32 userenv ws2_32 gdi32 comdlg32 imm32 comctl32 shell32 uuid ole32 oleaut32)
  # Tk's own resources (cursors, the default icon), for programs with windows.
  set(VANTREL_TK_RESOURCES "${deps}/lib/tk_base.res.o")
  # Tcl looks for its script library in lib/tcl8.6 one and two folders above
  # the program's own, and Tk for lib/tk8.6 beside it: the build tree gets
  # them at its top, where every program built in a folder below finds them.
  set(VANTREL_TCL_LIBRARY_DIRS "${deps}/lib/tcl8.6" "${deps}/lib/tcl8" "${deps}/lib/tk8.6")
  file(COPY ${VANTREL_TCL_LIBRARY_DIRS} DESTINATION "${CMAKE_BINARY_DIR}/lib")
  set(GTest_DIR "${deps}/lib/cmake/GTest" CACHE PATH "GoogleTest built for Windows" FORCE)
else()
  find_package(TCL REQUIRED)
  add_library(vantrel_libzip INTERFACE)
  if(VANTREL_LINUX_DEPS)
    if(NOT EXISTS "${VANTREL_LINUX_DEPS}/versions.txt")
      message(FATAL_ERROR "VANTREL_LINUX_DEPS must name a prefix made by scripts/linux-deps.sh")
    endif()
    find_library(VANTREL_LIB_zip NAMES libzip.a PATHS "${VANTREL_LINUX_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
    find_package(ZLIB REQUIRED)
    target_include_directories(vantrel_libzip INTERFACE "${VANTREL_LINUX_DEPS}/include")
    target_link_libraries(vantrel_libzip INTERFACE ${VANTREL_LIB_zip} ZLIB::ZLIB)
    set(VANTREL_LIBZIP_STATIC ON)
  else()
    # A plain configure (the fuzz build, a distribution's own build) takes
    # the system's shared libzip and everything it loads.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
    target_link_libraries(vantrel_libzip INTERFACE PkgConfig::LIBZIP)
    set(VANTREL_LIBZIP_STATIC OFF)
  endif()

  set(VANTREL_TCLTK_INCLUDES ${TCL_INCLUDE_PATH} ${TK_INCLUDE_PATH})
  add_library(vantrel_tcltk INTERFACE)
  target_link_libraries(vantrel_tcltk INTERFACE ${TK_LIBRARY} ${TCL_LIBRARY})
  set(VANTREL_TK_RESOURCES "")
endif()
add_library(vantrel::libzip ALIAS vantrel_libzip)
add_library(vantrel::tcltk ALIAS vantrel_tcltk)
