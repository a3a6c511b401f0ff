#!/usr/bin/env python3
"""The home page and the downloads of a published site, as a browser and a
downloading user get them (part of tools/check-site.sh):

    check_home_and_downloads.py [--key FINGERPRINT] [--cacert FILE] http://host[:port]

One line per thing checked, "ok <path> ..." or "FAIL <path> <reason>":
  /                 the home page: 200, UTF-8 HTML, its picture shown, and
                    every link over HTTPS but those to the horoscope pages
                    (relative: the scheme the program reads them by)
  /forecast.png     the picture: a PNG under image/png
  /changes.html     the release notes, linked over HTTPS: the release's
                    entry there, the same that the home page shows
  /downloads/<file> every file SHA256SUMS lists and the page links to: linked
                    over HTTPS on the same host, 200 under its type, the
                    bytes matching their checksum, the checksum shown on the
                    page; for the Debian package, the page also shows the
                    command that installs it (sudo apt install ./<file>)
  /downloads/SHA256SUMS      the checksums, as text: of a setup, a portable
                    zip and a Debian package at least
  /downloads/SHA256SUMS.asc  their signature, whenever the page links to one,
                    shows a signing key, or FINGERPRINT is given: a good
                    OpenPGP signature of SHA256SUMS by the key FINGERPRINT,
                    checked by gpg with the release's own key file
                    (orvessa-signing-key.asc); the page must show that
                    fingerprint too. The fingerprint comes from the maker,
                    not from the site, which could be changed as a whole.
--cacert FILE: the certificates HTTPS is checked against (default: the
system's).
Exit 0 when all are ok, 1 otherwise.
"""
import argparse
import hashlib
import http.client
import os
import pathlib
import re
import ssl
import subprocess
import sys
import tempfile
import urllib.parse

TYPES = {".exe": "application/vnd.microsoft.portable-executable", ".zip": "application/zip",
         ".deb": "application/vnd.debian.binary-package", ".asc": "text/plain", "": "text/plain"}
SIGNING_KEY = "orvessa-signing-key.asc"
SIGNATURE = "SHA256SUMS.asc"


class Site:
    def __init__(self, address, cacert):
        url = urllib.parse.urlsplit(address)
        self.host, self.port = url.hostname, url.port or 80
        self.tls = ssl.create_default_context(cafile=cacert)
        self.failures = 0

    def get(self, url):
        url = urllib.parse.urlsplit(url)
        if url.scheme == "https":
            connection = http.client.HTTPSConnection(url.hostname, url.port or 443, timeout=60,
                                                     context=self.tls)
        else:
            connection = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=60)
        try:
            connection.request("GET", url.path or "/")
            answer = connection.getresponse()
            return answer, answer.read()
        finally:
            connection.close()

    def report(self, path, problem, note=""):
        if problem:
            self.failures += 1
            print("FAIL %s %s" % (path, problem))
        else:
            print("ok   %s %s" % (path, note))

    def fetch(self, url, content_type):
        """The body at url when it is there under the given type, else None."""
        path = urllib.parse.urlsplit(url).path or "/"
        try:
            answer, body = self.get(url)
        except (OSError, http.client.HTTPException) as error:  # ssl.SSLError is an OSError
            self.report(path, "no answer (%s)" % error)
            return None
        got = (answer.getheader("Content-Type") or "").split(";")[0].strip()
        if answer.status != 200:
            self.report(path, "answers %d" % answer.status)
        elif got != content_type:
            self.report(path, "comes as %r, not %r" % (got, content_type))
        else:
            return body
        return None

    def download(self, links, name):
        """The address the page gives for downloads/name, when it is one over
        HTTPS on this site; else None, with the reason reported."""
        return self.linked(links.get(name), "/downloads/" + name)

    def linked(self, link, path):
        """link, when it is the address of path over HTTPS on this site;
        else None, with the reason reported."""
        url = urllib.parse.urlsplit(link or "")
        if link is None:
            self.report(path, "is not linked from the home page")
        elif url.scheme != "https":
            self.report(path, "is linked over plain HTTP (%s), not HTTPS" % link)
        elif url.hostname != self.host or url.path != path:
            self.report(path, "is linked elsewhere (%s)" % link)
        else:
            return link
        return None


