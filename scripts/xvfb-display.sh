# Sourced by scripts/test and scripts/run (not run on its own).
#
# start_xvfb starts an Xvfb on a display number of its own and sets xvfb_pid
# and DISPLAY (exported), or leaves DISPLAY unset when no server came up in
# ten seconds; the caller kills xvfb_pid when it is done.
#
# The server picks its number itself (-displayfd): it takes the number's
# lock file as it creates it, so two runs started at one moment never get
# one display. Picking a number by looking for a free lock file and then
# starting a server on it let two runs take the same number: the second
# server failed, its run's clients spoke to the first, and died with it.
#
# The server runs with -noreset. Without it an X server resets itself each
# time its last client disconnects, and a connection that arrives during the
# reset is refused or dropped ("Resource temporarily unavailable",
# "Connection reset by peer"). SDL then quietly falls back to its offscreen
# video driver, which has no cursors ("Cursors are not currently
# supported") and no OpenGL windows. Tests open and close their connections
# all the time, and on a loaded machine a few of them started during a reset
# and failed for no fault of the code they test; every reset also costs
# time.
#
# The server runs in a session of its own, out of the terminal's process
# group: it ends on SIGINT even when started with it ignored, so a CTRL+C
# meant for the script would otherwise take the display from under the
# clients that are still saying what the stop left. The script ends it
# itself. (setsid runs it as itself: a background command of a script never
# leads a process group, which is when setsid would fork.)
start_xvfb() {
  local dir number=""
  xvfb_pid=""
  unset DISPLAY
  dir=$(mktemp -d "${TMPDIR:-/tmp}/velumo-xvfb.XXXXXX") || return 0
  mkfifo "$dir/number"
  # the server writes its number to descriptor 3 once it takes connections
  setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/number" >/dev/null 2>&1 &
  xvfb_pid=$!
  # a server that fails closes the pipe unwritten, which ends the read at once
  read -r -t 10 number <"$dir/number" || number=""
  rm -rf "$dir"
  if [ -n "$number" ]; then
    export DISPLAY=":$number"
  else
    kill "$xvfb_pid" 2>/dev/null || :
  fi
}
