#!/usr/bin/env bash
# scripts/fuzz's exit status reads what libFuzzer found, as its header says:
# 1 for a crash, a leak, a timeout, an out-of-memory input or a libFuzzer that
# failed otherwise, 0 for a clean run and for a timeout the CTest replay
# passes (only slower in the fuzzer's build), 2 for a build that fails. A
# timeout in the corpus itself stops the run before it fuzzes anything, which
# is no clean run; a replay check that something else ended gives no verdict;
# a CTRL+C ends the run with 130. None of these copies anything, nor does a
# find that is an input of the corpus itself, which the line names. A clean
# run says what the target told it lies out of its sight. cmake, clang, the
# fuzz target and its replay are stand-ins; the target writes its artifact
# and speaks as libFuzzer does, then ends with libFuzzer's status for that
# find.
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
# run), $FUZZ_STANDIN_STATUS the status libFuzzer ends with, or "waits": it
# waits for a CTRL+C or a SIGTERM and ends as libFuzzer does then. Its
# corpus is run through (INITED) unless $FUZZ_STANDIN_STAGE is "loading";
# then the artifact has the bytes of the corpus's slow-seed, else bytes of
# its own. It first says what it does not look at, as fuzz_image does.
cat >"$work/build/fuzz/tests/fuzz/fuzz_image" <<'STANDIN'
#!/bin/sh
for arg; do case "$arg" in -artifact_prefix=*) prefix=${arg#-artifact_prefix=} ;; esac; done
echo "fuzz-out-of-sight: a hang in a picture of more than 1024 x 1024 pixels, which this target does not decode"
bytes=x
[ "$FUZZ_STANDIN_STAGE" = loading ] || { bytes=$FUZZ_STANDIN_FIND; printf '#2\tINITED cov: 1 ft: 1 corp: 1/1b exec/s: 0 rss: 30Mb\n'; }
if [ "$FUZZ_STANDIN_STATUS" = waits ]; then
  exec python3 -c 'import pathlib, signal, sys
def stop(*_):
    print("==1== libFuzzer: run interrupted; exiting", flush=True)
    sys.exit(72)
signal.signal(signal.SIGINT, stop)
signal.signal(signal.SIGTERM, stop)
pathlib.Path(sys.argv[1]).touch()
while True:
    signal.pause()' "$FUZZ_STANDIN_READY"
fi
if [ -n "$FUZZ_STANDIN_FIND" ]; then
  echo "==1== ERROR: libFuzzer: found something"
  printf '%s' "$bytes" >"$prefix$FUZZ_STANDIN_FIND"
  echo "artifact_prefix='$prefix'; Test unit written to $prefix$FUZZ_STANDIN_FIND"
fi
echo "stat::number_of_executed_units: 12"
echo "stat::average_exec_per_sec:     6"
echo "stat::new_units_added:          0"
exit "$FUZZ_STANDIN_STATUS"
STANDIN
# the CTest build's replay, which fails on the input when
# $FUZZ_STANDIN_REPLAY_STATUS is not 0; a signal's name ends it by that
# signal, and "waits" makes it wait until a signal ends it
mkdir -p "$work/test-build/tests/fuzz"
touch "$work/test-build/build.ninja"
cat >"$work/test-build/tests/fuzz/fuzz_image_replay" <<'STANDIN'
#!/bin/sh
case "$FUZZ_STANDIN_REPLAY_STATUS" in
  waits) touch "$FUZZ_STANDIN_READY"; exec sleep 3600 ;;
  [A-Z]*) kill -s "$FUZZ_STANDIN_REPLAY_STATUS" $$ ;;
esac
exit "$FUZZ_STANDIN_REPLAY_STATUS"
STANDIN
chmod +x "$work/scripts/fuzz" "$work/bin/"* "$work/build/fuzz/tests/fuzz/fuzz_image" \
  "$work/test-build/tests/fuzz/fuzz_image_replay"

