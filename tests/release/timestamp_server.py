#!/usr/bin/env python3
"""An RFC 3161 time-stamp server for the signed-release test: `openssl ts
-reply` behind a few lines of HTTP, on 127.0.0.1 and a free port.

    timestamp_server.py DIR

DIR holds the time-stamping authority's certificate and key (tsa.pem,
tsa.key, made by the test). The server writes its address,
http://127.0.0.1:PORT/, to DIR/address once it listens, answers every POST
of an application/timestamp-query with openssl's reply, and runs until it
is killed. Requests are answered one at a time, so openssl's serial-number
file is never written twice at once.
"""
import http.server
import pathlib
import subprocess
import sys
import tempfile

CONFIG = """\
[ tsa ]
default_tsa = orvessa_test_tsa
[ orvessa_test_tsa ]
serial = {dir}/serial
crypto_device = builtin
signer_cert = {dir}/tsa.pem
signer_key = {dir}/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def main(folder):
    folder = pathlib.Path(folder).resolve()
    (folder / "tsa.cnf").write_text(CONFIG.format(dir=folder))
    (folder / "serial").write_text("01\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            with tempfile.TemporaryDirectory(dir=folder) as work:
                (pathlib.Path(work) / "query.tsq").write_bytes(query)
                done = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", str(folder / "tsa.cnf"),
                     "-queryfile", "query.tsq", "-out", "reply.tsr"],
                    cwd=work, capture_output=True)
                reply = (pathlib.Path(work) / "reply.tsr").read_bytes() if done.returncode == 0 else b""
            if not reply:
                sys.stderr.write(done.stderr.decode(errors="replace"))
                self.send_error(400, "not a time-stamp query")
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, format, *args):
            with open(folder / "requests.log", "a") as log:
                log.write(format % args + "\n")

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    address = folder / "address"
    address.with_suffix(".tmp").write_text("http://127.0.0.1:%d/" % server.server_address[1])
    address.with_suffix(".tmp").rename(address)  # whole, or not there
    server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
