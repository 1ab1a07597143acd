# Compiling a target's files in batches, one object per batch of eight:
# each file alone spends most of its compile time parsing and instantiating
# the same standard, library and header code again. For the framework and
# application libraries this took a Release build of both from 17 to 6 CPU
# minutes; for the test areas, a batch of four scene test files took 16 s of
# CPU against 34 s apart.
#
# Files whose file-scope names (in an unnamed namespace) clash with a batch
# neighbour's, or that include headers whose macros clash with other files'
# names (X11's), are listed in ALONE and compiled by themselves. GCC's
# subobject-linkage warning is meant for headers and fires on every batched
# file whose types use an unnamed namespace (clang has no such warning, and
# refuses the flag under -Werror).
option(VELUMO_UNITY_BUILD "Compile the libraries' and the test areas' files in batches (faster whole builds)" ON)

# The fuzz build (VELUMO_BUILD_FUZZ) compiles each file apart: a fuzz target
# compiles the sources it exercises itself and takes the rest from the
# library, and the linker leaves out the library's copies of those only
# when each file is an object of its own, not part of a batch.
function(velumo_unity_batches target)
  cmake_parse_arguments(ARG "" "" "ALONE" ${ARGN})
  if(NOT VELUMO_UNITY_BUILD OR VELUMO_BUILD_FUZZ)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(file IN LISTS ARG_ALONE)
    set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
