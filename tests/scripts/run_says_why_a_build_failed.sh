#!/usr/bin/env bash
# A build that fails under scripts/run says why wherever the run's streams
# go, and puts none of its lines where the program's data may go: not on
# standard output, nor on standard error when that may carry data too
# (`2>&1 |`, `--out /dev/stderr`). Its tail then reaches the terminal; a run
# without one (each row here runs in a session of its own, with no
# controlling terminal) gets one line on standard error that names the log,
# which holds the tail. The package installer and cmake are stand-ins that
# speak on standard output and error as the real ones do; no program runs
# after a failed build.
# Arguments: the source folder.
set -euo pipefail
root=$1
source "$(dirname "${BASH_SOURCE[0]}")/run_scratch.sh"
make_run_scratch "$root" run-build-failed
printf '#!/bin/sh\necho "install-deps: installing sox"\n' >"$work/scripts/install-deps"
cat >"$work/bin/cmake" <<'STANDIN'
#!/bin/sh
case "$1" in
  --build) echo "[1/2] Linking CXX executable tarnwick/tarnwick"
    echo "ninja: build stopped: subcommand failed." >&2; exit 1 ;;
  *) echo "-- Configuring done" ;;
esac
STANDIN
chmod +x "$work/scripts/install-deps" "$work/bin/cmake"
log="$work/build/build-output.log"
line="the build failed: what it said is in $log"

# scripts/run with its arguments, in a session of its own: no terminal
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" HOME="$work/home" VELUMO_RUN_BUILD_DIR="$work/build" \
    setsid "$work/scripts/run" --render-offline "$root/data/demo.tarnwick" "$@"
}
# what of the build a stream `name` holding `text` must not show
expect_no_build_line() {
  case "$2" in
    *"subcommand failed"* | *"Linking CXX"* | *"Configuring done"* | *"installing sox"*)
      fail "$1: the build's lines went where the program's data goes: $2" ;;
  esac
}

# each row: how the streams go, and which of them may carry the program's data
for row in joined-pipe joined-file stderr-data-stdout-file both-pipes-out-stderr both-pipes-out-equals-stderr; do
  rm -rf "$work/build" "$work"/*.txt "$work/status"
  # each side of a pipe is a shell of its own: the status comes back in a file
  case "$row" in
    joined-pipe) # `--out /dev/stdout 2>&1 | sox ...`
      { run --out /dev/stdout 2>&1 || echo $? >"$work/status"; } | cat >"$work/stdout.txt"
      cp "$work/stdout.txt" "$work/stderr.txt" ;;
    joined-file) # `--out /dev/stdout >file 2>&1`
      run --out /dev/stdout >"$work/stdout.txt" 2>&1 || echo $? >"$work/status"
      cp "$work/stdout.txt" "$work/stderr.txt" ;;
    stderr-data-stdout-file) # `--out /dev/stderr 2>&1 >file | sox ...`
      { run --out /dev/stderr 2>&1 >"$work/stdout.txt" || echo $? >"$work/status"; } | cat >"$work/stderr.txt" ;;
    both-pipes-out-stderr)
      { { run --out /dev/stderr 2>&3 || echo $? >"$work/status"; } | cat >"$work/stdout.txt"; } 3>&1 |
        cat >"$work/stderr.txt" ;;
    both-pipes-out-equals-stderr)
      { { run --out=/proc/self/fd/2 2>&3 || echo $? >"$work/status"; } | cat >"$work/stdout.txt"; } 3>&1 |
        cat >"$work/stderr.txt" ;;
  esac
  status=$(cat "$work/status" 2>/dev/null || echo 0)
  [ "$status" != 0 ] || fail "$row: scripts/run went on after a failed build"
  if [ "$row" = joined-pipe ] || [ "$row" = joined-file ]; then
    [ "$(cat "$work/stdout.txt")" = "$line" ] || fail "$row: the stream does not hold the one line naming the log: $(cat "$work/stdout.txt")"
  else
    expect_no_build_line "$row, standard output" "$(cat "$work/stdout.txt")"
    [ "$(cat "$work/stderr.txt")" = "$line" ] ||
      fail "$row: standard error does not hold the one line naming the log: $(cat "$work/stderr.txt")"
  fi
  grep -q "subcommand failed" "$log" 2>/dev/null || fail "$row: the log does not say why the build failed"
done

# with a terminal, the tail reaches it and the pipe gets nothing of the build
if command -v script >/dev/null 2>&1; then
  rm -rf "$work/build"
  export work root
  script -qec 'env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" HOME="$work/home" VELUMO_RUN_BUILD_DIR="$work/build" \
    "$work/scripts/run" --render-offline "$root/data/demo.tarnwick" --out /dev/stdout 2>&1 | cat >"$work/piped.txt"' \
    "$work/typescript" </dev/null >"$work/terminal.txt" || :
  grep -q "subcommand failed" "$work/terminal.txt" || fail "the terminal did not see why the build failed: $(cat "$work/terminal.txt")"
  grep -q "all it said is in $log" "$work/terminal.txt" || fail "the terminal was not told where the log is"
  [ ! -s "$work/piped.txt" ] || fail "the pipe got lines with a terminal there: $(cat "$work/piped.txt")"
fi
exit "$failed"
