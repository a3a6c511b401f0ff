# Sourced by tests/network/run-network-table.sh and tools/run-benchmarks.sh:
# a network namespace of their own with nothing but loopback, in which a
# name server (dnsmasq) answers the test names, nginx serves the bundled
# sample site on both address families (port 8080), and a server that
# takes every connection and never says a word listens on port 8081.
# Nothing in it can reach any other network.
#
#   orvessa_netns_start NAME WORKDIR   0 when up, 77 when this machine
#                                      allows no namespace (not root, or
#                                      'ip netns add' refused), 1 otherwise
#   orvessa_netns_run COMMAND...       runs a command inside it
#   orvessa_netns_fault FAMILY RULES   the nftables rules of one fault (one
#                                      a line, input hook; FAMILY ip, ip6 or
#                                      inet), or none
#   orvessa_netns_stop                 stops all and deletes the namespace
#                                      and its /etc/netns folder
#
# Names: both.test has an A (127.0.0.1) and an AAAA (::1) record,
# v6only.test only the AAAA; every other name under .test does not exist.

orvessa_netns_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
orvessa_netns_name=
orvessa_netns_pids=()
# Wine, when a caller runs it inside: a console program needs no display.
orvessa_netns_env=()

orvessa_netns_run() { ip netns exec "$orvessa_netns_name" env -u DISPLAY "${orvessa_netns_env[@]}" "$@"; }

# A daemon inside, in the background. ip and env each replace themselves
# with the next program, so the pid kept is the daemon's own.
orvessa_netns_spawn() {
  ip netns exec "$orvessa_netns_name" env -u DISPLAY "${orvessa_netns_env[@]}" "$@" &
  orvessa_netns_pids+=($!)
}

orvessa_netns_start() {
  local name=$1 work=$2
  [ "$(id -u)" = 0 ] || { echo "needs root for a network namespace"; return 77; }
  ip netns add "$name" 2>/dev/null || { echo "'ip netns add' is not permitted here"; return 77; }
  orvessa_netns_name=$name
  rm -rf "$work" && mkdir -p "$work/nginx/logs" "$work/nginx/temp"
  orvessa_netns_run ip link set lo up
  # The namespace's resolver asks only its own name server.
  mkdir -p "/etc/netns/$name"
  echo "nameserver 127.0.0.1" >"/etc/netns/$name/resolv.conf"

  orvessa_netns_spawn dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts --no-poll \
    --bind-interfaces --listen-address=127.0.0.1 --port=53 --user=root --local=/test/ \
    --host-record=both.test,127.0.0.1,::1 --host-record=v6only.test,::1 \
    --log-facility="$work/dnsmasq.log" --pid-file="$work/dnsmasq.pid" </dev/null >"$work/dnsmasq.out" 2>&1

  # The integration tests' nginx, listening on both families.
  local root=$orvessa_netns_root
  sed -e 's|listen 127.0.0.1:@PORT@;|listen 127.0.0.1:@PORT@; listen [::1]:@PORT@;|' \
      -e "s|@PORT@|8080|g" -e "s|@ROOT@|$root/sample-site|g" -e "s|@WORKDIR@|$work/nginx|g" \
      -e "s|@DEPLOY@|$root/deploy|g" "$root/tests/nginx/nginx.conf.in" >"$work/nginx/nginx.conf"
  orvessa_netns_spawn nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" </dev/null >"$work/nginx.out" 2>&1

  orvessa_netns_spawn python3 -c '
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
' </dev/null >"$work/silent.out" 2>&1

  # Up when both ports answer on both families and the name resolves.
  local i
  for i in $(seq 100); do
    orvessa_netns_run python3 -c '
import socket
for family, address in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
    for port in (8080, 8081):
        socket.create_connection((address, port), timeout=1).close()
socket.getaddrinfo("both.test", 80, type=socket.SOCK_STREAM)
' 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the namespace's servers did not come up"
  cat "$work/"*.out
  return 1
}

orvessa_netns_fault() {
  local family=$1 rules=$2 rule
  orvessa_netns_run nft flush ruleset
  [ "$family" = none ] && return 0
  orvessa_netns_run nft add table "$family" fault
  orvessa_netns_run nft add chain "$family" fault input '{ type filter hook input priority 0; policy accept; }'
  while IFS= read -r rule; do
    [ -n "$rule" ] && orvessa_netns_run nft add rule "$family" fault input $rule
  done <<<"$rules"
}

# Every process left in the namespace was started in it by the caller;
# a process would keep the namespace alive after its name is deleted.
orvessa_netns_stop() {
  local pid i
  for pid in "${orvessa_netns_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${orvessa_netns_pids[@]}"; do wait "$pid" 2>/dev/null; done
  orvessa_netns_pids=()
  [ -n "$orvessa_netns_name" ] || return 0
  for i in $(seq 50); do
    local left=($(ip netns pids "$orvessa_netns_name" 2>/dev/null))
    [ ${#left[@]} -eq 0 ] && break
    kill "${left[@]}" 2>/dev/null
    sleep 0.1
  done
  ip netns del "$orvessa_netns_name" 2>/dev/null
  rm -rf "/etc/netns/$orvessa_netns_name"
  orvessa_netns_name=
}
