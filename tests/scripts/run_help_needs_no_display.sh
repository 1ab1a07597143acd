#!/usr/bin/env bash
# scripts/run --help on a machine without a display: the built program prints
# its help and exits 0, and no X server is started or needed for it. The
# package installer and cmake are stand-ins (nothing is built); the program
# is the built one, with SDL held to X11 so that a --help that opened a
# window would fail instead of falling back to an offscreen driver; Xvfb is a
# stand-in that notes it was started.
# Arguments: the source folder and the built program.
set -euo pipefail
root=$1
program=$2
source "$(dirname "${BASH_SOURCE[0]}")/run_scratch.sh"
make_run_scratch "$root" run-help
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$work/xvfb-started" >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"
ln -s "$program" "$work/build/tarnwick/tarnwick"

for option in --help -h; do
  rm -f "$work/xvfb-started"
  status=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" HOME="$work/home" SDL_VIDEODRIVER=x11 \
    VELUMO_RUN_BUILD_DIR="$work/build" "$work/scripts/run" "$option" 2>&1) || status=$?
  echo "$out"
  [ "$status" = 0 ] || fail "$option ended with status $status"
  grep -q -- "--render-offline" <<<"$out" || fail "$option printed no help"
  grep -q "no window can be opened" <<<"$out" && fail "$option tried to open a window"
  [ -e "$work/xvfb-started" ] && fail "$option started an X server"
  [ -z "$(ls -A "$work/home")" ] || fail "$option wrote into the home folder: $(ls -A "$work/home")"
done
exit "$failed"
