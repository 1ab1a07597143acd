# Applies cmake/stb_image.patch to a copy of the system's stb_image.h, with
# no fuzz: a hunk applies only where every line of its context is there as
# the patch has it (at any offset), since a mend placed by guesswork on a
# header reformatted or changed upstream could land in the wrong place and
# still compile. The patch's first line names the header it was made for
# (stb_image's own version line, and the Debian package that ships it); a
# header it does not fit stops the configuration with one line naming that
# and the version the header itself gives (its checksum when it gives none).
# A header that already holds the mends is copied as it is, when it is
# exactly what the patch makes of its original. The header may be reached
# through links (patch itself refuses a link), and every path is quoted, as a
# ';' in a folder's name would split it into a CMake list.
#
# Included by Dependencies.cmake, or run alone (as its test does):
#   cmake -DHEADER=stb_image.h -DPATCH=stb_image.patch -DOUTPUT=out.h -P StbPatch.cmake

# The version the patch names on its first line ("made for: ...").
function(velumo_stb_patch_made_for patch out)
  file(STRINGS "${patch}" first LIMIT_COUNT 1)
  string(REGEX REPLACE "^[^:]*: *" "" made_for "${first}")
  set(${out} "${made_for}" PARENT_SCOPE)
endfunction()

# The header's version as its opening comment gives it ("stb_image.h
# v2.27"), or its checksum when it gives none. The version runs to the next
# blank, so that a "v2.27b" is not taken for the "v2.27" it begins with.
function(velumo_stb_header_version header out)
  file(STRINGS "${header}" opening LIMIT_COUNT 5 REGEX "stb_image - v[0-9]")
  if(opening MATCHES "stb_image - (v[0-9][^ \t]*)")
    set(${out} "stb_image.h ${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    file(SHA256 "${header}" checksum)
    string(SUBSTRING "${checksum}" 0 16 checksum)
    set(${out} "a header with no version line, sha256 ${checksum}..." PARENT_SCOPE)
  endif()
endfunction()

# Runs patch without fuzz on `input` into `output`; `direction` is "" or
# "--reverse". Sets `result` and `said` in the caller.
macro(velumo_run_stb_patch input output direction)
  execute_process(
    COMMAND ${PATCH_PROGRAM} --force --fuzz=0 --no-backup-if-mismatch --reject-file=- ${direction}
            "--output=${output}" "${input}" "${patch}"
    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
endmacro()

# True in `out` when `header` is what the patch makes: taking the patch back
# out gives a header that the patch turns into `header` again, byte for byte.
function(velumo_stb_header_is_patched header patch output out)
  set(${out} FALSE PARENT_SCOPE)
  velumo_run_stb_patch("${header}" "${output}.original" --reverse)
  if(result EQUAL 0)
    velumo_run_stb_patch("${output}.original" "${output}.again" "")
    if(result EQUAL 0)
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${header}" "${output}.again" RESULT_VARIABLE differs)
      if(differs EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
      endif()
    endif()
  endif()
  file(REMOVE "${output}.original" "${output}.again")
endfunction()

# Writes `header` with `patch` applied to `output`, readable by all as the
# installed header is.
function(velumo_apply_stb_patch header patch output)
  find_program(PATCH_PROGRAM patch REQUIRED)
  velumo_stb_patch_made_for("${patch}" made_for)
  # (a message starting with a blank is not wrapped: the line stays one line)
  if(NOT EXISTS "${header}" OR IS_DIRECTORY "${header}")
    message(FATAL_ERROR " ${header} not found: ${patch} needs the header it was made for, ${made_for}")
  endif()
  # the messages name the header as given; patch reads the file it leads to
  file(REAL_PATH "${header}" header_file)
  velumo_stb_header_version("${header_file}" installed)
  velumo_run_stb_patch("${header_file}" "${output}" "")
  if(NOT result EQUAL 0)
    file(REMOVE "${output}")
    velumo_stb_header_is_patched("${header_file}" "${patch}" "${output}" patched)
    if(patched)
      file(COPY_FILE "${header_file}" "${output}")
      file(CHMOD "${output}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      message(STATUS "${header} is already patched with ${patch}: used as it is")
      return()
    endif()
    string(REGEX MATCHALL "Hunk #[0-9]+ FAILED at [0-9]+" failed "${said}")
    list(JOIN failed ", " failed)
    if(failed STREQUAL "")
      string(STRIP "${said}" failed)
      string(REPLACE "\n" "; " failed "${failed}")
    endif()
    message(FATAL_ERROR " ${patch} was made for ${made_for} and does not fit ${header} "
      "(${installed}): ${failed}")
  endif()
  file(CHMOD "${output}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # the whole version, as "v2.2" is not the "v2.27" it begins
  string(REGEX MATCH "^stb_image\\.h v[0-9][^ \t]*" made_for_version "${made_for}")
  if(NOT installed STREQUAL made_for_version)
    message(STATUS "${patch} was made for ${made_for}; it fits ${installed} exactly")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velumo_apply_stb_patch("${HEADER}" "${PATCH}" "${OUTPUT}")
endif()
