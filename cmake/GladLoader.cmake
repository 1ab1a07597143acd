# The OpenGL 3.3 core loader is generated at configure time by glad 2
# (Debian's python3-glad). --reproducible keeps glad from fetching the
# newest registry: it uses the one it ships, and this machine has no network.
#
# VELUMO_GLAD_DEBUG generates glad's debug build instead: every GL call then
# runs through glad's pre- and post-call hooks. The GL tests install hooks
# that count the calls and check glGetError after every one of them
# (scripts/test turns the option on); VELUMO_GLAD_DEBUG is defined for code
# that wants to know.
option(VELUMO_GLAD_DEBUG "Generate glad's debug loader (a hook around every GL call)" OFF)
if(VELUMO_GLAD_DEBUG)
  set(GLAD_OUT ${CMAKE_BINARY_DIR}/glad-debug)
  set(GLAD_C_FLAGS --debug)
else()
  set(GLAD_OUT ${CMAKE_BINARY_DIR}/glad)
  set(GLAD_C_FLAGS)
endif()
if(NOT EXISTS ${GLAD_OUT}/src/gl.c)
  find_program(GLAD_EXECUTABLE glad REQUIRED)
  execute_process(
    COMMAND ${GLAD_EXECUTABLE} --api gl:core=3.3 --out-path ${GLAD_OUT} --reproducible c ${GLAD_C_FLAGS}
    RESULT_VARIABLE GLAD_RESULT OUTPUT_QUIET ERROR_VARIABLE GLAD_ERROR)
  if(NOT GLAD_RESULT EQUAL 0)
    message(FATAL_ERROR "glad failed to generate the OpenGL loader: ${GLAD_ERROR}")
  endif()
endif()
add_library(velumo_glad STATIC ${GLAD_OUT}/src/gl.c)
target_include_directories(velumo_glad SYSTEM PUBLIC ${GLAD_OUT}/include)
set_target_properties(velumo_glad PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(VELUMO_GLAD_DEBUG)
  target_compile_definitions(velumo_glad PUBLIC VELUMO_GLAD_DEBUG=1)
endif()
