#!/usr/bin/env python3
"""A release's notes (CHANGES.md, as tools/release_notes.py reads them) in
the two forms the Debian package carries them (tools/make-deb.sh calls it),
so that apt, a packager and a software centre show the notes that the home
page and the package manager's manifest show:

    tools/deb-release-notes.py changelog CHANGES VERSION
        the items of VERSION as a Debian changelog entry lists them,
        "  * " each, wrapped at 78 columns, its next lines indented by four
    tools/deb-release-notes.py metainfo CHANGES VERSION
        the <description> of AppStream's <release> (a list, escaped for
        XML), indented to stand in the <releases> of the metadata

VERSION must be the newest release of CHANGES (release_notes.notes_for);
otherwise it says why and exits 1.
"""
import pathlib
import sys
import textwrap
from xml.sax.saxutils import escape

import release_notes


def changelog(items):
    # Whole words only: a name such as SHA256SUMS or zip-архив stays on
    # one line.
    return "".join(textwrap.fill(item, width=78, initial_indent="  * ", subsequent_indent="    ",
                                 break_long_words=False, break_on_hyphens=False) + "\n"
                   for item in items)


def metainfo(items):
    lines = ["      <description>", "        <ul>"]
    lines += ["          <li>%s</li>" % escape(item) for item in items]
    lines += ["        </ul>", "      </description>"]
    return "\n".join(lines) + "\n"


FORMS = {"changelog": changelog, "metainfo": metainfo}


def main(arguments):
    if len(arguments) != 3 or arguments[0] not in FORMS:
        sys.exit(__doc__)
    form, file, version = arguments
    try:
        items = release_notes.notes_for(pathlib.Path(file).read_text(encoding="utf-8"), version)
    except (release_notes.NotesError, OSError) as error:
        print("%s: %s" % (file, error), file=sys.stderr)
        return 1
    sys.stdout.write(FORMS[form](items))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
