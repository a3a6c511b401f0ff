#!/usr/bin/env python3
"""The horoscope host's rules (deploy/horoscope-pages.conf and
home-and-downloads.conf), as the nginx of ./test.sh serves them at
ORVESSA_NGINX_ADDRESS: what the program and a browser receive for a page.
"""
import http.client
import os
import pathlib
import unittest
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parents[2]
ADDRESS = os.environ.get("ORVESSA_NGINX_ADDRESS", "")
# The program's request, header for header (see horoscope/http_request_writer.cpp).
PROGRAM_HEADERS = {"Content-Type": "text/html", "Accept": "text/html, */*",
                   "User-Agent": "Mozilla/3.0 (compatible; Indy Library)"}


@unittest.skipUnless(ADDRESS, "no nginx of ./test.sh")
class ServedPages(unittest.TestCase):
    def setUp(self):
        url = urllib.parse.urlparse(ADDRESS)
        self.connection = http.client.HTTPConnection(url.hostname, url.port, timeout=60)
        self.page = (ROOT / "sample-site" / "lov" / "tom" / "aries.html").read_bytes()

    def tearDown(self):
        self.connection.close()

    def get(self, path="/lov/tom/aries.html", **headers):
        self.connection.request("GET", path, headers=dict(PROGRAM_HEADERS, **headers))
        answer = self.connection.getresponse()
        return answer, answer.read()

    def test_the_program_gets_the_page_byte_for_byte_as_windows_1251_html(self):
        answer, body = self.get()
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.getheader("Content-Type"), "text/html; charset=windows-1251")
        self.assertEqual(answer.getheader("Content-Length"), str(len(self.page)))
        self.assertEqual(body, self.page)
        self.assertTrue(answer.getheader("ETag"))
        self.assertTrue(answer.getheader("Last-Modified"))

    def test_the_connection_stays_open_for_the_next_forecast(self):
        for page in ["aries.html", "leo.html"]:
            answer, _ = self.get("/lov/tom/" + page)
            self.assertEqual(answer.status, 200)
            self.assertNotEqual((answer.getheader("Connection") or "").lower(), "close")

    def test_validators_answer_a_conditional_request(self):
        first, _ = self.get()
        for header, value in [("If-None-Match", first.getheader("ETag")),
                              ("If-Modified-Since", first.getheader("Last-Modified"))]:
            with self.subTest(header=header):
                answer, body = self.get(**{header: value})
                self.assertEqual(answer.status, 304)
                self.assertEqual(body, b"")

    def test_nothing_is_compressed_or_cut_even_when_asked(self):
        for header, value in [("Accept-Encoding", "gzip, deflate, br"), ("Range", "bytes=0-9")]:
            with self.subTest(header=header):
                answer, body = self.get(**{header: value})
                self.assertEqual(answer.status, 200)
                self.assertIsNone(answer.getheader("Content-Encoding"))
                self.assertEqual(body, self.page)

    def test_the_home_page_and_its_picture_are_served_as_a_browser_expects(self):
        # The window's link, http://www.orvessa.ru/, leads here.
        for path, content_type, file in [("/", "text/html; charset=utf-8", "index.html"),
                                         ("/forecast.png", "image/png", "forecast.png")]:
            with self.subTest(path=path):
                answer, body = self.get(path, Accept="*/*")
                self.assertEqual(answer.status, 200)
                self.assertEqual(answer.getheader("Content-Type"), content_type)
                self.assertEqual(body, (ROOT / "sample-site" / file).read_bytes())

    def test_a_page_that_is_not_there_is_not_found(self):
        answer, _ = self.get("/lov/tom/ophiuchus.html")
        self.assertEqual(answer.status, 404)


if __name__ == "__main__":
    unittest.main()
