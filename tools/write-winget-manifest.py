#!/usr/bin/env python3
"""Writes the Windows Package Manager manifest of a release (./release.sh
calls it):

    tools/write-winget-manifest.py OUT_DIR SETUP_FILE

OUT_DIR gets the three files of a multi-file manifest, version 1.12.0:
Veltamir.Orvessa.yaml (version), Veltamir.Orvessa.locale.ru-RU.yaml (the
default locale) and Veltamir.Orvessa.installer.yaml (the setup: its HTTPS
address and SHA-256, per user, /S, the exit codes and the uninstall entry).
They go into manifests/v/Veltamir/Orvessa/<version>/ of a fork of
microsoft/winget-pkgs (README, "The package manager").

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

ROOT = pathlib.Path(__file__).resolve().parents[1]
IDENTIFIER = "Veltamir.Orvessa"
LOCALE = "ru-RU"
MANIFEST_VERSION = "1.12.0"
# The setup's exit codes (README, "The installer") as the package manager
# names them. 5, a write that failed (an unwritable or full folder), has no
# response of its own; diskFull is the nearest the schema offers.
RETURN_CODES = [(1, "cancelledByUser"), (3, "packageInUse"), (4, "downgrade"), (5, "diskFull")]


def cmake_setting(name):
    """The value of set(name "...") or set(name "..." CACHE ...) in CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r'^set\(%s "([^"]*)"' % re.escape(name), text, re.M)
    if not match:
        sys.exit("CMakeLists.txt sets no %s" % name)
    return match.group(1)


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


def main(out_dir, setup):
    out_dir, setup = pathlib.Path(out_dir), pathlib.Path(setup)
    match = re.fullmatch(r"orvessa-([0-9]+(?:\.[0-9]+){3})-setup\.exe", setup.name)
    if not match:
        sys.exit("%s: not a setup of ./release.sh (orvessa-<version>-setup.exe)" % setup)
    version = match.group(1)
    home = cmake_setting("HomePageAddress").replace("http://", "https://", 1)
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
            (0, "Publisher", cmake_setting("OrvessaCompany")),
            (0, "PublisherUrl", home),
            (0, "PackageName", cmake_setting("OrvessaProductName")),
            (0, "PackageUrl", home),
            (0, "License", "Proprietary"),
            (0, "Copyright", cmake_setting("OrvessaCopyright")),
            (0, "ShortDescription", cmake_setting("OrvessaDescription")),
            (0, "Moniker", "orvessa"),
            (0, "ManifestType", "defaultLocale")] + tail, "defaultLocale"),
        IDENTIFIER + ".installer.yaml": yaml(head + [
            (0, "InstallerLocale", LOCALE),
            (0, "InstallerType", "nullsoft"),
            (0, "Scope", "user"),
            (0, "InstallModes", None), (1, "-", "interactive"), (1, "-", "silent"),
            (1, "-", "silentWithProgress"),
            (0, "InstallerSwitches", None), (1, "Silent", "/S"), (1, "SilentWithProgress", "/S"),
            (0, "ExpectedReturnCodes", None)] + [
            line for code, response in RETURN_CODES
            for line in [(1, "- InstallerReturnCode", code), (2, "ReturnResponse", response)]] + [
            (0, "UpgradeBehavior", "install"),
            (0, "ProductCode", uninstall_key()),
            (0, "ReleaseDate", release_date),
            (0, "Installers", None),
            (1, "- Architecture", "x64"),
            (2, "InstallerUrl", home + "downloads/" + setup.name),
            (2, "InstallerSha256", hashlib.sha256(setup.read_bytes()).hexdigest().upper()),
            (0, "ManifestType", "installer")] + tail, "installer"),
    }
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (out_dir / name).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
