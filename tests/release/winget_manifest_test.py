#!/usr/bin/python3
"""The Windows Package Manager manifest that ./release.sh writes into
dist/winget/, as winget-pkgs' validation and a user's winget take it:

    tests/release/winget_manifest_test.py DIST

Each file is valid against its schema (winget-schemas/, v1.12.0), and they
describe this release: its version, its notes (this version's entry of
CHANGES.md) and their address, the licence's address, a description and
tags, Windows 7 as the oldest system; two installers, each with its HTTPS
address and the SHA-256 that SHA256SUMS lists: a per-user nullsoft setup
with /S, the setup's exit codes and the uninstall entry's key as
ProductCode, and the portable zip, whose orvessa.exe (which the zip holds)
winget keeps as a portable program with the command alias "orvessa" and an
uninstall entry of its own. A manifest spoilt in any of these ways is
refused by the same check. Debian's python3-jsonschema and python3-yaml,
hence /usr/bin/python3.
"""
import copy
import hashlib
import json
import pathlib
import re
import sys
import unittest
import zipfile

import jsonschema
import yaml

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import release_notes  # noqa: E402

SCHEMAS = pathlib.Path(__file__).resolve().parent / "winget-schemas"
DIST = None  # from the command line
IDENTIFIER = "Veltamir.Orvessa"
FILES = {"version": IDENTIFIER + ".yaml", "defaultLocale": IDENTIFIER + ".locale.ru-RU.yaml",
         "installer": IDENTIFIER + ".installer.yaml"}
# What the setup returns (README, "The installer"), as winget names it.
RETURN_CODES = {1: "cancelledByUser", 3: "packageInUse", 4: "downgrade", 5: "diskFull"}
HOME = "https://www.orvessa.ru/"
WINDOWS_7 = "6.1.7600"


def uninstall_key():
    text = (ROOT / "installer" / "orvessa.nsi").read_text(encoding="utf-8")
    return re.search(r'^!define UNINSTALL_KEY "[^"]*\\([^"\\]+)"', text, re.M).group(1)


