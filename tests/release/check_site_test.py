#!/usr/bin/env python3
"""tools/check-site.sh against a good site, a dead port, a site whose pages
lack the text marker, and addresses that are not horoscope addresses: one
line per sign, each saying what a user of that sign would get, and the exit
code that a publishing script can stop on. Then the home page and the
downloads: a good release, unsigned and signed, passes; each thing a user
would get wrong (a changed file, a bad or foreign signature, an untrusted
certificate, ...) fails with its own line.

  check_site_test.py CHECK_SITE_TOOL
The good site is the bundled one on the nginx that ./test.sh starts
(ORVESSA_NGINX_ADDRESS); without it that case is skipped.
"""
import hashlib
import http.server
import os
import pathlib
import socket
import ssl
import subprocess
import sys
import tempfile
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


class Served:
    """Serves files, {path: (content type, body)}, on two loopback ports,
    over HTTP and over HTTPS with certificate, until closed. The files may
    be changed while it serves."""

    def __init__(self, certificate, key):
        self.files = {}
        files = self.files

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

        self.servers = [http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler) for _ in "12"]
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(certificate, key)
        self.servers[1].socket = tls.wrap_socket(self.servers[1].socket, server_side=True)
        self.address = "http://127.0.0.1:%d" % self.servers[0].server_address[1]
        self.https_address = "https://127.0.0.1:%d/" % self.servers[1].server_address[1]
        self.downloads_address = self.https_address + "downloads/"
        for server in self.servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()

    def close(self):
        for server in self.servers:
            server.shutdown()
            server.server_close()


class Keys:
    """A throwaway TLS certificate for 127.0.0.1, and two throwaway OpenPGP
    keys: the release's and a stranger's."""

    def __init__(self, folder):
        self.folder = folder
        self.certificate, self.tls_key = folder / "cert.pem", folder / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", str(self.tls_key), "-out", str(self.certificate)],
                       check=True, capture_output=True)
        self.gnupg = folder / "gnupg"
        self.gnupg.mkdir(mode=0o700)
        self.fingerprint = {}
        for who in ["release", "stranger"]:
            self.gpg("--passphrase", "", "--quick-gen-key", "%s <%s@orvessa.invalid>" % (who, who),
                     "ed25519", "sign", "1d")
            listed = self.gpg("--with-colons", "--list-keys", "%s@orvessa.invalid" % who).decode()
            self.fingerprint[who] = next(l.split(":")[9] for l in listed.splitlines()
                                         if l.startswith("fpr:"))

    def gpg(self, *arguments, data=None):
        return subprocess.run(["gpg", "--batch", "--quiet", *arguments], check=True,
                              capture_output=True, input=data,
                              env=dict(os.environ, GNUPGHOME=str(self.gnupg))).stdout

    def sign(self, who, data):
        return self.gpg("--local-user", self.fingerprint[who], "--armor", "--detach-sign",
                        "--output", "-", "-", data=data)

    def public_key(self, who):
        return self.gpg("--armor", "--export", self.fingerprint[who])

    def close(self):
        subprocess.run(["gpgconf", "--kill", "all"], capture_output=True,
                       env=dict(os.environ, GNUPGHOME=str(self.gnupg)))


TYPES = {".exe": "application/vnd.microsoft.portable-executable", ".zip": "application/zip",
         ".deb": "application/vnd.debian.binary-package"}
RELEASE_FILES = {"orvessa-9.9.9.9-setup.exe": b"MZ setup", "orvessa-9.9.9.9-portable.zip": b"PK portable",
                 "orvessa_9.9.9.9_all.deb": b"!<arch>\ndebian-binary"}


def released_site(address, keys=None):
    """The pages and downloads as sample-site/lay-release.py writes them for
    a release of three small files, signed by the release key when keys are
    given."""
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        dist = work / "dist"
        dist.mkdir()
        for name, data in RELEASE_FILES.items():
            (dist / name).write_bytes(data)
        (dist / "SHA256SUMS").write_text("".join(
            "%s  %s\n" % (hashlib.sha256(data).hexdigest(), name) for name, data in RELEASE_FILES.items()))
        (dist / "CHANGES.md").write_text("## 9.9.9.9\n\n- Первое.\n- Второе.\n\n## 9.9.9.8\n\n- Прежнее.\n",
                                         encoding="utf-8")
        if keys:
            (dist / "SHA256SUMS.asc").write_bytes(keys.sign("release", (dist / "SHA256SUMS").read_bytes()))
            (dist / "orvessa-signing-key.asc").write_bytes(keys.public_key("release"))
        subprocess.run([sys.executable, str(ROOT / "sample-site" / "lay-release.py"),
                        "--address", address, str(work / "site"), str(dist)],
                       check=True)
        site = work / "site"
        files = {"/": ("text/html; charset=utf-8", (site / "index.html").read_bytes()),
                 "/forecast.png": ("image/png", (site / "forecast.png").read_bytes())}
        for page in ["changes.html", "license.html"]:
            files["/" + page] = ("text/html; charset=utf-8", (site / page).read_bytes())
        for file in (site / "downloads").iterdir():
            files["/downloads/" + file.name] = (TYPES.get(file.suffix, "text/plain; charset=utf-8"),
                                                file.read_bytes())
        return files


