#!/usr/bin/env python3
"""The comparison of tools/check-reproducible.sh on two clones that have
built: the same files pass, and a file that differs, a file that only one
build wrote, or a difference in the files before signing fails, naming the
file. The OpenPGP signature, which carries the time it was made, is not
compared.
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
TOOL = ROOT / "tools" / "check-reproducible.sh"

RELEASE = {
    "dist/orvessa-1.7.0.46-setup.exe": b"MZ setup",
    "dist/orvessa.exe": b"MZ program",
    "dist/SHA256SUMS": b"0123  orvessa.exe\n",
    "dist/SHA256SUMS.asc": b"-----BEGIN PGP SIGNATURE----- made at one time",
    "dist/winget/Veltamir.Orvessa.yaml": b"PackageVersion: 1.7.0.46\n",
    "build/release/ship/unsigned/orvessa.exe": b"MZ program, unsigned",
}


def write_clone(folder, changes):
    files = dict(RELEASE)
    files.update(changes)
    for name, data in files.items():
        if data is None:
            continue
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


class CompareClones(unittest.TestCase):
    def compare(self, second_changes):
        with tempfile.TemporaryDirectory() as work:
            first, second = pathlib.Path(work, "first"), pathlib.Path(work, "second")
            write_clone(first, {})
            write_clone(second, second_changes)
            done = subprocess.run(["bash", str(TOOL), "--compare", str(first), str(second)],
                                  capture_output=True, text=True, timeout=60)
            return done.returncode, done.stdout

    def test_the_same_builds_pass(self):
        # The signature's time differs from build to build and is no fault.
        status, out = self.compare({"dist/SHA256SUMS.asc": b"-----BEGIN PGP SIGNATURE----- later"})
        self.assertEqual(status, 0, out)
        self.assertIn("same       orvessa.exe\n", out)
        self.assertIn("same       winget/Veltamir.Orvessa.yaml\n", out)
        self.assertIn("same       orvessa.exe, unsigned\n", out)
        self.assertNotIn("DIFFERENT", out)

    def test_a_difference_fails_and_names_the_file(self):
        cases = [
            ("a byte of the program", {"dist/orvessa.exe": b"MZ programme"},
             "DIFFERENT  orvessa.exe\n"),
            ("the manifest", {"dist/winget/Veltamir.Orvessa.yaml": b"PackageVersion: 1.7.0.47\n"},
             "DIFFERENT  winget/Veltamir.Orvessa.yaml\n"),
            ("a file only the second build wrote", {"dist/orvessa-1.7.0.46-portable.zip.part": b"PK"},
             "DIFFERENT  orvessa-1.7.0.46-portable.zip.part\n"),
            ("a file only the first build wrote", {"dist/orvessa-1.7.0.46-setup.exe": None},
             "DIFFERENT  orvessa-1.7.0.46-setup.exe\n"),
            ("the program before signing", {"build/release/ship/unsigned/orvessa.exe": b"MZ other"},
             "DIFFERENT  orvessa.exe, unsigned\n"),
        ]
        for name, changes, line in cases:
            with self.subTest(name):
                status, out = self.compare(changes)
                self.assertEqual(status, 1, out)
                self.assertIn(line, out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