def problems(manifests, dist):
    """What is wrong with manifests, {type: data}, for the release in dist."""
    found = []
    for kind, data in manifests.items():
        schema = json.loads((SCHEMAS / ("manifest.%s.1.12.0.json" % kind)).read_text(encoding="utf-8"))
        validator = jsonschema.Draft7Validator(schema, format_checker=jsonschema.FormatChecker())
        found += ["%s: %s (at %s)" % (FILES[kind], error.message, "/".join(map(str, error.path)))
                  for error in validator.iter_errors(data)]
        if data.get("ManifestType") != kind:
            found.append("%s: ManifestType is %r" % (FILES[kind], data.get("ManifestType")))
    setup = next(dist.glob("orvessa-*-setup.exe"))
    version = re.fullmatch(r"orvessa-(.+)-setup\.exe", setup.name).group(1)
    for kind, data in manifests.items():
        if (data.get("PackageIdentifier"), data.get("PackageVersion")) != (IDENTIFIER, version):
            found.append("%s: %s %s, not %s %s" % (FILES[kind], data.get("PackageIdentifier"),
                                                   data.get("PackageVersion"), IDENTIFIER, version))

    notes = release_notes.notes_for((dist / "CHANGES.md").read_text(encoding="utf-8"), version)
    locale = manifests["defaultLocale"]
    expected = {"LicenseUrl": HOME + "license.html", "ReleaseNotesUrl": "%schanges.html#v%s" % (HOME, version),
                "ReleaseNotes": "\n".join("- " + item for item in notes)}
    found += ["defaultLocale: %s is %r, not %r" % (key, locale.get(key), value)
              for key, value in expected.items() if locale.get(key) != value]
    found += ["defaultLocale: no %s" % key for key in ["Description", "Tags"] if not locale.get(key)]

    listed = {}
    for line in (dist / "SHA256SUMS").read_text().splitlines():
        digest, name = line.split()
        listed[name] = digest
    installer = manifests["installer"]
    if installer.get("MinimumOSVersion") != WINDOWS_7:
        found.append("installer: MinimumOSVersion is %r, not %r" % (installer.get("MinimumOSVersion"), WINDOWS_7))
    entries = {entry.get("InstallerType", installer.get("InstallerType")): entry
               for entry in installer.get("Installers") or []}
    if sorted(entries) != ["nullsoft", "zip"]:
        found.append("installer: the installers are %r, not a nullsoft and a zip" % sorted(entries))
    portable = dist / ("orvessa-%s-portable.zip" % version)
    for kind, file in [("nullsoft", setup), ("zip", portable)]:
        if listed.get(file.name) != hashlib.sha256(file.read_bytes()).hexdigest():
            found.append("SHA256SUMS does not list the checksum of %s" % file.name)
        entry = entries.get(kind, {})
        got = {key: entry.get(key, installer.get(key))
               for key in ["InstallerUrl", "InstallerSha256", "Scope", "ProductCode"]}
        got["InstallerSha256"] = (got["InstallerSha256"] or "").lower()
        wanted = {"InstallerUrl": HOME + "downloads/" + file.name, "InstallerSha256": listed.get(file.name),
                  "Scope": "user"}
        if kind == "nullsoft":
            wanted["ProductCode"] = uninstall_key()
            got["Silent"] = (entry.get("InstallerSwitches") or installer.get("InstallerSwitches") or {}).get("Silent")
            wanted["Silent"] = "/S"
            codes = {c.get("InstallerReturnCode"): c.get("ReturnResponse")
                     for c in entry.get("ExpectedReturnCodes", installer.get("ExpectedReturnCodes")) or []}
            if codes != RETURN_CODES:
                found.append("installer: ExpectedReturnCodes are %r, not %r" % (codes, RETURN_CODES))
        else:
            if got["ProductCode"] == uninstall_key():
                found.append("installer: the zip takes the setup's ProductCode %r" % got["ProductCode"])
            got.update((key, entry.get(key, installer.get(key)))
                       for key in ["NestedInstallerType", "NestedInstallerFiles"])
            wanted.update(NestedInstallerType="portable",
                          NestedInstallerFiles=[{"RelativeFilePath": "orvessa.exe", "PortableCommandAlias": "orvessa"}])
            with zipfile.ZipFile(portable) as archive:
                for nested in got["NestedInstallerFiles"] or []:
                    if nested.get("RelativeFilePath") not in archive.namelist():
                        found.append("installer: %r is not in %s" % (nested.get("RelativeFilePath"), portable.name))
        found += ["installer, %s: %s is %r, not %r" % (kind, key, got.get(key), value)
                  for key, value in wanted.items() if got.get(key) != value]
    return found


def load(dist):
    return {kind: yaml.safe_load((dist / "winget" / name).read_text(encoding="utf-8"))
            for kind, name in FILES.items()}


