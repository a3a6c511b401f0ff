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
SIGN_PAGES = [s + ".html" for s in SIGNS]


def check_site(address, *options):
    """The exit code and the lines of the signs' pages."""
    env = dict(os.environ, ORVESSA_CHECK_SITE=TOOL)
    done = subprocess.run([str(ROOT / "tools" / "check-site.sh"), *options, address], env=env,
                          capture_output=True, text=True, timeout=300)
    sign_lines = [l for l in done.stdout.splitlines()
                  if l.startswith(("ok ", "FAIL ")) and l.split()[1] in SIGN_PAGES]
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


def run_site(files):
    """Serves files, {path: (content type, body)}, on a loopback port until
    the returned server is shut down."""
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            if self.path not in files:
                self.send_error(404)
                return
            content_type, body = files[self.path]
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


def released_site():
    """The home page and downloads as sample-site/lay-release.py writes them
    for a release of two small files."""
    import hashlib
    import tempfile
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        dist = work / "dist"
        dist.mkdir()
        (dist / "orvessa-9.9.9.9-setup.exe").write_bytes(b"MZ setup")
        (dist / "orvessa-9.9.9.9-portable.zip").write_bytes(b"PK portable")
        (dist / "SHA256SUMS").write_text("".join(
            "%s  %s\n" % (hashlib.sha256((dist / n).read_bytes()).hexdigest(), n)
            for n in ["orvessa-9.9.9.9-setup.exe", "orvessa-9.9.9.9-portable.zip"]))
        subprocess.run([sys.executable, str(ROOT / "sample-site" / "lay-release.py"),
                        str(work / "site"), str(dist)], check=True)
        site = work / "site"
        return {
            "/": ("text/html; charset=utf-8", (site / "index.html").read_bytes()),
            "/forecast.png": ("image/png", (site / "forecast.png").read_bytes()),
            "/downloads/orvessa-9.9.9.9-setup.exe":
                ("application/vnd.microsoft.portable-executable", b"MZ setup"),
            "/downloads/orvessa-9.9.9.9-portable.zip": ("application/zip", b"PK portable"),
            "/downloads/SHA256SUMS": ("text/plain; charset=utf-8", (dist / "SHA256SUMS").read_bytes()),
        }


class HomePageAndDownloads(unittest.TestCase):
    """The site's check beyond the signs' pages: what a user who comes to
    download the program gets. Run on a small site served here, with the
    pages check skipped by its own verdict (the pages are not served)."""

    def check(self, files):
        server = run_site(files)
        try:
            address = "http://127.0.0.1:%d" % server.server_address[1]
            done = subprocess.run([sys.executable, str(ROOT / "tools" / "check-site" /
                                                       "check_home_and_downloads.py"), address],
                                  capture_output=True, text=True, timeout=300)
        finally:
            server.shutdown()
            server.server_close()
        return done.returncode, done.stdout

    def test_the_committed_home_page_is_the_one_its_frame_gives(self):
        import tempfile
        with tempfile.TemporaryDirectory() as site:
            subprocess.run([sys.executable, str(ROOT / "sample-site" / "lay-release.py"), site],
                           check=True)
            written = (pathlib.Path(site) / "index.html").read_bytes()
        self.assertEqual(written, (ROOT / "sample-site" / "index.html").read_bytes(),
                         "run sample-site/lay-release.py sample-site after editing src/home.html")

    def test_a_release_laid_into_the_site_passes(self):
        code, out = self.check(released_site())
        self.assertEqual(code, 0, out)
        for path in ["/", "/forecast.png", "/downloads/SHA256SUMS",
                     "/downloads/orvessa-9.9.9.9-setup.exe", "/downloads/orvessa-9.9.9.9-portable.zip"]:
            self.assertIn("ok   %s " % path, out)

    def test_what_a_user_would_get_wrong_fails(self):
        setup = "/downloads/orvessa-9.9.9.9-setup.exe"
        cases = [
            ("a file changed after its checksum", setup,
             lambda f: f.update({setup: (f[setup][0], b"MZ tampered")}), "does not match its checksum"),
            ("the setup sent as a web page", setup,
             lambda f: f.update({setup: ("text/html", f[setup][1])}), "comes as 'text/html'"),
            ("no picture", "/forecast.png", lambda f: f.pop("/forecast.png"), "answers 404"),
            ("no home page", "/", lambda f: f.pop("/"), "answers 404"),
        ]
        for name, path, spoil, reason in cases:
            with self.subTest(name):
                files = released_site()
                spoil(files)
                code, out = self.check(files)
                self.assertEqual(code, 1, out)
                self.assertIn("FAIL %s %s" % (path, reason), out)


class CheckSite(unittest.TestCase):
    def assert_every_sign(self, lines, verdict, reason=""):
        self.assertEqual([l.split()[1] for l in lines], [s + ".html" for s in SIGNS])
        for line in lines:
            self.assertTrue(line.startswith(verdict + " "), line)
            self.assertIn(reason, line)

    # The bundled site as committed has no release in its downloads folder;
    # ./test.sh release checks it whole, with a release laid in.
    @unittest.skipUnless(os.environ.get("ORVESSA_NGINX_ADDRESS"), "no nginx of ./test.sh")
    def test_the_bundled_site_gives_every_sign_a_horoscope(self):
        code, lines = check_site(os.environ["ORVESSA_NGINX_ADDRESS"], "--pages")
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
