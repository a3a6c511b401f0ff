#!/usr/bin/env bash
# The fetch on the networks users have: in a network namespace of its own
# (tests/network/namespace.sh: a name server, nginx on both address
# families, a silent server), an nftables rule makes each fault, and the
# probe of the build fetches a page under it. Every row must give its
# result within its bound.
#
#   tests/network/run-network-table.sh native|windows BUILD_DIR
#
# The Windows build's probe runs under Wine, and Wine (its wineserver
# included, which opens the sockets) runs wholly inside the namespace, in a
# prefix of its own kept in BUILD_DIR/network/wineprefix.
#
# Needs root (a namespace, /etc/netns); skips with a message without it.
set -uo pipefail
kind=$1 build_dir=$(cd "$2" && pwd)
source "$(dirname "$0")/namespace.sh"
work=$build_dir/network
if [ "$(id -u)" != 0 ]; then
  echo "network table ($kind) SKIPPED: it needs root for its network namespace"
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

prefix=$work/wineprefix
stop() {
  [ "$kind" = windows ] && [ -n "$orvessa_netns_name" ] && orvessa_netns_run wineserver -k </dev/null >/dev/null 2>&1
  orvessa_netns_stop
}
trap stop EXIT
trap 'exit 130' INT TERM HUP

ns=orvessa-net-$kind-$$
orvessa_netns_start "$ns" "$work/run" >"$work/start.log" 2>&1
case $? in
  0) ;;
  77) echo "network table ($kind) SKIPPED: $(cat "$work/start.log")"; exit 0 ;;
  *) echo "network table ($kind) FAILED: $(cat "$work/start.log")"; exit 1 ;;
esac

if [ "$kind" = windows ]; then
  orvessa_netns_env=(WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=")
  if [ ! -f "$prefix/.orvessa-ready" ]; then
    mkdir -p "$prefix"
    orvessa_netns_run wineboot -i </dev/null >"$work/wineboot.log" 2>&1
    orvessa_netns_run wineserver -w </dev/null >>"$work/wineboot.log" 2>&1
    touch "$prefix/.orvessa-ready"
  fi
  orvessa_netns_run wineserver -p </dev/null >"$work/run/wineserver.log" 2>&1
  orvessa_netns_run wine cmd /c exit </dev/null >>"$work/run/wineserver.log" 2>&1
  # The wineserver of this prefix runs, and in the namespace only.
  servers=0
  for comm in /proc/[0-9]*/comm; do
    pid=${comm#/proc/} pid=${pid%/comm}
    case $(cat "$comm" 2>/dev/null) in
      wineserver*)
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$prefix" || continue
        servers=$((servers + 1))
        [ "$(ip netns identify "$pid")" = "$ns" ] \
          || { echo "network table ($kind) FAILED: wineserver $pid runs outside the namespace"; exit 1; }
        ;;
    esac
  done
  [ $servers -gt 0 ] || { echo "network table ($kind) FAILED: no wineserver for the prefix"; exit 1; }
fi

status=0
# row NAME BASE FAULT_FAMILY FAULT_RULES EXPECT(page|empty) WITHIN_MS [AT_LEAST_MS]
# AT_LEAST_MS, for the rows that end at a bound, shows that the fault held
# until then rather than the fetch failing for another reason.
row() {
  local name=$1 base=$2 family=$3 rules=$4 expect=$5 within=$6 at_least=${7:-0}
  orvessa_netns_fault "$family" "$rules"
  local out got ms verdict=ok
  out=$(orvessa_netns_run timeout 120 "${probe[@]}" "$base" "$page" </dev/null 2>>"$work/run/probe.err" | tr -d '\r')
  ms=$(sed -n 's/.* in \([0-9]*\) ms$/\1/p' <<<"$out")
  case $out in
    "page of $page_bytes bytes in "*) got=page ;;
    "empty page in "*) got=empty ;;
    *) got="?($out)" ;;
  esac
  if [ "$got" != "$expect" ] || [ -z "$ms" ] || [ "$ms" -gt "$within" ] || [ "$ms" -lt "$at_least" ]; then
    verdict=FAILED
    status=1
  fi
  printf '  %-28s %-6s %6s ms  (expected %s within %s ms)  %s\n' "$name" "$got" "${ms:-?}" "$expect" "$within" "$verdict"
}

# The loss drops every tenth packet to and from the server, not a random
# tenth, so that every run meets the same loss; the name server's packets
# are spared, as a lost query costs the resolver's five seconds, which is
# the "DNS silent" row.
echo "network table ($kind), namespace $ns:"
row "both families work" http://both.test:8080 none "" page 1000
row "IPv6 dropped" http://both.test:8080 ip6 "tcp dport 8080 drop" page 1000
row "IPv4 dropped" http://both.test:8080 ip "tcp dport 8080 drop" page 1000
row "IPv6 refused" http://both.test:8080 ip6 "tcp dport 8080 reject with tcp reset" page 1000
row "both dropped" http://both.test:8080 inet "tcp dport 8080 drop" empty 16000 14500
row "DNS silent" http://both.test:8080 inet "udp dport 53 drop
tcp dport 53 drop" empty 6000 4500
row "NXDOMAIN" http://missing.test:8080 none "" empty 1000
row "only AAAA, IPv6 dropped" http://v6only.test:8080 ip6 "tcp dport 8080 drop" empty 16000 14500
row "10 % of packets dropped" http://both.test:8080 inet "tcp dport 8080 numgen inc mod 10 0 drop
tcp sport 8080 numgen inc mod 10 0 drop" page 10000
row "server accepts, then silent" http://both.test:8081 none "" empty 16000 14500
exit $status