def signature_problem(sums, signature, key, fingerprint):
    """Why signature is not a good signature of sums by the key fingerprint,
    gpg verifying it with nothing but key in its keyring; None when it is."""
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        home = work / "gnupg"
        home.mkdir(mode=0o700)
        for name, data in [("key.asc", key), ("SHA256SUMS.asc", signature), ("SHA256SUMS", sums)]:
            (work / name).write_bytes(data)
        env = dict(os.environ, GNUPGHOME=str(home))
        try:
            subprocess.run(["gpg", "--batch", "--quiet", "--import", str(work / "key.asc")],
                           env=env, capture_output=True)
            done = subprocess.run(["gpg", "--batch", "--status-fd", "1", "--verify",
                                   str(work / "SHA256SUMS.asc"), str(work / "SHA256SUMS")],
                                  env=env, capture_output=True, text=True)
        finally:
            subprocess.run(["gpgconf", "--kill", "all"], env=env, capture_output=True)
    status = {}
    for line in done.stdout.splitlines():
        words = line.split()
        if len(words) > 1 and words[0] == "[GNUPG:]":
            status.setdefault(words[1], words[2:])
    if "BADSIG" in status:
        return "BAD signature: not a signature of this SHA256SUMS"
    if "NO_PUBKEY" in status or "ERRSIG" in status:
        key_id = (status.get("NO_PUBKEY") or status.get("ERRSIG") or ["?"])[0]
        return "signed by another key (key id %s), not by %s" % (key_id, fingerprint)
    if "VALIDSIG" in status:
        primary = status["VALIDSIG"][-1].upper()
        if primary != fingerprint:
            return "signed by another key, %s, not by %s" % (primary, fingerprint)
        for word, problem in [("EXPKEYSIG", "the signing key has expired"),
                              ("REVKEYSIG", "the signing key is revoked"),
                              ("EXPSIG", "the signature has expired")]:
            if word in status:
                return problem
        if "GOODSIG" in status:
            return None
    if "NODATA" in status:
        return "is not an OpenPGP signature"
    return "no good signature (gpg: %s)" % " ".join(done.stderr.split()[-12:])


def check_signature(site, text, links, sums, fingerprint):
    path = "/downloads/" + SIGNATURE
    shown = re.search(r'<code id="signing-key-fingerprint">([0-9A-Fa-f ]+)</code>', text)
    shown = shown.group(1).replace(" ", "").upper() if shown else None
    if SIGNATURE not in links:
        if fingerprint or shown:
            site.report(path, "the home page links to no signature, though %s"
                        % ("a signing key was given" if fingerprint else "it shows a signing key"))
        return
    if not fingerprint:
        site.report(path, "no signing key to check it against (--key FINGERPRINT)")
        return
    if shown != fingerprint:
        site.report("/", "shows the signing key %s, not %s" % (shown or "nowhere", fingerprint))
        return
    signature_url, key_url = site.download(links, SIGNATURE), site.download(links, SIGNING_KEY)
    if not signature_url or not key_url:
        return
    signature = site.fetch(signature_url, "text/plain")
    key = site.fetch(key_url, "text/plain")
    if signature is None or key is None:
        return
    site.report(path, signature_problem(sums, signature, key, fingerprint),
                "a good OpenPGP signature of SHA256SUMS by %s" % fingerprint)


def check_links(site, text):
    """Every link of the page goes over HTTPS, but those to the horoscope
    pages, which are relative: on the page over plain HTTP they stay so, as
    the program reads them."""
    hrefs = re.findall(r'href="([^"]*)"', text)
    plain = [h for h in hrefs if not h.startswith("https://") and not re.fullmatch(r"lov/tom/[a-z]+\.html", h)]
    if plain:
        site.report("/", "links over plain HTTP: %s" % ", ".join(plain[:4]))
    else:
        site.report("/", "", "every link over HTTPS but the horoscope pages' (%d links)" % len(hrefs))
    return hrefs


def check_notes(site, text, hrefs, version):
    path = "/changes.html"
    shown = re.search(r'<ul id="release-notes">\n(.*?)\n</ul>', text, re.S)
    if not shown:
        site.report("/", "shows no release notes")
        return
    link = site.linked(next((h for h in hrefs if urllib.parse.urlsplit(h).path == path), None), path)
    notes = site.fetch(link, "text/html") if link else None
    if notes is None:
        return
    entry = re.search(r'<h2 id="v%s">[^<]*</h2>\n<ul>\n(.*?)\n</ul>' % re.escape(version),
                      notes.decode("utf-8", "replace"), re.S)
    if not entry:
        site.report(path, "has no notes for %s" % version)
    elif entry.group(1) != shown.group(1):
        site.report("/", "shows other notes for %s than %s" % (version, path))
    else:
        site.report(path, "", "the notes of %s, as the home page shows them (%d items)"
                    % (version, entry.group(1).count("<li>")))


