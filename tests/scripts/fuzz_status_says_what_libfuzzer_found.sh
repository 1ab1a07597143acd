#!/usr/bin/env bash
# scripts/fuzz's exit status reads what libFuzzer found, as its header says:
# 1 for a crash, a leak, a timeout, an out-of-memory input or a libFuzzer that
# failed otherwise, 0 for a clean run and for a timeout the CTest replay
# passes (only slower in the fuzzer's build), 2 for a build that fails. cmake,
# clang, the fuzz target and its replay are stand-ins; the target writes its
# artifact and speaks as libFuzzer does, then ends with libFuzzer's status for
# that find.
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
# the CTest build's replay, which fails on the input when $FUZZ_STANDIN_REPLAY_STATUS is not 0
mkdir -p "$work/test-build/tests/fuzz"
touch "$work/test-build/build.ninja"
printf '#!/bin/sh\nexit "$FUZZ_STANDIN_REPLAY_STATUS"\n' >"$work/test-build/tests/fuzz/fuzz_image_replay"
chmod +x "$work/scripts/fuzz" "$work/bin/"* "$work/build/fuzz/tests/fuzz/fuzz_image" \
  "$work/test-build/tests/fuzz/fuzz_image_replay"

failed=0
# each row: label, artifact written, libFuzzer's status, the replay's status
# on it (none: no test build to run it in), scripts/fuzz's status, whether
# the artifact is copied into the corpus
rows=(
  "clean run||0|none|0|no"
  "crash|crash-1a|1|none|1|yes"
  "leak|leak-2b|1|none|1|yes"
  "timeout, no replay build to check it|timeout-3c|70|none|1|no"
  "timeout the replay fails on too|timeout-3d|70|1|1|yes"
  "timeout the replay passes|timeout-3e|70|0|0|no"
  "out of memory|oom-4d|1|none|1|no"
  "out of memory on a malloc limit|oom-5e|71|none|1|no"
  "libFuzzer failed without a find|slow-unit-6f|1|none|1|no"
  "libFuzzer failed and wrote nothing||1|none|1|no"
)
for row in "${rows[@]}"; do
  IFS='|' read -r label find libfuzzer replay expected copied <<<"$row"
  rm -rf "$work/build/fuzz/finds"
  rm -f "$work/tests/fuzz/corpus/image/"*
  test_build="$work/test-build"
  [ "$replay" = none ] && test_build="$work/no-test-build"
  status=0
  env PATH="$work/bin:$PATH" VELUMO_TEST_BUILD_DIR="$test_build" FUZZ_STANDIN_FIND="$find" \
    FUZZ_STANDIN_STATUS="$libfuzzer" FUZZ_STANDIN_REPLAY_STATUS="$replay" FUZZ_STANDIN_BUILD_FAILS="$work/none" \
    "$work/scripts/fuzz" 1 image >"$work/out.txt" 2>&1 || status=$?
  in_corpus=no
  [ -n "$find" ] && [ -e "$work/tests/fuzz/corpus/image/$find" ] && in_corpus=yes
  if [ "$status" -ne "$expected" ] || [ "$in_corpus" != "$copied" ]; then
    echo "FAILED: $label: status $status, expected $expected; copied into the corpus: $in_corpus, expected $copied"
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
