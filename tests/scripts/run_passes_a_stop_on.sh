#!/usr/bin/env bash
# scripts/run without a display, stopped while its program runs: by the
# terminal (SIGINT, SIGHUP to the whole foreground process group, as CTRL+C
# and a closed terminal send them) or by a signal to the script alone
# (SIGTERM from kill or a supervisor). The program gets the stop once, its
# own line about what it left reaches the script's output, the script ends
# with the program's status (128 + the signal), leaves no program running
# and names no picture or sound of the run the stop cut short; an earlier
# run's files stay. The package installer, cmake, Xvfb and the program are
# stand-ins in a scratch copy of the script's folder; the program ends on a
# stop as the real one does, with one line and the shells' status.
# Arguments: the source folder.
set -euo pipefail
root=$1
source "$(dirname "${BASH_SOURCE[0]}")/run_scratch.sh"
make_run_scratch "$root" run-stop
stand_in_xvfb
cat >"$work/build/tarnwick/tarnwick" <<'PROGRAM'
#!/usr/bin/perl
# Each stop it gets is written down, every delivery (a shell would run its
# trap once for two); a signal it was started with ignored stays ignored, as
# the program's does. The first stop ends it, once a second sent with it
# had time to come.
use strict;
use warnings;
my $folder = $ENV{STAND_IN_FOLDER};
my $first  = '';
for my $signal (qw(HUP INT QUIT TERM)) {
    next if defined $SIG{$signal} && $SIG{$signal} eq 'IGNORE';
    $SIG{$signal} = sub {
        open(my $stops, '>>', "$folder/stops") or die;
        print $stops "$signal\n";
        close $stops;
        $first ||= $signal;
    };
}
sub write_file { open(my $f, '>', $_[0]) or die; print $f $_[1]; close $f; }
write_file("$folder/pid", "$$\n");
write_file($ENV{TARNWICK_SCREENSHOT}, 'picture');
write_file($ENV{SDL_DISKAUDIOFILE}, 'sound');
$| = 1;
print "sanitized sample rate for input/output : 44100\nrunning\n";
select(undef, undef, undef, 0.1) until $first;
select(undef, undef, undef, 0.5);
print STDERR "stopped ( SIG$first ): nothing was unsaved\n";
exit({HUP => 129, INT => 130, QUIT => 131, TERM => 143}->{$first});
PROGRAM
chmod +x "$work/build/tarnwick/tarnwick"

screenshot="$work/build/tarnwick-demo.png"
audio="$work/build/tarnwick-demo-audio.raw"

# signal, whom it is sent to (the process group or the script), the status
for row in "INT group 130" "HUP group 129" "TERM script 143" "INT script 130"; do
  read -r signal to expected <<<"$row"
  printf 'old picture' >"$screenshot"
  printf 'old sound' >"$audio"
  rm -f "$work/stops" "$work/pid" "$work/out.txt"
  # a session and process group of its own, with the signals a terminal's
  # foreground job has (a script's background job starts with SIGINT ignored)
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" VELUMO_RUN_BUILD_DIR="$work/build" \
    STAND_IN_FOLDER="$work" env --default-signal=INT,QUIT setsid "$work/scripts/run" >"$work/out.txt" 2>&1 &
  script_pid=$!
  for _ in $(seq 1 1200); do
    grep -q '^running$' "$work/out.txt" 2>/dev/null && break
    sleep 0.1
  done
  if ! grep -q '^running$' "$work/out.txt"; then
    fail "$row: the program never said it runs: $(cat "$work/out.txt")"
    kill -KILL -- "-$script_pid" 2>/dev/null || :
    wait "$script_pid" || :
    continue
  fi
  if [ "$to" = group ]; then
    kill -s "$signal" -- "-$script_pid"
  else
    kill -s "$signal" "$script_pid"
  fi
  # a generous guard, not a measure: a script that never ends fails here
  for _ in $(seq 1 1200); do
    kill -0 "$script_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$script_pid" 2>/dev/null; then
    fail "$row: the script still runs two minutes after the stop"
    kill -KILL -- "-$script_pid" 2>/dev/null || :
  fi
  status=0
  wait "$script_pid" || status=$?
  echo "--- $row"
  cat "$work/out.txt"
  program=$(cat "$work/pid")
  if kill -0 "$program" 2>/dev/null; then
    fail "$row: the program still runs after the script ended"
    kill -KILL "$program" 2>/dev/null || :
  fi
  [ "$status" = "$expected" ] || fail "$row: the script ended with status $status, not the program's $expected"
  grep -q "^stopped ( SIG$signal ): nothing was unsaved$" "$work/out.txt" || fail "$row: the program's stop line was lost"
  [ "$(cat "$work/stops" 2>/dev/null)" = "$signal" ] ||
    fail "$row: the program got the stops '$(tr '\n' ' ' <"$work/stops" 2>/dev/null)', not one $signal"
  grep -q "the sound it played is" "$work/out.txt" && fail "$row: a stopped run named its sound"
  grep -q "last frame is" "$work/out.txt" && fail "$row: a stopped run named its picture"
  [ "$(cat "$screenshot")" = "old picture" ] || fail "$row: a stopped run replaced the earlier run's picture"
  [ "$(cat "$audio")" = "old sound" ] || fail "$row: a stopped run replaced the earlier run's sound"
  ls -A "$work/build" | grep -q '^\.' && fail "$row: the run left files of its own: $(ls -A "$work/build")"
done
exit "$failed"
