#!/usr/bin/env python3
"""Writes the Windows Package Manager manifest of a release (./release.sh
calls it):

    tools/write-winget-manifest.py OUT_DIR DIST

OUT_DIR gets the three files of a multi-file manifest, version 1.12.0, of
the release in DIST (the setup, the portable zip and CHANGES.md that
./release.sh writes there): Veltamir.Orvessa.yaml (version),
Veltamir.Orvessa.locale.ru-RU.yaml (the default locale, with this
version's release notes) and Veltamir.Orvessa.installer.yaml (two
installers: the setup, per user, /S, with the exit codes and the uninstall
entry; and the zip, whose orvessa.exe winget keeps as a portable program
run by the command "orvessa"; each with its HTTPS address and SHA-256).
They go into manifests/v/Veltamir/Orvessa/<version>/ of a fork of
microsoft/winget-pkgs (README, "The package manager").

One package with two installers rather than a package of its own for the
zip: the schema gives each installer its own InstallerType, winget tells
installers of one package apart by type (and lets the user choose one with
--installer-type), and both are the same program at the same version, so
the zip as another package would only repeat the description and keep its
upgrades apart. What belongs to the setup alone (its switches, exit codes
and the uninstall entry's key as ProductCode) stands in its own entry: a
portable program that winget installs gets an uninstall entry of winget's
own, which must not take the setup's key.

What a manifest says of the program (name, publisher, description, home
page) is read from the top of CMakeLists.txt, where the version record and
the installer take it from; the uninstall entry's key from
installer/orvessa.nsi. The release date is SOURCE_DATE_EPOCH's, so the same
commit gives the same files.

The YAML is written by hand, every value a double-quoted string or a plain
number, so no YAML library is needed to make a release; a JSON string is a
YAML double-quoted scalar.
"""
import datetime
import hashlib
import json
import os
import pathlib
import re
import sys

import project_settings
import release_notes

ROOT = pathlib.Path(__file__).resolve().parents[1]
IDENTIFIER = "Veltamir.Orvessa"
LOCALE = "ru-RU"
MANIFEST_VERSION = "1.12.0"
# The setup's exit codes (README, "The installer") as the package manager
# names them. 5, a write that failed (an unwritable or full folder), has no
# response of its own; diskFull is the nearest the schema offers.
RETURN_CODES = [(1, "cancelledByUser"), (3, "packageInUse"), (4, "downgrade"), (5, "diskFull")]
# Windows 7, the oldest system the program's manifest names (its sockets
# work before Service Pack 1 too).
MINIMUM_OS_VERSION = "6.1.7600"
# What the home page says of the program, for the package manager's users.
DESCRIPTION = ("Orvessa — небольшая программа для Windows. Введите своё имя и дату рождения, имя и "
               "дату рождения близкого вам человека и нажмите «Прогноз!»: программа покажет вашу "
               "совместимость по имени и свежий любовный гороскоп на неделю для знаков зодиака вас "
               "обоих. Гороскопы она берёт с сайта www.orvessa.ru, поэтому нужен интернет.")
TAGS = ["гороскоп", "астрология", "любовь", "совместимость", "зодиак", "horoscope", "astrology"]
PORTABLE_PROGRAM = "orvessa.exe"
PORTABLE_COMMAND = "orvessa"


def uninstall_key():
    """The last part of the uninstall entry's registry key: the ProductCode."""
    text = (ROOT / "installer" / "orvessa.nsi").read_text(encoding="utf-8")
    match = re.search(r'^!define UNINSTALL_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\([^"\\]+)"',
                      text, re.M)
    if not match:
        sys.exit("installer/orvessa.nsi defines no UNINSTALL_KEY under ...\\Uninstall\\")
    return match.group(1)


def yaml(lines, schema):
    """A manifest file: the schema comment winget-pkgs' files carry, then
    lines of (indent, key, value); a value of None opens a mapping, a list
    item is written with key "-"."""
    out = ["# Created by tools/write-winget-manifest.py",
           "# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json" % (schema, MANIFEST_VERSION),
           ""]
    for indent, key, value in lines:
        text = "" if value is None else " " + (str(value) if isinstance(value, int) else json.dumps(value, ensure_ascii=False))
        out.append("%s%s:%s" % ("  " * indent, key, text) if key != "-" else "%s- %s" % ("  " * indent, text.strip()))
    return "\n".join(out) + "\n"


