# An example sketch is one .cpp under examples/ linked with the framework;
# its `main` comes from velumo_main unless the example defines one.
function(velumo_example name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE velumo_main velumo)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/examples)
endfunction()
