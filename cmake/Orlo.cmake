# orlo_library(NAME NEEDS [suite-lib...] [WINDOWLESS] [LINKS lib...] [PRIVATE_LINKS lib...] [TEST_LINKS lib...])
#
# One shared library per folder: every .cpp below this CMakeLists.txt (theme folders included, tests/
# and fuzz/ excluded) is a source. Headers are included from the repository root
# ("utils/gpr/dt1_file.h"), so the root is the one include folder a library exports. tests/**/*.cpp make
# the one test executable NAME_tests. The library's fuzz targets live with the other test-only code, in
# testing/fuzz/NAME/: each .cpp there makes a libFuzzer target when ORLO_FUZZ is on, and otherwise a test
# <target>_replay that runs the target once over its seeds and committed crash inputs.
# NEEDS is the layering: exactly the suite libraries that the built library may name in its dynamic
# section (none for the bottom library), checked by the test NAME.Links.
# WINDOWLESS: the library must not load Qt's widgets, through any of its links; NAME.Links checks that
# too, so that a widget include creeping into a document or a windowless helper fails the test.
# Sources are globbed so that adding a file needs no edit here.
function(orlo_library NAME)
  cmake_parse_arguments(ARG "WINDOWLESS" "" "NEEDS;LINKS;PRIVATE_LINKS;TEST_LINKS" ${ARGN})
  if(NOT DEFINED ARG_NEEDS AND NOT "NEEDS" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "orlo_library(${NAME}): NEEDS names the suite libraries it may link (may be empty)")
  endif()
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER _src EXCLUDE REGEX "^tests/")
  # A folder below with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE _own RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_f ${_own})
    get_filename_component(_d ${_f} DIRECTORY)
    list(FILTER _src EXCLUDE REGEX "^${_d}/")
  endforeach()
  add_library(${NAME} SHARED ${_src})
  set_property(GLOBAL APPEND PROPERTY ORLO_LIBRARIES ${NAME})
  target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${NAME} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})

  # Tests may sit in theme folders under tests/ (its data folder excepted).
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(FILTER _tests EXCLUDE REGEX "/tests/data/")
  if(ORLO_TESTS AND _tests AND NOT ORLO_FUZZ)
    add_executable(${NAME}_tests ${_tests})
    target_link_libraries(${NAME}_tests PRIVATE ${NAME} orlo_testing ${ARG_TEST_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
    # The data folder is named relative to the source tree, which the program finds at run time
    # (testing/test_paths.h): an absolute path here would differ between clones and miss the compiler
    # cache for every test object.
    file(RELATIVE_PATH _data ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
    target_compile_definitions(${NAME}_tests PRIVATE ORLO_TEST_DATA_DIR="${_data}")
    # A suite named *Child holds bodies that a test of the same program starts in a child process it
    # set up (another program folder, an environment); run alone they would mean nothing, so ctest
    # does not list them.
    orlo_add_gtest_chunks(${NAME}_tests EXCLUDE "Child$" ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  if(ORLO_TESTS AND NOT ORLO_FUZZ)
    if(ARG_WINDOWLESS)
      orlo_link_test(${NAME} WINDOWLESS NEEDS ${ARG_NEEDS})
    else()
      orlo_link_test(${NAME} NEEDS ${ARG_NEEDS})
    endif()
  endif()

  file(GLOB _fuzz CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/testing/fuzz/${NAME}/*.cpp)
  if(ORLO_FUZZ)
    foreach(f ${_fuzz})
      get_filename_component(_fn ${f} NAME_WE)
      add_executable(${_fn} ${f})
      target_link_libraries(${_fn} PRIVATE ${NAME} orlo_testing ${ARG_TEST_LINKS})
      target_link_options(${_fn} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY ORLO_FUZZ_TARGETS ${_fn})
    endforeach()
  elseif(ORLO_TESTS)
    foreach(f ${_fuzz})
      orlo_fuzz_replay(${NAME} ${f} ${ARG_TEST_LINKS})
    endforeach()
  endif()
endfunction()

# orlo_link_test(NAME [WINDOWLESS] NEEDS [suite-lib...])
#
# The test NAME.Links: the suite libraries named by NAME's dynamic section (read with readelf -d) are
# exactly the NEEDS list, and PROJ is never among them. A link that creeps in, or one that the layering
# expects and the library lost, fails it. WINDOWLESS: neither NAME nor anything it loads is Qt's widgets.
function(orlo_link_test NAME)
  cmake_parse_arguments(ARG "WINDOWLESS" "" "NEEDS" ${ARGN})
  set(_windowless)
  if(ARG_WINDOWLESS)
    set(_windowless --windowless)
  endif()
  add_test(NAME ${NAME}.Links COMMAND ${PROJECT_SOURCE_DIR}/cmake/check_links.sh ${_windowless} $<TARGET_FILE:${NAME}>
                                      ${ARG_NEEDS})
endfunction()

# orlo_fuzz_replay(LIBRARY SOURCE [links...])
#
# A fuzz target built without libFuzzer, with the replay driver of testing/ as its main: the test
# <target>_replay feeds it once each the seeds the target writes for itself and every file of
# testing/fuzz/LIBRARY/crashes/<target>/ (committed inputs that once crashed it; the folder may be absent).
function(orlo_fuzz_replay LIBRARY SOURCE)
  get_filename_component(_fn ${SOURCE} NAME_WE)
  get_filename_component(_folder ${SOURCE} DIRECTORY)
  add_executable(${_fn}_replay ${SOURCE})
  target_link_libraries(${_fn}_replay PRIVATE ${LIBRARY} orlo_fuzz_replay orlo_testing ${ARGN})
  add_test(NAME ${_fn}_replay COMMAND ${_fn}_replay ${_folder}/crashes/${_fn})
  set_tests_properties(${_fn}_replay PROPERTIES LABELS fuzz_replay TIMEOUT 120)
endfunction()

# orlo_library_variant(NAME VARIANT [REBUILD ALL | REBUILD source...] [OPTIONS option...]
#                      [DEFINITIONS definition...])
#
# Another build of the suite library NAME, for its tests only: the library file of the same name in
# bin/VARIANT/, so that a program run with that folder first on LD_LIBRARY_PATH loads it in place of NAME
# (and so do the programs a test starts). The sources named by REBUILD (ALL for every one) are compiled
# anew with OPTIONS and DEFINITIONS added to NAME's own; every other object is NAME's, not compiled again.
# The target NAME_VARIANT is built only when asked for, as the target orlo_library_variants builds them
# all (scripts/test runs NAME's tests once more against each).
function(orlo_library_variant NAME VARIANT)
  cmake_parse_arguments(ARG "" "" "REBUILD;OPTIONS;DEFINITIONS" ${ARGN})
  get_target_property(_dir ${NAME} SOURCE_DIR)
  get_target_property(_src ${NAME} SOURCES)
  set(_rebuilt "")
  set(_kept "")
  if(ARG_REBUILD STREQUAL "ALL")
    set(ARG_REBUILD ${_src})
  else()
    set(_kept "$<TARGET_OBJECTS:${NAME}>")
  endif()
  foreach(_s ${ARG_REBUILD})
    if(NOT _s IN_LIST _src)
      message(FATAL_ERROR "orlo_library_variant(${NAME} ${VARIANT}): ${_s} is not a source of ${NAME}")
    endif()
    cmake_path(ABSOLUTE_PATH _s BASE_DIRECTORY ${_dir} OUTPUT_VARIABLE _file)
    list(APPEND _rebuilt ${_file})
    # NAME's object of this source (CMakeFiles/NAME.dir/[./]<source>.o) is left out.
    string(REPLACE "." "[.]" _pattern "${_s}")
    set(_kept "$<FILTER:${_kept},EXCLUDE,[.]dir/([.]/)?${_pattern}[.]o$>")
  endforeach()
  set(_target ${NAME}_${VARIANT})
  add_library(${_target} SHARED EXCLUDE_FROM_ALL ${_rebuilt} ${_kept})
  set_target_properties(${_target} PROPERTIES OUTPUT_NAME ${NAME} DEFINE_SYMBOL ${NAME}_EXPORTS
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/${VARIANT})
  target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR})
  foreach(_p LINK_LIBRARIES COMPILE_OPTIONS COMPILE_DEFINITIONS LINK_OPTIONS)
    get_target_property(_v ${NAME} ${_p})
    if(_v)
      set_property(TARGET ${_target} PROPERTY ${_p} ${_v})
    endif()
  endforeach()
  target_compile_options(${_target} PRIVATE ${ARG_OPTIONS})
  target_compile_definitions(${_target} PRIVATE ${ARG_DEFINITIONS})
  if(NOT TARGET orlo_library_variants)
    add_custom_target(orlo_library_variants)
  endif()
  add_dependencies(orlo_library_variants ${_target})
endfunction()

# orlo_add_gtest_chunks(TARGET [WORKING_DIRECTORY dir] [EXCLUDE regex] [ENVIRONMENT NAME=VALUE...])
# Registers TARGET's tests with ctest a few to a process (cmake/orlo_test_chunks.cmake says why): a
# suite of up to five tests is one ctest test named after the suite; a larger suite is cut into parts
# "Suite#1", "Suite#2", ... that ctest runs side by side. The list is made each time the program is
# linked, so a test added or removed needs no new configure.
set(ORLO_GTEST_CHUNK 5)
function(orlo_add_gtest_chunks TARGET)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;EXCLUDE" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(_ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_chunks.cmake)
  set(_include_file ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_chunks_include.cmake)
  add_custom_command(TARGET ${TARGET} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
            -D TEST_EXECUTABLE=$<TARGET_FILE:${TARGET}>
            -D TEST_WORKING_DIR=${ARG_WORKING_DIRECTORY}
            -D CTEST_FILE=${_ctest_file}
            -D CHUNK=${ORLO_GTEST_CHUNK}
            "-D EXCLUDE=${ARG_EXCLUDE}"
            "-D ENVIRONMENT=${ARG_ENVIRONMENT}"
            -P ${PROJECT_SOURCE_DIR}/cmake/orlo_test_chunks.cmake
    BYPRODUCTS ${_ctest_file}
    VERBATIM)
  # Until the program is built, ctest shows one test that says so instead of none.
  file(WRITE ${_include_file}
       "if(EXISTS \"${_ctest_file}\")\n"
       "  include(\"${_ctest_file}\")\n"
       "else()\n"
       "  add_test(${TARGET}_NOT_BUILT ${TARGET}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include_file})
endfunction()
