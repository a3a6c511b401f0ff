# Sourced by the release tests that start a server of their own.
#   wait_for_start PID FILE LOG WHAT
# Waits, up to 30 s, until the process PID has written FILE (its address,
# its display): fails with LOG shown when it ends first or never writes it.
wait_for_start() {
  local pid=$1 file=$2 log=$3 what=$4
  for _ in $(seq 300); do
    [ -s "$file" ] && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$log"; echo "FAIL: $what did not start"; exit 1; }
    sleep 0.1
  done
  echo "FAIL: $what did not start within 30 s"
  exit 1
}
