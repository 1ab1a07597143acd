#!/usr/bin/env bash
# scripts/install-deps installs exactly the packages of its list that are
# not installed (one never installed, one removed with its configuration
# kept, one the package database does not know), in the list's order, and
# nothing when all are there; it asks the package database once for the
# whole list, whatever the list holds, so that a warm run costs one query.
# dpkg-query, apt-get, sudo and locale are stand-ins: dpkg-query answers
# from a table (its fields, in the order a format names them), apt-get
# writes down what it was asked to do.
# Arguments: the source folder.
set -euo pipefail
root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'STANDIN'
#!/usr/bin/perl
# -W [-f=FORMAT | --showformat=FORMAT] NAME...: a line for each installed
# or once-installed package the names match, by name; a name no package has
# is said on standard error and ends with status 1, as dpkg-query does.
use strict;
use warnings;
my $folder = $ENV{STAND_IN_FOLDER};
open(my $calls, '>>', "$folder/dpkg-query-calls") or die;
print $calls "@ARGV\n";
close $calls;
my %status;
open(my $table, '<', "$folder/installed") or die;
while (<$table>) { chomp; my ($name, $state) = split / /, $_, 2; $status{$name} = $state; }
my $format = "\${binary:Package}\t\${Status}\t\${Version}\n";
my @names;
for my $arg (@ARGV) {
    if ($arg eq '-W' || $arg eq '--show') { next; }
    if ($arg =~ /^(?:-f=|--showformat=)(.*)$/s) { $format = $1; next; }
    die "stand-in dpkg-query: $arg" if $arg =~ /^-/;
    push @names, $arg;
}
my $missing = 0;
for my $name (sort keys %{{ map { $_ => 1 } @names }}) {
    unless (exists $status{$name}) {
        print STDERR "dpkg-query: no packages found matching $name\n";
        $missing = 1;
        next;
    }
    my $line = $format;
    $line =~ s/\\n/\n/g;
    $line =~ s/\\t/\t/g;
    $line =~ s/\$\{(Package|binary:Package)\}/$name/g;
    $line =~ s/\$\{Status\}/$status{$name}/g;
    die "stand-in dpkg-query: a field it does not know in $format" if $line =~ /\$\{/;
    print $line;
}
exit $missing;
STANDIN
printf '#!/bin/sh\necho "$*" >>"$STAND_IN_FOLDER/apt-get-calls"\n' >"$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\necho C\necho de_DE.utf8\n' >"$work/bin/locale"
chmod +x "$work/bin/"*

# the list of packages, as the script holds it
mapfile -t packages < <(sed -n '/^PACKAGES=(/,/^)/p' "$root/scripts/install-deps" | sed -e '1d' -e '$d' -e 's/#.*//' |
  tr ' ' '\n' | grep -v '^$')
[ "${#packages[@]}" -gt 10 ] || { echo "FAILED: the list of packages was not found"; exit 1; }
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# the row, and the packages it leaves out of the database or in another state
last=$((${#packages[@]} - 1))
never=${packages[1]}
removed=${packages[$((last / 2))]}
unknown=${packages[$last]}
for row in all-installed three-missing; do
  rm -f "$work/dpkg-query-calls" "$work/apt-get-calls"
  : >"$work/installed"
  expected=()
  for package in "${packages[@]}"; do
    if [ "$row" = three-missing ] && [ "$package" = "$never" ]; then
      echo "$package unknown ok not-installed" >>"$work/installed"
      expected+=("$package")
    elif [ "$row" = three-missing ] && [ "$package" = "$removed" ]; then
      echo "$package deinstall ok config-files" >>"$work/installed"
      expected+=("$package")
    elif [ "$row" = three-missing ] && [ "$package" = "$unknown" ]; then
      expected+=("$package")
    else
      echo "$package install ok installed" >>"$work/installed"
    fi
  done
  status=0
  out=$(env PATH="$work/bin:$PATH" STAND_IN_FOLDER="$work" bash "$root/scripts/install-deps" 2>&1) || status=$?
  echo "--- $row"
  echo "$out"
  [ "$status" = 0 ] || fail "$row: install-deps ended with status $status"
  calls=$(wc -l <"$work/dpkg-query-calls")
  [ "$calls" = 1 ] || fail "$row: the package database was asked $calls times, not once"
  if [ "$row" = all-installed ]; then
    [ -z "$out" ] || fail "$row: install-deps said something with every package there: $out"
    [ ! -e "$work/apt-get-calls" ] || fail "$row: apt-get ran with every package there: $(cat "$work/apt-get-calls")"
  else
    [ "$out" = "install-deps: installing ${expected[*]}" ] || fail "$row: not the line naming the missing packages: $out"
    grep -q -- "^install -y -qq --no-install-recommends ${expected[*]}\$" "$work/apt-get-calls" 2>/dev/null ||
      fail "$row: apt-get was not asked for exactly the missing packages: $(cat "$work/apt-get-calls" 2>/dev/null)"
  fi
done
exit "$failed"
