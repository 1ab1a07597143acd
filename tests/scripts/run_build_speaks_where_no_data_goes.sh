#!/usr/bin/env bash
# Where the build under scripts/run and scripts/bench speaks, for each way
# the run's streams may go, with and without a terminal: on standard error
# while that carries no data, line by line as the build goes (`2>&1 | tee
# run.log` shows it); when it does, on the terminal, or else into the build
# folder's log, the failure then named on one line on a stream that carries
# no data, or on none when both do. Standard output and a stream an argument
# names (`--out /dev/stdout`, `--out /dev/stderr`) carry data, as does
# scripts/bench's standard output (its results), so `2>&1` there joins
# standard error to the data. No line of the build, nor the failure's, ever
# reaches a stream that carries data. The package installer and cmake are
# stand-ins that speak on standard output and error as the real ones do;
# the build says its first line, waits until the row has seen it where it
# should, then fails, and no program runs after it.
# Arguments: the source folder.
set -euo pipefail
root=$1
source "$(dirname "${BASH_SOURCE[0]}")/run_scratch.sh"
make_run_scratch "$root" run-build-output
cp "$root/scripts/bench" "$work/scripts/"
printf '#!/bin/sh\necho "install-deps: installing sox"\n' >"$work/scripts/install-deps"
cat >"$work/bin/cmake" <<'STANDIN'
#!/bin/sh
case "$1" in
  --build)
    echo "[1/2] Building CXX object velumo/core/Log.cpp.o"
    : >"$STAND_IN_FOLDER/building"
    # a guard, not a measure: the row says go once it has looked
    i=0
    while [ ! -e "$STAND_IN_FOLDER/go" ] && [ "$i" -lt 1200 ]; do sleep 0.1; i=$((i + 1)); done
    echo "ninja: build stopped: subcommand failed." >&2
    exit 1 ;;
  *) echo "-- Configuring done" ;;
esac
STANDIN
chmod +x "$work/scripts/install-deps" "$work/scripts/bench" "$work/bin/cmake"
run_log="$work/build/build-output.log"
bench_log="$work/bench/build-output.log"

# a script of the scratch with its arguments, in a session of its own: no terminal
in_scratch() {
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" HOME="$work/home" STAND_IN_FOLDER="$work" \
    VELUMO_RUN_BUILD_DIR="${run_build:-$work/build}" VELUMO_BENCH_BUILD_DIR="$work/bench" setsid "$@"
}
run() { in_scratch "$work/scripts/run" --render-offline "$root/data/demo.tarnwick" "$@"; }
bench() { in_scratch "$work/scripts/bench"; }

# one row's streams (each side of a pipe is a shell of its own: the status
# comes back in a file)
start_row() {
  case "$1" in
    joined-no-data) # `scripts/run 2>&1 | tee run.log`
      { run 2>&1 || echo $? >"$work/status"; } | cat >"$work/out.txt" ;;
    joined-data-pipe) # `--out /dev/stdout 2>&1 | sox ...`
      { run --out /dev/stdout 2>&1 || echo $? >"$work/status"; } | cat >"$work/out.txt" ;;
    joined-data-unwritable) # `--out /dev/stdout 2>&1 | sox ...` with a build folder that cannot be made
      { run_build="$work/a-file/build" run --out /dev/stdout 2>&1 || echo $? >"$work/status"; } |
        cat >"$work/out.txt" ;;
    stderr-data-unwritable) # `--out /dev/stderr 2>&1 >file | sox ...` so
      { run_build="$work/a-file/build" run --out /dev/stderr 2>&1 >"$work/out.txt" ||
        echo $? >"$work/status"; } | cat >"$work/err.txt" ;;
    joined-data-file) # `--out /dev/stdout >file 2>&1`
      run --out /dev/stdout >"$work/out.txt" 2>&1 || echo $? >"$work/status" ;;
    stderr-data-stdout-closed) # `--out /dev/stderr >&- 2>data`: the line naming the log goes nowhere
      run --out /dev/stderr >&- 2>"$work/err.txt" || echo $? >"$work/status" ;;
    stderr-data-stdout-full) # `--out /dev/stderr 2>data` with standard output a full device
      run --out /dev/stderr >"$work/full" 2>"$work/err.txt" || echo $? >"$work/status" ;;
    stderr-data-stdout-file) # `--out /dev/stderr 2>&1 >file | sox ...`
      { run --out /dev/stderr 2>&1 >"$work/out.txt" || echo $? >"$work/status"; } | cat >"$work/err.txt" ;;
    stderr-data-two-pipes)
      { { run --out /dev/stderr 2>&3 || echo $? >"$work/status"; } | cat >"$work/out.txt"; } 3>&1 |
        cat >"$work/err.txt" ;;
    stderr-data-by-proc-two-pipes)
      { { run --out=/proc/self/fd/2 2>&3 || echo $? >"$work/status"; } | cat >"$work/out.txt"; } 3>&1 |
        cat >"$work/err.txt" ;;
    stdout-data-two-pipes) # `--out /dev/stdout 2>errors | sox ...`
      { { run --out /dev/stdout 2>&3 || echo $? >"$work/status"; } | cat >"$work/out.txt"; } 3>&1 |
        cat >"$work/err.txt" ;;
    joined-data-terminal) # `--out /dev/stdout 2>&1 | sox ...` typed at a terminal
      export work root
      SHELL=/bin/bash script -qec 'env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" HOME="$work/home" STAND_IN_FOLDER="$work" \
        VELUMO_RUN_BUILD_DIR="$work/build" "$work/scripts/run" --render-offline "$root/data/demo.tarnwick" \
        --out /dev/stdout 2>&1 | cat >"$work/out.txt"; echo "${PIPESTATUS[0]}" >"$work/status"' \
        "$work/typescript" </dev/null >"$work/terminal.txt" || : ;;
    bench-joined) # `scripts/bench 2>&1 | tee bench.log`: its standard output is its results
      { bench 2>&1 || echo $? >"$work/status"; } | cat >"$work/out.txt" ;;
    bench-two-pipes)
      { { bench 2>&3 || echo $? >"$work/status"; } | cat >"$work/out.txt"; } 3>&1 | cat >"$work/err.txt" ;;
  esac
}