def check(site, fingerprint):
    page = site.fetch("http://%s:%d/" % (site.host, site.port), "text/html")
    if page is None:
        return
    try:
        text = page.decode("utf-8")
    except UnicodeDecodeError:
        site.report("/", "is not UTF-8")
        return
    if "Orvessa" not in text:
        site.report("/", "does not name Orvessa")
        return
    site.report("/", "", "home page, %d bytes" % len(page))
    hrefs = check_links(site, text)

    picture = site.fetch("http://%s:%d/forecast.png" % (site.host, site.port), "image/png")
    if picture is not None:
        if 'src="forecast.png"' not in text:
            site.report("/forecast.png", "is not shown on the home page")
        elif not picture.startswith(b"\x89PNG\r\n\x1a\n"):
            site.report("/forecast.png", "is not a PNG picture")
        else:
            site.report("/forecast.png", "", "the page's picture, %d bytes" % len(picture))

    # Every link into a downloads folder, by file name: relative, or absolute
    # on any host and scheme, so that a wrong one is named, not missed.
    links = {name: href for href, name in
             re.findall(r'href="((?:[a-z]+://[^"/]*)?/?downloads/([^"/]+))"', text)}
    if "SHA256SUMS" not in links:
        site.report("/downloads/", "the home page links to no SHA256SUMS")
        return
    sums_url = site.download(links, "SHA256SUMS")
    sums = site.fetch(sums_url, "text/plain") if sums_url else None
    if sums is None:
        return
    listed = [line.split(None, 1) for line in sums.decode("utf-8", "replace").splitlines() if line]
    names = [name.lstrip("*") for _, name in listed]
    expected = {"setup": any(n.endswith("-setup.exe") for n in names),
                "portable zip": any(n.endswith("-portable.zip") for n in names),
                "Debian package": any(n.endswith("_all.deb") for n in names)}
    if not all(expected.values()):
        site.report("/downloads/SHA256SUMS", "lists no %s" % " and no ".join(
            kind for kind, listed_one in expected.items() if not listed_one))
    else:
        site.report("/downloads/SHA256SUMS", "", "%d files" % len(listed))
        version = next(re.fullmatch(r"orvessa-(.+)-setup\.exe", n).group(1) for n in names if n.endswith("-setup.exe"))
        check_notes(site, text, hrefs, version)
    for digest, name in listed:
        name = name.lstrip("*")
        url = site.download(links, name)
        if url is None:
            continue
        if digest not in text:
            site.report("/downloads/" + name, "its checksum is not on the home page")
            continue
        if name.endswith(".deb") and "sudo apt install ./%s" % name not in text:
            site.report("/downloads/" + name, "the home page does not say how to install it "
                        "(sudo apt install ./%s)" % name)
            continue
        suffix = name[name.rfind("."):] if "." in name else ""
        body = site.fetch(url, TYPES.get(suffix, "application/octet-stream"))
        if body is None:
            continue
        if hashlib.sha256(body).hexdigest() != digest:
            site.report("/downloads/" + name, "does not match its checksum")
        else:
            site.report("/downloads/" + name, "", "%d bytes, checksum matches" % len(body))
    check_signature(site, text, links, sums, fingerprint)


def main(arguments):
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--key", metavar="FINGERPRINT")
    parser.add_argument("--cacert", metavar="FILE")
    parser.add_argument("address")
    arguments = parser.parse_args(arguments)
    fingerprint = None
    if arguments.key is not None:
        fingerprint = arguments.key.replace(" ", "").upper()
        if not re.fullmatch(r"[0-9A-F]{40}|[0-9A-F]{64}", fingerprint):
            print("FAIL /downloads/%s not a key fingerprint: %s" % (SIGNATURE, arguments.key))
            return 1
    # The same addresses as the pages' check takes: http://host[:port], no
    # path; anything else is refused before any name is looked up.
    address = arguments.address
    match = re.fullmatch(r"http://([A-Za-z0-9.-]+)(?::([0-9]{1,5}))?", address)
    if not match or (match.group(2) and not 0 < int(match.group(2)) < 65536):
        print("FAIL / not a site address: %s (http://host[:port])" % address)
        return 1
    site = Site(address, arguments.cacert)
    check(site, fingerprint)
    return 1 if site.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
