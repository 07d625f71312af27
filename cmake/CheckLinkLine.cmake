# Fails when the link command of a target names a library it must not link.
# The command line is read as the generator wrote it, because the linker's
# dropping of unused libraries hides such a dependency from the binary.
#
#   cmake -DBUILD_DIR=<build tree> -DTARGET=<target> -DTARGET_DIR=<its folder,
#         relative to the build tree> -DMAKE_PROGRAM=<ninja or make>
#         -DFORBIDDEN=<regex> -DREQUIRED=<regex> -P CheckLinkLine.cmake
#
# Each word of the command is matched by its file name (the part after the
# last "/"). REQUIRED matches a library that any real link line of the target
# names; with the target's own output file it makes a command that is not the
# link line fail instead of passing.
foreach(variable BUILD_DIR TARGET TARGET_DIR FORBIDDEN REQUIRED)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CheckLinkLine.cmake: ${variable} is not set")
  endif()
endforeach()

set(link_file ${BUILD_DIR}/${TARGET_DIR}/CMakeFiles/${TARGET}.dir/link.txt)
if(EXISTS ${link_file})
  file(STRINGS ${link_file} lines)
elseif(EXISTS ${BUILD_DIR}/build.ninja)
  # Every command that builds the target, in order; the link comes last.
  execute_process(COMMAND ${MAKE_PROGRAM} -C ${BUILD_DIR} -t commands ${TARGET}
                  OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list the commands of ${TARGET}")
  endif()
  string(REGEX REPLACE "\n$" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
else()
  message(FATAL_ERROR "no link command of ${TARGET} in ${BUILD_DIR}")
endif()
list(GET lines -1 link_line)
# The output file's name, where it differs from the target's (".exe").
if(NOT DEFINED OUTPUT)
  set(OUTPUT ${TARGET})
endif()
string(REPLACE "." "[.]" output_pattern "${OUTPUT}")
list(PREPEND REQUIRED "^${output_pattern}$")
separate_arguments(words UNIX_COMMAND "${link_line}")

set(names)
foreach(word IN LISTS words)
  string(REGEX REPLACE ".*/" "" name "${word}")
  list(APPEND names "${name}")
endforeach()

foreach(pattern IN LISTS REQUIRED)
  set(found FALSE)
  foreach(name IN LISTS names)
    if(name MATCHES "${pattern}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "not the link command of ${TARGET} (nothing matches ${pattern}):\n${link_line}")
  endif()
endforeach()

set(bad)
foreach(name IN LISTS names)
  foreach(pattern IN LISTS FORBIDDEN)
    if(name MATCHES "${pattern}")
      list(APPEND bad "${name}")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad ", " bad)
  message(FATAL_ERROR "${TARGET} links ${bad}:\n${link_line}")
endif()
message(STATUS "${TARGET} links none of the forbidden libraries")
