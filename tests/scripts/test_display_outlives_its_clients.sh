#!/usr/bin/env bash
# The X server that scripts/test and scripts/run start takes every
# connection, also while the clients before it are leaving: processes that
# open and close connections at once must never be refused. (A server that
# resets when its last client leaves refuses some of those, and SDL then
# falls back to a video driver without cursors or OpenGL windows.)
# Arguments: the source folder and the churn program.
set -euo pipefail
root=$1
churn=$2
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 1; }
unset DISPLAY
. "$root/scripts/xvfb-display.sh"
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; true' EXIT
start_xvfb
[ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] || { echo "no X server came up on $DISPLAY"; exit 1; }
"$churn" 4 400
