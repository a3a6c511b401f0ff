#!/usr/bin/env python3
"""What the host's nginx (deploy/horoscope-host.conf) answers for a published
release, over plain HTTP and HTTPS: run by published_site_test.sh, which
serves the site on loopback and names it in the environment:

  ORVESSA_SITE        the folder served (lov/, and current/ the release:
                      index.html, downloads/, ...)
  ORVESSA_HTTP_PORT   plain HTTP, 127.0.0.1
  ORVESSA_HTTPS_PORT  HTTPS, 127.0.0.1, with the certificate of
  ORVESSA_CACERT      www.orvessa.ru (and 127.0.0.1), made by the test
  ORVESSA_ACME_ROOT   the folder that the ACME http-01 location serves

Every request names the host www.orvessa.ru; over HTTPS the certificate is
checked for that name.
"""
import http.client
import os
import pathlib
import re
import socket
import ssl
import unittest

SITE = pathlib.Path(os.environ.get("ORVESSA_SITE", "."))
HOST = "www.orvessa.ru"
REVALIDATE = "no-cache"
KEEP = "public, max-age=31536000, immutable"


class LoopbackHTTPS(http.client.HTTPSConnection):
    """www.orvessa.ru over HTTPS, its certificate checked for that name,
    reached on 127.0.0.1: no name is looked up."""

    def __init__(self, context):
        super().__init__(HOST, int(os.environ["ORVESSA_HTTPS_PORT"]), timeout=60, context=context)
        self.tls = context

    def connect(self):
        plain = socket.create_connection(("127.0.0.1", self.port), self.timeout)
        self.sock = self.tls.wrap_socket(plain, server_hostname=HOST)


def get(scheme, path, trusted=None, **headers):
    if scheme == "https":
        connection = LoopbackHTTPS(ssl.create_default_context(
            cafile=trusted or os.environ["ORVESSA_CACERT"]))
    else:
        connection = http.client.HTTPConnection("127.0.0.1", int(os.environ["ORVESSA_HTTP_PORT"]),
                                                timeout=60)
    try:
        connection.request("GET", path, headers=dict({"Host": HOST}, **headers))
        answer = connection.getresponse()
        return answer, answer.read()
    finally:
        connection.close()


def versioned(name):
    return re.fullmatch(r"orvessa-[0-9.]+-(setup\.exe|portable\.zip)|orvessa_[0-9.]+_all\.deb", name) is not None


class PublishedSite(unittest.TestCase):
    def test_what_changes_with_a_release_is_revalidated_and_versioned_files_are_kept(self):
        release = SITE / "current"
        downloads = sorted(p.name for p in (release / "downloads").iterdir())
        self.assertTrue(any(versioned(n) for n in downloads) and "SHA256SUMS" in downloads, downloads)
        self.assertTrue(any(n.endswith(".deb") for n in downloads), downloads)
        paths = ["/", "/index.html", "/changes.html", "/license.html", "/forecast.png"] + \
            ["/downloads/" + n for n in downloads]
        for scheme in ["http", "https"]:
            for path in paths:
                with self.subTest(scheme=scheme, path=path):
                    answer, body = get(scheme, path)
                    self.assertEqual(answer.status, 200)
                    file = release / (path.lstrip("/") or "index.html")
                    self.assertEqual(body, file.read_bytes())
                    if versioned(file.name):
                        self.assertEqual(answer.getheader("Cache-Control"), KEEP)
                    else:
                        self.assertEqual(answer.getheader("Cache-Control"), REVALIDATE)
                        # Revalidation costs a 304, not the file.
                        etag = answer.getheader("ETag")
                        self.assertTrue(etag)
                        again, body = get(scheme, path, **{"If-None-Match": etag})
                        self.assertEqual((again.status, body), (304, b""))
                    if path.startswith("/downloads/"):
                        self.assertEqual(answer.getheader("X-Content-Type-Options"), "nosniff")
                    if file.suffix == ".html":
                        self.assertEqual(answer.getheader("Content-Type"), "text/html; charset=utf-8")
                    types = {".exe": "application/vnd.microsoft.portable-executable",
                             ".zip": "application/zip", ".deb": "application/vnd.debian.binary-package"}
                    if file.suffix in types:
                        self.assertEqual(answer.getheader("Content-Type"), types[file.suffix])

    def test_https_is_trusted_only_through_the_host_s_own_certificate(self):
        # The test's own certificate is what makes the connections above
        # succeed: trusting only another one, the same request fails.
        other = pathlib.Path(os.environ["ORVESSA_CACERT"]).with_name("other-cert.pem")
        with self.assertRaises(ssl.SSLCertVerificationError):
            get("https", "/", trusted=str(other))

    def test_the_horoscope_pages_stay_plain_http_with_no_redirect(self):
        page = (SITE / "lov" / "tom" / "aries.html").read_bytes()
        answer, body = get("http", "/lov/tom/aries.html")
        self.assertEqual((answer.status, body), (200, page))
        self.assertEqual(answer.getheader("Content-Type"), "text/html; charset=windows-1251")
        self.assertIsNone(answer.getheader("Strict-Transport-Security"))
        answer, _ = get("http", "/")
        self.assertIsNone(answer.getheader("Strict-Transport-Security"))

    def test_an_acme_client_s_http_01_token_is_served_on_port_80(self):
        token = "orvessa-test-token_0123456789"
        folder = pathlib.Path(os.environ["ORVESSA_ACME_ROOT"]) / ".well-known" / "acme-challenge"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / token).write_text(token + ".thumbprint")
        answer, body = get("http", "/.well-known/acme-challenge/" + token)
        self.assertEqual((answer.status, body), (200, (token + ".thumbprint").encode()))
        self.assertEqual(answer.getheader("Content-Type"), "text/plain")
        answer, _ = get("http", "/.well-known/acme-challenge/not-issued")
        self.assertEqual(answer.status, 404)


if __name__ == "__main__":
    unittest.main()
