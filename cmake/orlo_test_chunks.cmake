# Script mode, run after a test program is linked: lists its tests and writes the ctest file that
# registers them a few at a time.
#
# Each ctest test runs a handful of one suite's tests in one process of the program, not one process per
# test: starting a test program (loading the sanitizer runtime and the suite's libraries) costs about a
# second, more than most tests take, and with some two thousand tests that start-up was the larger part
# of a run on two cores. A suite's tests run in the order the program lists them, as a run of the whole
# program runs them; a failure still names the test (ctest shows the program's output).
#
# Input (-D): TEST_EXECUTABLE, TEST_WORKING_DIR, CTEST_FILE, CHUNK (tests per ctest test), EXCLUDE (a
# regular expression of suite names left out), ENVIRONMENT (a list of NAME=VALUE for the tests).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                TIMEOUT 120
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}\n${errors}")
endif()

# The listing: a suite line ("Suite." or "Prefix/Suite/0.  # TypeParam = ...") and under it one line per
# test, indented ("  Case" or "  Case/1  # GetParam() = ..."); comments are dropped.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  if(line MATCHES "^  +([^ ]+)")
    if(suite)
      list(APPEND "cases_${suite_index}" "${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^([^ ]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    if(EXCLUDE AND suite MATCHES "${EXCLUDE}")
      set(suite "")
    else()
      list(LENGTH suites suite_index)
      list(APPEND suites "${suite}")
      set("cases_${suite_index}" "")
    endif()
  endif()
endforeach()

set(env_property "")
if(ENVIRONMENT)
  string(REPLACE ";" "\\;" env_property "${ENVIRONMENT}")
  set(env_property " ENVIRONMENT [==[${env_property}]==]")
endif()

set(script "")
list(LENGTH suites suite_count)
if(suite_count GREATER 0)
  math(EXPR last_suite "${suite_count} - 1")
  foreach(index RANGE ${last_suite})
    list(GET suites ${index} suite)
    set(cases ${cases_${index}})
    list(LENGTH cases count)
    if(count EQUAL 0)
      continue()
    endif()
    math(EXPR parts "(${count} + ${CHUNK} - 1) / ${CHUNK}")
    math(EXPR last_part "${parts} - 1")
    foreach(part RANGE ${last_part})
      math(EXPR first "${part} * ${CHUNK}")
      list(SUBLIST cases ${first} ${CHUNK} chosen)
      list(TRANSFORM chosen PREPEND "${suite}.")
      list(JOIN chosen ":" filter)
      if(parts EQUAL 1)
        set(name "${suite}")
      else()
        math(EXPR number "${part} + 1")
        set(name "${suite}#${number}")
      endif()
      string(APPEND script
             "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
             "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
             "${env_property})\n")
    endforeach()
  endforeach()
endif()
file(WRITE "${CTEST_FILE}" "${script}")
