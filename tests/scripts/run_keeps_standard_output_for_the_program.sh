#!/usr/bin/env bash
# The README's pipe, `scripts/run --render-offline data/demo.tarnwick --out
# /dev/stdout | sox -t wav - -n stat`: the stream the reader gets is the WAV
# from its first byte, whatever the package installer and the build said on
# their way, also when standard error joins it (`2>&1 |`): the build's lines
# then go to a log in the build folder, as the run has no terminal (where
# else they go is run_build_speaks_where_no_data_goes.sh). scripts/run and
# scripts/bench build with CMake's own
# CMAKE_BUILD_PARALLEL_LEVEL when it is set. The package installer and cmake
# are stand-ins that speak on standard output as the real ones do; the
# program is the built one.
# Arguments: the source folder and the built program.
set -euo pipefail
root=$1
program=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/run-stdout.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts" "$work/bin" "$work/build/tarnwick" "$work/bench/bench" "$work/home"
cp "$root/scripts/run" "$root/scripts/bench" "$root/scripts/xvfb-display.sh" "$root/scripts/build-output.sh" \
  "$work/scripts/"
printf '#!/bin/sh\necho "install-deps: installing sox"\n' >"$work/scripts/install-deps"
cat >"$work/bin/cmake" <<STANDIN
#!/bin/sh
echo "\$*" >>"$work/cmake-calls"
case "\$1" in
  --build) echo "[1/1] Linking CXX executable tarnwick/tarnwick" ;;
  *) echo "-- Configuring done"; echo "-- Build files have been written to: $work/build" ;;
esac
STANDIN
ln -s "$program" "$work/build/tarnwick/tarnwick"
chmod +x "$work/scripts/run" "$work/scripts/bench" "$work/scripts/install-deps" "$work/bin/cmake"

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# the scripts run under setsid, in a session of their own: no terminal
in_scratch() {
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" HOME="$work/home" "$@"
}

# a pipe, as the README's reader is
status=0
in_scratch CMAKE_BUILD_PARALLEL_LEVEL=2 VELUMO_RUN_BUILD_DIR="$work/build" setsid "$work/scripts/run" \
  --render-offline "$root/data/demo.tarnwick" --seconds 1 --out /dev/stdout 2>"$work/run.err" |
  cat >"$work/out.wav" || status=$?
cat "$work/run.err"
[ "$status" = 0 ] || fail "the render through scripts/run ended with status $status"
[ "$(head -c 4 "$work/out.wav")" = RIFF ] ||
  fail "the stream does not begin with the WAV: $(head -c 80 "$work/out.wav" | tr -c '[:print:]' '.')"
if command -v sox >/dev/null 2>&1; then
  sox -t wav "$work/out.wav" -n stat 2>"$work/sox.txt" || fail "sox cannot read the stream: $(cat "$work/sox.txt")"
fi
grep -q "Configuring done" "$work/run.err" || fail "the build's lines were not kept on standard error"
grep -q -- '^--build .* -j 2\( \|$\)' "$work/cmake-calls" ||
  fail "scripts/run did not build with CMAKE_BUILD_PARALLEL_LEVEL=2: $(grep -- --build "$work/cmake-calls")"

# standard error joined to the pipe: the build's lines go to its log
status=0
in_scratch VELUMO_RUN_BUILD_DIR="$work/build" setsid "$work/scripts/run" \
  --render-offline "$root/data/demo.tarnwick" --seconds 1 --out /dev/stdout 2>&1 |
  cat >"$work/joined.wav" || status=$?
[ "$status" = 0 ] || fail "the render through scripts/run 2>&1 ended with status $status"
[ "$(head -c 4 "$work/joined.wav")" = RIFF ] ||
  fail "the joined stream does not begin with the WAV: $(head -c 80 "$work/joined.wav" | tr -c '[:print:]' '.')"
if command -v sox >/dev/null 2>&1; then
  sox -t wav "$work/joined.wav" -n stat 2>"$work/sox.txt" ||
    fail "sox cannot read the joined stream: $(cat "$work/sox.txt")"
fi
grep -q "Linking CXX" "$work/build/build-output.log" || fail "the build's lines are not in its log"

# scripts/bench: only the benchmarks' results on standard output
: >"$work/cmake-calls"
status=0
out=$(in_scratch CMAKE_BUILD_PARALLEL_LEVEL=2 VELUMO_BENCH_BUILD_DIR="$work/bench" setsid "$work/scripts/bench" \
  bench_none 2>/dev/null) || status=$?
[ "$status" = 2 ] || fail "scripts/bench of a benchmark that is not there ended with status $status, not 2"
[ -z "$out" ] || fail "scripts/bench put its build's lines on standard output: $out"
out=$(in_scratch VELUMO_BENCH_BUILD_DIR="$work/bench" setsid "$work/scripts/bench" bench_none 2>&1) || :
[ "$out" = "bench: no benchmark program named 'bench_none'" ] ||
  fail "scripts/bench 2>&1 put its build's lines on standard output: $out"
grep -q -- '^--build .* -j 2\( \|$\)' "$work/cmake-calls" ||
  fail "scripts/bench did not build with CMAKE_BUILD_PARALLEL_LEVEL=2: $(grep -- --build "$work/cmake-calls")"
exit "$failed"
