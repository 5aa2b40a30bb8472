#!/bin/sh
# scripts/include-graph on small trees: a circle between two folders of
# isam/ is found and fails the check, the same folders without it are
# drawn on their floors, and the source tree itself has no circle.
# usage: include_graph_test.sh <source tree> circle|layers|tree
set -eu
source_dir=$1
graph="$source_dir/scripts/include-graph"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# isam/low/base.h below isam/high/top.cpp, which also includes the interface.
mkdir -p "$work/isam/low" "$work/isam/high"
echo '#include "isam/isam.h"' >"$work/isam/low/base.h"
printf '#include "isam/high/top.h"\n#include "isam/low/base.h"\n' >"$work/isam/high/top.cpp"
: >"$work/isam/high/top.h"
: >"$work/isam/isam.h"

fail() {
  echo "include-graph: $1" >&2
  echo "$out" >&2
  exit 1
}

case "$2" in
  circle)
    echo '#include "isam/high/top.h"' >>"$work/isam/low/base.h"
    status=0
    out=$("$graph" --check "$work") || status=$?
    [ "$status" = 1 ] || fail "exit $status for a circle, not 1"
    [ "$out" = "folders in a circle: high, low" ] || fail "the circle not named"
    ;;
  layers)
    status=0
    out=$("$graph" "$work") || status=$?
    [ "$status" = 0 ] || fail "exit $status without a circle, not 0"
    expected='folders of isam/ (-> folders included, include lines): 3 on 3 floors
  floor 2
    high -> low 1
  floor 1
    low -> isam 1
  floor 0
    isam
no circle'
    [ "$out" = "$expected" ] || fail "the floors drawn wrong"
    ;;
  tree)
    status=0
    out=$("$graph" --check "$source_dir") || status=$?
    [ "$status" = 0 ] || fail "the engine's folders include each other in a circle"
    ;;
esac
