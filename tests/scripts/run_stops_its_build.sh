#!/usr/bin/env bash
# scripts/run stopped while its build runs, by the terminal (SIGINT, SIGHUP
# to the whole foreground process group, as CTRL+C and a closed terminal
# send them) or by a signal to the script alone (SIGTERM from kill or a
# supervisor, or any of them): the build gets the stop once, the script
# ends only once the build and what runs under it have ended, with 128 +
# the signal, and starts no program. The build is a stand-in for cmake
# that, as cmake does, ends at once on a stop, and for the ninja it runs,
# which on a stop takes a moment to end what it runs before it ends itself.
# Arguments: the source folder.
set -euo pipefail
root=$1
source "$(dirname "${BASH_SOURCE[0]}")/run_scratch.sh"
make_run_scratch "$root" run-stop-build
cat >"$work/bin/cmake" <<'STANDIN'
#!/usr/bin/perl
# Each stop each of the two gets is written down, every delivery; a signal
# it was started with ignored stays ignored, for both.
use strict;
use warnings;
exit 0 unless ($ARGV[0] // '') eq '--build';
my $folder = $ENV{STAND_IN_FOLDER};
sub note {
    open(my $stops, '>>', "$folder/stops") or die;
    print $stops "$_[0]\n";
    close $stops;
}
sub on_stops {
    my ($handler) = @_;
    for my $signal (qw(HUP INT QUIT TERM)) {
        next if defined $SIG{$signal} && $SIG{$signal} eq 'IGNORE';
        $SIG{$signal} = sub { $handler->($signal) };
    }
}
my $ninja = fork() // die;
if ($ninja == 0) {
    my $first = '';
    on_stops(sub { note("ninja $_[0]"); $first ||= $_[0]; });
    for (1 .. 6000) { last if $first; select(undef, undef, undef, 0.1); }
    select(undef, undef, undef, 1.5); # what it runs ends; a second stop sent with it had time to come
    exit 1;
}
on_stops(sub { note("cmake $_[0]"); exit 1; });
open(my $pids, '>', "$folder/build-pids") or die;
print $pids "$$ $ninja\n";
close $pids;
$| = 1;
print "[1/2] Building CXX object velumo/core/Log.cpp.o\n";
waitpid($ninja, 0); # a guard ends a build nobody stops
exit 1;
STANDIN
printf '#!/bin/sh\n: >"$STAND_IN_FOLDER/program-ran"\n' >"$work/build/tarnwick/tarnwick"
chmod +x "$work/bin/cmake" "$work/build/tarnwick/tarnwick"

# signal, whom it is sent to (the process group or the script), the status
for row in "INT group 130" "HUP group 129" "TERM script 143" "INT script 130" "HUP script 129" "QUIT script 131"; do
  read -r signal to expected <<<"$row"
  rm -f "$work/stops" "$work/build-pids" "$work/program-ran" "$work/out.txt"
  # a session and process group of its own, with the signals a terminal's
  # foreground job has (a script's background job starts with SIGINT ignored)
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" VELUMO_RUN_BUILD_DIR="$work/build" \
    STAND_IN_FOLDER="$work" env --default-signal=INT,QUIT setsid "$work/scripts/run" --help >"$work/out.txt" 2>&1 &
  script_pid=$!
  for _ in $(seq 1 1200); do
    [ -s "$work/build-pids" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/build-pids" ]; then
    fail "$row: the build never started: $(cat "$work/out.txt")"
    kill -KILL -- "-$script_pid" 2>/dev/null || :
    wait "$script_pid" || :
    continue
  fi
  read -r build ninja <"$work/build-pids"
  if [ "$to" = group ]; then
    kill -s "$signal" -- "-$script_pid"
  else
    kill -s "$signal" "$script_pid"
  fi
  # a generous guard, not a measure: a script that never ends fails here
  for _ in $(seq 1 600); do
    kill -0 "$script_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$script_pid" 2>/dev/null; then
    fail "$row: the script still runs a minute after the stop"
    kill -KILL "$script_pid" 2>/dev/null || :
  fi
  status=0
  wait "$script_pid" || status=$?
  echo "--- $row"
  cat "$work/out.txt"
  # looked at the moment the script has ended
  for pid in "$build" "$ninja"; do
    if [ "$(cut -d ' ' -f 3 "/proc/$pid/stat" 2>/dev/null || echo gone)" != gone ] &&
      [ "$(cut -d ' ' -f 3 "/proc/$pid/stat" 2>/dev/null)" != Z ]; then
      fail "$row: $([ "$pid" = "$build" ] && echo cmake || echo ninja) still runs after the script ended"
      kill -KILL "$pid" 2>/dev/null || :
    fi
  done
  [ "$status" = "$expected" ] || fail "$row: the script ended with status $status, not $expected"
  for part in cmake ninja; do
    [ "$(grep "^$part " "$work/stops" 2>/dev/null)" = "$part $signal" ] ||
      fail "$row: $part got the stops '$(grep "^$part " "$work/stops" 2>/dev/null | tr '\n' ' ')', not one $signal"
  done
  [ ! -e "$work/program-ran" ] || fail "$row: the program started after a stopped build"
done
exit "$failed"
