#!/usr/bin/env bash
# The site as the host publishes it: a release laid into the bundled site
# (sample-site/lay-release.py), served by nginx with deploy/horoscope-host.conf
# itself, on loopback, under Debian's own MIME types. The server block is
# changed only where a test machine differs from the host: the listening
# address, the site's folder, the folder of the included rules.
#  - http://www.orvessa.ru/, the window's link, answers 200 with the home page;
#  - tools/check-site.sh passes: the home page, the downloads, twelve signs.
#
#   tests/release/published_site_test.sh WORKDIR DIST
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mkdir -p "$1/published-site" && cd "$1/published-site" && pwd)
dist=$(cd "$2" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

site=$work/srv
rm -rf "$site" "$work/logs" "$work/temp"
mkdir -p "$site" "$work/logs" "$work/temp"
cp -r "$root/sample-site/lov" "$site/"
"$root/sample-site/lay-release.py" "$site" "$dist"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
{
  echo "daemon off; master_process off; worker_processes 1;"
  echo "pid $work/nginx.pid; error_log $work/logs/error.log;"
  echo "events { worker_connections 64; }"
  echo "http {"
  echo "  access_log $work/logs/access.log;"
  for temp in client_body proxy fastcgi uwsgi scgi; do echo "  ${temp}_temp_path $work/temp;"; done
  echo "  include /etc/nginx/mime.types; default_type application/octet-stream;"
  sed -e "s|^\( *\)listen 80;|\1listen 127.0.0.1:$port;|" -e '/listen \[::\]:80;/d' \
      -e "s|root /srv/orvessa;|root $site;|" -e "s|/etc/nginx/orvessa/|$root/deploy/|" \
      "$root/deploy/horoscope-host.conf"
  echo "}"
} >"$work/nginx.conf"
nginx -p "$work" -c "$work/nginx.conf" </dev/null >"$work/nginx.out" 2>&1 &
nginx_pid=$!
trap 'kill $nginx_pid 2>/dev/null || true; wait $nginx_pid 2>/dev/null || true' EXIT
for _ in $(seq 300); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 $nginx_pid 2>/dev/null || { cat "$work/nginx.out" "$work/logs/error.log"; fail "nginx did not start"; }
  sleep 0.1
done

python3 - "$port" <<'PY' || fail "http://www.orvessa.ru/ does not answer with the home page"
import http.client, sys
connection = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=60)
connection.request("GET", "/", headers={"Host": "www.orvessa.ru"})
answer = connection.getresponse()
body = answer.read().decode("utf-8")
print("GET http://www.orvessa.ru/ ->", answer.status, answer.getheader("Content-Type"))
assert answer.status == 200
assert answer.getheader("Content-Type") == "text/html; charset=utf-8"
assert "Orvessa" in body and "downloads/SHA256SUMS" in body
PY
"$root/tools/check-site.sh" "http://127.0.0.1:$port" || fail "tools/check-site.sh against the published site"
echo "ok   the published site: home page, downloads and the twelve signs"
