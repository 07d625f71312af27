# One static library per source folder: the folder's *.cpp become
# vantrel_<name> (alias vantrel::<name>). A folder without sources yet becomes
# an interface library so that the layers above it still configure.
# SOURCE_DIR takes the sources from a subfolder instead (the UI half of a
# feature folder, see vantrel_ui_layer).
function(vantrel_layer name)
  cmake_parse_arguments(ARG "" "SOURCE_DIR" "DEPS;PRIVATE_INCLUDES" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_SOURCE_DIR)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_library(vantrel_${name} STATIC ${sources})
    target_include_directories(vantrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_include_directories(vantrel_${name} PRIVATE ${ARG_PRIVATE_INCLUDES})
    target_link_libraries(vantrel_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(vantrel_${name} INTERFACE)
    target_include_directories(vantrel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vantrel_${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(vantrel::${name} ALIAS vantrel_${name})
endfunction()

# The dialogs of a feature folder, from its ui/*.cpp: vantrel_<name>_ui
# (alias vantrel::<name>_ui) on top of the folder's display-free core and Tk.
# The core never depends on it, so whatever needs no display links the core
# alone.
function(vantrel_ui_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  vantrel_layer(${name}_ui SOURCE_DIR ui DEPS vantrel::${name} vantrel::tk ${ARG_DEPS})
endfunction()

# Every *_test.cpp in the calling folder becomes one test program. Programs
# named *_gui_test.cpp need a display and carry the label "gui"; the others
# carry "unit" and also run under the sanitizers. POSIX_ONLY names the
# programs (by file stem) that test the POSIX half of a facility alone, such
# as the drive mapping onto a POSIX disk; Windows builds leave them out.
function(vantrel_test_folder)
  cmake_parse_arguments(ARG "" "" "LIBS;POSIX_ONLY" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  if(WIN32)
    set(VANTREL_GUI_TESTS OFF)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  set(targets)
  foreach(file ${tests})
    get_filename_component(stem ${file} NAME_WE)
    if(NOT VANTREL_GUI_TESTS AND stem MATCHES "_gui_test$")
      continue()
    endif()
    if(WIN32 AND stem IN_LIST ARG_POSIX_ONLY)
      continue()
    endif()
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(target test_${folder}_${stem})
    add_executable(${target} ${file} ${support})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} vantrel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      VANTREL_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
      VANTREL_TOOL_PATH="$<TARGET_FILE:vantrel-tool>")
    # GUI tests share one X display and find windows by title, so they run
    # one at a time; the others run in parallel.
    if(stem MATCHES "^windows_.*_gui_test$")
      # Drives the Windows build under Wine; the test command runs these
      # after building it.
      set(properties LABELS windows RESOURCE_LOCK x_display)
    elseif(stem MATCHES "_gui_test$")
      set(properties LABELS gui RESOURCE_LOCK x_display)
    else()
      set(properties LABELS unit)
    endif()
    if(CMAKE_CROSSCOMPILING)
      # One test per program under the emulator: starting Wine once per test
      # case would cost minutes, and listing at build time would make a Wine
      # prefix in the home folder.
      add_test(NAME ${target} COMMAND ${target})
      set_tests_properties(${target} PROPERTIES ${properties} TIMEOUT 600)
    else()
      # Listing a test program under the sanitizers can take seconds.
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties} TIMEOUT 120)
    endif()
    list(APPEND targets ${target})
  endforeach()
  set(VANTREL_FOLDER_TARGETS ${targets} PARENT_SCOPE)
endfunction()