failed=0
# each row: label, artifact written, libFuzzer's status, the replay's status
# on it (none: no test build to run it in), scripts/fuzz's status, whether
# the artifact is copied into the corpus, and optionally: "loading" when
# libFuzzer stops while it runs its corpus, the signal sent to the script's
# process group once the stand-in that waits is ready ("/ignored": the
# script starts with SIGINT ignored, as a command put in the background by
# another script does), and texts the script's output holds (split by
# " + "). The corpus holds slow-seed, the bytes of every artifact met
# while libFuzzer runs the corpus.
interrupted="new  interrupted: nothing copied into tests/fuzz/corpus/image/ + fuzz: interrupted"
rows=(
  "clean run||0|none|0|no|||nothing (out of its sight: a hang in a picture of more than 1024 x 1024 pixels, which this target does not decode)"
  "crash|crash-1a|1|none|1|yes"
  "leak|leak-2b|1|none|1|yes"
  "timeout, no replay build to check it|timeout-3c|70|none|1|no"
  "timeout the replay fails on too|timeout-3d|70|1|1|yes"
  "timeout the replay ends on by its alarm|timeout-3g|70|ALRM|1|yes"
  "timeout the replay passes|timeout-3e|70|0|0|no"
  "timeout the replay passes, met in the corpus before any fuzzing|timeout-3f|70|0|1|no|loading||before fuzzing: tests/fuzz/corpus/image/slow-seed"
  "timeout the replay fails on too, met in the corpus before any fuzzing|timeout-3k|70|1|1|no|loading||a failure of an input already in the corpus: tests/fuzz/corpus/image/slow-seed (timeout-3k)"
  "timeout met in the corpus, no replay build to check it|timeout-3m|70|none|1|no|loading||not checked against the replay + tests/fuzz/corpus/image/slow-seed (timeout-3m)"
  "crash met in the corpus before any fuzzing|crash-1c|1|none|1|no|loading||a failure of an input already in the corpus: tests/fuzz/corpus/image/slow-seed (crash-1c)"
  "timeout whose replay check a SIGTERM ended|timeout-3h|70|TERM|1|no|||did not finish"
  "timeout whose replay could not start|timeout-3j|70|127|1|no|||did not finish"
  "out of memory|oom-4d|1|none|1|no"
  "out of memory on a malloc limit|oom-5e|71|none|1|no"
  "libFuzzer failed without a find|slow-unit-6f|1|none|1|no"
  "libFuzzer failed and wrote nothing||1|none|1|no"
  "CTRL+C while libFuzzer runs||waits|none|130|no||INT|$interrupted"
  "CTRL+C while the replay checks a timeout|timeout-3i|70|waits|130|no||INT|$interrupted"
  "CTRL+C while libFuzzer runs, the script started in the background||waits|none|130|no||INT/ignored|$interrupted"
  "SIGTERM to the group while libFuzzer runs||waits|none|143|no||TERM|$interrupted"
)
for row in "${rows[@]}"; do
  IFS='|' read -r label find libfuzzer replay expected copied stage stop says <<<"$row"
  rm -rf "$work/build/fuzz/finds"
  rm -f "$work/tests/fuzz/corpus/image/"* "$work/ready"
  printf 'x' >"$work/tests/fuzz/corpus/image/slow-seed"
  test_build="$work/test-build"
  [ "$replay" = none ] && test_build="$work/no-test-build"
  # in a process group of its own (setsid runs it as itself, its pid the
  # group's, since a background command of a script leads no group), with
  # the stop signals as a terminal gives them unless the row says otherwise
  # (a background command ignores SIGINT)
  signals=--default-signal
  [ "${stop#*/}" != ignored ] || signals=--ignore-signal=INT
  setsid env "$signals" PATH="$work/bin:$PATH" VELUMO_TEST_BUILD_DIR="$test_build" FUZZ_STANDIN_FIND="$find" \
    FUZZ_STANDIN_STATUS="$libfuzzer" FUZZ_STANDIN_REPLAY_STATUS="$replay" FUZZ_STANDIN_BUILD_FAILS="$work/none" \
    FUZZ_STANDIN_STAGE="$stage" FUZZ_STANDIN_READY="$work/ready" \
    "$work/scripts/fuzz" 1 image >"$work/out.txt" 2>&1 &
  script=$!
  if [ -n "$stop" ]; then
    while [ ! -e "$work/ready" ] && kill -0 "$script" 2>/dev/null; do sleep 0.05; done
    kill -s "${stop%/*}" -- "-$script" 2>/dev/null || :
  fi
  status=0
  wait "$script" || status=$?
  in_corpus=no
  [ -n "$find" ] && [ -e "$work/tests/fuzz/corpus/image/$find" ] && in_corpus=yes
  said=yes
  while [ -n "$says" ]; do
    grep -qF -- "${says%% + *}" "$work/out.txt" || said=no
    [ "${says#* + }" != "$says" ] && says=${says#* + } || says=""
  done
  if [ "$status" -ne "$expected" ] || [ "$in_corpus" != "$copied" ] || [ "$said" = no ]; then
    echo "FAILED: $label: status $status, expected $expected; copied into the corpus: $in_corpus, expected $copied; says all it should: $said"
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
