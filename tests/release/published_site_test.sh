#!/usr/bin/env bash
# The site as the host publishes it: the bundled horoscope pages, and the
# release published beside them (tools/publish-site.sh), served by nginx
# with deploy/horoscope-host.conf itself, on loopback, under Debian's own
# MIME types, over plain HTTP and over HTTPS with a throwaway certificate
# made here. The server blocks are changed only where a test machine
# differs from the host: the listening addresses, the site's folder, the
# certificate's and the ACME folder's paths, the folder of the included
# rules. The http block keeps open files, as a host tuned for static files
# may: deploy/'s own rules must not depend on it.
#  - http://www.orvessa.ru/, the window's link, answers 200 with the home page;
#  - tools/check-site.sh passes: the home page, the notes, the downloads over
#    HTTPS, the signature by the release key when the release is signed,
#    twelve signs;
#  - published_site_answers_test.py: caching, HTTPS, the horoscope pages on
#    plain HTTP, the ACME http-01 location;
#  - publish_site_test.py: releases published over this one while a client
#    fetches, a cache revalidating, a version published twice.
#
#   tests/release/published_site_test.sh WORKDIR DIST [FINGERPRINT]
# FINGERPRINT, the release key's, is needed when DIST holds SHA256SUMS.asc.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mkdir -p "$1/published-site" && cd "$1/published-site" && pwd)
dist=$(cd "$2" && pwd)
fingerprint=${3:-}
fail() { echo "FAIL: $*"; exit 1; }
key_options=()
if [ -e "$dist/SHA256SUMS.asc" ]; then
  [ -n "$fingerprint" ] || fail "$dist is signed: give the key's fingerprint"
  key_options=(--key "$fingerprint")
fi

site=$work/srv
rm -rf "$site" "$work/logs" "$work/temp" "$work/tls" "$work/acme"
mkdir -p "$site" "$work/logs" "$work/temp" "$work/tls" "$work/acme"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port) tls_port=$(free_port)
[ "$port" != "$tls_port" ] || tls_port=$(free_port)

# The host's certificate, its own root, and a second one that names the
# same host but is not trusted.
for name in cert other-cert; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=www.orvessa.ru" \
    -addext "subjectAltName=DNS:www.orvessa.ru,IP:127.0.0.1" \
    -keyout "$work/tls/$name-key.pem" -out "$work/tls/$name.pem" 2>/dev/null
done
cp "$work/tls/cert.pem" "$work/tls/fullchain.pem"
cp "$work/tls/cert-key.pem" "$work/tls/privkey.pem"

cp -r "$root/sample-site/lov" "$site/"
# The pages' links name this test's HTTPS server, as the host's name its own.
address=https://127.0.0.1:$tls_port/
"$root/tools/publish-site.sh" --address "$address" "$dist" "$site" || fail "tools/publish-site.sh $dist"

{
  echo "daemon off; master_process off; worker_processes 1;"
  echo "pid $work/nginx.pid; error_log $work/logs/error.log;"
  echo "events { worker_connections 64; }"
  echo "http {"
  echo "  access_log $work/logs/access.log;"
  for temp in client_body proxy fastcgi uwsgi scgi; do echo "  ${temp}_temp_path $work/temp;"; done
  echo "  include /etc/nginx/mime.types; default_type application/octet-stream;"
  echo "  open_file_cache max=64 inactive=60s; open_file_cache_valid 60s;"
  sed -e "s|^\( *\)listen 80;|\1listen 127.0.0.1:$port;|" -e '/listen \[::\]:80;/d' \
      -e "s|^\( *\)listen 443 ssl;|\1listen 127.0.0.1:$tls_port ssl;|" -e '/listen \[::\]:443 ssl;/d' \
      -e "s|root /srv/orvessa;|root $site;|" -e "s|root /srv/orvessa/current;|root $site/current;|" \
      -e "s|root /srv/orvessa-acme;|root $work/acme;|" \
      -e "s|/etc/nginx/orvessa/tls/|$work/tls/|" -e "s|/etc/nginx/orvessa/|$root/deploy/|" \
      "$root/deploy/horoscope-host.conf"
  echo "}"
} >"$work/nginx.conf"
nginx -p "$work" -c "$work/nginx.conf" </dev/null >"$work/nginx.out" 2>&1 &
nginx_pid=$!
trap 'kill $nginx_pid 2>/dev/null || true; wait $nginx_pid 2>/dev/null || true' EXIT
for p in "$port" "$tls_port"; do
  for _ in $(seq 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && break
    kill -0 $nginx_pid 2>/dev/null || { cat "$work/nginx.out" "$work/logs/error.log"; fail "nginx did not start"; }
    sleep 0.1
  done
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
assert "Orvessa" in body and "/downloads/SHA256SUMS" in body
PY
curl -sS --fail --cacert "$work/tls/cert.pem" --resolve "www.orvessa.ru:$tls_port:127.0.0.1" \
  -o "$work/home-over-https.html" "https://www.orvessa.ru:$tls_port/" \
  && cmp -s "$work/home-over-https.html" "$site/current/index.html" \
  || fail "https://www.orvessa.ru/ does not answer with the home page"
echo "ok   https://www.orvessa.ru/ answers with the home page (curl --cacert)"
"$root/tools/check-site.sh" --cacert "$work/tls/cert.pem" "${key_options[@]}" "http://127.0.0.1:$port" \
  || fail "tools/check-site.sh against the published site"
echo "ok   the published site: home page, downloads and the twelve signs"
ORVESSA_SITE=$site ORVESSA_HTTP_PORT=$port ORVESSA_HTTPS_PORT=$tls_port ORVESSA_CACERT=$work/tls/cert.pem \
  ORVESSA_ACME_ROOT=$work/acme python3 "$root/tests/release/published_site_answers_test.py" -v \
  || fail "what the published site answers"
ORVESSA_SITE=$site ORVESSA_HTTP_PORT=$port ORVESSA_ADDRESS=$address \
  python3 "$root/tests/release/publish_site_test.py" -v || fail "publishing over the published release"