# the row, the file that must show the build as it goes ("-": the build
# cannot start, as its log cannot be written), the file that must hold the
# failure's one line naming the log ("-": none, the build's own lines say
# it), the file that carries data and must stay empty
: >"$work/a-file"
rows=(
  "joined-no-data out.txt - -"
  "joined-data-pipe build/build-output.log - out.txt"
  "joined-data-file build/build-output.log - out.txt"
  "joined-data-unwritable - - out.txt"
  "stderr-data-unwritable - out.txt err.txt"
  "stderr-data-stdout-file build/build-output.log out.txt err.txt"
  "stderr-data-two-pipes build/build-output.log out.txt err.txt"
  "stderr-data-by-proc-two-pipes build/build-output.log out.txt err.txt"
  "stdout-data-two-pipes err.txt - out.txt"
  "bench-joined bench/build-output.log - out.txt"
  "bench-two-pipes err.txt - out.txt"
)
command -v script >/dev/null 2>&1 && rows+=("joined-data-terminal terminal.txt - out.txt")
rows+=("stderr-data-stdout-closed build/build-output.log - err.txt")
# a full disk's standard output: a private character node made here (1, 7), where this user may make one
if mknod "$work/full" c 1 7 2>/dev/null && { : >"$work/full"; } 2>/dev/null; then
  rows+=("stderr-data-stdout-full build/build-output.log - err.txt")
else
  echo "no row for a full standard output: no device node can be made in $work"
fi

for row in "${rows[@]}"; do
  read -r name live note data <<<"$row"
  rm -rf "$work/build" "$work/bench" "$work"/*.txt "$work/status" "$work/building" "$work/go"
  mkdir -p "$work/build/tarnwick/data"
  [ "$live" != - ] || : >"$work/go"
  (start_row "$name") &
  row_pid=$!
  if [ "$live" != - ]; then
    # the build has said its first line: it must show where it should while
    # the build still runs (generous guards, not measures)
    for _ in $(seq 1 600); do
      [ -e "$work/building" ] && break
      sleep 0.1
    done
    for _ in $(seq 1 300); do
      grep -q 'Building CXX' "$work/$live" 2>/dev/null && break
      sleep 0.1
    done
    grep -q 'Building CXX' "$work/$live" 2>/dev/null ||
      fail "$name: the build's first line is not in $live while the build runs"
    : >"$work/go"
  fi
  for _ in $(seq 1 1200); do
    kill -0 "$row_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$row_pid" 2>/dev/null; then
    fail "$name: the run still goes two minutes after its build failed"
    kill -KILL "$row_pid" 2>/dev/null || :
  fi
  wait "$row_pid" || :

  echo "--- $name"
  for file in "$work"/*.txt; do [ -e "$file" ] && { echo "$(basename "$file"):"; cat "$file"; }; done
  [ "$(cat "$work/status" 2>/dev/null)" = 1 ] ||
    fail "$name: the run ended with status '$(cat "$work/status" 2>/dev/null)', not the failed build's 1"
  if [ "$live" != - ]; then
    grep -q "subcommand failed" "$work/$live" 2>/dev/null || fail "$name: $live does not say why the build failed"
    grep -q "Configuring done" "$work/$live" 2>/dev/null || fail "$name: $live does not hold the configure step's lines"
    grep -q "installing sox" "$work/$live" 2>/dev/null || fail "$name: $live does not hold the installer's lines"
  else
    [ ! -e "$work/building" ] || fail "$name: the build ran without a log"
  fi
  if [ "$data" != - ]; then
    [ ! -s "$work/$data" ] || fail "$name: $data carries data but got: $(cat "$work/$data")"
  fi
  if [ "$note" != - ] && [ "$live" != - ]; then
    [ "$(cat "$work/$note")" = "the build failed: what it said is in $run_log" ] ||
      fail "$name: $note does not hold the one line naming the log"
  elif [ "$note" != - ]; then
    [ "$(cat "$work/$note")" = "the build cannot start: its log $work/a-file/build/build-output.log cannot be written" ] ||
      fail "$name: $note does not hold the one line naming the log that cannot be written"
  fi
done
exit "$failed"
