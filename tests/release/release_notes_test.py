#!/usr/bin/env python3
"""The release notes, CHANGES.md: what tools/release_notes.py reads out of
them for the site and the manifest, what it refuses, the forms the Debian
package carries them in (tools/deb-release-notes.py), and ./release.sh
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
import xml.etree.ElementTree as ET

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


class DebianForms(unittest.TestCase):
    """The notes as the package's changelog and its AppStream <release>
    carry them: every item whole, whatever its characters."""
    ITEMS = ["Имена & даты <в окне> «как есть» — " + "длинное предложение о том, что изменилось, " * 4 + "и всё.",
             "Пакет orvessa_2.0.0.50_all.deb, zip-архив и SHA256SUMS."]
    NOTES = "## 2.0.0.50\n\n" + "".join("- %s\n" % item for item in ITEMS) + "\n## 1.9.0.49\n\n- Прежнее.\n"

    def form(self, form, version="2.0.0.50"):
        with tempfile.TemporaryDirectory() as work:
            changes = pathlib.Path(work) / "CHANGES.md"
            changes.write_text(self.NOTES, encoding="utf-8")
            return subprocess.run([str(ROOT / "tools" / "deb-release-notes.py"), form, str(changes), version],
                                  capture_output=True, text=True, timeout=60)

    def test_the_changelog_lists_every_item_in_lines_of_at_most_80_columns(self):
        done = self.form("changelog")
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual([l for l in lines if len(l) > 80 or not l.startswith(("  * ", "    "))], [])
        items = []
        for line in lines:
            if line.startswith("  * "):
                items.append(line[4:])
            else:
                items[-1] += " " + line.strip()
        self.assertEqual(items, self.ITEMS)

    def test_the_appstream_release_lists_every_item_as_written(self):
        done = self.form("metainfo")
        self.assertEqual(done.returncode, 0, done.stderr)
        description = ET.fromstring(done.stdout)
        self.assertEqual(description.tag, "description")
        self.assertEqual([li.text for li in description.findall("ul/li")], self.ITEMS)

    def test_a_version_that_is_not_the_newest_gives_no_notes(self):
        for form in ["changelog", "metainfo"]:
            with self.subTest(form):
                done = self.form(form, "1.9.0.49")
                self.assertEqual((done.returncode, done.stdout), (1, ""))
                self.assertIn("the newest entry is 2.0.0.50, not 1.9.0.49", done.stderr)


class ReleaseWithoutNotes(unittest.TestCase):
    """./release.sh in a copy of what it reads before it builds, with notes
    that lack the version of CMakeLists.txt at their top."""

    def release(self, notes):
        with tempfile.TemporaryDirectory() as work:
            tree = pathlib.Path(work)
            for name in ["release.sh", "CMakeLists.txt", "tools/install-deps.sh", "tools/project_settings.py",
                         "tools/release_notes.py"]:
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
