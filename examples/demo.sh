#!/usr/bin/env bash
# Runs the suite's main job on the sample installation, in a scratch folder.
# Usage: examples/demo.sh <build folder>
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
case "$build" in /*) ;; *) build="$top/$build" ;; esac
bin="$build/prefix/bin"
scratch="$top/scratch/demo"

rm -rf "$scratch"
mkdir -p "$scratch"
cp "$here"/corventa/* "$scratch"/
cd "$scratch"

# Runs a program in the current folder without a controlling terminal
# (setsid), so that its screen text goes to the log file rather than into
# the middle of this output, and tells its exit code; a code other than 0
# then ends the demo.
run_logged() {
  local log=$1
  shift
  local rc=0
  setsid -w "$@" </dev/null >"$log" || rc=$?
  echo "exit code $rc"
  return "$rc"
}

echo "== CFGDUMP: CORVENTA.CNF -> CALLERS.LST (in $scratch)"
run_logged cfgdump.log "$bin/cfgdump"
echo "== CALLERS.LST (first block)"
sed -n '1,37p' CALLERS.LST | tr -d '\r'
echo "== $(grep -c '^BEGIN-CALLER' CALLERS.LST) caller blocks written"

legacy="$scratch/legacy"
mkdir -p "$legacy"
cp "$here"/legacy/CORVENTA.CNF "$here"/legacy/CORVUSRS.DAT "$legacy"/
echo "== ROSTDUMP: CORVUSRS.DAT with CORVENTA.CNF -> CALLERS.LST (in $legacy)"
(cd "$legacy" && run_logged rostdump.log "$bin/rostdump")
echo "== $(grep -c '^BEGIN-CALLER' "$legacy/CALLERS.LST") caller blocks written:" \
  $(grep '^BEGIN-CALLER' "$legacy/CALLERS.LST" | tr -d '\r')

# ROSTLOAD loads each list into the caller database USRSFIL; with an
# argument it writes its screen text to standard output, kept as a log.
load_callers() {
  local folder=$1
  echo "== ROSTLOAD: CALLERS.LST -> USRSFIL (in $folder)"
  local rc=0
  (cd "$folder" && "$bin/rostload" log </dev/null >rostload.log) || rc=$?
  echo "exit code $rc"
  (cd "$folder" && ls -l USRSFIL.* | awk '{print "   " $5 "\t" $NF}')
  # Record n of USRSFIL.DAT lies at n * 312; its name field at offset 35.
  local size records n
  size=$(stat -c %s "$folder/USRSFIL.DAT")
  records=$((size / 312 - 1))
  echo "== $records records in USRSFIL.DAT, by name:"
  for ((n = 1; n <= records; n++)); do
    echo "   $n: $(dd if="$folder/USRSFIL.DAT" bs=1 skip=$((n * 312 + 36)) count=25 2>/dev/null)"
  done
  echo "== the last progress line of rostload.log:"
  grep 'Working on key' "$folder/rostload.log" | tail -n 1 | sed 's/^/   /'
}
load_callers "$scratch"
load_callers "$legacy"

# POSTLOAD loads the sample messages into MAILFIL; its screen text goes to
# postload.log.
cp "$here"/messages/MESSAGES.LST "$scratch"/
echo "== POSTLOAD: MESSAGES.LST -> MAILFIL (in $scratch)"
(cd "$scratch" && run_logged postload.log "$bin/postload")
echo "== $(($(stat -c %s "$scratch/MAILFIL.DAT") / 2170 - 1)) messages in MAILFIL.DAT"

# ISAMTOOL checks both databases from their files alone, shows their figures
# and exports the callers to CSV for a spreadsheet.
cd "$scratch"
echo "== ISAMTOOL: check and stat of USRSFIL and MAILFIL (in $scratch)"
"$bin/isamtool" check USRSFIL
"$bin/isamtool" check MAILFIL
"$bin/isamtool" check legacy/USRSFIL
"$bin/isamtool" stat USRSFIL
"$bin/isamtool" stat MAILFIL
"$bin/isamtool" export callers --format csv --output callers.csv
echo "== ISAMTOOL: callers.csv, $(($(wc -l <callers.csv) - 1)) callers:"
cut -d, -f1,16,17 callers.csv | sed 's/^/   /'

# ISAMTOOL rebuilds the caller database as the importers do at the end of
# a run, without a list, and takes a checked copy of both databases, the
# way a backup is made while the host may be working on them.
echo "== ISAMTOOL: repair of USRSFIL, then a copy of both databases into backup/"
"$bin/isamtool" repair USRSFIL
mkdir -p backup
"$bin/isamtool" copy backup
ls -l backup | awk 'NR > 1 {print "   " $1 "\t" $5 "\t" $NF}'
