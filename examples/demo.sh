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

echo "== CFGDUMP: CORVENTA.CNF -> CALLERS.LST (in $scratch)"
"$bin/cfgdump" </dev/null >cfgdump.log
echo "exit code $?"
echo "== CALLERS.LST (first block)"
sed -n '1,37p' CALLERS.LST | tr -d '\r'
echo "== $(grep -c '^BEGIN-CALLER' CALLERS.LST) caller blocks written"

legacy="$scratch/legacy"
mkdir -p "$legacy"
cp "$here"/legacy/CORVENTA.CNF "$here"/legacy/CORVUSRS.DAT "$legacy"/
echo "== ROSTDUMP: CORVUSRS.DAT with CORVENTA.CNF -> CALLERS.LST (in $legacy)"
(cd "$legacy" && "$bin/rostdump" </dev/null >rostdump.log)
echo "exit code $?"
echo "== $(grep -c '^BEGIN-CALLER' "$legacy/CALLERS.LST") caller blocks written:" \
  $(grep '^BEGIN-CALLER' "$legacy/CALLERS.LST" | tr -d '\r')
