# What `cmake --install` puts where, and the Debian package that CPack makes
# of it (`cpack -G DEB` in the build folder).
#
# Every platform gets the four programs in bin. Linux also gets a desktop
# entry and an icon for each program with a window, and a manual page for
# each program; a test keeps each page in step with its program's --help.

include(GNUInstallDirs)

install(TARGETS vantrel vantrel-tool vantrel-clients vantrel-prefs
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
  return()
endif()

set(VANTREL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VANTREL_WINDOW_PROGRAMS vantrel vantrel-clients vantrel-prefs)
foreach(program ${VANTREL_WINDOW_PROGRAMS})
  install(FILES ${VANTREL_PACKAGING_DIR}/applications/${program}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VANTREL_PACKAGING_DIR}/icons/${program}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
foreach(program ${VANTREL_WINDOW_PROGRAMS} vantrel-tool)
  install(FILES ${VANTREL_PACKAGING_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "Vantrel")
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "moves session plans and presets between installations of Arvel")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop utility beside the biofeedback training product Arvel: it writes a client's session plans and a protocol class's presets into package files and installs them in another installation. Also a client editor, a preferences editor and vantrel-tool, whose commands need no display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build's binaries carry debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian's runtime packages of what the programs link: Tcl and Tk 8.6 and
# the archive code's own needs (zlib under the static libzip, else libzip4,
# which carries libzip.so.4), beside the C and C++ run-times, with the lowest
# versions whose symbols the programs use (as Debian's shared library tables
# give them for this build). Named here, not computed at packaging time, so
# that the package is the same wherever it is built.
if(VANTREL_LIBZIP_STATIC)
  set(archive_depends "zlib1g (>= 1:1.2.0)")
else()
  set(archive_depends "libzip4 (>= 1.0)")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), libtcl8.6 (>= 8.6.0), libtk8.6 (>= 8.6.0), ${archive_depends}")
# A source package leaves out Git's folder and the build and demo folders.
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/demo/")
include(CPack)
