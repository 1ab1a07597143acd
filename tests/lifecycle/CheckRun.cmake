# Runs one sketch program and checks how it ended: its exit code, lines its
# standard output and error must hold or must not hold (regular
# expressions), and optionally its whole standard output against a golden
# file. Run as `cmake -DPROGRAM=... [-DEXIT=0] [-DSTDOUT=re;re] [-DSTDERR=re]
# [-DREJECT=re] [-DTOLERATE=re] [-DGOLDEN=file] -P CheckRun.cmake`. Lines of
# standard error that match a TOLERATE expression are taken out before the
# REJECT expressions are tried: true lines that a loaded machine brings.
#
# Before the golden comparison every line loses its time stamp, and the
# values of the lines that describe this machine's video setup (display
# size, video and render drivers, the OpenGL driver's version, names and
# limits) become "<machine>", so the golden text
# holds only what the program decides.
if(NOT DEFINED EXIT)
  set(EXIT 0)
endif()

execute_process(COMMAND timeout 60 ${PROGRAM}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)

foreach(pattern IN LISTS TOLERATE)
  string(REGEX REPLACE "[^\n]*${pattern}[^\n]*\n?" "" err "${err}")
endforeach()

set(failures "")
if(NOT "${result}" STREQUAL "${EXIT}")
  string(APPEND failures "exit code ${result}, expected ${EXIT}\n")
endif()
foreach(pattern IN LISTS STDOUT)
  if(NOT out MATCHES "${pattern}")
    string(APPEND failures "standard output lacks: ${pattern}\n")
  endif()
endforeach()
foreach(pattern IN LISTS STDERR)
  if(NOT err MATCHES "${pattern}")
    string(APPEND failures "standard error lacks: ${pattern}\n")
  endif()
endforeach()
foreach(pattern IN LISTS REJECT)
  if(out MATCHES "${pattern}" OR err MATCHES "${pattern}")
    string(APPEND failures "output holds what it must not: ${pattern}\n")
  endif()
endforeach()

if(GOLDEN)
  string(REGEX REPLACE "(^|\n)[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9:.]+ " "\\1" normalized "${out}")
  foreach(label "display resolution" "available video drivers" "video driver" "available render drivers"
                "OpenGL Version" "Renderer" "Vendor" "GLSL Version" "line size [a-z]+" "point size [a-z]+"
                "Max supported MSAA samples")
    string(REGEX REPLACE "(${label} +: )[^\n]*" "\\1<machine>" normalized "${normalized}")
  endforeach()
  file(READ ${GOLDEN} expected)
  if(NOT normalized STREQUAL expected)
    get_filename_component(name ${GOLDEN} NAME)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual "${normalized}")
    string(APPEND failures "standard output differs from ${GOLDEN}; got ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual\n")
  endif()
endif()

if(failures)
  message("---- standard output\n${out}---- standard error\n${err}----")
  message(FATAL_ERROR "${failures}")
endif()
