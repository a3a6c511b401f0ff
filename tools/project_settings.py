#!/usr/bin/env python3
"""What the release's tools read from the top of CMakeLists.txt, where the
version record, the program and the installer take it from too:

    tools/project_settings.py version            the project()'s VERSION
    tools/project_settings.py secure-home-page   HomePageAddress over HTTPS
    tools/project_settings.py NAME               the value of set(NAME "...")

Imported: version(), setting(name), secure_home_page(). A value that is
not there ends the program with a message saying which.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]


def _text():
    return (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")


def version():
    match = re.search(r"^project\(\w+ VERSION ([0-9]+(?:\.[0-9]+){3})[ )]", _text(), re.M)
    if not match:
        sys.exit("CMakeLists.txt: no VERSION of four numbers in its project()")
    return match.group(1)


def setting(name):
    """The value of set(name "...") or set(name "..." CACHE ...)."""
    match = re.search(r'^set\(%s "([^"]*)"' % re.escape(name), _text(), re.M)
    if not match:
        sys.exit("CMakeLists.txt sets no %s" % name)
    return match.group(1)


def secure_home_page():
    """The home page as the manifests and the packages name it: the site
    serves it over HTTPS (the program's own link keeps HomePageAddress)."""
    return re.sub(r"^http://", "https://", setting("HomePageAddress"))


def main(arguments):
    if len(arguments) != 1:
        sys.exit(__doc__)
    name = arguments[0]
    value = {"version": version, "secure-home-page": secure_home_page}.get(name, lambda: setting(name))()
    print(value)


if __name__ == "__main__":
    main(sys.argv[1:])
