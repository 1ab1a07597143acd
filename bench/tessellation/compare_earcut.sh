#!/usr/bin/env bash
# EarClipper against the JavaScript library earcut on every polygon fixture,
# side by side: builds bench_earclip in a Release folder, then for each round
# runs it (median of 15 repetitions per fixture) and times earcut on node the
# same way (earcut_compare.mjs: warm-up, median of 31 samples), and prints
# both with the speed-up and the sums. With several rounds, alternating the
# two, each fixture keeps its smallest median on each side.
#
# Usage: bench/tessellation/compare_earcut.sh EARCUT_DIR [ROUNDS] [BUILD_DIR]
#   EARCUT_DIR  a folder outside the repository where earcut is installed:
#               mkdir -p /tmp/earcut-bench && (cd /tmp/earcut-bench && npm install earcut)
#   ROUNDS      rounds of both (default 3)
#   BUILD_DIR   Release build folder (default: build-release in the repository)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
earcut_dir=${1:?usage: compare_earcut.sh EARCUT_DIR [ROUNDS] [BUILD_DIR]}
rounds=${2:-3}
build=${3:-$root/build-release}

if [ ! -d "$earcut_dir/node_modules/earcut" ]; then
  echo "no earcut in $earcut_dir; install it there with: npm install earcut" >&2
  exit 2
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELUMO_BUILD_TESTS=OFF -DVELUMO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_earclip >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_earcut.XXXXXX")
trap 'rm -rf "$work"' EXIT
ours="" theirs=""
for round in $(seq 1 "$rounds"); do
  "$build/bench/tessellation/bench_earclip" --benchmark_repetitions=15 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.05 \
    --benchmark_format=json >"$work/ours$round.json"
  node "$root/bench/tessellation/earcut_compare.mjs" "$earcut_dir" --json >"$work/earcut$round.json"
  ours="$ours${ours:+,}$work/ours$round.json"
  theirs="$theirs${theirs:+,}$work/earcut$round.json"
done
node "$root/bench/tessellation/earcut_compare.mjs" "$earcut_dir" --earcut "$theirs" --ours "$ours"
