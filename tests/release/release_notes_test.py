#!/usr/bin/env python3
"""The release notes, CHANGES.md: what tools/release_notes.py reads out of
them for the site and the manifest, what it refuses, and ./release.sh
refusing, before it builds anything, a version whose notes are not at the
top. The committed notes must be good for the committed version.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import release_notes  # noqa: E402

GOOD = """# Что нового

Вступление, не выпуск.

## 2.0.0.50

- Первое.
- Второе, которое
  продолжается.

## 1.9.0.49

- Прежнее.
"""


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"^project\(Orvessa VERSION ([0-9.]+) ", text, re.M).group(1)


class Notes(unittest.TestCase):
    def test_each_release_s_items_newest_first(self):
        self.assertEqual(release_notes.entries(GOOD),
                         [("2.0.0.50", ["Первое.", "Второе, которое продолжается."]), ("1.9.0.49", ["Прежнее."])])
        self.assertEqual(release_notes.notes_for(GOOD, "2.0.0.50"), ["Первое.", "Второе, которое продолжается."])

    def test_notes_a_release_cannot_be_made_with_are_refused(self):
        # (what is wrong, the notes, the version built, what is said)
        cases = [
            ("no entry for the version", GOOD, "2.0.0.51", "no entry for 2.0.0.51"),
            ("the version's entry not the newest", GOOD, "1.9.0.49", "the newest entry is 2.0.0.50, not 1.9.0.49"),
            ("an older release above a newer one", GOOD.replace("1.9.0.49", "2.1.0.51"), "2.0.0.50",
             "2.1.0.51 stands below 2.0.0.50"),
            ("one version twice", GOOD.replace("1.9.0.49", "2.0.0.50"), "2.0.0.50", "a second entry for 2.0.0.50"),
            ("an entry with nothing in it", GOOD.replace("- Прежнее.\n", ""), "2.0.0.50",
             "the entry for 1.9.0.49 lists nothing"),
            ("a heading without a full version", GOOD.replace("## 1.9.0.49", "## 1.9"), "2.0.0.50",
             "line 11: a release's heading"),
            ("a line that is no item", GOOD.replace("- Прежнее.", "Прежнее."), "2.0.0.50",
             "line 13: neither an item"),
        ]
        for name, text, version, says in cases:
            with self.subTest(name):
                with self.assertRaises(release_notes.NotesError) as raised:
                    release_notes.notes_for(text, version)
                self.assertIn(says, str(raised.exception))

    def test_the_committed_notes_begin_with_the_committed_version(self):
        notes = release_notes.notes_for((ROOT / "CHANGES.md").read_text(encoding="utf-8"), project_version())
        self.assertTrue(notes)


class ReleaseWithoutNotes(unittest.TestCase):
    """./release.sh in a copy of what it reads before it builds, with notes
    that lack the version of CMakeLists.txt at their top."""

    def release(self, notes):
        with tempfile.TemporaryDirectory() as work:
            tree = pathlib.Path(work)
            for name in ["release.sh", "CMakeLists.txt", "tools/install-deps.sh", "tools/release_notes.py"]:
                (tree / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(ROOT / name, tree / name)
            (tree / "CHANGES.md").write_text(notes, encoding="utf-8")
            done = subprocess.run([str(tree / "release.sh")], capture_output=True, text=True, timeout=300,
                                  env=dict(os.environ, BUILD_ROOT=str(tree / "out")))
            built = sorted(p.name for p in tree.iterdir() if p.name in ("out", "dist"))
        return done.returncode, done.stdout + done.stderr, built

    def test_a_version_without_notes_at_the_top_is_not_built(self):
        version = project_version()
        # (what the notes lack, the notes, what is said)
        cases = [
            ("any entry for the version", "## 1.0.0.1\n\n- Прежнее.\n", "no entry for %s" % version),
            ("the version at the top", "## 99.0.0.1\n\n- Будущее.\n\n## %s\n\n- Это.\n" % version,
             "the newest entry is 99.0.0.1, not %s" % version),
        ]
        for name, notes, says in cases:
            with self.subTest(name):
                code, output, built = self.release(notes)
                self.assertEqual(code, 1, output)
                self.assertIn("CHANGES.md: " + says, output)
                self.assertIn("No release of %s without its notes at the top of CHANGES.md." % version, output)
                self.assertEqual(built, [], "built before the notes were checked")


if __name__ == "__main__":
    unittest.main()
