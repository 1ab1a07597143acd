# Shared by the scripts/run tests (sourced): a scratch copy of the script's
# folder to run it in, and the way a test notes a failure.
#
# `make_run_scratch <source folder> <name>` sets `work` to a new folder,
# removed when the test ends, holding scripts/run with the files it sources,
# a package installer and a cmake that succeed without a word, and the
# folders a run writes into (build/tarnwick/data, home). A test replaces a
# stand-in it needs to speak or fail, and adds the X server and the program
# it needs; `stand_in_xvfb` is an X server that names its display and then
# serves nothing (the stand-in programs need no display).

make_run_scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/scripts" "$work/bin" "$work/build/tarnwick/data" "$work/home"
  cp "$1/scripts/run" "$1/scripts/xvfb-display.sh" "$1/scripts/build-output.sh" "$work/scripts/"
  printf '#!/bin/sh\nexit 0\n' >"$work/scripts/install-deps"
  printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
  chmod +x "$work/scripts/run" "$work/scripts/install-deps" "$work/bin/cmake"
}

stand_in_xvfb() {
  printf '#!/bin/sh\necho 1999 >&3\nexec sleep 30 3>&-\n' >"$work/bin/Xvfb"
  chmod +x "$work/bin/Xvfb"
}

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
