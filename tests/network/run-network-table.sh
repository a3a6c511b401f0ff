#!/usr/bin/env bash
# The fetch on the networks users have: each row in a network namespace of
# its own (tests/network/namespace.sh: a name server, nginx on both address
# families, a silent server), where an nftables rule makes the row's fault
# and the probe of the build fetches a page under it. Every row must give
# its result within its bound. The rows run side by side: most of them wait
# for a bound of the fetch, and one after the other they would take minutes.
#
#   tests/network/run-network-table.sh native|windows BUILD_DIR
#
# The Windows build's probe runs under Wine, and Wine (its wineserver
# included, which opens the sockets) runs wholly inside the row's
# namespace, in a prefix of the row's own: a copy of one made once and
# kept in BUILD_DIR/network/wineprefix.
#
# Needs root (namespaces, /etc/netns); skips with a message without it.
set -uo pipefail
kind=$1 build_dir=$(cd "$2" && pwd)
source "$(dirname "$0")/namespace.sh"
work=$build_dir/network
if [ "$(id -u)" != 0 ]; then
  echo "network table ($kind) SKIPPED: it needs root for its network namespaces"
  exit 0
fi
mkdir -p "$work"
page=aries.html
page_bytes=$(stat -c %s "$orvessa_netns_root/sample-site/lov/tom/$page")

case $kind in
  native) probe=("$build_dir/tests/network/fetch_probe") ;;
  windows) probe=(wine "$build_dir/tests/network/fetch_probe.exe") ;;
  *) echo "usage: $0 native|windows BUILD_DIR" >&2; exit 2 ;;
esac
wine_env() { echo WINEPREFIX="$1" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="; }

# The prefix is made once (wineboot takes a while), outside any namespace:
# nothing it does needs the network.
base_prefix=$work/wineprefix
if [ "$kind" = windows ] && [ ! -f "$base_prefix/.orvessa-ready" ]; then
  mkdir -p "$base_prefix"
  (export $(wine_env "$base_prefix")
   wineboot -i && wineserver -w) </dev/null >"$work/wineboot.log" 2>&1
  touch "$base_prefix/.orvessa-ready"
fi

rows=$work/rows
rm -rf "$rows" "$work/go"
mkdir -p "$rows"

# Inside a row's subshell: its namespace up, and under Wine a wineserver of
# its own prefix running in it. Writes the reason to the row's result on
# failure.
row_setup() {
  local dir=$1 ns=$2
  orvessa_netns_start "$ns" "$dir/run" >"$dir/start.log" 2>&1
  case $? in
    0) ;;
    77) echo "SKIPPED: $(cat "$dir/start.log")" >"$dir/result"; return 1 ;;
    *) echo "FAILED: $(tr '\n' ' ' <"$dir/start.log")" >"$dir/result"; return 1 ;;
  esac
  [ "$kind" = windows ] || return 0
  # Hard links for the bulk of the prefix, which Wine only reads; a copy of
  # the registry files, which each wineserver writes back.
  local prefix=$dir/wineprefix
  cp -al "$base_prefix" "$prefix" && cp --remove-destination "$base_prefix"/*.reg "$prefix/" \
    || { echo "FAILED: the prefix could not be copied" >"$dir/result"; return 1; }
  read -ra orvessa_netns_env <<<"$(wine_env "$prefix")"
  orvessa_netns_run wineserver -p </dev/null >"$dir/run/wineserver.log" 2>&1
  orvessa_netns_run wine cmd /c exit </dev/null >>"$dir/run/wineserver.log" 2>&1
  # The wineserver of this prefix runs, and in the namespace only.
  local comm pid servers=0
  for comm in /proc/[0-9]*/comm; do
    pid=${comm#/proc/} pid=${pid%/comm}
    case $(cat "$comm" 2>/dev/null) in
      wineserver*)
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$prefix" || continue
        servers=$((servers + 1))
        [ "$(ip netns identify "$pid")" = "$ns" ] \
          || { echo "FAILED: wineserver $pid runs outside the namespace" >"$dir/result"; return 1; }
        ;;
    esac
  done
  [ $servers -gt 0 ] || { echo "FAILED: no wineserver for the prefix" >"$dir/result"; return 1; }
}

row_stop() {
  [ "$kind" = windows ] && [ -n "$orvessa_netns_name" ] && orvessa_netns_run wineserver -k </dev/null >/dev/null 2>&1
  orvessa_netns_stop
}

# One fetch under the fault; its result line.
fetch_once() {
  local dir=$1 base=$2
  orvessa_netns_run timeout 120 "${probe[@]}" "$base" "$page" </dev/null 2>>"$dir/run/probe.err" | tr -d '\r'
}

# Two fetches on one client, the idle limit given, between them the server
# forgetting the connection with its reset lost: the server's side killed
# (ss -K) while every packet it sends is dropped, then the rule removed. The
# second fetch comes idle_ms after the first; its result line.
fetch_after_the_server_forgot() {
  local dir=$1 base=$2 idle_limit_ms=$3 idle_ms=$4 line
  mkfifo "$dir/go-on" || return
  # Straight into the file, as the probe flushes each line: the first must
  # be seen while the probe waits.
  orvessa_netns_run timeout 120 "${probe[@]}" --idle-limit "$idle_limit_ms" --idle "$idle_ms" "$base" "$page" \
    <"$dir/go-on" >"$dir/probe.out" 2>>"$dir/run/probe.err" &
  local running=$!
  exec 3>"$dir/go-on"
  for _ in $(seq 600); do grep -q '^first: ' "$dir/probe.out" && break; sleep 0.05; done
  if grep -q '^first: page ' "$dir/probe.out"; then
    orvessa_netns_fault inet "tcp sport 8080 drop"
    orvessa_netns_run ss -K state established '( sport = :8080 )' >"$dir/run/ss.log" 2>&1
    orvessa_netns_fault none ""
  fi
  echo go >&3
  exec 3>&-
  wait "$running"
  sed -i 's/\r$//' "$dir/probe.out"
  line=$(grep -v '^first: ' "$dir/probe.out")
  grep -q '^first: page ' "$dir/probe.out" || line="first fetch: $(head -1 "$dir/probe.out")"
  echo "$line"
}

