#!/usr/bin/env python3
"""Writes the site's pages for a release, and lays the release's downloads
beside them:

    sample-site/lay-release.py [--address URL] FOLDER [DIST]

With DIST (the dist/ folder of ./release.sh) FOLDER gets what the site
shows of that release (tools/publish-site.sh makes it a folder of its own
and switches the site to it):
  index.html     the home page: the release's version, its notes, its files
                 with their sizes and checksums, and the command that
                 installs its Debian package
  changes.html   the notes of every release so far (DIST/CHANGES.md), each
                 under the anchor #v<version>
  license.html   the licence
  forecast.png   the home page's picture
  downloads/     the files SHA256SUMS lists, SHA256SUMS, and its signature
                 and the signing key when the release has them
Without DIST only index.html is written, saying that no release is out yet
(so sample-site/index.html is written: lay-release.py sample-site).

Every link goes over HTTPS, also on a page served over plain HTTP, to the
site's address: ADDRESS below, or --address (the tests give their loopback
server's); only the horoscope pages are linked as they are read, relative
to the page. When the release holds the signing key
(orvessa-signing-key.asc), the home page shows its fingerprint beside the
signature, in <code id="signing-key-fingerprint">; its notes stand in
<ul id="release-notes">.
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
sys.path.insert(0, str(HERE.parent / "tools"))
import project_settings  # noqa: E402
import release_notes  # noqa: E402

SIGNS = [("aries", "Овен"), ("taurus", "Телец"), ("gemini", "Близнецы"), ("cancer", "Рак"),
         ("leo", "Лев"), ("virgo", "Дева"), ("libra", "Весы"), ("scorpio", "Скорпион"),
         ("sagittarius", "Стрелец"), ("capricorn", "Козерог"), ("aquarius", "Водолей"),
         ("pisces", "Рыбы")]
# The site, over HTTPS: the home page the program and its manifests name.
ADDRESS = project_settings.secure_home_page()
HOME_TITLE = "Orvessa — астрологическое предсказание любви и совместимость по имени"
SIGNING_KEY = "orvessa-signing-key.asc"
SIGNATURE = "SHA256SUMS.asc"


def describe(name):
    if name.endswith("-setup.exe"):
        return "Программа установки: ярлык в меню «Пуск», удаление через «Параметры»"
    if name.endswith("-portable.zip"):
        return "Переносная версия: распакуйте в любую папку и запустите orvessa.exe"
    if name == "orvessa.exe":
        return "Сама программа, один файл"
    if name.endswith("_all.deb"):
        return "Пакет для Debian и Ubuntu: Orvessa в меню программ, запуск через Wine"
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


def listed_files(dist):
    """[(checksum, name)] of DIST/SHA256SUMS, every file there and matching."""
    listed = []
    for line in (dist / "SHA256SUMS").read_text(encoding="utf-8").splitlines():
        digest, name = line.split(None, 1)
        name = name.lstrip("*")
        if hashlib.sha256((dist / name).read_bytes()).hexdigest() != digest:
            sys.exit("%s: the file does not match SHA256SUMS" % name)
        listed.append((digest, name))
    return listed


def release_version(listed):
    versions = [m.group(1) for _, name in listed for m in [re.fullmatch(r"orvessa-(.+)-setup\.exe", name)] if m]
    if len(versions) != 1:
        sys.exit("SHA256SUMS lists no one setup, orvessa-<version>-setup.exe")
    return versions[0]


def notes_html(items):
    return "\n".join("<li>%s</li>" % html.escape(item) for item in items)


def downloads_html(downloads, address, version, notes):
    sums = (downloads / "SHA256SUMS").read_text(encoding="utf-8")
    rows, packages = [], []
    for line in sums.splitlines():
        name = line.split(None, 1)[1].lstrip("*")
        rows.append('<tr><td><a href="%sdownloads/%s">%s</a></td><td>%s</td><td>%s</td></tr>'
                    % (html.escape(address), html.escape(name), html.escape(name),
                       size_text((downloads / name).stat().st_size), html.escape(describe(name))))
        if name.endswith(".deb"):
            # apt takes a file only by a path, hence "./".
            packages.append("<p>В Debian и Ubuntu пакет устанавливается командой <code>sudo apt install "
                            "./%s</code> в папке, куда он скачан (apt поставит и Wine).</p>" % html.escape(name))
    parts = ["<p>Версия %s.</p>" % html.escape(version),
             "<h3>Что нового</h3>", '<ul id="release-notes">', notes_html(notes), "</ul>",
             '<p><a href="%schanges.html">Все выпуски и их изменения</a></p>' % html.escape(address),
             "<table>", "<tr><th>Файл</th><th>Размер</th><th></th></tr>", *rows, "</table>", *packages,
             "<h3>Контрольные суммы</h3>",
             "<p>Проверьте скачанный файл: в PowerShell — <code>Get-FileHash имя-файла</code>, "
             "в командной строке — <code>certutil -hashfile имя-файла SHA256</code>, "
             "в Linux — <code>sha256sum имя-файла</code>; "
             "сумма должна совпасть с указанной ниже (<a href=\"%sdownloads/SHA256SUMS\">SHA256SUMS</a>).</p>"
             % html.escape(address),
             "<pre>%s</pre>" % html.escape(sums)]
    if (downloads / SIGNATURE).is_file():
        parts.append("<p>Подпись списка сумм: <a href=\"%sdownloads/%s\">%s</a> "
                     "(OpenPGP; проверка — <code>gpg --verify SHA256SUMS.asc SHA256SUMS</code>, "
                     "в Windows — Gpg4win).</p>" % (html.escape(address), SIGNATURE, SIGNATURE))
    if (downloads / SIGNING_KEY).is_file():
        fingerprint = key_fingerprint(downloads / SIGNING_KEY)
        grouped = " ".join(fingerprint[i:i + 4] for i in range(0, len(fingerprint), 4))
        parts.append("<p>Ключ подписи: <a href=\"%sdownloads/%s\">%s</a>, отпечаток "
                     "<code id=\"signing-key-fingerprint\">%s</code>. Сверьте отпечаток, "
                     "прежде чем доверять ключу.</p>"
                     % (html.escape(address), SIGNING_KEY, SIGNING_KEY, grouped))
    return "\n".join(parts)


def changes_html(notes):
    parts = ["<h1>Что нового</h1>"]
    for version, items in notes:
        parts += ['<h2 id="v%s">Версия %s</h2>' % (version, version), "<ul>", notes_html(items), "</ul>"]
    return "\n".join(parts) + "\n"


def write_page(folder, name, title, body, address):
    page = (HERE / "src" / "site-frame.html").read_text(encoding="utf-8")
    page = page.replace("@TITLE@", html.escape(title)).replace("@ADDRESS@", html.escape(address))
    (folder / name).write_text(page.replace("@BODY@", body), encoding="utf-8")


def lay_downloads(dist, listed, downloads):
    """The release's files into downloads/, a new folder: what SHA256SUMS
    lists, the list, its signature and the key; nothing else of DIST (its
    winget/ and CHANGES.md are not downloads)."""
    downloads.mkdir()
    names = [name for _, name in listed] + ["SHA256SUMS"]
    names += [name for name in (SIGNATURE, SIGNING_KEY) if (dist / name).is_file()]
    for name in names:
        shutil.copyfile(dist / name, downloads / name)


def main(folder, dist=None, address=ADDRESS):
    folder.mkdir(parents=True, exist_ok=True)
    downloads_part = "<p>Выпуск программы скоро появится здесь.</p>"
    if dist is not None:
        listed = listed_files(dist)
        version = release_version(listed)
        try:
            text = (dist / "CHANGES.md").read_text(encoding="utf-8")
            notes, items = release_notes.entries(text), release_notes.notes_for(text, version)
        except (release_notes.NotesError, OSError) as error:
            sys.exit("%s: %s" % (dist / "CHANGES.md", error))
        downloads = folder / "downloads"
        if downloads.exists():
            shutil.rmtree(downloads)
        lay_downloads(dist, listed, downloads)
        downloads_part = downloads_html(downloads, address, version, items)
        write_page(folder, "changes.html", "Orvessa — что нового", changes_html(notes), address)
        write_page(folder, "license.html", "Orvessa — лицензия",
                   (HERE / "src" / "license.html").read_text(encoding="utf-8"), address)
    if folder.resolve() != HERE:
        shutil.copyfile(HERE / "forecast.png", folder / "forecast.png")
    signs = " · ".join('<a href="lov/tom/%s.html">%s</a>' % sign for sign in SIGNS)
    body = (HERE / "src" / "home.html").read_text(encoding="utf-8")
    body = body.replace("@DOWNLOADS@", downloads_part).replace("@SIGNS@", signs)
    write_page(folder, "index.html", HOME_TITLE, body, address)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--address", default=ADDRESS)
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("dist", type=pathlib.Path, nargs="?")
    arguments = parser.parse_args()
    if not re.fullmatch(r"https://[^/]+/", arguments.address):
        sys.exit("--address: the site's https:// address, ending in /")
    main(arguments.folder, arguments.dist, arguments.address)
