# Each value the replay driver cannot take as a number of seconds or
# inputs: the replay must refuse it with one line and status 2, not read it
# as "none" or wrap it round. Run as
# `cmake -DPROGRAM=... -DINPUT=<a file its target returns on> -P CheckArguments.cmake`.
set(cases
  "--timeout|-1" "--timeout|abc" "--timeout|5x" "--timeout| 5" "--timeout|"
  "--timeout|3601" "--timeout|4294967297" "--timeout|99999999999999999999"
  "--budget|-1" "--budget|86401" "--derived|ten" "--derived|-1")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 option)
  list(LENGTH parts n)
  set(value "")
  if(n GREATER 1)
    list(GET parts 1 value)
  endif()
  execute_process(COMMAND timeout 30 ${PROGRAM} ${option} "${value}" ${INPUT}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 2 OR NOT err MATCHES "^fuzz replay: ${option} wants [^\n]*\n$" OR out MATCHES "held")
    string(APPEND failures "${option} '${value}': status ${result}, stderr '${err}', stdout '${out}'\n")
  endif()
endforeach()
# The same with the value missing at the end of the line.
execute_process(COMMAND timeout 30 ${PROGRAM} ${INPUT} --timeout
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 2 OR NOT err MATCHES "^fuzz replay: --timeout wants [^\n]*\n$")
  string(APPEND failures "a trailing --timeout: status ${result}, stderr '${err}'\n")
endif()

if(failures)
  message(FATAL_ERROR "values taken that should be refused:\n${failures}")
endif()
