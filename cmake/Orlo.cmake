# orlo_library(NAME [LINKS lib...] [PRIVATE_LINKS lib...])
#
# One shared library per folder: every .cpp below this CMakeLists.txt (theme folders included, tests/
# and fuzz/ excluded) is a source. Headers are included from the repository root
# ("utils/gpr/dt1_file.h"), so the root is the one include folder a library exports. tests/*.cpp make
# the one test executable NAME_tests; fuzz/*.cpp each make a libFuzzer target when ORLO_FUZZ is on.
# Sources are globbed so that adding a file needs no edit here.
function(orlo_library NAME)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS;TEST_LINKS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER _src EXCLUDE REGEX "^(tests|fuzz)/")
  add_library(${NAME} SHARED ${_src})
  target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${NAME} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})

  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(ORLO_TESTS AND _tests AND NOT ORLO_FUZZ)
    add_executable(${NAME}_tests ${_tests})
    target_link_libraries(${NAME}_tests PRIVATE ${NAME} orlo_testing ${ARG_TEST_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${NAME}_tests PRIVATE
      ORLO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      ORLO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    gtest_discover_tests(${NAME}_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  endif()

  file(GLOB _fuzz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  if(ORLO_FUZZ)
    foreach(f ${_fuzz})
      get_filename_component(_fn ${f} NAME_WE)
      add_executable(${_fn} ${f})
      target_link_libraries(${_fn} PRIVATE ${NAME} orlo_testing ${ARG_TEST_LINKS})
      target_link_options(${_fn} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY ORLO_FUZZ_TARGETS ${_fn})
    endforeach()
  endif()
endfunction()
