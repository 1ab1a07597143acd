#!/usr/bin/env bash
# The stb patch applies to the header it was made for, and not to a copy in
# which one context line of its first hunk is indented otherwise (as a
# reformatted header would have it): with fuzz that hunk would be placed by
# guesswork. The refusal is one line naming the version the patch was made for
# and the one the header gives (its checksum when it gives none); a missing
# header is named as such, and a header that already holds the mends is used
# as it is. The patched copy is readable by all, as the installed header is.
# A header that fits is taken wherever its path leads, and the note that it
# fits though its version is another comes exactly when the version differs.
# Arguments: the source folder, the system's stb_image.h.
set -euo pipefail
root=$1
header=$2
patch_file="$root/cmake/stb_image.patch"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

apply() { cmake -DHEADER="$1" -DPATCH="$patch_file" -DOUTPUT="${2:-$work/out.h}" -P "$root/cmake/StbPatch.cmake"; }
# the log of a refusal: one message line that holds `text` (cmake frames it
# with lines of its own), and none of patch's own lines about the hunks
refused_with() {
  [ "$(grep -cF -- "$2" "$1")" -eq 1 ] && [ "$(grep -c 'Hunk #\|patching file\|hunks\? FAILED' "$1")" -le 1 ]
}

cp "$header" "$work/exact.h"
apply "$work/exact.h" >"$work/exact.log" 2>&1 || { echo "the patch does not apply to $header:"; cat "$work/exact.log"; exit 1; }
[ -s "$work/out.h" ] || { echo "no patched header written"; exit 1; }
mode=$(stat -c %a "$work/out.h")
[ "$mode" = 644 ] || { echo "the patched header is written with mode $mode, not 644 as the installed one"; exit 1; }
mv "$work/out.h" "$work/patched.h"
made_for=$(head -1 "$patch_file" | sed 's/^[^:]*: *//')
header_version=$(head -5 "$header" | sed -n 's/.*stb_image - \(v[0-9.]*\).*/stb_image.h \1/p' | head -1)
[ -n "$header_version" ] || { echo "$header gives no version line"; exit 1; }

# a header that already holds the mends is used as it is
apply "$work/patched.h" >"$work/again.log" 2>&1 || { echo "an already patched header was refused:"; cat "$work/again.log"; exit 1; }
cmp -s "$work/patched.h" "$work/out.h" || { echo "an already patched header was not used as it is"; exit 1; }
grep -qF "already patched" "$work/again.log" || { echo "no line says the header is already patched:"; cat "$work/again.log"; exit 1; }
rm -f "$work/out.h"

# The header as reached through a link to it, through a linked folder, and
# from folders whose names hold a blank or a ';' (which CMake reads as a list
# separator): each gives the same patched copy, a file of its own with mode 644.
mkdir -p "$work/link" "$work/with space" "$work/with;semicolon"
ln -s "$work/exact.h" "$work/link/stb_image.h"
ln -s "$work/link" "$work/linked-folder"
cp "$header" "$work/with space/stb_image.h"
cp "$header" "$work/with;semicolon/stb_image.h"
failed=0
# each row: what the path shows, the header's path, the patched copy's path
rows=(
  "a link to the header|$work/link/stb_image.h|$work/out.h"
  "a linked folder and a link|$work/linked-folder/stb_image.h|$work/out.h"
  "a blank in the folders' names|$work/with space/stb_image.h|$work/with space/out.h"
  "a ';' in the folders' names|$work/with;semicolon/stb_image.h|$work/with;semicolon/out.h"
)
for row in "${rows[@]}"; do
  IFS='|' read -r label path output <<<"$row"
  rm -f "$output"
  if ! apply "$path" "$output" >"$work/reached.log" 2>&1; then
    echo "FAILED: $label: the header was refused:"; sed 's/^/    /' "$work/reached.log"; failed=1; continue
  fi
  if [ -L "$output" ] || ! cmp -s "$work/patched.h" "$output" || [ "$(stat -c %a "$output")" != 644 ]; then
    echo "FAILED: $label: the patched copy is not a file of mode 644 like the one patched from $header"; failed=1
  fi
  rm -f "$output"
done
[ "$failed" -eq 0 ] || exit 1

# The note that the patch fits a header that gives another version: none for
# the version it was made for, one for any other, even one the made-for
# version begins with or one that only adds a letter to it.
made_version=$(printf '%s\n' "$made_for" | sed -n 's/^stb_image.h \(v[0-9.]*\).*/\1/p')
[ -n "$made_version" ] || { echo "the patch's first line names no stb_image.h version: $made_for"; exit 1; }
[ "$header_version" = "stb_image.h $made_version" ] ||
  { echo "$header gives $header_version, not the version the patch was made for ($made_version)"; exit 1; }
for version in "$made_version" "${made_version%?}" "${made_version}b" v9.99; do
  sed "1,5s/stb_image - v[0-9.]*/stb_image - $version/" "$header" >"$work/versioned.h"
  rm -f "$work/out.h"
  apply "$work/versioned.h" >"$work/versioned.log" 2>&1 ||
    { echo "FAILED: the header with version $version was refused:"; cat "$work/versioned.log"; failed=1; continue; }
  notes=$(grep -cF "; it fits stb_image.h $version exactly" "$work/versioned.log" || true)
  expected=1
  [ "$version" = "$made_version" ] && expected=0
  if [ "$notes" -ne "$expected" ] || [ "$(grep -c 'exactly' "$work/versioned.log" || true)" -ne "$expected" ]; then
    echo "FAILED: a header of $version, the patch made for $made_version: $notes note(s) that it fits, expected $expected:"
    sed 's/^/    /' "$work/versioned.log"; failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
rm -f "$work/out.h"

# a missing header is named as missing, in one line
if apply "$work/nowhere.h" >"$work/missing.log" 2>&1; then echo "a missing header passed"; exit 1; fi
refused_with "$work/missing.log" "$work/nowhere.h not found" ||
  { echo "a missing header is not refused in one line that says so:"; cat "$work/missing.log"; exit 1; }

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
refused_with "$work/refused.log" \
  "was made for $made_for and does not fit $work/reindented.h ($header_version): Hunk #1 FAILED" ||
  { echo "the refusal does not name both versions and the hunk in one line:"; cat "$work/refused.log"; exit 1; }
echo "refused: $(grep -F 'was made for' "$work/refused.log" | sed 's/^ *//')"

# a header of another version, and one with no version line, are named by what they give
sed '1,5s/stb_image - v[0-9.]*/stb_image - v9.99/' "$work/reindented.h" >"$work/other.h"
if apply "$work/other.h" >"$work/other.log" 2>&1; then echo "the patch applied to a changed header"; exit 1; fi
refused_with "$work/other.log" "does not fit $work/other.h (stb_image.h v9.99): Hunk #1 FAILED" ||
  { echo "the refusal does not name the header's own version:"; cat "$work/other.log"; exit 1; }
sed '1,5s/stb_image - v[0-9.]*/stb_image/' "$work/reindented.h" >"$work/unversioned.h"
checksum=$(sha256sum "$work/unversioned.h" | cut -c1-16)
if apply "$work/unversioned.h" >"$work/unversioned.log" 2>&1; then echo "the patch applied to a changed header"; exit 1; fi
refused_with "$work/unversioned.log" "(a header with no version line, sha256 $checksum...): Hunk #1 FAILED" ||
  { echo "the refusal does not name an unversioned header by its checksum:"; cat "$work/unversioned.log"; exit 1; }
