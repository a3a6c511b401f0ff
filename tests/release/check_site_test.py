#!/usr/bin/env python3
"""tools/check-site.sh against a good site, a dead port, a site whose pages
lack the text marker, and addresses that are not horoscope addresses: one
line per sign, each saying what a user of that sign would get, and the exit
code that a publishing script can stop on.

  check_site_test.py CHECK_SITE_TOOL
The good site is the bundled one on the nginx that ./test.sh starts
(ORVESSA_NGINX_ADDRESS); without it that case is skipped.
"""
import http.server
import os
import pathlib
import socket
import subprocess
import sys
import threading
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
TOOL = None  # from the command line
SIGNS = ["aries", "taurus", "gemini", "cancer", "leo", "virgo", "libra",
         "scorpio", "sagittarius", "capricorn", "aquarius", "pisces"]


def check_site(address):
    env = dict(os.environ, ORVESSA_CHECK_SITE=TOOL)
    done = subprocess.run([str(ROOT / "tools" / "check-site.sh"), address], env=env,
                          capture_output=True, text=True, timeout=300)
    sign_lines = [l for l in done.stdout.splitlines() if l.startswith(("ok ", "FAIL "))]
    return done.returncode, sign_lines


class PagesWithoutMarker(http.server.BaseHTTPRequestHandler):
    """Answers every page with a well-formed page that lacks "begin-->"."""
    body = "<html><body><p>Гороскоп без метки</p></body></html>".encode("cp1251")

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=windows-1251")
        self.send_header("Content-Length", str(len(self.body)))
        self.end_headers()
        self.wfile.write(self.body)

    def log_message(self, *args):
        pass


class CheckSite(unittest.TestCase):
    def assert_every_sign(self, lines, verdict, reason=""):
        self.assertEqual([l.split()[1] for l in lines], [s + ".html" for s in SIGNS])
        for line in lines:
            self.assertTrue(line.startswith(verdict + " "), line)
            self.assertIn(reason, line)

    @unittest.skipUnless(os.environ.get("ORVESSA_NGINX_ADDRESS"), "no nginx of ./test.sh")
    def test_the_bundled_site_gives_every_sign_a_horoscope(self):
        code, lines = check_site(os.environ["ORVESSA_NGINX_ADDRESS"])
        self.assertEqual(code, 0)
        self.assert_every_sign(lines, "ok", "characters of horoscope")

    def test_a_dead_port_fails_every_sign(self):
        # A port bound but not listening refuses every connection, and no
        # other program can take it while the test holds it.
        with socket.socket() as held:
            held.bind(("127.0.0.1", 0))
            code, lines = check_site("http://127.0.0.1:%d" % held.getsockname()[1])
        self.assertEqual(code, 1)
        self.assert_every_sign(lines, "FAIL", "no page")

    def test_pages_without_the_marker_fail_every_sign(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PagesWithoutMarker)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            code, lines = check_site("http://127.0.0.1:%d" % server.server_address[1])
        finally:
            server.shutdown()
            server.server_close()
        self.assertEqual(code, 1)
        self.assert_every_sign(lines, "FAIL", 'has no "begin-->"')

    def test_addresses_that_are_not_horoscope_addresses_fail_every_sign(self):
        # Each is refused before any name is looked up.
        for address in ["https://www.orvessa.ru", "www.orvessa.ru", "ftp://127.0.0.1",
                        "http://www.orvessa.ru/lov/tom", "http://127.0.0.1:0"]:
            with self.subTest(address=address):
                code, lines = check_site(address)
                self.assertEqual(code, 1)
                self.assert_every_sign(lines, "FAIL", "not a horoscope address")


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
