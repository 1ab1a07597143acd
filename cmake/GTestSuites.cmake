# Run by CTest before the tests (see velumo_suite_tests in TestArea.cmake):
# lists the cases of PROGRAM and writes CTEST_FILE with one test per
# GoogleTest suite, named `<suite>.*`, that runs every case of that suite in
# one process. The program's output names each failing case. A suite named
# in EACH_CASE gets one test per case instead, named `<suite>.<case>`.
#
# Inputs: PROGRAM, WORKING_DIRECTORY, CTEST_FILE, LABELS, TIMEOUT, EACH_CASE.

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# Suite lines start at the first column ("Name." or "Prefix/Name/0.  # TypeParam = ..."),
# case lines are indented. Brackets and semicolons in the comments are left
# out of the list before it is split.
string(REGEX REPLACE "[][;]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
macro(add_one_test name filter)
  string(APPEND script
    "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " LABELS [==[${LABELS}]==] TIMEOUT ${TIMEOUT})\n")
  math(EXPR count "${count} + 1")
endmacro()
# (list(FIND), not if(IN_LIST): CTest reads this file without the policy)
set(by_case FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND EACH_CASE "${suite}" at)
    set(by_case FALSE)
    # disabled suites stay out, as GoogleTest leaves them out of a run
    if(suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_")
      continue()
    endif()
    if(at EQUAL -1)
      add_one_test("${suite}.*" "${suite}.*")
    else()
      set(by_case TRUE)
    endif()
  elseif(by_case AND line MATCHES "^  ([^ #]+)")
    set(case "${CMAKE_MATCH_1}")
    if(NOT case MATCHES "^DISABLED_")
      add_one_test("${suite}.${case}" "${suite}.${case}")
    endif()
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
