#!/usr/bin/env bash
# scripts/run without a display prints where the picture and the sound of its
# run went. A run that wrote neither (--help, every option that skips the
# demo, a run that failed before its first frame) names neither and leaves
# an earlier run's files as they were; those are never passed off as this
# run's. The program's exit status is the script's. A benchmark or an offline render is passed on whole: never cut
# short by --quit-after-frames, and the benchmark's muted sound is not named.
# The package installer, cmake, Xvfb and the program are stand-ins in a
# scratch copy of the script's folder.
set -euo pipefail
root=$1
source "$(dirname "${BASH_SOURCE[0]}")/run_scratch.sh"
make_run_scratch "$root" run-script
stand_in_xvfb
cat >"$work/build/tarnwick/tarnwick" <<'PROGRAM'
#!/bin/sh
echo "arguments: $*"
sound=sound
for argument in "$@"; do
  case "$argument" in
    --help|-h) echo "usage: tarnwick [options]"; exit 0 ;;
    --fail-at-start) echo "cannot start"; exit 3 ;; # before its first frame
    --benchmark) sound='\0\0\0\0' ;; # a benchmark's output is muted
  esac
done
# the program's own line names the picture where it wrote it
if [ -n "${TARNWICK_SCREENSHOT:-}" ]; then
  printf 'picture' >"$TARNWICK_SCREENSHOT"
  echo "2026-01-01 00:00:00.000 VELUMO.CONSOLE : screenshot: '$TARNWICK_SCREENSHOT'"
fi
[ -n "${SDL_DISKAUDIOFILE:-}" ] && printf "$sound" >"$SDL_DISKAUDIOFILE"
echo "sanitized sample rate for input/output : 44100"
PROGRAM
chmod +x "$work/build/tarnwick/tarnwick"

screenshot="$work/build/tarnwick-demo.png"
audio="$work/build/tarnwick-demo-audio.raw"
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" VELUMO_RUN_BUILD_DIR="$work/build" \
    "$work/scripts/run" "$@" 2>&1
}

# files of an earlier run lie there
printf 'old picture' >"$screenshot"
printf 'old sound' >"$audio"
out=$(run --help)
echo "$out"
grep -q "usage: tarnwick" <<<"$out" || fail "--help printed no help"
grep -q -- "$screenshot" <<<"$out" && fail "--help named a screenshot it did not write"
grep -q -- "$audio" <<<"$out" && fail "--help named a sound file it did not write"
[ "$(cat "$screenshot")" = "old picture" ] || fail "--help removed or changed the earlier run's screenshot"
[ "$(cat "$audio")" = "old sound" ] || fail "--help removed or changed the earlier run's sound"

status=0
out=$(run --fail-at-start) || status=$?
echo "$out"
[ "$status" = 3 ] || fail "a run that failed at its start ended the script with status $status, not its own 3"
grep -q -- "$screenshot" <<<"$out" && fail "a run that failed at its start named a screenshot"
grep -q -- "$audio" <<<"$out" && fail "a run that failed at its start named a sound file"
[ "$(cat "$screenshot")" = "old picture" ] || fail "a run that wrote nothing removed the earlier run's screenshot"
[ "$(cat "$audio")" = "old sound" ] || fail "a run that wrote nothing removed the earlier run's sound"
ls -A "$work/build" | grep -q '^\.' && fail "a run left a file of its own behind: $(ls -A "$work/build")"

out=$(run)
echo "$out"
grep -q "last frame is $screenshot" <<<"$out" || fail "the demo run did not name its screenshot"
grep -q "the sound it played is $audio (raw 32-bit float stereo at 44100 Hz)" <<<"$out" ||
  fail "the demo run did not name its sound"
[ "$(cat "$screenshot")" = picture ] || fail "the screenshot named is not this run's"
# every picture a line names is there once the run is done, under no hidden name of the run's
while IFS= read -r named; do
  [ -f "$named" ] || fail "a line names the picture '$named', which is not there once the run is done"
done < <(sed -n "s/.*screenshot: '\(.*\)'\$/\1/p; s/.*its last frame is \(.*\)\$/\1/p" <<<"$out")
grep -q -- "$work/build/\." <<<"$out" && fail "a line names a hidden file of the run: $(grep -- "$work/build/\." <<<"$out")"
[ "$(cat "$audio")" = sound ] || fail "the sound named is not this run's"
for mode in --benchmark --render-offline; do
  rm -f "$screenshot" "$audio"
  out=$(run "$mode" data/demo.tarnwick --seconds 100)
  echo "$out"
  grep -q -- "arguments: $mode data/demo.tarnwick --seconds 100\$" <<<"$out" ||
    fail "$mode was not passed on as given (cut short?)"
  grep -q -- "--quit-after-frames" <<<"$out" && fail "$mode was cut short by --quit-after-frames"
  grep -q -- "$audio" <<<"$out" && fail "$mode named a sound file its run did not fill"
  grep -q -- "$screenshot" <<<"$out" && fail "$mode named a screenshot"
done
exit "$failed"