# row NAME BASE FAULT_FAMILY FAULT_RULES EXPECT(page|empty) WITHIN_MS [AT_LEAST_MS [IDLE_LIMIT_MS IDLE_MS]]
# AT_LEAST_MS, for the rows that end at a bound, shows that the fault held
# until then rather than the fetch failing for another reason. With
# IDLE_LIMIT_MS the row is the forgotten connection's (the fault rules are
# not used).
count=0
row() {
  count=$((count + 1))
  local dir=$rows/$count
  mkdir -p "$dir"
  echo "$1" >"$dir/name"
  (
    local name=$1 base=$2 family=$3 rules=$4 expect=$5 within=$6 at_least=${7:-0} idle_limit=${8:-} idle=${9:-}
    trap row_stop EXIT
    trap 'exit 130' INT TERM HUP
    row_setup "$dir" "orvessa-net-$kind-$$-$count" || { touch "$dir/ready"; exit 1; }
    touch "$dir/ready"
    # The fetches start together, once every row is set up, so that no
    # row's fetch competes with another's Wine starting.
    while [ ! -e "$work/go" ]; do sleep 0.05; done
    local out got ms verdict=ok
    if [ -n "$idle_limit" ]; then
      out=$(fetch_after_the_server_forgot "$dir" "$base" "$idle_limit" "$idle")
    else
      orvessa_netns_fault "$family" "$rules"
      out=$(fetch_once "$dir" "$base")
    fi
    ms=$(sed -n 's/.* in \([0-9]*\) ms$/\1/p' <<<"$out")
    case $out in
      "page of $page_bytes bytes in "*) got=page ;;
      "empty page in "*) got=empty ;;
      *) got="?($out)" ;;
    esac
    if [ "$got" != "$expect" ] || [ -z "$ms" ] || [ "$ms" -gt "$within" ] || [ "$ms" -lt "$at_least" ]; then
      verdict=FAILED
    fi
    printf '  %-44s %-6s %6s ms  (expected %s within %s ms)  %s\n' \
      "$name" "$got" "${ms:-?}" "$expect" "$within" "$verdict" >"$dir/result"
  ) &
}

started=$(date +%s%N)
# The loss drops every tenth packet to and from the server, not a random
# tenth, so that every run meets the same loss; the name server's packets
# are spared, as a lost query costs the resolver's five seconds, which is
# the "DNS silent" row. "DNS drops AAAA questions" drops the queries whose
# type (after the 8 bytes of UDP header, 12 of DNS header and the 11 of the
# name \4both\4test\0) is AAAA (28).
row "both families work" http://both.test:8080 none "" page 1000
row "IPv6 dropped" http://both.test:8080 ip6 "tcp dport 8080 drop" page 1000
row "IPv4 dropped" http://both.test:8080 ip "tcp dport 8080 drop" page 1000
row "IPv6 refused" http://both.test:8080 ip6 "tcp dport 8080 reject with tcp reset" page 1000
row "both dropped" http://both.test:8080 inet "tcp dport 8080 drop" empty 16000 14500
row "DNS silent" http://both.test:8080 inet "udp dport 53 drop
tcp dport 53 drop" empty 6000 4500
row "DNS drops AAAA questions" http://both.test:8080 ip "udp dport 53 @th,248,16 28 drop" page 1000
row "NXDOMAIN" http://missing.test:8080 none "" empty 1000
row "only AAAA, IPv6 dropped" http://v6only.test:8080 ip6 "tcp dport 8080 drop" empty 16000 14500
row "10 % of packets dropped" http://both.test:8080 inet "tcp dport 8080 numgen inc mod 10 0 drop
tcp sport 8080 numgen inc mod 10 0 drop" page 10000
row "server accepts, then silent" http://both.test:8081 none "" empty 16000 14500
# The same fault twice: with an idle limit shorter than the idle time the
# client makes a new connection; within it, it sends on the dead one and
# the server's reset fails the fetch (the fault is real).
row "server forgot the idle connection, reset lost" http://both.test:8080 - "" page 1000 0 200 400
row "the same, idle limit not reached" http://both.test:8080 - "" empty 1000 0 60000 400

stop_rows() { kill $(jobs -p) 2>/dev/null; wait; }
trap stop_rows INT TERM HUP

# Every row set up (or failed), then all fetch at once.
for i in $(seq "$count"); do
  while [ ! -e "$rows/$i/ready" ]; do sleep 0.05; done
done
touch "$work/go"
wait

status=0
echo "network table ($kind), a namespace for each row, in $(( ($(date +%s%N) - started) / 1000000 )) ms:"
for i in $(seq "$count"); do
  if [ ! -s "$rows/$i/result" ]; then
    printf '  %-44s FAILED: no result\n' "$(cat "$rows/$i/name")"
    status=1
    continue
  fi
  case $(cat "$rows/$i/result") in
    SKIPPED:*) echo "network table ($kind) $(cat "$rows/$i/result")"; exit 0 ;;
    FAILED:*) printf '  %-44s %s\n' "$(cat "$rows/$i/name")" "$(cat "$rows/$i/result")"; status=1 ;;
    *FAILED) cat "$rows/$i/result"; status=1 ;;
    *) cat "$rows/$i/result" ;;
  esac
done
exit $status
