# Sourced by scripts/run and scripts/bench (not run on its own).
#
# build_output_to FOLDER chooses where the build's lines go; build_step CMD...
# runs one step of the build (install, configure, build) there. The lines stay
# off standard output, which is the program's own (`--out /dev/stdout |
# player` carries the WAV from its first byte): they go to standard error,
# unless standard error is that same output (`2>&1 | player`, compared by
# device and inode as the program compares its streams). Then they go to
# FOLDER/build-output.log instead, and a step that fails shows its tail on
# standard error: no WAV comes after it. A terminal on both streams is no
# output: the build speaks there.
build_output_to() {
  build_log=""
  if [ ! -t 1 ] && [ /dev/fd/1 -ef /dev/fd/2 ]; then
    mkdir -p "$1"
    build_log="$1/build-output.log"
    : >"$build_log"
  fi
}

build_step() {
  if [ -z "$build_log" ]; then
    "$@" >&2
    return
  fi
  local status=0
  "$@" >>"$build_log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    tail -n 40 "$build_log" >&2
    return "$status"
  fi
}
