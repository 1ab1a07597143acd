#!/usr/bin/env bash
# scripts/run stopped while its build runs, by the terminal (SIGINT, SIGHUP
# to the whole foreground process group, as CTRL+C and a closed terminal
# send them) or by a signal to the script alone (SIGTERM from kill or a
# supervisor, or any of them): the build gets the stop once, the script
# ends only once the build and what runs under it (the compilers, each in
# a process group of its own) have ended, with 128 + the signal, and starts
# no program. A SIGQUIT reaches the build as SIGTERM, which ninja takes to
# end its compilers. A script started with SIGINT and SIGQUIT ignored, as
# a shell script starts its background jobs, takes them all the same. A
# stop during the package install,
# which stays in the terminal's process group (the package manager may ask
# for a password there), reaches it from the terminal, and one sent to the
# script alone is taken when the install has ended: the script does not end
# before it, and builds nothing. The build is a stand-in for cmake
# that, as cmake does, ends at once on a stop, for the ninja it runs,
# which takes SIGINT, SIGTERM and SIGHUP (and a SIGQUIT ends it at once)
# and on a stop ends its compiler's process group with it, then takes a
# moment to end itself, and for that compiler.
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
    my ($handler, @signals) = @_;
    for my $signal (@signals) {
        next if defined $SIG{$signal} && $SIG{$signal} eq 'IGNORE';
        $SIG{$signal} = sub { $handler->($signal) };
    }
}
pipe(my $ready, my $said) or die;
my $ninja = fork() // die;
if ($ninja == 0) {
    close $ready;
    my $first = '';
    # a signal ninja takes is at its default in the compiler, an ignored one stays ignored
    my $compiler = fork() // die;
    if ($compiler == 0) {
        setpgrp(0, 0);
        for my $signal (qw(HUP INT TERM)) { $SIG{$signal} = 'DEFAULT' unless ($SIG{$signal} // '') eq 'IGNORE'; }
        select(undef, undef, undef, 0.1) for 1 .. 600; # a guard ends a compiler nobody ends
        exit 1;
    }
    setpgrp($compiler, $compiler);
    on_stops(sub { note("ninja $_[0]"); $first ||= $_[0]; }, qw(HUP INT TERM));
    print $said "$compiler\n";
    close $said;
    for (1 .. 6000) { last if $first; select(undef, undef, undef, 0.1); }
    kill($first, -$compiler) if $first;
    select(undef, undef, undef, 1.5); # what it runs ends; a second stop sent with it had time to come
    exit 1;
}
close $said;
on_stops(sub { note("cmake $_[0]"); exit 1; }, qw(HUP INT QUIT TERM));
my $compiler = <$ready>;
chomp $compiler;
open(my $pids, '>', "$folder/build-pids") or die;
print $pids "$$ $ninja $compiler\n";
close $pids;
$| = 1;
print "[1/2] Building CXX object velumo/core/Log.cpp.o\n";
waitpid($ninja, 0); # a guard ends a build nobody stops
exit 1;
STANDIN
# the package installer waits for the row's go (a guard ends the wait) and
# says when it has ended of itself
cat >"$work/scripts/install-deps" <<'STANDIN'
#!/bin/sh
echo "$$" >"$STAND_IN_FOLDER/install-pid"
i=0
while [ ! -e "$STAND_IN_FOLDER/go" ] && [ "$i" -lt 1200 ]; do sleep 0.1; i=$((i + 1)); done
: >"$STAND_IN_FOLDER/install-done"
STANDIN
printf '#!/bin/sh\n: >"$STAND_IN_FOLDER/program-ran"\n' >"$work/build/tarnwick/tarnwick"
chmod +x "$work/bin/cmake" "$work/scripts/install-deps" "$work/build/tarnwick/tarnwick"

# a process is known by its pid and its start time: a busy machine soon
# gives an ended one's pid to another
start_time() { cut -d ' ' -f 22 "/proc/$1/stat" 2>/dev/null || :; }
# runs PID START-TIME: whether that process still runs (a zombie waiting for its reaper does not)
runs() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$(cut -d ' ' -f 22 <<<"$stat")" = "$2" ] && [ "$(cut -d ' ' -f 3 <<<"$stat")" != Z ]
}
# waits for FILE to hold something (a guard, not a measure)
await() {
  for _ in $(seq 1 1200); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# signal, whom it is sent to (the process group or the script), the step it
# comes in, the status, the signal the build gets, the signals the script
# is started with ignored (a shell script's background job: INT,QUIT)
for row in "INT group build 130 INT -" "HUP group build 129 HUP -" "TERM script build 143 TERM -" \
  "INT script build 130 INT -" "HUP script build 129 HUP -" "QUIT script build 131 TERM -" \
  "INT script build 130 INT INT,QUIT" "QUIT script build 131 TERM INT,QUIT" "TERM script build 143 TERM INT,QUIT" \
  "INT group install 130 - -" "TERM script install 143 - -"; do
  read -r signal to step expected passed ignored <<<"$row"
  ignoring=()
  [ "$ignored" = - ] || ignoring=(--ignore-signal="$ignored")
  rm -f "$work/stops" "$work/build-pids" "$work/install-pid" "$work/install-done" "$work/go" \
    "$work/program-ran" "$work/out.txt"
  [ "$step" = install ] || : >"$work/go"
  # a session and process group of its own, with the signals a terminal's
  # foreground job has (a script's background job starts with SIGINT ignored)
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" VELUMO_RUN_BUILD_DIR="$work/build" \
    STAND_IN_FOLDER="$work" env --default-signal=INT,QUIT "${ignoring[@]}" setsid "$work/scripts/run" --help \
    >"$work/out.txt" 2>&1 &
  script_pid=$!
  watched=$([ "$step" = install ] && echo install-pid || echo build-pids)
  if ! await "$work/$watched"; then
    fail "$row: the $step never started: $(cat "$work/out.txt")"
    kill -KILL -- "-$script_pid" 2>/dev/null || :
    : >"$work/go"
    wait "$script_pid" || :
    continue
  fi
  pids=()
  read -r -a pids <"$work/$watched"
  started=()
  for pid in "${pids[@]}"; do started+=("$(start_time "$pid")"); done
  if [ "$to" = group ]; then
    kill -s "$signal" -- "-$script_pid"
  else
    kill -s "$signal" "$script_pid"
  fi
  if [ "$step" = install ]; then
    # the install may ask for a password: a stop sent to the script alone
    # leaves it to its end, and the script waits for it
    sleep 1
    if [ "$to" = script ]; then
      kill -0 "$script_pid" 2>/dev/null || fail "$row: the script ended while the install still ran"
    fi
    : >"$work/go"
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
  names=(cmake ninja compiler)
  [ "$step" = build ] || names=(install-deps)
  for index in "${!pids[@]}"; do
    if runs "${pids[$index]}" "${started[$index]}"; then
      fail "$row: ${names[$index]} still runs after the script ended"
      kill -KILL "${pids[$index]}" 2>/dev/null || :
    fi
  done
  [ "$status" = "$expected" ] || fail "$row: the script ended with status $status, not $expected"
  if [ "$step" = build ]; then
    for part in cmake ninja; do
      [ "$(grep "^$part " "$work/stops" 2>/dev/null)" = "$part $passed" ] ||
        fail "$row: $part got the stops '$(grep "^$part " "$work/stops" 2>/dev/null | tr '\n' ' ')', not one $passed"
    done
  else
    [ ! -e "$work/build-pids" ] || fail "$row: the build started after a stop"
    if [ "$to" = script ]; then
      [ -e "$work/install-done" ] || fail "$row: the install did not run to its end"
    fi
  fi
  [ ! -e "$work/program-ran" ] || fail "$row: the program started after a stop"
done
exit "$failed"
