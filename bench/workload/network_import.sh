#!/bin/sh
# The networked import (network type 2, one station) in a folder: its wall
# time, its commits (fsync calls) per block and the cost of one append and
# its fsync there, for a folder on a local disk beside one on a network
# file system's mount.
#
#   bench/workload/network_import.sh BUILD_DIR FOLDER [N]     (N: 1000)
#
# BUILD_DIR is a build with -DHALB_BENCH=ON. The GlusterFS mount of
# tests/netfs/two_machines.sh, by hand:
#   tests/netfs/two_machines.sh build-bench sh -c \
#     'bench/workload/network_import.sh build-bench "${HALB_NETFS_SHARED%%:*}"'
set -eu

bin=$(cd "$1" && pwd)
folder=$2
n=${3:-1000}
tools=$bin/bench/workload
work=$folder/network-import.$$
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# Seconds of wall time of a command, its output thrown away.
timed() {
  /usr/bin/time -f "%e" -o "$work/time.txt" setsid -w "$@" >/dev/null 2>&1 </dev/null
  cat "$work/time.txt"
}
fsyncs() {
  strace -f -c -e trace=fsync,fdatasync -o "$work/strace.txt" setsid -w "$@" \
    >/dev/null 2>&1 </dev/null
  awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' "$work/strace.txt"
}

probe_us=$("$tools/workload_fsync" "$work/probe.bin" 1000 312 | sed 's/fsync_us=//')
for kind in callers messages; do
  if [ "$kind" = callers ]; then prog=rostload args=- list=CALLERS.LST; else prog=postload args= list=MESSAGES.LST; fi
  for run in time count; do
    mkdir -p "$work/$kind-$run"
    "$tools/workload_make_lists" "$kind" "$n" "$work/$kind-$run/$list"
  done
  export HALB_NETTYPE=2 HALB_STATION=1
  wall=$(cd "$work/$kind-time" && timed "$bin/tools/$prog/$prog" $args)
  count=$(cd "$work/$kind-count" && fsyncs "$bin/tools/$prog/$prog" $args)
  unset HALB_NETTYPE HALB_STATION
  awk -v k="$kind" -v n="$n" -v w="$wall" -v c="$count" -v us="$probe_us" 'BEGIN {
    printf "| %s | %d | %.2f | %d | %.2f | %s |\n", k, n, w, c, c / n, us }'
done
