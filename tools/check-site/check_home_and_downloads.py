#!/usr/bin/env python3
"""The home page and the downloads of a published site, as a browser and a
downloading user get them (part of tools/check-site.sh):

    check_home_and_downloads.py http://host[:port]

One line per thing checked, "ok <path> ..." or "FAIL <path> <reason>":
  /                 the home page: 200, UTF-8 HTML, its picture shown
  /forecast.png     the picture: a PNG under image/png
  /downloads/<file> every file SHA256SUMS lists and the page links to: 200
                    under its type, the bytes matching their checksum, the
                    checksum shown on the page
  /downloads/SHA256SUMS(.asc)  the checksums, and their signature when the
                    page links to one, as text
Exit 0 when all are ok, 1 otherwise.
"""
import hashlib
import http.client
import re
import sys
import urllib.parse

TYPES = {".exe": "application/vnd.microsoft.portable-executable", ".zip": "application/zip",
         ".asc": "text/plain", "": "text/plain"}


class Site:
    def __init__(self, address):
        url = urllib.parse.urlsplit(address)
        self.host, self.port = url.hostname, url.port or 80
        self.failures = 0

    def get(self, path):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=60)
        try:
            connection.request("GET", path)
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

    def fetch(self, path, content_type):
        """The body of path when it is there under the given type, else None."""
        try:
            answer, body = self.get(path)
        except (OSError, http.client.HTTPException) as error:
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


def check(site):
    page = site.fetch("/", "text/html")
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

    picture = site.fetch("/forecast.png", "image/png")
    if picture is not None:
        if 'src="forecast.png"' not in text:
            site.report("/forecast.png", "is not shown on the home page")
        elif not picture.startswith(b"\x89PNG\r\n\x1a\n"):
            site.report("/forecast.png", "is not a PNG picture")
        else:
            site.report("/forecast.png", "", "the page's picture, %d bytes" % len(picture))

    links = set(re.findall(r'href="downloads/([^"/]+)"', text))
    if "SHA256SUMS" not in links:
        site.report("/downloads/", "the home page links to no SHA256SUMS")
        return
    sums = site.fetch("/downloads/SHA256SUMS", "text/plain")
    if sums is None:
        return
    listed = [line.split(None, 1) for line in sums.decode("utf-8", "replace").splitlines() if line]
    names = [name.lstrip("*") for _, name in listed]
    expected = {"exe": any(n.endswith("-setup.exe") for n in names),
                "zip": any(n.endswith("-portable.zip") for n in names)}
    if not all(expected.values()):
        site.report("/downloads/SHA256SUMS", "lists no %s" % " and no ".join(
            {"exe": "setup", "zip": "portable zip"}[k] for k, v in expected.items() if not v))
    else:
        site.report("/downloads/SHA256SUMS", "", "%d files" % len(listed))
    for digest, name in listed:
        name = name.lstrip("*")
        path = "/downloads/" + name
        if name not in links:
            site.report(path, "is not linked from the home page")
            continue
        if digest not in text:
            site.report(path, "its checksum is not on the home page")
            continue
        suffix = name[name.rfind("."):] if "." in name else ""
        body = site.fetch(path, TYPES.get(suffix, "application/octet-stream"))
        if body is None:
            continue
        if hashlib.sha256(body).hexdigest() != digest:
            site.report(path, "does not match its checksum")
        else:
            site.report(path, "", "%d bytes, checksum matches" % len(body))
    if "SHA256SUMS.asc" in links:
        signature = site.fetch("/downloads/SHA256SUMS.asc", "text/plain")
        if signature is not None:
            if signature.startswith(b"-----BEGIN PGP SIGNATURE-----"):
                site.report("/downloads/SHA256SUMS.asc", "", "OpenPGP signature")
            else:
                site.report("/downloads/SHA256SUMS.asc", "is not an OpenPGP signature")


def main(address):
    # The same addresses as the pages' check takes: http://host[:port], no
    # path; anything else is refused before any name is looked up.
    match = re.fullmatch(r"http://([A-Za-z0-9.-]+)(?::([0-9]{1,5}))?", address)
    if not match or (match.group(2) and not 0 < int(match.group(2)) < 65536):
        print("FAIL / not a site address: %s (http://host[:port])" % address)
        return 1
    site = Site(address)
    check(site)
    return 1 if site.failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
