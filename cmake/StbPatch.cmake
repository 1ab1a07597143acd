# Applies cmake/stb_image.patch to a copy of the system's stb_image.h, with
# no fuzz: a hunk applies only where every line of its context is there as
# the patch has it (at any offset), since a mend placed by guesswork on a
# header reformatted or changed upstream could land in the wrong place and
# still compile. The patch's first line names the header it was made for (the
# Debian package and stb_image's own version line); a header it does not fit
# stops the configuration with one line naming both.
#
# Included by Dependencies.cmake, or run alone (as its test does):
#   cmake -DHEADER=stb_image.h -DPATCH=stb_image.patch -DOUTPUT=out.h [-DINSTALLED=version] -P StbPatch.cmake

# The version the patch names on its first line ("made for: ...").
function(velumo_stb_patch_made_for patch out)
  file(STRINGS ${patch} first LIMIT_COUNT 1)
  string(REGEX REPLACE "^[^:]*: *" "" made_for "${first}")
  set(${out} "${made_for}" PARENT_SCOPE)
endfunction()

# Writes `header` with `patch` applied to `output`; `installed` names the
# header's version in the line that refuses it ("" when it is unknown).
function(velumo_apply_stb_patch header patch output installed)
  find_program(PATCH_PROGRAM patch REQUIRED)
  velumo_stb_patch_made_for(${patch} made_for)
  execute_process(
    COMMAND ${PATCH_PROGRAM} --force --fuzz=0 --no-backup-if-mismatch --reject-file=-
            --output=${output} ${header} ${patch}
    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT result EQUAL 0)
    file(REMOVE ${output})
    string(REGEX MATCHALL "Hunk #[0-9]+ FAILED at [0-9]+" failed "${said}")
    list(JOIN failed ", " failed)
    if(failed STREQUAL "")
      string(STRIP "${said}" failed)
      string(REPLACE "\n" "; " failed "${failed}")
    endif()
    if(installed STREQUAL "")
      set(installed "unknown")
    endif()
    # (a message starting with a blank is not wrapped: the line stays one line)
    message(FATAL_ERROR " ${patch} was made for ${made_for} and does not fit ${header} "
      "(installed: ${installed}): ${failed}")
  endif()
  string(FIND "${made_for}" "${installed}" found)
  if(NOT installed STREQUAL "" AND found EQUAL -1)
    message(STATUS "${patch} was made for ${made_for}; it fits the installed ${installed} exactly")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED INSTALLED)
    set(INSTALLED "")
  endif()
  velumo_apply_stb_patch(${HEADER} ${PATCH} ${OUTPUT} "${INSTALLED}")
endif()
