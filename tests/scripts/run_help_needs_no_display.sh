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
work=$(mktemp -d "${TMPDIR:-/tmp}/run-help.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts" "$work/bin" "$work/build/tarnwick/data" "$work/home"
cp "$root/scripts/run" "$root/scripts/xvfb-display.sh" "$root/scripts/build-output.sh" "$work/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/install-deps"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$work/xvfb-started" >"$work/bin/Xvfb"
ln -s "$program" "$work/build/tarnwick/tarnwick"
chmod +x "$work/scripts/run" "$work/scripts/install-deps" "$work/bin/cmake" "$work/bin/Xvfb"

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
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