class HomePageAndDownloads(unittest.TestCase):
    """The site's check beyond the signs' pages: what a user who comes to
    download the program gets. Run on a small site served here, the home
    page over HTTP and the downloads over HTTPS, with the pages check
    skipped by its own verdict (the pages are not served)."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.keys = Keys(pathlib.Path(cls.folder.name))

    @classmethod
    def tearDownClass(cls):
        cls.keys.close()
        cls.folder.cleanup()

    def check(self, signed=False, spoil=lambda served, files: None, options=None):
        """Lays a release, spoils it, and runs the check with options (by
        default the test's certificate and, for a signed release, the
        release key): its exit code and its lines."""
        served = Served(self.keys.certificate, self.keys.tls_key)
        try:
            served.files.update(released_site(served.https_address, self.keys if signed else None))
            spoil(served, served.files)
            if options is None:
                options = ["--cacert", str(self.keys.certificate)]
                if signed:
                    options += ["--key", self.keys.fingerprint["release"]]
            done = subprocess.run([sys.executable, str(ROOT / "tools" / "check-site" /
                                                       "check_home_and_downloads.py"),
                                   *options, served.address],
                                  capture_output=True, text=True, timeout=300)
        finally:
            served.close()
        return done.returncode, done.stdout

    def test_the_committed_home_page_is_the_one_its_frame_gives(self):
        with tempfile.TemporaryDirectory() as site:
            subprocess.run([sys.executable, str(ROOT / "sample-site" / "lay-release.py"), site],
                           check=True)
            written = (pathlib.Path(site) / "index.html").read_bytes()
        self.assertEqual(written, (ROOT / "sample-site" / "index.html").read_bytes(),
                         "run sample-site/lay-release.py sample-site after editing src/home.html")

    def test_a_release_laid_into_the_site_passes(self):
        downloads = ["/downloads/SHA256SUMS"] + ["/downloads/" + name for name in RELEASE_FILES]
        for signed, extra in [(False, []), (True, ["/downloads/SHA256SUMS.asc"])]:
            with self.subTest(signed=signed):
                code, out = self.check(signed)
                self.assertEqual(code, 0, out)
                for path in ["/", "/forecast.png", "/changes.html", *downloads, *extra]:
                    self.assertIn("ok   %s " % path, out)
        self.assertIn("a good OpenPGP signature of SHA256SUMS by %s" % self.keys.fingerprint["release"], out)
        self.assertIn("ok   / every link over HTTPS but the horoscope pages'", out)
        self.assertIn("ok   /changes.html the notes of 9.9.9.9, as the home page shows them (2 items)", out)
        self.assertIn("ok   /downloads/SHA256SUMS 3 files", out)

    def test_what_a_user_would_get_wrong_fails(self):
        setup_name = "orvessa-9.9.9.9-setup.exe"
        setup = "/downloads/" + setup_name
        package_name = "orvessa_9.9.9.9_all.deb"
        package = "/downloads/" + package_name
        sums, signature = "/downloads/SHA256SUMS", "/downloads/SHA256SUMS.asc"
        key = "/downloads/orvessa-signing-key.asc"
        keys = self.keys
        stranger = keys.fingerprint["stranger"]

        def replace(path, body):
            return lambda served, f: f.update({path: (f[path][0], body(f[path][1]))})

        def together(*spoils):
            return lambda served, f: [spoil(served, f) for spoil in spoils]

        # The stranger's key and signature of the right SHA256SUMS.
        strangers_signing = together(
            replace(key, lambda b: keys.public_key("stranger")),
            lambda s, f: f.update({signature: (f[signature][0], keys.sign("stranger", f[sums][1]))}))

        def page(old, new):
            return lambda served, f: f.update({"/": (f["/"][0], f["/"][1].replace(old(served), new(served)))})

        def grouped(fingerprint):
            return " ".join(fingerprint[i:i + 4] for i in range(0, 40, 4)).encode()

        # (what is wrong, signed, what is spoilt, options (None: the right
        # ones), the line that says so)
        cases = [
            ("a file changed after its checksum", False, replace(setup, lambda b: b"MZ tampered"), None,
             setup, "does not match its checksum"),
            ("the setup sent as a web page", False,
             lambda s, f: f.update({setup: ("text/html", f[setup][1])}), None, setup, "comes as 'text/html'"),
            ("the Debian package changed after its checksum", False,
             replace(package, lambda b: b + b" tampered"), None, package, "does not match its checksum"),
            ("the Debian package under nginx's type for any .deb", False,
             lambda s, f: f.update({package: ("application/octet-stream", f[package][1])}), None, package,
             "comes as 'application/octet-stream', not 'application/vnd.debian.binary-package'"),
            ("the home page without the command that installs the package", False,
             page(lambda s: ("sudo apt install ./" + package_name).encode(), lambda s: package_name.encode()),
             None, package, "the home page does not say how to install it"),
            ("SHA256SUMS without the Debian package", False,
             replace(sums, lambda b: b"".join(l for l in b.splitlines(True) if package_name.encode() not in l)),
             None, sums, "lists no Debian package"),
            ("no picture", False, lambda s, f: f.pop("/forecast.png"), None, "/forecast.png", "answers 404"),
            ("no home page", False, lambda s, f: f.pop("/"), None, "/", "answers 404"),
            ("the setup linked over plain HTTP", False,
             page(lambda s: (s.downloads_address + setup_name).encode(),
                  lambda s: (s.downloads_address + setup_name).replace("https:", "http:").encode()), None,
             setup, "is linked over plain HTTP"),
            ("the licence linked over plain HTTP", False,
             page(lambda s: (s.https_address + "license.html").encode(),
                  lambda s: (s.https_address + "license.html").replace("https:", "http:").encode()), None,
             "/", "links over plain HTTP: http://127.0.0.1:"),
            ("a link relative to the page, plain HTTP on the HTTP page", False,
             page(lambda s: (s.https_address + "license.html").encode(), lambda s: b"license.html"), None,
             "/", "links over plain HTTP: license.html"),
            ("no notes page", False, lambda s, f: f.pop("/changes.html"), None, "/changes.html", "answers 404"),
            ("the notes page without this release's", False,
             replace("/changes.html", lambda b: b.replace(b'id="v9.9.9.9"', b'id="v9.9.9.7"')), None,
             "/changes.html", "has no notes for 9.9.9.9"),
            ("the home page with other notes than the notes page", False,
             page(lambda s: "<li>Второе.</li>".encode(), lambda s: "<li>Третье.</li>".encode()), None,
             "/", "shows other notes for 9.9.9.9 than /changes.html"),
            ("no notes on the home page", False,
             page(lambda s: b'<ul id="release-notes">', lambda s: b"<ul>"), None, "/", "shows no release notes"),
            ("an HTTPS certificate the check does not trust", False, lambda s, f: None, [],
             "/downloads/SHA256SUMS", "no answer ([SSL: CERTIFICATE_VERIFY_FAILED]"),
            ("a BAD signature: the release key's, of another file", True,
             replace(signature, lambda b: keys.sign("release", b"another file\n")), None,
             signature, "BAD signature"),
            ("a signature by a foreign key", True, replace(signature, lambda b: keys.sign("stranger", b"")),
             None, signature, "signed by another key (key id"),
            ("the signature and the key file both a foreign key's", True, strangers_signing,
             None, signature, "signed by another key, %s" % stranger),
            ("the page showing a foreign key, signature and key file too", True,
             together(strangers_signing,
                      page(lambda s: grouped(keys.fingerprint["release"]), lambda s: grouped(stranger))),
             None, "/", "shows the signing key %s, not %s" % (stranger, keys.fingerprint["release"])),
            ("the signature missing though the page links it", True, lambda s, f: f.pop(signature), None,
             signature, "answers 404"),
            ("a signature that is not OpenPGP", True, replace(signature, lambda b: b"signed, honestly\n"),
             None, signature, "is not an OpenPGP signature"),
            ("a signed page checked without its key", True, lambda s, f: None,
             ["--cacert", str(keys.certificate)], signature, "no signing key to check it against"),
            ("an unsigned page checked with a key", False, lambda s, f: None,
             ["--cacert", str(keys.certificate), "--key", keys.fingerprint["release"]], signature,
             "the home page links to no signature, though a signing key was given"),
        ]
        for name, signed, spoil, options, path, reason in cases:
            with self.subTest(name):
                code, out = self.check(signed, spoil, options)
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
