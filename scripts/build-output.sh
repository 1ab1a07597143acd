# Sourced by scripts/run and scripts/bench (not run on its own).
#
# build_output_to FOLDER [ARGUMENT...] chooses where the build's lines go
# (the ARGUMENTs are the program's); build_step CMD... runs one step of the
# build (install, configure, build) there. The lines never go where the
# program's data may go. Standard output is the program's own (`--out
# /dev/stdout | player` carries the WAV from its first byte), so they go to
# standard error, unless standard error may carry data too: when it is
# standard output's file (`2>&1 | player`), or a file an argument names
# (`--out /dev/stderr`, `--report=/proc/self/fd/2`), compared by device and
# inode as the program compares its streams. Then they go to
# FOLDER/build-output.log instead, and a step that fails shows its tail on
# the terminal (/dev/tty), which no data reaches; without a terminal, one
# line on standard error names the log (no data follows a failed build). A
# terminal on standard error is no output: the build speaks there.
build_output_to() {
  local folder=$1
  shift
  build_log=""
  if stderr_may_carry_data "$@"; then
    mkdir -p "$folder"
    build_log="$folder/build-output.log"
    : >"$build_log"
  fi
}

stderr_may_carry_data() {
  [ -t 2 ] && return 1
  [ /dev/fd/1 -ef /dev/fd/2 ] && return 0
  local argument
  for argument in "$@"; do
    argument=${argument#--*=} # --out=/dev/stderr
    [ "$argument" -ef /dev/fd/2 ] && return 0
  done
  return 1
}

build_step() {
  if [ -z "$build_log" ]; then
    "$@" >&2
    return
  fi
  local status=0
  "$@" >>"$build_log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    if { : >/dev/tty; } 2>/dev/null; then
      { tail -n 40 "$build_log"; echo "the build failed: all it said is in $build_log"; } >/dev/tty
    else
      echo "the build failed: what it said is in $build_log" >&2
    fi
    return "$status"
  fi
}
