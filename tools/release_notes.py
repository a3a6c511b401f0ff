#!/usr/bin/env python3
"""The release notes, CHANGES.md at the top of the tree, as ./release.sh,
the site's pages, the package manager's manifest and the Debian package
(tools/deb-release-notes.py) read them:

    tools/release_notes.py check VERSION [FILE]

says, and exits 1, when FILE (default CHANGES.md) is not notes that a
release of VERSION can be made with: each release a heading "## VERSION"
(four numbers, as the top of CMakeLists.txt gives them), newest first, and
a list of items "- ...", an item going on in lines indented by two spaces;
the newest release must be VERSION, with at least one item. Anything
before the first heading is the file's own introduction.

Imported, entries(text) gives [(version, [item, ...]), ...], newest first,
and raises NotesError for what check refuses.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
VERSION = re.compile(r"[0-9]+(\.[0-9]+){3}")


class NotesError(Exception):
    pass


def version_key(version):
    return tuple(int(part) for part in version.split("."))


def entries(text):
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("## "):
            version = line[3:].strip()
            if not VERSION.fullmatch(version):
                raise NotesError("line %d: a release's heading is \"## \" and its version, four numbers "
                                 "(1.8.0.47), not %r" % (number, line))
            if any(version == v for v, _ in found):
                raise NotesError("line %d: a second entry for %s" % (number, version))
            if found and version_key(version) >= version_key(found[-1][0]):
                raise NotesError("line %d: %s stands below %s: the newest release comes first"
                                 % (number, version, found[-1][0]))
            found.append((version, []))
        elif not found or not line.strip():
            continue
        elif line.startswith("- ") and line[2:].strip():
            found[-1][1].append(line[2:].strip())
        elif line.startswith("  ") and line.strip() and found[-1][1]:
            found[-1][1][-1] += " " + line.strip()
        else:
            raise NotesError("line %d: neither an item (\"- ...\") nor its next line (indented by two "
                             "spaces): %r" % (number, line))
    for version, items in found:
        if not items:
            raise NotesError("the entry for %s lists nothing" % version)
    return found


def notes_for(text, version):
    """The items of version, which must be the newest release in text."""
    found = entries(text)
    if not any(v == version for v, _ in found):
        raise NotesError("no entry for %s: add one at the top, \"## %s\" and a short list of what "
                         "changed" % (version, version))
    if found[0][0] != version:
        raise NotesError("the newest entry is %s, not %s: a release of other code needs a version of "
                         "its own (the top of CMakeLists.txt)" % (found[0][0], version))
    return found[0][1]


def main(arguments):
    if len(arguments) not in (2, 3) or arguments[0] != "check":
        sys.exit(__doc__)
    file = pathlib.Path(arguments[2]) if len(arguments) == 3 else ROOT / "CHANGES.md"
    try:
        notes_for(file.read_text(encoding="utf-8"), arguments[1])
    except (NotesError, OSError) as error:
        print("%s: %s" % (file.name, error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
