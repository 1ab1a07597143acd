#!/usr/bin/env bash
# The stb patch applies to the header it was made for, and not to a copy in
# which one context line of its first hunk is indented otherwise (as a
# reformatted header would have it): with fuzz that hunk would be placed by
# guesswork. The refusal is one line naming the version the patch was made for.
# Arguments: the source folder, the system's stb_image.h.
set -euo pipefail
root=$1
header=$2
patch_file="$root/cmake/stb_image.patch"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

apply() { cmake -DHEADER="$1" -DPATCH="$patch_file" -DOUTPUT="$work/out.h" -DINSTALLED=test-copy \
  -P "$root/cmake/StbPatch.cmake"; }

cp "$header" "$work/exact.h"
apply "$work/exact.h" >"$work/exact.log" 2>&1 || { echo "the patch does not apply to $header:"; cat "$work/exact.log"; exit 1; }
[ -s "$work/out.h" ] || { echo "no patched header written"; exit 1; }
rm -f "$work/out.h"

# the first hunk's first line of context, where the hunk says it stands
start=$(sed -n 's/^@@ -\([0-9]*\),.*/\1/p' "$patch_file" | head -1)
context=$(awk '/^@@ /{found=1; next} found{print substr($0, 2); exit}' "$patch_file")
if [ "$(sed -n "${start}p" "$header")" != "$context" ]; then
  echo "line $start of $header is not the first hunk's first context line '$context'"
  exit 1
fi
awk -v n="$start" 'NR == n {sub(/^   /, "")} {print}' "$header" >"$work/reindented.h"
cmp -s "$header" "$work/reindented.h" && { echo "the context line was not changed"; exit 1; }

if apply "$work/reindented.h" >"$work/refused.log" 2>&1; then
  echo "the patch applied to a header with a changed context line in its first hunk"
  exit 1
fi
[ ! -e "$work/out.h" ] || { echo "a patched header was left behind"; exit 1; }
made_for=$(head -1 "$patch_file" | sed 's/^[^:]*: *//')
grep -F "was made for $made_for and does not fit $work/reindented.h (installed: test-copy): Hunk #1 FAILED" \
  "$work/refused.log" >/dev/null || { echo "the refusal does not name the version and the hunk:"; cat "$work/refused.log"; exit 1; }
echo "refused: $(grep -F 'was made for' "$work/refused.log" | sed 's/^ *//')"
