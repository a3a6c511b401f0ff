#!/usr/bin/env bash
# The fetch on the networks users have: in a network namespace of its own,
# with nothing but loopback, a name server (dnsmasq) answers the test names
# and nginx serves the bundled sample site on both address families; an
# nftables rule makes each fault, and the probe of the build fetches a page
# under it. Every row must give its result within its bound.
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
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$build_dir/network
page=aries.html
page_file=$root/sample-site/lov/tom/$page

case $kind in
  native) probe=("$build_dir/tests/network/fetch_probe") ;;
  windows) probe=(wine "$build_dir/tests/network/fetch_probe.exe") ;;
  *) echo "usage: $0 native|windows BUILD_DIR" >&2; exit 2 ;;
esac

if [ "$(id -u)" != 0 ]; then
  echo "network table ($kind) SKIPPED: it needs root for its network namespace"
  exit 0
fi
ns=orvessa-net-$kind-$$
if ! ip netns add "$ns" 2>/dev/null; then
  echo "network table ($kind) SKIPPED: 'ip netns add' is not permitted here"
  exit 0
fi

pids=()
wine_env=(WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=")
# The probe is a console program: Wine needs no display for it.
in_ns() { ip netns exec "$ns" env -u DISPLAY "${wine_env[@]}" "$@"; }
cleanup() {
  [ "$kind" = windows ] && in_ns wineserver -k </dev/null >/dev/null 2>&1
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  ip netns del "$ns" 2>/dev/null
  rm -rf "/etc/netns/$ns"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

rm -rf "$work/run" && mkdir -p "$work/run/nginx/logs" "$work/run/nginx/temp"
in_ns ip link set lo up

# The namespace's resolver asks only its own name server.
mkdir -p "/etc/netns/$ns"
echo "nameserver 127.0.0.1" >"/etc/netns/$ns/resolv.conf"

# both.test has an A and an AAAA record, v6only.test only the AAAA; every
# other name under .test does not exist; nothing is asked upstream.
in_ns dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts --no-poll \
  --bind-interfaces --listen-address=127.0.0.1 --port=53 --user=root --local=/test/ \
  --host-record=both.test,127.0.0.1,::1 --host-record=v6only.test,::1 \
  --log-facility="$work/run/dnsmasq.log" </dev/null >"$work/run/dnsmasq.out" 2>&1 &
pids+=($!)

# The integration tests' nginx, listening on both families.
sed -e 's|listen 127.0.0.1:@PORT@;|listen 127.0.0.1:@PORT@; listen [::1]:@PORT@;|' \
    -e "s|@PORT@|8080|g" -e "s|@ROOT@|$root/sample-site|g" -e "s|@WORKDIR@|$work/run/nginx|g" \
    -e "s|@DEPLOY@|$root/deploy|g" "$root/tests/nginx/nginx.conf.in" >"$work/run/nginx/nginx.conf"
in_ns nginx -p "$work/run/nginx" -c "$work/run/nginx/nginx.conf" </dev/null >"$work/run/nginx.out" 2>&1 &
pids+=($!)

# A server that takes every connection on port 8081 and never says a word.
in_ns python3 -c '
import select, socket
listeners = []
for family, address in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
    s = socket.socket(family)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((address, 8081))
    s.listen(64)
    listeners.append(s)
kept = []
while True:
    ready, _, _ = select.select(listeners, [], [])
    kept += [s.accept()[0] for s in ready]
' </dev/null >"$work/run/silent.out" 2>&1 &
pids+=($!)

# Everything up: both ports on both families, and the name server.
up=0
for _ in $(seq 100); do
  if in_ns python3 -c '
import socket, sys
for family, address in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
    for port in (8080, 8081):
        socket.create_connection((address, port), timeout=1).close()
sys.exit(0 if socket.getaddrinfo("both.test", 80, type=socket.SOCK_STREAM) else 1)
' 2>/dev/null; then up=1; break; fi
  sleep 0.1
done
[ $up = 1 ] || { echo "network table ($kind): the namespace's servers did not come up"; cat "$work/run/"*.out; exit 1; }

if [ "$kind" = windows ]; then
  if [ ! -f "$work/wineprefix/.orvessa-ready" ]; then
    mkdir -p "$work/wineprefix"
    in_ns wineboot -i </dev/null >"$work/wineboot.log" 2>&1
    in_ns wineserver -w </dev/null >>"$work/wineboot.log" 2>&1
    touch "$work/wineprefix/.orvessa-ready"
  fi
  in_ns wineserver -p </dev/null >"$work/run/wineserver.log" 2>&1
  in_ns wine cmd /c exit </dev/null >>"$work/run/wineserver.log" 2>&1
  # The wineserver of this prefix must be the namespace's own.
  server_in_ns=0
  for pid in $(ip netns pids "$ns"); do
    case $(cat "/proc/$pid/comm" 2>/dev/null) in
      wineserver*) tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$work/wineprefix" && server_in_ns=1 ;;
    esac
  done
  [ $server_in_ns = 1 ] || { echo "network table ($kind): no wineserver inside the namespace"; exit 1; }
fi

# The faults, one table of rules at a time (the input hook sees every
# packet on loopback once). The loss drops every tenth packet to and from
# the server, not a random tenth, so that every run meets the same loss;
# the name server's packets are spared, as a lost query costs the
# resolver's five seconds, which is the "DNS silent" row.
fault() {
  in_ns nft flush ruleset
  local family=$1 rules=$2
  [ "$family" = none ] && return
  in_ns nft add table "$family" fault
  in_ns nft add chain "$family" fault input '{ type filter hook input priority 0; policy accept; }'
  local rule
  while IFS= read -r rule; do
    [ -n "$rule" ] && in_ns nft add rule "$family" fault input $rule
  done <<<"$rules"
}

page_bytes=$(stat -c %s "$page_file")
status=0
# row NAME BASE FAULT_FAMILY FAULT_RULES EXPECT(page|empty) WITHIN_MS [AT_LEAST_MS]
# AT_LEAST_MS, for the rows that end at a bound, shows the fault held
# until then rather than the fetch failing for another reason.
row() {
  local name=$1 base=$2 family=$3 rules=$4 expect=$5 within=$6 at_least=${7:-0}
  fault "$family" "$rules"
  local out got ms verdict=ok
  out=$(in_ns timeout 120 "${probe[@]}" "$base" "$page" </dev/null 2>>"$work/run/probe.err" | tr -d '\r')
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
