# scripts/fuzz's checks of its own arguments, which come before it builds
# anything: each bad value is refused with one line and status 2 (1 means a
# find), and --timeout=N is taken as --timeout N. Every case names a target
# that does not exist, so that a value let through stops at the name check
# (with another line) instead of building; then a build that fails. Run as
# `cmake -DSCRIPT=<scripts/fuzz> -DBUILD=<a scratch folder> -P CheckFuzzScriptArguments.cmake`.
set(cases # arguments, separated by |, then -> and the start of the line expected
  "--timeout|4294967297 -> --timeout wants"
  "--timeout|99999999999999999999 -> --timeout wants"
  "--timeout|3601 -> --timeout wants"
  "--timeout|0 -> --timeout wants"
  "--timeout|-5 -> --timeout wants"
  "--timeout|2s -> --timeout wants"
  "--timeout=4294967297 -> --timeout wants"
  "--timeout= -> --timeout wants"
  "--timeout=5 -> no target named")

set(failures "")
foreach(case IN LISTS cases)
  string(REGEX REPLACE " -> .*" "" arguments "${case}")
  string(REGEX REPLACE ".* -> " "" expected "${case}")
  string(REPLACE "|" ";" arguments "${arguments}")
  execute_process(COMMAND timeout 30 bash ${SCRIPT} --build ${BUILD} ${arguments} 5 no-such-target
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 2 OR NOT err MATCHES "^fuzz: ${expected}[^\n]*\n$")
    string(APPEND failures "${case}: status ${result}, stderr '${err}'\n")
  endif()
endforeach()
# An empty value, and one missing at the very end of the line.
foreach(option IN ITEMS --timeout -j --build)
  execute_process(COMMAND timeout 30 bash ${SCRIPT} ${option} "" 5 no-such-target
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 2 OR NOT err MATCHES "^fuzz: ${option} needs a value\n$")
    string(APPEND failures "${option} '': status ${result}, stderr '${err}'\n")
  endif()
endforeach()
execute_process(COMMAND timeout 30 bash ${SCRIPT} --build ${BUILD} 5 no-such-target --timeout
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 2 OR NOT err MATCHES "^fuzz: --timeout needs a value\n$")
  string(APPEND failures "a trailing --timeout: status ${result}, stderr '${err}'\n")
endif()

# A build that fails is no find: a compiler that fails every call stops the
# configuration, with status 2 and the script's own last line.
set(stub ${BUILD}-failing-compiler)
file(MAKE_DIRECTORY ${stub})
foreach(compiler IN ITEMS clang clang++)
  file(WRITE ${stub}/${compiler} "#!/bin/sh\necho 'a compiler that fails' >&2\nexit 1\n")
  file(CHMOD ${stub}/${compiler} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${stub}:$ENV{PATH}"
    timeout 120 bash ${SCRIPT} --build ${BUILD}-failing-build 5 json
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 2 OR NOT err MATCHES "fuzz: configuring [^\n]* failed\n$")
  string(APPEND failures "a failing build: status ${result}, stderr '${err}'\n")
endif()
file(REMOVE_RECURSE ${stub} ${BUILD}-failing-build)

if(failures)
  message(FATAL_ERROR "arguments not refused as they should be:\n${failures}")
endif()
