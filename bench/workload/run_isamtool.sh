#!/bin/sh
# isamtool on large caller databases beside the nearest commands of the
# sqlite3 shell on the same records, in interleaved rounds, with the peak
# memory of each.
#
#   bench/workload/run_isamtool.sh [BUILD_DIR [N ...]]
#
# BUILD_DIR is a Release build with -DHALB_BENCH=ON (default build-bench);
# N defaults to 300000 1000000. ROUNDS (default 5) rounds of each pair, the
# two commands in turn; a row gives the medians and the median of the
# ratios of the rounds. The scratch folder ISAMTOOL_BENCH_DIR (default
# BUILD_DIR/isamtool-bench) holds the databases and ends up with results.md.
#
# The database is built in bulk (workload_make_base: the records without
# keys, then the importer's rebuild), the SQLite peer beside it: the table
# of workload_sqlite with an index for every key. The pairs:
#   check                 PRAGMA integrity_check on the peer
#   stat                  PRAGMA page_count and count(*) on the peer
#   export --format json  sqlite3 -json 'SELECT *' of the exported table
#   export --format sqlite  the same table copied row by row into a new
#                         file by sqlite3 (INSERT ... SELECT with a WHERE,
#                         which keeps SQLite from copying the pages whole)
set -eu

build=${1:-build-bench}
[ $# -gt 0 ] && shift
sizes=${*:-300000 1000000}
rounds=${ROUNDS:-5}
work=${ISAMTOOL_BENCH_DIR:-$build/isamtool-bench}
bin=$(cd "$build" && pwd)
isamtool=$bin/tools/isamtool/isamtool
mkdir -p "$work"
work=$(cd "$work" && pwd)
results=$work/results.md

# "seconds peak_kB" of one run of a command, its output thrown away; the
# wall time from the clock's nanoseconds (time's own has 10 ms steps).
once() {
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >/dev/null 2>&1 </dev/null || true
  end=$(date +%s%N)
  awk -v ns=$((end - start)) '{ printf "%.6f %s\n", ns / 1e9, $1 }' "$work/time.txt"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# pair NAME N SETUP "A" "B": ROUNDS rounds of A then B, SETUP run before each.
pair() {
  name=$1 n=$2 setup=$3 a=$4 b=$5
  : >"$work/rounds.txt"
  i=0
  while [ "$i" -lt "$rounds" ]; do
    sh -c "$setup"
    ra=$(once sh -c "exec $a")
    sh -c "$setup"
    rb=$(once sh -c "exec $b")
    echo "$ra $rb" >>"$work/rounds.txt"
    i=$((i + 1))
  done
  ta=$(awk '{ print $1 }' "$work/rounds.txt" | median)
  tb=$(awk '{ print $3 }' "$work/rounds.txt" | median)
  ma=$(awk '{ print $2 }' "$work/rounds.txt" | median)
  mb=$(awk '{ print $4 }' "$work/rounds.txt" | median)
  r=$(awk '{ if ($3 > 0) print $1 / $3 }' "$work/rounds.txt" | median)
  lo=$(awk '{ if ($3 > 0) print $1 / $3 }' "$work/rounds.txt" | sort -g | head -n 1)
  hi=$(awk '{ if ($3 > 0) print $1 / $3 }' "$work/rounds.txt" | sort -g | tail -n 1)
  printf '| %s | %s | %.4f | %.4f | %.2f (%.2f to %.2f) | %.1f | %.1f |\n' "$name" "$n" "$ta" "$tb" \
    "$r" "$lo" "$hi" "$(echo "$ma" | awk '{ print $1 / 1024 }')" \
    "$(echo "$mb" | awk '{ print $1 / 1024 }')" >>"$work/rows.md"
}

: >"$work/rows.md"
for n in $sizes; do
  dir=$work/callers-$n
  if [ ! -f "$dir/USRSFIL.DAT" ]; then
    echo "building $n callers" >&2
    rm -rf "$dir" && mkdir -p "$dir"
    "$bin/bench/workload/workload_make_lists" callers "$n" "$dir/CALLERS.LST"
    (cd "$dir" && "$bin/bench/workload/workload_make_base" callers CALLERS.LST peer.db >&2)
    rm -f "$dir/CALLERS.LST"
    (cd "$dir" && "$isamtool" export callers --format sqlite --output callers.db)
  fi
  echo "running $n callers" >&2
  cd "$dir"
  schema=$(sqlite3 callers.db .schema)
  pair check "$n" true "$isamtool check USRSFIL" "sqlite3 peer.db 'PRAGMA integrity_check'"
  pair stat "$n" true "$isamtool stat USRSFIL" \
    "sqlite3 peer.db 'PRAGMA page_count; SELECT count(*) FROM t'"
  pair "export json" "$n" true "$isamtool export callers --format json" \
    "sqlite3 -json callers.db 'SELECT * FROM callers'"
  pair "export sqlite" "$n" "rm -f out.db copy.db" \
    "$isamtool export callers --format sqlite --output out.db" \
    "sqlite3 copy.db \"$schema; ATTACH 'callers.db' AS s; INSERT INTO callers SELECT * FROM s.callers WHERE record > 0;\""
  rm -f out.db copy.db
  cd - >/dev/null
done

{
  echo "| run | callers | isamtool s | sqlite3 s | ratio, median (range) of $rounds rounds | isamtool peak MB | sqlite3 peak MB |"
  echo "|---|---|---|---|---|---|---|"
  cat "$work/rows.md"
} >"$results"
cat "$results"