class WingetManifest(unittest.TestCase):
    def test_the_written_manifest_is_valid_and_describes_this_release(self):
        self.assertEqual(sorted(p.name for p in (DIST / "winget").iterdir()), sorted(FILES.values()))
        self.assertEqual(problems(load(DIST), DIST), [])

    def test_a_manifest_wrong_in_any_of_these_ways_is_refused(self):
        def setup_entry(manifests):
            return manifests["installer"]["Installers"][0]

        def zip_entry(manifests):
            return manifests["installer"]["Installers"][1]

        def nested_file(manifests):
            return zip_entry(manifests)["NestedInstallerFiles"][0]

        # (what is wrong, how it is spoilt, what the check says)
        cases = [
            ("another file's checksum", lambda m: setup_entry(m).update(InstallerSha256="0" * 64),
             "nullsoft: InstallerSha256 is"),
            ("a checksum that is not one", lambda m: setup_entry(m).update(InstallerSha256="xyz"),
             "does not match"),
            ("another version in one file", lambda m: m["defaultLocale"].update(PackageVersion="1.0.0.1"),
             "Veltamir.Orvessa 1.0.0.1, not"),
            ("an installer type winget does not know", lambda m: setup_entry(m).update(InstallerType="nsis"),
             "'nsis' is not one of"),
            ("the download over plain HTTP",
             lambda m: setup_entry(m).update(InstallerUrl=setup_entry(m)["InstallerUrl"].replace("https:", "http:")),
             "InstallerUrl is 'http:"),
            ("no licence", lambda m: m["defaultLocale"].pop("License"), "'License' is a required property"),
            ("a return response winget does not know",
             lambda m: setup_entry(m)["ExpectedReturnCodes"][3].update(ReturnResponse="writeFailed"),
             "'writeFailed' is not one of"),
            ("the write failure's code left out", lambda m: setup_entry(m)["ExpectedReturnCodes"].pop(3),
             "ExpectedReturnCodes are"),
            ("another ProductCode", lambda m: setup_entry(m).update(ProductCode="Orvessa 1.7"),
             "ProductCode is 'Orvessa 1.7'"),
            ("machine-wide", lambda m: m["installer"].update(Scope="machine"), "Scope is 'machine'"),
            ("a release date that is not a date", lambda m: m["installer"].update(ReleaseDate="21.12.2026"),
             "is not a 'date'"),
            ("the zip's checksum another file's", lambda m: zip_entry(m).update(InstallerSha256="0" * 64),
             "zip: InstallerSha256 is"),
            ("the zip left out", lambda m: m["installer"]["Installers"].pop(1), "not a nullsoft and a zip"),
            ("the program at a path the zip does not have",
             lambda m: nested_file(m).update(RelativeFilePath="Orvessa/orvessa.exe"),
             "'Orvessa/orvessa.exe' is not in"),
            ("no command alias", lambda m: nested_file(m).pop("PortableCommandAlias"), "NestedInstallerFiles is"),
            ("a nested type winget does not know", lambda m: zip_entry(m).update(NestedInstallerType="zip"),
             "'zip' is not one of"),
            ("the setup's ProductCode for both installers",
             lambda m: m["installer"].update(ProductCode=setup_entry(m).pop("ProductCode")),
             "the zip takes the setup's ProductCode"),
            ("no oldest system", lambda m: m["installer"].pop("MinimumOSVersion"), "MinimumOSVersion is None"),
            ("an oldest system that is no version",
             lambda m: m["installer"].update(MinimumOSVersion="Windows 7"), "does not match"),
            ("the notes of another release", lambda m: m["defaultLocale"].update(ReleaseNotes="- Другое."),
             "ReleaseNotes is '- Другое.'"),
            ("no notes", lambda m: m["defaultLocale"].pop("ReleaseNotes"), "ReleaseNotes is None"),
            ("the notes' address over plain HTTP",
             lambda m: m["defaultLocale"].update(ReleaseNotesUrl=m["defaultLocale"]["ReleaseNotesUrl"].replace(
                 "https:", "http:")), "ReleaseNotesUrl is 'http:"),
            ("no licence address", lambda m: m["defaultLocale"].pop("LicenseUrl"), "LicenseUrl is None"),
            ("no description", lambda m: m["defaultLocale"].pop("Description"), "no Description"),
            ("a tag longer than winget takes", lambda m: m["defaultLocale"]["Tags"].append("г" * 41),
             "is too long"),
        ]
        good = load(DIST)
        for name, spoil, says in cases:
            with self.subTest(name):
                manifests = copy.deepcopy(good)
                spoil(manifests)
                found = problems(manifests, DIST)
                self.assertTrue(any(says in problem for problem in found), found)


if __name__ == "__main__":
    DIST = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main()
