#!/usr/bin/python3
"""The Windows Package Manager manifest that ./release.sh writes into
dist/winget/, as winget-pkgs' validation and a user's winget take it:

    tests/release/winget_manifest_test.py DIST

Each file is valid against its schema (winget-schemas/, v1.12.0), and they
describe this release: its version, the setup's HTTPS address and SHA-256,
a per-user nullsoft setup with /S, the setup's exit codes and the uninstall
entry's key as ProductCode. A manifest spoilt in any of these ways is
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

import jsonschema
import yaml

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCHEMAS = pathlib.Path(__file__).resolve().parent / "winget-schemas"
DIST = None  # from the command line
IDENTIFIER = "Veltamir.Orvessa"
FILES = {"version": IDENTIFIER + ".yaml", "defaultLocale": IDENTIFIER + ".locale.ru-RU.yaml",
         "installer": IDENTIFIER + ".installer.yaml"}
# What the setup returns (README, "The installer"), as winget names it.
RETURN_CODES = {1: "cancelledByUser", 3: "packageInUse", 4: "downgrade", 5: "diskFull"}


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
    installer = manifests["installer"]
    digest = hashlib.sha256(setup.read_bytes()).hexdigest()
    listed = (dist / "SHA256SUMS").read_text().split()
    if listed[listed.index(setup.name) - 1] != digest:
        found.append("SHA256SUMS does not list the setup's checksum")
    entries = installer.get("Installers") or [{}]
    expected = {"InstallerUrl": "https://www.orvessa.ru/downloads/" + setup.name,
                "InstallerSha256": digest.upper(), "InstallerType": "nullsoft", "Scope": "user",
                "ProductCode": uninstall_key(), "Silent": "/S"}
    for entry in entries:
        got = {key: entry.get(key, installer.get(key)) for key in expected}
        got["Silent"] = (entry.get("InstallerSwitches") or installer.get("InstallerSwitches") or {}).get("Silent")
        got["InstallerSha256"] = (got["InstallerSha256"] or "").upper()
        found += ["installer: %s is %r, not %r" % (key, got[key], value)
                  for key, value in expected.items() if got[key] != value]
        codes = {c.get("InstallerReturnCode"): c.get("ReturnResponse")
                 for c in entry.get("ExpectedReturnCodes", installer.get("ExpectedReturnCodes")) or []}
        if codes != RETURN_CODES:
            found.append("installer: ExpectedReturnCodes are %r, not %r" % (codes, RETURN_CODES))
    return found


def load(dist):
    return {kind: yaml.safe_load((dist / "winget" / name).read_text(encoding="utf-8"))
            for kind, name in FILES.items()}


class WingetManifest(unittest.TestCase):
    def test_the_written_manifest_is_valid_and_describes_this_release(self):
        self.assertEqual(sorted(p.name for p in (DIST / "winget").iterdir()), sorted(FILES.values()))
        self.assertEqual(problems(load(DIST), DIST), [])

    def test_a_manifest_wrong_in_any_of_these_ways_is_refused(self):
        def installer_entry(manifests):
            return manifests["installer"]["Installers"][0]

        # (what is wrong, how it is spoilt, what the check says)
        cases = [
            ("another file's checksum", lambda m: installer_entry(m).update(InstallerSha256="0" * 64),
             "InstallerSha256 is"),
            ("a checksum that is not one", lambda m: installer_entry(m).update(InstallerSha256="xyz"),
             "does not match"),
            ("another version in one file", lambda m: m["defaultLocale"].update(PackageVersion="1.0.0.1"),
             "Veltamir.Orvessa 1.0.0.1, not"),
            ("an installer type winget does not know", lambda m: m["installer"].update(InstallerType="nsis"),
             "'nsis' is not one of"),
            ("the download over plain HTTP",
             lambda m: installer_entry(m).update(InstallerUrl=installer_entry(m)["InstallerUrl"].replace("https:", "http:")),
             "InstallerUrl is 'http:"),
            ("no licence", lambda m: m["defaultLocale"].pop("License"), "'License' is a required property"),
            ("a return response winget does not know",
             lambda m: m["installer"]["ExpectedReturnCodes"][3].update(ReturnResponse="writeFailed"),
             "'writeFailed' is not one of"),
            ("the write failure's code left out", lambda m: m["installer"]["ExpectedReturnCodes"].pop(3),
             "ExpectedReturnCodes are"),
            ("another ProductCode", lambda m: m["installer"].update(ProductCode="Orvessa 1.7"),
             "ProductCode is 'Orvessa 1.7'"),
            ("machine-wide", lambda m: m["installer"].update(Scope="machine"), "Scope is 'machine'"),
            ("a release date that is not a date", lambda m: m["installer"].update(ReleaseDate="21.12.2026"),
             "is not a 'date'"),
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
