#!/usr/bin/env bash
# scripts/fuzz's exit status reads what libFuzzer found, as its header says:
# 1 for a crash, a leak, a timeout, an out-of-memory input or a libFuzzer that
# failed otherwise, 0 for a clean run, 2 for a build that fails. cmake, clang
# and the fuzz target are stand-ins; the target writes its artifact and speaks
# as libFuzzer does, then ends with libFuzzer's status for that find.
# Arguments: the source folder.
set -euo pipefail
root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-status.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts" "$work/bin" "$work/tests/fuzz/corpus/image" "$work/build/fuzz/tests/fuzz"
cp "$root/scripts/fuzz" "$work/scripts/"
cat >"$work/bin/cmake" <<'STANDIN'
#!/bin/sh
[ "$1" = --build ] && [ -e "$FUZZ_STANDIN_BUILD_FAILS" ] && { echo "error: expected ';'" >&2; exit 1; }
exit 0
STANDIN
printf '#!/bin/sh\nexit 0\n' >"$work/bin/clang"
cp "$work/bin/clang" "$work/bin/clang++"
# the fuzz target: $FUZZ_STANDIN_FIND names the artifact (none for a clean
# run), $FUZZ_STANDIN_STATUS the status libFuzzer ends with
cat >"$work/build/fuzz/tests/fuzz/fuzz_image" <<'STANDIN'
#!/bin/sh
for arg; do case "$arg" in -artifact_prefix=*) prefix=${arg#-artifact_prefix=} ;; esac; done
if [ -n "$FUZZ_STANDIN_FIND" ]; then
  echo "==1== ERROR: libFuzzer: found something"
  printf 'x' >"$prefix$FUZZ_STANDIN_FIND"
  echo "artifact_prefix='$prefix'; Test unit written to $prefix$FUZZ_STANDIN_FIND"
fi
echo "stat::number_of_executed_units: 12"
echo "stat::average_exec_per_sec:     6"
echo "stat::new_units_added:          0"
exit "$FUZZ_STANDIN_STATUS"
STANDIN
chmod +x "$work/scripts/fuzz" "$work/bin/"* "$work/build/fuzz/tests/fuzz/fuzz_image"

failed=0
# each row: label, artifact written, libFuzzer's status, scripts/fuzz's status
rows=(
  "clean run||0|0"
  "crash|crash-1a|1|1"
  "leak|leak-2b|1|1"
  "timeout, no replay build to check it|timeout-3c|70|1"
  "out of memory|oom-4d|1|1"
  "out of memory on a malloc limit|oom-5e|71|1"
  "libFuzzer failed without a find|slow-unit-6f|1|1"
  "libFuzzer failed and wrote nothing||1|1"
)
for row in "${rows[@]}"; do
  IFS='|' read -r label find libfuzzer expected <<<"$row"
  rm -rf "$work/build/fuzz/finds"
  status=0
  env PATH="$work/bin:$PATH" VELUMO_TEST_BUILD_DIR="$work/no-test-build" FUZZ_STANDIN_FIND="$find" \
    FUZZ_STANDIN_STATUS="$libfuzzer" FUZZ_STANDIN_BUILD_FAILS="$work/none" \
    "$work/scripts/fuzz" 1 image >"$work/out.txt" 2>&1 || status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAILED: $label: status $status, expected $expected"
    sed 's/^/    /' "$work/out.txt"
    failed=1
  fi
done

touch "$work/build-fails"
status=0
env PATH="$work/bin:$PATH" FUZZ_STANDIN_FIND="" FUZZ_STANDIN_STATUS=0 FUZZ_STANDIN_BUILD_FAILS="$work/build-fails" \
  "$work/scripts/fuzz" 1 image >"$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "FAILED: a compile error: status $status, expected 2"; failed=1; }
exit "$failed"
