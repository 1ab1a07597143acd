# The OpenGL 3.3 core loader is generated at configure time by glad 2
# (Debian's python3-glad). --reproducible keeps glad from fetching the
# newest registry: it uses the one it ships, and this machine has no network.
set(GLAD_OUT ${CMAKE_BINARY_DIR}/glad)
if(NOT EXISTS ${GLAD_OUT}/src/gl.c)
  find_program(GLAD_EXECUTABLE glad REQUIRED)
  execute_process(
    COMMAND ${GLAD_EXECUTABLE} --api gl:core=3.3 --out-path ${GLAD_OUT} --reproducible c
    RESULT_VARIABLE GLAD_RESULT OUTPUT_QUIET ERROR_VARIABLE GLAD_ERROR)
  if(NOT GLAD_RESULT EQUAL 0)
    message(FATAL_ERROR "glad failed to generate the OpenGL loader: ${GLAD_ERROR}")
  endif()
endif()
add_library(velumo_glad STATIC ${GLAD_OUT}/src/gl.c)
target_include_directories(velumo_glad SYSTEM PUBLIC ${GLAD_OUT}/include)
set_target_properties(velumo_glad PROPERTIES POSITION_INDEPENDENT_CODE ON)
