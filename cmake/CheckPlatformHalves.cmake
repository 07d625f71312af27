# Fails when system code of one platform stands beside portable code in
# src/platform: the folder's own sources must hold no platform branch and
# include no system header, and the posix/ and win/ halves no branch on the
# platform either (CMake picks the half).
#
#   cmake -DPLATFORM_DIR=<src/platform> -P CheckPlatformHalves.cmake
if(NOT DEFINED PLATFORM_DIR)
  message(FATAL_ERROR "CheckPlatformHalves.cmake: PLATFORM_DIR is not set")
endif()

set(branch "#[ \t]*if(n?def)?[ \t(]+(defined[ \t(]*)?_WIN32")
set(system_header "#[ \t]*include[ \t]*<(windows|unistd|dirent|fcntl|signal|sys/[a-z]+|objbase|bcrypt)[.]h>")

set(problems)
file(GLOB portable ${PLATFORM_DIR}/*.cpp ${PLATFORM_DIR}/*.h)
file(GLOB halves ${PLATFORM_DIR}/posix/* ${PLATFORM_DIR}/win/*)
if(NOT portable OR NOT halves)
  message(FATAL_ERROR "no sources found under ${PLATFORM_DIR}")
endif()
foreach(file ${portable} ${halves})
  file(STRINGS ${file} lines REGEX "${branch}")
  if(lines)
    list(APPEND problems "${file}: branches on the platform: ${lines}")
  endif()
endforeach()
foreach(file ${portable})
  file(STRINGS ${file} lines REGEX "${system_header}")
  if(lines)
    list(APPEND problems "${file}: includes a system header: ${lines}")
  endif()
endforeach()
if(problems)
  string(REPLACE ";" "\n" text "${problems}")
  message(FATAL_ERROR "${text}")
endif()
