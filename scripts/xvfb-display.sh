# Sourced by scripts/test and scripts/run (not run on its own).
#
# start_xvfb FIRST LAST starts an Xvfb on the first free display number in
# FIRST..LAST, waits up to five seconds for its socket, and sets xvfb_pid and
# DISPLAY (exported); the caller kills xvfb_pid when it is done.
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
  local n
  xvfb_pid=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      setsid Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      break
    fi
  done
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break
    sleep 0.1
  done
}
