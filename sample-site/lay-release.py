#!/usr/bin/env python3
"""Writes the site's home page, index.html, and lays a release into its
downloads folder:

    sample-site/lay-release.py [--downloads-address URL] SITE [DIST]

With DIST (the dist/ folder of ./release.sh, or ./release.sh --site SITE
itself) the release's files go to SITE/downloads/, replacing what was there,
and the home page lists them with their sizes and checksums. Without it the
page lists what SITE/downloads/ holds already, or says that no release is
out yet. The page's picture, forecast.png, is copied into SITE when SITE is
another folder than this one.

The download links are absolute, over HTTPS, also on the page served over
plain HTTP: DOWNLOADS_ADDRESS below, or --downloads-address (the tests give
their loopback server's). When the release holds the signing key
(orvessa-signing-key.asc), the page shows its fingerprint beside the
signature, in <code id="signing-key-fingerprint">.
"""
import argparse
import hashlib
import html
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
SIGNS = [("aries", "Овен"), ("taurus", "Телец"), ("gemini", "Близнецы"), ("cancer", "Рак"),
         ("leo", "Лев"), ("virgo", "Дева"), ("libra", "Весы"), ("scorpio", "Скорпион"),
         ("sagittarius", "Стрелец"), ("capricorn", "Козерог"), ("aquarius", "Водолей"),
         ("pisces", "Рыбы")]
DOWNLOADS_ADDRESS = "https://www.orvessa.ru/downloads/"
SIGNING_KEY = "orvessa-signing-key.asc"


def describe(name):
    if name.endswith("-setup.exe"):
        return "Программа установки: ярлык в меню «Пуск», удаление через «Параметры»"
    if name.endswith("-portable.zip"):
        return "Переносная версия: распакуйте в любую папку и запустите orvessa.exe"
    if name == "orvessa.exe":
        return "Сама программа, один файл"
    return ""


def size_text(size):
    return "%.1f МБ" % (size / 1048576) if size >= 1048576 else "%d КБ" % max(1, round(size / 1024))


def key_fingerprint(key_file):
    """The primary fingerprint of the OpenPGP key in key_file, read by gpg
    without importing it anywhere."""
    with tempfile.TemporaryDirectory() as home:
        shown = subprocess.run(["gpg", "--batch", "--homedir", home, "--with-colons",
                                "--import-options", "show-only", "--import", str(key_file)],
                               capture_output=True, text=True, check=True).stdout
    fingerprints = [line.split(":")[9] for line in shown.splitlines() if line.startswith("fpr:")]
    if not fingerprints:
        sys.exit("%s: no OpenPGP key in it" % key_file)
    return fingerprints[0]


def downloads_html(downloads, address):
    sums_file = downloads / "SHA256SUMS"
    if not sums_file.is_file():
        return "<p>Выпуск программы скоро появится здесь.</p>"
    sums = sums_file.read_text(encoding="utf-8")
    rows, files = [], []
    for line in sums.splitlines():
        digest, name = line.split(None, 1)
        name = name.lstrip("*")
        files.append(name)
        data = (downloads / name).read_bytes()
        if hashlib.sha256(data).hexdigest() != digest:
            sys.exit("%s: the file does not match SHA256SUMS" % name)
        rows.append('<tr><td><a href="%s%s">%s</a></td><td>%s</td><td>%s</td></tr>'
                    % (html.escape(address), html.escape(name), html.escape(name), size_text(len(data)),
                       html.escape(describe(name))))
    version = next((re.search(r"orvessa-(.+)-setup\.exe", f).group(1) for f in files
                    if re.search(r"orvessa-(.+)-setup\.exe", f)), "")
    parts = ["<p>Версия %s.</p>" % html.escape(version) if version else "",
             "<table>", "<tr><th>Файл</th><th>Размер</th><th></th></tr>", *rows, "</table>",
             "<h3>Контрольные суммы</h3>",
             "<p>Проверьте скачанный файл: в PowerShell — <code>Get-FileHash имя-файла</code>, "
             "в командной строке — <code>certutil -hashfile имя-файла SHA256</code>; "
             "сумма должна совпасть с указанной ниже (<a href=\"%sSHA256SUMS\">SHA256SUMS</a>).</p>"
             % html.escape(address),
             "<pre>%s</pre>" % html.escape(sums)]
    if (downloads / "SHA256SUMS.asc").is_file():
        parts.append("<p>Подпись списка сумм: <a href=\"%sSHA256SUMS.asc\">SHA256SUMS.asc</a> "
                     "(OpenPGP; проверка — <code>gpg --verify SHA256SUMS.asc SHA256SUMS</code>, "
                     "в Windows — Gpg4win).</p>" % html.escape(address))
    if (downloads / SIGNING_KEY).is_file():
        fingerprint = key_fingerprint(downloads / SIGNING_KEY)
        grouped = " ".join(fingerprint[i:i + 4] for i in range(0, len(fingerprint), 4))
        parts.append("<p>Ключ подписи: <a href=\"%s%s\">%s</a>, отпечаток "
                     "<code id=\"signing-key-fingerprint\">%s</code>. Сверьте отпечаток, "
                     "прежде чем доверять ключу.</p>"
                     % (html.escape(address), SIGNING_KEY, SIGNING_KEY, grouped))
    return "\n".join(p for p in parts if p)


def main(site, dist=None, address=DOWNLOADS_ADDRESS):
    site.mkdir(parents=True, exist_ok=True)
    downloads = site / "downloads"
    if dist is not None:
        if downloads.exists():
            shutil.rmtree(downloads)
        downloads.mkdir()
        # Files only: dist/winget/ is the package manager's, not a download.
        for file in sorted(f for f in dist.iterdir() if f.is_file()):
            shutil.copyfile(file, downloads / file.name)
    if site.resolve() != HERE:
        shutil.copyfile(HERE / "forecast.png", site / "forecast.png")
    signs = " · ".join('<a href="lov/tom/%s.html">%s</a>' % sign for sign in SIGNS)
    page = (HERE / "src" / "home.html").read_text(encoding="utf-8")
    page = page.replace("@DOWNLOADS@", downloads_html(downloads, address)).replace("@SIGNS@", signs)
    (site / "index.html").write_text(page, encoding="utf-8")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--downloads-address", default=DOWNLOADS_ADDRESS)
    parser.add_argument("site", type=pathlib.Path)
    parser.add_argument("dist", type=pathlib.Path, nargs="?")
    arguments = parser.parse_args()
    if not re.fullmatch(r"https://[^/]+/(.+/)?", arguments.downloads_address):
        sys.exit("--downloads-address: an https:// address ending in /")
    main(arguments.site, arguments.dist, arguments.downloads_address)
