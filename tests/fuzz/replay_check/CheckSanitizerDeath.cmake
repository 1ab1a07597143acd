# Runs the replay driver over a corpus holding an input its target reads
# past, under AddressSanitizer with abort_on_error=0 (as CI runs it), where
# the sanitizer ends the process with its own exit and no signal handler
# runs: the replay must still name that input. Run as
# `cmake -DPROGRAM=... -DCORPUS=... -P CheckSanitizerDeath.cmake`.
set(ENV{ASAN_OPTIONS} "abort_on_error=0:detect_leaks=0")
execute_process(COMMAND timeout 30 ${PROGRAM} ${CORPUS}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)

set(failures "")
if(result EQUAL 0)
  string(APPEND failures "the replay passed an input read past its end\n")
endif()
if(NOT err MATCHES "AddressSanitizer")
  string(APPEND failures "AddressSanitizer did not report the read\n")
endif()
if(NOT err MATCHES "fuzz replay: the target failed on [^\n]*/b-reads-past-end\n")
  string(APPEND failures "standard error does not name the input read past its end\n")
endif()

if(failures)
  message("---- standard output\n${out}---- standard error\n${err}----")
  message(FATAL_ERROR "${failures}")
endif()
