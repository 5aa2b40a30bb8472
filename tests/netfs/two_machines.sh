#!/usr/bin/env bash
# Stations on two machines through a real network file system: a GlusterFS
# server in one network namespace, two clients in two others, each
# mounting the volumes (the namespaces joined by a bridge in a fourth, all
# made here, with addresses that exist only inside them).
#
#   tests/netfs/two_machines.sh [BUILD_FOLDER [COMMAND...]]   (default: build)
#
# With a COMMAND, that runs instead of steps 2 and 3, with the mounts in
# HALB_NETFS_SHARED="A1:A2" and HALB_NETFS_PLAIN="P1:P2" and the client
# namespaces in HALB_NETFS_CLIENTS="C1 C2" (for measurements by hand).
#
#  1. The volume "shared" with the options a shared database needs (the
#     performance translators off, strict locks; mounts without attribute,
#     entry or negative caching, direct I/O) and the volume "plain" with
#     GlusterFS's defaults, each mounted by both clients.
#  2. isamtool share-check on both machines at once: every property holds
#     on "shared"; on "plain" at least one run finds one that does not.
#  3. Both importers as 2 to 4 stations alternating between the two mounts
#     of "shared", with random kills, each round ended by one clean run and
#     checked by isamtool check and a read-back of every block; and the
#     frozen station of the rebuild with the two stations on different
#     mounts (tests/netfs/netfs_stations_test).
#
# Everything made here goes again at the end, also when a step fails. As
# another user than root, without /dev/fuse, network namespaces or
# GlusterFS, or where glusterd or its FUSE client cannot run (a container
# that refuses them), it says why and ends with exit code 0 (skipped).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
isamtool=$build/tools/isamtool/isamtool
stations_test=$build/tests/netfs/netfs_stations_test

skip() {
  echo "two machines: skipped: $*"
  exit 0
}

[ "$(id -u)" = 0 ] || skip "not root (network namespaces and FUSE mounts need it)"
[ -c /dev/fuse ] || skip "no /dev/fuse"
for command in ip nsenter unshare mountpoint glusterd glusterfs gluster; do
  command -v "$command" >/dev/null ||
    skip "no $command (scripts/bootstrap ci installs glusterfs-server and glusterfs-client)"
done
[ -x "$isamtool" ] && [ -x "$stations_test" ] || {
  echo "two machines: build $build first" >&2
  exit 2
}

tag=halb$$
hub=$tag-hub server=$tag-srv
clients=("$tag-c1" "$tag-c2")
net=10.77.0
work=$(mktemp -d /tmp/halb-netfs.XXXXXX)
made_namespaces=()

# Mounts first, then every process in the namespaces made here (glusterd,
# the bricks, the clients), then the namespaces; the folder only once
# nothing is mounted on it.
teardown() {
  set +e
  for mount in "$work"/a1 "$work"/a2 "$work"/p1 "$work"/p2; do
    mountpoint -q "$mount" && umount "$mount"
  done
  for ns in "${made_namespaces[@]}"; do
    pids=$(ip netns pids "$ns" 2>/dev/null)
    [ -n "$pids" ] && kill $pids 2>/dev/null
  done
  sleep 1
  for ns in "${made_namespaces[@]}"; do
    pids=$(ip netns pids "$ns" 2>/dev/null)
    [ -n "$pids" ] && kill -9 $pids 2>/dev/null
    ip netns delete "$ns"
  done
  for mount in "$work"/a1 "$work"/a2 "$work"/p1 "$work"/p2; do
    mountpoint -q "$mount" && umount -l "$mount"
  done
  mountpoint -q "$work"/a1 || mountpoint -q "$work"/p1 || rm -rf "$work"
}
trap teardown EXIT

for ns in "$hub" "$server" "${clients[@]}"; do
  ip netns add "$ns" 2>/dev/null || skip "network namespaces cannot be made here"
  made_namespaces+=("$ns")
  ip -n "$ns" link set lo up
done

# 1. The network: host 1 the server, hosts 2 and 3 the clients.
ip -n "$hub" link add br0 type bridge
ip -n "$hub" link set br0 up
host=1
for ns in "$server" "${clients[@]}"; do
  ip link add eth0 netns "$ns" type veth peer name "port$host" netns "$hub"
  ip -n "$hub" link set "port$host" master br0 up
  ip -n "$ns" addr add "$net.$host/24" dev eth0
  ip -n "$ns" link set eth0 up
  host=$((host + 1))
done

