#!/bin/sh
# scripts/check-layers on a small tree: a program that includes only the
# engine's public headers passes; one that includes an engine header
# beyond them fails, named with the header.
# usage: check_layers_test.sh <source tree> public|internal
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/platform" "$work/text" "$work/common" "$work/isam/dos" "$work/isam/files" "$work/tools/prog"
cp "$source_dir/scripts/check-layers" "$source_dir/scripts/include-graph" "$work/scripts/"
: >"$work/isam/isam.h"
: >"$work/isam/dos/status.h"
echo '#include "isam/dos/status.h"' >"$work/isam/files/isam_files.h"
printf '#include "isam/isam.h"\n#include "isam/files/isam_files.h"\n' >"$work/tools/prog/main.cpp"

case "$2" in
  public)
    out=$(sh "$work/scripts/check-layers") || {
      echo "check-layers refused the public headers: $out" >&2
      exit 1
    }
    ;;
  internal)
    echo '#include "isam/dos/status.h"' >>"$work/tools/prog/main.cpp"
    status=0
    out=$(sh "$work/scripts/check-layers") || status=$?
    [ "$status" = 1 ] || { echo "exit $status for an engine header, not 1" >&2; exit 1; }
    echo "$out" | grep -q "tools/prog/main.cpp: includes isam/dos/status.h" || {
      echo "the refusal does not name the header: $out" >&2
      exit 1
    }
    ;;
esac
