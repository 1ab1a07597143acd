#!/usr/bin/env bash
# Test runs started at one moment each get an X server of their own: four
# start_xvfb calls at once give four display numbers, each server answering
# on its own. (Picking a number by its free lock file gave two runs one
# display: the loser's server failed and its tests died with the winner's.)
# Argument: the source folder.
set -euo pipefail
root=$1
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 1; }
command -v xdpyinfo >/dev/null 2>&1 || { echo "xdpyinfo is not installed"; exit 1; }
out=$(mktemp -d)
pids=()
cleanup() {
  local f
  for f in "$out"/*.pid; do [ -e "$f" ] && kill "$(cat "$f")" 2>/dev/null; done
  rm -rf "$out"
  true
}
trap cleanup EXIT
for i in 1 2 3 4; do
  (
    unset DISPLAY
    . "$root/scripts/xvfb-display.sh"
    start_xvfb
    echo "$xvfb_pid" >"$out/$i.pid"
    echo "${DISPLAY:-none}" >"$out/$i.display"
  ) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

displays=$(cat "$out"/*.display | sort)
echo "displays: $(echo $displays)"
if echo "$displays" | grep -qx none; then echo "a run got no display"; exit 1; fi
if [ "$(echo "$displays" | uniq | wc -l)" -ne 4 ]; then echo "two runs got one display"; exit 1; fi
for i in 1 2 3 4; do
  d=$(cat "$out/$i.display")
  kill -0 "$(cat "$out/$i.pid")" 2>/dev/null || { echo "the server of run $i on $d is gone"; exit 1; }
  DISPLAY=$d xdpyinfo >/dev/null 2>&1 || { echo "no server answers on $d"; exit 1; }
done
echo "four runs, four displays, each answering"
