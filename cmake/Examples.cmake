# An example sketch is one .cpp under examples/ linked with the framework.
function(velumo_example name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE velumo)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/examples)
endfunction()