# The server keeps its state, sockets and logs under $work.
mkdir -p "$work"/glusterd "$work"/run "$work"/log "$work"/brick-shared "$work"/brick-plain
cat >"$work"/glusterd.vol <<EOF
volume management
    type mgmt/glusterd
    option working-directory $work/glusterd
    option run-directory $work/run
    option glusterd-sockfile $work/glusterd.socket
    option transport-type socket
    option transport.address-family inet
    option transport.socket.listen-port 24007
    option ping-timeout 0
    option event-threads 1
end-volume
EOF
# The bricks' logs and sockets go where GlusterFS puts them, which the
# server's own mount namespace lays over with folders of $work.
mkdir -p "$work"/var-log "$work"/var-run
nsenter --net="/var/run/netns/$server" unshare --mount --propagation private sh -c '
  mount --bind "$1"/var-log /var/log/glusterfs && mount --bind "$1"/var-run /var/run/gluster &&
  exec glusterd -f "$1"/glusterd.vol -p "$1"/run/glusterd.pid -l "$1"/log/glusterd.log' \
  sh "$work"
cli() {
  gluster --mode=script --glusterd-sock="$work"/glusterd.socket \
    --log-file="$work"/log/cli.log "$@" >/dev/null
}
answered=
for try in $(seq 50); do
  cli volume list 2>/dev/null && answered=yes && break
  sleep 0.2
done
if [ -z "$answered" ]; then
  tail -n 20 "$work"/log/glusterd.log 2>/dev/null
  skip "glusterd does not run here"
fi

cli volume create shared "$net.1:$work/brick-shared" force
for translator in write-behind read-ahead io-cache quick-read open-behind stat-prefetch \
  readdir-ahead nl-cache; do
  cli volume set shared "performance.$translator" off
done
cli volume set shared client.strict-locks on
cli volume create plain "$net.1:$work/brick-plain" force
cli volume start shared
cli volume start plain

# mount VOLUME CLIENT MOUNT_POINT [OPTIONS...]
mount_volume() {
  local volume=$1 client=$2 point=$3
  shift 3
  mkdir -p "$point"
  nsenter --net="/var/run/netns/$client" glusterfs --volfile-server="$net.1" \
    --volfile-id="$volume" "$@" -l "$work/log/$(basename "$point").log" "$point"
  for try in $(seq 100); do
    mountpoint -q "$point" && stat "$point"/. >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  tail -n 20 "$work/log/$(basename "$point").log" 2>/dev/null
  skip "GlusterFS's FUSE client does not mount here"
}
uncached=(--direct-io-mode=enable --attribute-timeout=0 --entry-timeout=0 --negative-timeout=0)
mount_volume shared "${clients[0]}" "$work"/a1 "${uncached[@]}"
mount_volume shared "${clients[1]}" "$work"/a2 "${uncached[@]}"
mount_volume plain "${clients[0]}" "$work"/p1
mount_volume plain "${clients[1]}" "$work"/p2
echo "two machines: the volumes shared and plain, each mounted by both clients"

if [ $# -gt 0 ]; then
  HALB_NETFS_SHARED="$work/a1:$work/a2" HALB_NETFS_PLAIN="$work/p1:$work/p2" \
    HALB_NETFS_CLIENTS="${clients[*]}" "$@"
  exit
fi

# 2. share-check FOLDER_ON_1 FOLDER_ON_2: the two exit codes.
share_check() {
  mkdir -p "$1"
  "$isamtool" share-check "$1" --wait 30 >"$work"/share1.log 2>&1 &
  local first=$!
  local one=0 two=0
  "$isamtool" share-check "$2" --wait 30 >"$work"/share2.log 2>&1 || two=$?
  wait "$first" || one=$?
  cat "$work"/share1.log "$work"/share2.log
  echo "$one $two"
}
# Append: a tee that opened /dev/stderr anew would cut a log file behind it.
read -r one two < <(share_check "$work"/a1/check "$work"/a2/check | tee -a /dev/stderr | tail -1)
if [ "$one $two" != "0 0" ]; then
  echo "two machines: share-check on the volume shared ended with $one and $two, not 0 and 0" >&2
  exit 1
fi
read -r one two < <(share_check "$work"/p1/check "$work"/p2/check | tee -a /dev/stderr | tail -1)
if [ "$one" = 2 ] || [ "$two" = 2 ] || [ "$one $two" = "0 0" ]; then
  echo "two machines: share-check on the volume plain ended with $one and $two:" \
    "it should find a property that does not hold" >&2
  exit 1
fi
echo "two machines: share-check passes on shared and fails on plain"

# 3. The stations: three runs of the crowd, each with other kills.
mkdir -p "$work"/a1/stations
HALB_NETFS_FOLDERS="$work/a1/stations:$work/a2/stations" \
  "$stations_test" --gtest_shuffle --gtest_repeat=3 --gtest_brief=1
echo "two machines: the stations on both mounts lost nothing"