def sha256(file):
    return hashlib.sha256(file.read_bytes()).hexdigest().upper()


def main(out_dir, dist):
    out_dir, dist = pathlib.Path(out_dir), pathlib.Path(dist)
    setups = sorted(dist.glob("orvessa-*-setup.exe"))
    match = re.fullmatch(r"orvessa-([0-9]+(?:\.[0-9]+){3})-setup\.exe", setups[0].name) if len(setups) == 1 else None
    if not match:
        sys.exit("%s: not a release of ./release.sh (one orvessa-<version>-setup.exe)" % dist)
    version, setup = match.group(1), setups[0]
    portable = dist / ("orvessa-%s-portable.zip" % version)
    try:
        notes = release_notes.notes_for((dist / "CHANGES.md").read_text(encoding="utf-8"), version)
    except (release_notes.NotesError, OSError) as error:
        sys.exit("%s: %s" % (dist / "CHANGES.md", error))
    home = project_settings.secure_home_page()
    release_date = datetime.datetime.fromtimestamp(int(os.environ["SOURCE_DATE_EPOCH"]),
                                                   datetime.timezone.utc).date().isoformat()
    head = [(0, "PackageIdentifier", IDENTIFIER), (0, "PackageVersion", version)]
    tail = [(0, "ManifestVersion", MANIFEST_VERSION)]

    files = {
        IDENTIFIER + ".yaml": yaml(head + [
            (0, "DefaultLocale", LOCALE),
            (0, "ManifestType", "version")] + tail, "version"),
        "%s.locale.%s.yaml" % (IDENTIFIER, LOCALE): yaml(head + [
            (0, "PackageLocale", LOCALE),
            (0, "Publisher", project_settings.setting("OrvessaCompany")),
            (0, "PublisherUrl", home),
            (0, "PackageName", project_settings.setting("OrvessaProductName")),
            (0, "PackageUrl", home),
            (0, "License", "Proprietary"),
            (0, "LicenseUrl", home + "license.html"),
            (0, "Copyright", project_settings.setting("OrvessaCopyright")),
            (0, "ShortDescription", project_settings.setting("OrvessaDescription")),
            (0, "Description", DESCRIPTION),
            (0, "Moniker", "orvessa"),
            (0, "Tags", None)] + [(1, "-", tag) for tag in TAGS] + [
            (0, "ReleaseNotes", "\n".join("- " + item for item in notes)),
            (0, "ReleaseNotesUrl", "%schanges.html#v%s" % (home, version)),
            (0, "ManifestType", "defaultLocale")] + tail, "defaultLocale"),
        IDENTIFIER + ".installer.yaml": yaml(head + [
            (0, "InstallerLocale", LOCALE),
            (0, "MinimumOSVersion", MINIMUM_OS_VERSION),
            (0, "Scope", "user"),
            (0, "ReleaseDate", release_date),
            (0, "Installers", None),
            (1, "- Architecture", "x64"),
            (2, "InstallerType", "nullsoft"),
            (2, "InstallerUrl", home + "downloads/" + setup.name),
            (2, "InstallerSha256", sha256(setup)),
            (2, "InstallModes", None), (3, "-", "interactive"), (3, "-", "silent"),
            (3, "-", "silentWithProgress"),
            (2, "InstallerSwitches", None), (3, "Silent", "/S"), (3, "SilentWithProgress", "/S"),
            (2, "ExpectedReturnCodes", None)] + [
            line for code, response in RETURN_CODES
            for line in [(3, "- InstallerReturnCode", code), (4, "ReturnResponse", response)]] + [
            (2, "UpgradeBehavior", "install"),
            (2, "ProductCode", uninstall_key()),
            (1, "- Architecture", "x64"),
            (2, "InstallerType", "zip"),
            (2, "NestedInstallerType", "portable"),
            (2, "NestedInstallerFiles", None),
            (3, "- RelativeFilePath", PORTABLE_PROGRAM), (4, "PortableCommandAlias", PORTABLE_COMMAND),
            (2, "InstallerUrl", home + "downloads/" + portable.name),
            (2, "InstallerSha256", sha256(portable)),
            (0, "ManifestType", "installer")] + tail, "installer"),
    }
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (out_dir / name).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
