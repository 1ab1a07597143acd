# Runs the replay driver over inputs that each take a second, well within
# the per-input limit, with a budget for the whole replay that runs out on
# the second or third of them: the replay must fail, name the input that
# runs and list the slowest inputs before it. Run as
# `cmake -DPROGRAM=... -DCORPUS=... -P CheckBudget.cmake`.
execute_process(COMMAND timeout 30 ${PROGRAM} --timeout 10 --budget 2 ${CORPUS}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)

set(failures "")
if(result EQUAL 0)
  string(APPEND failures "the replay passed though its budget ran out\n")
elseif(result STREQUAL "124")
  string(APPEND failures "the replay ran until the outer timeout stopped it\n")
endif()
if(NOT err MATCHES "fuzz replay: the budget of 2 s for the whole replay ran out on [^\n]*/nap-[234]\n")
  string(APPEND failures "standard error does not name the input running when the budget ran out\n")
endif()
if(NOT err MATCHES "slowest inputs before it:\n  [0-9]+\\.[0-9][0-9][0-9] s  [^\n]*/nap-[0-9]\n")
  string(APPEND failures "standard error does not list the slowest inputs before it\n")
endif()
if(out MATCHES "held")
  string(APPEND failures "the replay reported the corpus as held\n")
endif()

if(failures)
  message("---- standard output\n${out}---- standard error\n${err}----")
  message(FATAL_ERROR "${failures}")
endif()
