# Sourced by scripts/run and scripts/bench (not run on its own).
#
# build_output_to FOLDER STANDARD-OUTPUT [ARGUMENT...] chooses where the
# build's lines go; install_step and build_step CMD... run one step of the
# build there (the package install; configure, build). STANDARD-OUTPUT is
# `data` when standard output always carries data (scripts/bench's results),
# `program` when it carries data only where an ARGUMENT (the program's)
# names it.
#
# Where the lines go. A stream carries data when an argument names its file
# (`--out /dev/stdout`, `--report=/proc/self/fd/2`, compared by device and
# inode as the program compares its streams), and standard error also when
# it is standard output's file and that carries data (`scripts/bench 2>&1`);
# a terminal on standard error never does. The build's lines never go into
# a stream that carries data, and always reach the user:
# - on standard error when it carries no data, as the build says them
#   (`scripts/run 2>&1 | tee run.log` shows the build while it runs);
# - else on the terminal (/dev/tty) when there is one, all of them as they
#   come (`--out /dev/stdout 2>&1 | sox ...` typed at a terminal);
# - else into FOLDER/build-output.log. A step that fails then names the log
#   on one line on standard output when that carries no data (`--out
#   /dev/stderr 2>&1 >run.txt | sox ...`); when both streams carry data and
#   no terminal is there (`setsid scripts/run --out /dev/stdout 2>&1 | sox
#   ... </dev/null`), nothing is written to them: the log at that place and
#   the script's status (the failed step's) are what is left to see. A log
#   that cannot be written ends the script at once with status 1, its one
#   line where a failure's would go.
#
# A stop. The configure and build steps run in a session of their own, so
# that a stop (CTRL+C, a closed terminal, SIGTERM, SIGQUIT) reaches them
# once, from the script, and reaches what they run (ninja, the compilers)
# with them: the script passes it on, waits until nothing of the step's
# process group runs any more and ends with 128 + the signal, starting
# nothing after it. Ninja runs each compiler in a process group of its own:
# it takes SIGINT, SIGTERM and SIGHUP, passes them on to its compilers and
# waits for them, but a SIGQUIT ends ninja alone, its compilers left
# running, so a SIGQUIT is passed on as SIGTERM. The package
# install runs in the terminal's process group, where the package manager
# may ask for a password: a stop from the terminal reaches it there, and
# one sent to the script alone is taken when the install ends.
#
# A script started with SIGINT and SIGQUIT ignored (a background job of a
# shell script) cannot trap them, and bash still ends it on a SIGINT once
# it has reset its traps, leaving the build running: build_take_stops starts
# the script again with both at their defaults, so that it takes them as it
# takes the others.

# build_take_stops ARGUMENT...: called first, with the script's arguments
build_take_stops() {
  if [ -n "$(trap -p INT QUIT)" ]; then
    exec env --default-signal=INT,QUIT "$BASH" "$0" "$@"
  fi
}

build_output_to() {
  local folder=$1 standard_output=$2
  shift 2
  local stdout_data=""
  [ "$standard_output" = data ] && stdout_data=yes
  names_stream 1 "$@" && stdout_data=yes
  build_note_fd=""
  [ -n "$stdout_data" ] || build_note_fd=1
  build_to=stderr
  if [ ! -t 2 ]; then
    if names_stream 2 "$@" || { [ -n "$stdout_data" ] && [ /dev/fd/1 -ef /dev/fd/2 ]; }; then
      if { : >/dev/tty; } 2>/dev/null; then
        build_to=terminal
      else
        build_to=log
        build_log="$folder/build-output.log"
        # not even the shell's own complaint may go into the data
        if ! { mkdir -p "$folder" && : >"$build_log"; } 2>/dev/null; then
          [ -z "$build_note_fd" ] || build_note "the build cannot start: its log $build_log cannot be written"
          exit 1
        fi
      fi
    fi
  fi
}

# build_note LINE: the line on standard output, which carries no data; a
# standard output that is closed or full takes nothing, and the shell's
# complaint about it would go to standard error, which carries data
build_note() {
  { echo "$1" >&"$build_note_fd"; } 2>/dev/null || :
}

# names_stream FD ARGUMENT...: whether an argument names standard stream FD's file
names_stream() {
  local fd=$1 argument
  shift
  for argument in "$@"; do
    argument=${argument#--*=} # --out=/dev/stderr
    [ -n "$argument" ] && [ "$argument" -ef "/dev/fd/$fd" ] && return 0
  done
  return 1
}

build_stop=""
build_pid=""
build_caught=""
# passes the stop on to the step's process group, as a signal ninja takes
build_pass_on() {
  local signal=$build_stop
  [ "$signal" != QUIT ] || signal=TERM
  kill -s "$signal" -- "-$build_pid" 2>/dev/null || :
}
build_take_stop() {
  build_stop=$1
  build_caught=yes
  [ -z "$build_pid" ] || build_pass_on
}
build_trap_stops() {
  local signal
  for signal in INT QUIT TERM HUP; do
    trap "build_take_stop $signal" "$signal"
  done
}
build_end_on_stop() {
  [ -n "$build_stop" ] || return 0
  trap - INT QUIT TERM HUP
  exit $((128 + $(kill -l "$build_stop")))
}

# whether a process of process group $1 still runs (a zombie waiting for
# its reaper does not)
build_group_runs() {
  local stat line rest state group
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    rest=${line##*) } # after the name, which may hold blanks and brackets
    read -r state _ group _ <<<"$rest"
    [ "$group" = "$1" ] && [ "$state" != Z ] && return 0
  done
  return 1
}

# build_run_step foreground|session CMD...
build_run_step() {
  local how=$1 status=0
  shift
  build_trap_stops
  build_end_on_stop
  if [ "$how" = foreground ]; then
    case "$build_to" in
      stderr) "$@" >&2 || status=$? ;;
      terminal) "$@" >/dev/tty 2>&1 || status=$? ;;
      log) "$@" >>"$build_log" 2>&1 || status=$? ;;
    esac
  else
    # setsid runs it as itself, the leader of its own process group: a
    # background command of a script never leads one, which is when setsid
    # would fork
    case "$build_to" in
      stderr) (exec setsid "$@" >&2) & ;;
      terminal) (exec setsid "$@" >/dev/tty 2>&1) & ;;
      log) (exec setsid "$@" >>"$build_log" 2>&1) & ;;
    esac
    build_pid=$!
    # a stop that came before the pid was known
    [ -z "$build_stop" ] || build_pass_on
    # a stop passed on ends a wait early: wait again, until a wait no stop
    # cut short gives the status the step left (the shell keeps it once the
    # step has ended)
    while :; do
      build_caught=""
      status=0
      wait "$build_pid" || status=$?
      [ -n "$build_caught" ] || break
    done
    if [ -n "$build_stop" ]; then
      while build_group_runs "$build_pid"; do sleep 0.1; done
    fi
    build_pid=""
  fi
  build_end_on_stop
  trap - INT QUIT TERM HUP
  if [ "$status" != 0 ] && [ "$build_to" = log ] && [ -n "$build_note_fd" ]; then
    build_note "the build failed: what it said is in $build_log"
  fi
  return "$status"
}

install_step() { build_run_step foreground "$@"; }
build_step() { build_run_step session "$@"; }
