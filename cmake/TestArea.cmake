# One test executable per area: every .cpp in tests/<area>/ (and below,
# except programs/)
# becomes part of velumo_test_<area>, whose GoogleTest cases are registered
# with CTest under the given labels.
find_package(GTest REQUIRED)

# The test programs run one process per GoogleTest suite (CTest test
# `<suite>.*`), not one per case: under the sanitizers a process's start,
# its leak check and, in the GL areas, a display connection and a GL context
# cost more than most cases, and the cases of a program pass together, as a
# whole run of each program shows (the application's programs reset its
# state before every case, and WHOLE_PROGRAM runs them all in one process
# besides). The suites named in `each_case` get one CTest test per case (`<suite>.<case>`):
# their cases each run whole programs for minutes on a loaded machine, and
# together outlast any one limit that still catches a hang.
# The suites are listed when CTest starts, so that a new case joins at once.
function(velumo_suite_tests target labels timeout each_case)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(PROGRAM [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${PROGRAM}\")
  if(NOT EXISTS [==[${ctest_file}]==] OR \"\${PROGRAM}\" IS_NEWER_THAN [==[${ctest_file}]==]
     OR [==[${include_file}]==] IS_NEWER_THAN [==[${ctest_file}]==])
    set(WORKING_DIRECTORY [==[${CMAKE_BINARY_DIR}]==])
    set(CTEST_FILE [==[${ctest_file}]==])
    set(LABELS [==[${labels}]==])
    set(TIMEOUT ${timeout})
    set(EACH_CASE [==[${each_case}]==])
    include([==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==])
  endif()
  include([==[${ctest_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

#
# MAIN names a library with the program's own `main` in place of
# GoogleTest's. WHOLE_PROGRAM also registers one more CTest test that runs
# every case of the program in one process, in order, so a case that leaves
# process-wide state behind for a later suite shows (CTest otherwise runs
# each suite in a process of its own).
function(velumo_test_area area)
  cmake_parse_arguments(ARG "WHOLE_PROGRAM" "TIMEOUT;MAIN" "LABELS;LIBS;ALONE;EACH_CASE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # programs/ holds small helper executables that tests start as children
  list(FILTER sources EXCLUDE REGEX "/programs/")
  set(target velumo_test_${area})
  add_executable(${target} ${sources})
  # tests look inside the framework, so they see its libraries too
  if(NOT ARG_MAIN)
    set(ARG_MAIN GTest::gtest_main)
  endif()
  target_link_libraries(${target} PRIVATE velumo velumo_deps velumo_glad velumo_test_support GTest::gtest GTest::gmock ${ARG_MAIN} ${ARG_LIBS})
  # Test code compiles at -O0 with line tables only (-g1) in the sanitizer
  # build: the test programs are most of the build, and full debug records of
  # their gtest expansions cost more than the code itself (-g1 cut a test
  # file's compile time by 40 %). Sanitizer reports still name file and line;
  # the framework and the application under test keep -O1 and full -g.
  target_compile_options(${target} PRIVATE "$<$<CONFIG:Debug>:-O0;-g1>")
  # The test files of an area compile in batches (cmake/UnityBatches.cmake);
  # files that clash with a batch neighbour are listed in ALONE.
  set(alone_files)
  foreach(file IN LISTS ARG_ALONE)
    list(APPEND alone_files ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  velumo_unity_batches(${target} ALONE ${alone_files})
  # TIMEOUT: seconds for each CTest test (a suite's or a case's: 900 unless given)
  set(suite_timeout 900)
  if(ARG_TIMEOUT)
    set(suite_timeout ${ARG_TIMEOUT})
  endif()
  velumo_suite_tests(${target} "${ARG_LABELS}" ${suite_timeout} "${ARG_EACH_CASE}")
  if(ARG_WHOLE_PROGRAM)
    add_test(NAME ${target}.whole_program COMMAND ${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${target}.whole_program PROPERTIES LABELS "${ARG_LABELS};whole_program" TIMEOUT 900)
  endif()
endfunction()
