# Runs the replay driver over a corpus holding an input its target spins on
# for ever, and checks that the replay ends on its own, fails, and names that
# input, with a limit shorter than the default to save the time. Run as
# `cmake -DPROGRAM=... -DCORPUS=... -P CheckTimeLimit.cmake`; the outer
# `timeout` only keeps a broken driver from holding CTest for long.
execute_process(COMMAND timeout 30 ${PROGRAM} --timeout 2 ${CORPUS}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)

set(failures "")
if(result EQUAL 0)
  string(APPEND failures "the replay passed an input that never ends\n")
elseif(result STREQUAL "124")
  string(APPEND failures "the replay ran until the outer timeout stopped it\n")
endif()
if(NOT err MATCHES "fuzz replay: the time limit ran out on [^\n]*/b-spins\n")
  string(APPEND failures "standard error does not name the input that spins\n")
endif()
if(out MATCHES "held")
  string(APPEND failures "the replay reported the corpus as held\n")
endif()

if(failures)
  message("---- standard output\n${out}---- standard error\n${err}----")
  message(FATAL_ERROR "${failures}")
endif()
