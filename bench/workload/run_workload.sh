#!/bin/sh
# The importers beside SQLite on the same lists, in one run on one disk.
#
#   bench/workload/run_workload.sh [BUILD_DIR [N ...]]
#
# BUILD_DIR is a Release build with -DHALB_BENCH=ON (default build-bench);
# N defaults to 1000 10000 100000. The scratch folder WORKLOAD_DIR (default
# BUILD_DIR/workload) holds the lists and databases and ends up with
# results.md, the tables printed here. The disk floor of a row is N times
# one append of 312 bytes and its fsync, measured just before the row. fsync calls are counted with strace
# in a second run of each program, up to N = FSYNC_COUNT_MAX (default
# 10000; the count per block does not depend on N). The importer's final
# rebuild, as the importer runs it (its output to a file), and SQLite's
# index phase alone on the database of its WAL run are timed in ROUNDS
# interleaved rounds (default 5), the ratio taken round by round. The
# networked import is the importer as station 1 of network type 2.
set -eu

build=${1:-build-bench}
[ $# -gt 0 ] && shift
sizes=${*:-1000 10000 100000}
work=${WORKLOAD_DIR:-$build/workload}
count_max=${FSYNC_COUNT_MAX:-10000}
rounds=${ROUNDS:-5}
bin=$(cd "$build" && pwd)
tools=$bin/bench/workload
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
results=$work/results.md

# Seconds of wall and CPU (user + system) of a command without a terminal,
# its output in a file: "wall cpu".
timed() {
  log=$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" setsid -w "$@" >"$log" 2>&1 </dev/null
  awk '{ printf "%.3f %.3f", $1, $2 + $3 }' "$work/time.txt"
}

# fsync and fdatasync calls of a command.
fsyncs() {
  strace -f -c -e trace=fsync,fdatasync -o "$work/strace.txt" setsid -w "$@" \
    >/dev/null 2>&1 </dev/null
  awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' "$work/strace.txt"
}

field() { # field NAME LINE: the value of NAME=value in LINE
  echo "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The final rebuild of the importer's database in DIR/engine against
# SQLite's index phase on DIR/wal.db, in interleaved rounds: the medians
# "rebuild_s sqlite_s ratio", the ratio the median of the rounds' ratios.
rebuild_rounds() { # rebuild_rounds callers|messages DIR
  : >"$work/rounds.txt"
  i=0
  while [ "$i" -lt "$rounds" ]; do
    r=$(cd "$2/engine" && setsid -w "$tools/workload_final_rebuild_$1" 2>&1 >"$2/final.log" </dev/null |
      sed -n 's/^wall_s=\([0-9.]*\).*/\1/p')
    s=$(field index_s "$("$tools/workload_sqlite" "$1" - "$2/wal.db" index)")
    echo "$r $s $(ratio "$r" "$s")" >>"$work/rounds.txt"
    i=$((i + 1))
  done
  echo "$(cut -d' ' -f1 "$work/rounds.txt" | median) $(cut -d' ' -f2 "$work/rounds.txt" | median) $(cut -d' ' -f3 "$work/rounds.txt" | median)"
}

# One append of 312 bytes and its fsync, in microseconds: the mean of 1,000.
probe() { "$tools/workload_fsync" "$work/probe.bin" 1000 312 | sed 's/fsync_us=//'; }

run_kind() { # run_kind callers|messages N
  kind=$1 n=$2
  if [ "$kind" = callers ]; then prog=rostload args=- list=CALLERS.LST; else prog=postload args= list=MESSAGES.LST; fi
  dir=$work/$kind-$n
  mkdir -p "$dir"
  "$tools/workload_make_lists" "$kind" "$n" "$dir/$list"
  mkdir -p "$dir/engine" "$dir/count" "$dir/net" "$dir/netcount"
  for d in engine count net netcount; do cp "$dir/$list" "$dir/$d/"; done
  probe_us=$(probe)
  engine=$(cd "$dir/engine" && timed "$dir/$prog.log" "$bin/tools/$prog/$prog" $args)
  phases=$(cd "$dir/engine" && "$tools/workload_rebuild" "$kind")
  wal=$("$tools/workload_sqlite" "$kind" "$dir/$list" "$dir/wal.db" wal | tail -n 1)
  journal=$("$tools/workload_sqlite" "$kind" "$dir/$list" "$dir/journal.db" journal | tail -n 1)
  final=$(rebuild_rounds "$kind" "$dir")
  net=$(cd "$dir/net" && timed "$dir/$prog-net.log" env HALB_NETTYPE=2 HALB_STATION=1 "$bin/tools/$prog/$prog" $args)
  if [ "$n" -le "$count_max" ]; then
    f_net=$(cd "$dir/netcount" && fsyncs env HALB_NETTYPE=2 HALB_STATION=1 "$bin/tools/$prog/$prog" $args)
    f_engine=$(cd "$dir/count" && fsyncs "$bin/tools/$prog/$prog" $args)
    f_wal=$(fsyncs "$tools/workload_sqlite" "$kind" "$dir/$list" "$dir/wal2.db" wal)
    f_journal=$(fsyncs "$tools/workload_sqlite" "$kind" "$dir/$list" "$dir/journal2.db" journal)
  else
    f_engine=- f_wal=- f_journal=- f_net=-
  fi
  per() { [ "$1" = - ] && echo - || awk -v a="$1" -v n="$n" 'BEGIN { printf "%.2f", a / n }'; }
  e_wall=${engine% *} e_cpu=${engine#* }
  w_wall=$(field wall_s "$wal") j_wall=$(field wall_s "$journal")
  floor=$(awk -v n="$n" -v us="$probe_us" 'BEGIN { printf "%.3f", n * us / 1e6 }')
  echo "| $kind | $n | $e_wall / $e_cpu | $w_wall / $(field cpu_s "$wal") | $j_wall / $(field cpu_s "$journal") | $(ratio "$e_wall" "$w_wall") | $(ratio "$e_wall" "$j_wall") | $probe_us | $floor | $(ratio "$e_wall" "$floor") | $(per "$f_engine") | $(per "$f_wal") | $(per "$f_journal") |" >>"$work/import.rows"
  keys=$(echo "$phases" | tr ' ' '\n' | sed -n 's/^key[0-9]*_s=//p' |
    awk '{ s += $1; l = l (NR > 1 ? " + " : "") $1 } END { printf "%.4f (%s)", s, l }')
  r_index=$(field index_s "$phases") s_index=$(field index_s "$wal")
  echo "| $kind | $n | $(field copy_s "$phases") | $(field sync_s "$phases") | $keys | $(field close_s "$phases") | $r_index | $(field wall_s "$phases") | $(field dedup_s "$wal") | $s_index | $(ratio "$r_index" "$s_index") |" >>"$work/rebuild.rows"
  echo "$kind $n $e_wall $r_index $(field wall_s "$phases") $w_wall $s_index" >>"$work/growth.rows"
  f_r=${final% * *} f_s=${final#* } f_s=${f_s% *} f_q=${final##* }
  import_s=$(awk -v a="$e_wall" -v b="$f_r" 'BEGIN { printf "%.3f", a - b }')
  echo "| $kind | $n | $f_r | $f_s | $f_q | $import_s | $floor | $(ratio "$import_s" "$floor") | ${net% *} | $(ratio "${net% *}" "$e_wall") | $(per "$f_net") |" >>"$work/final.rows"
}

for n in $sizes; do
  for kind in callers messages; do
    echo "running $kind at N = $n" >&2
    run_kind "$kind" "$n"
  done
done

{
  echo "| workload | N | importer wall / CPU s | SQLite WAL wall / CPU s | SQLite journal wall / CPU s | ratio vs WAL | ratio vs journal | append+fsync µs | disk floor s | ratio vs floor | fsync/block importer | fsync/block WAL | fsync/block journal |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
  cat "$work/import.rows"
  echo
  echo "| workload | N | rebuild copy s | sync s | keys s (each key) | close s | rebuild index phase s | rebuild wall s | SQLite dedup s | SQLite index phase s | index ratio |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  cat "$work/rebuild.rows"
  echo
  echo "| workload | N | final rebuild s | SQLite index phase s | ratio (median of $rounds rounds) | import phase s | disk floor s | import phase vs floor | networked import wall s | networked / alone | fsync/block networked |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  cat "$work/final.rows"
  echo
  echo "Growth from the previous N (x10): a figure growing as N log N grows about 11.2 to 12.5 times."
  echo
  echo "| workload | N | importer wall | rebuild index phase | rebuild wall | SQLite WAL wall | SQLite index phase |"
  echo "|---|---|---|---|---|---|---|"
  awk '{ key = $1; if (key in last) { split(last[key], p, " ");
           printf "| %s | %s | %.1fx | %.1fx | %.1fx | %.1fx | %.1fx |\n", $1, $2, $3 / p[3], $4 / p[4], $5 / p[5], $6 / p[6], $7 / p[7] }
         last[key] = $0 }' "$work/growth.rows"
} >"$results"
cat "$results"
