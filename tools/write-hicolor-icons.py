#!/usr/bin/python3
"""Writes the program's icon as the PNGs of a freedesktop icon theme
(tools/make-deb.sh calls it):

    tools/write-hicolor-icons.py ROOT

ROOT/usr/share/icons/hicolor/NxN/apps/orvessa.png for each size a Linux
desktop commonly asks for. They are the images of window/art/setup.ico,
which window/art/draw_art.py draws: the program's icon drawn anew at every
size with soft edges, rather than the 32-pixel, 256-colour orvessa.ico
scaled. Each is stored as it is, so the same icon file gives the same bytes
(Debian's /usr/bin/python3 with python3-pil).
"""
import pathlib
import sys

from PIL import Image

ICON = pathlib.Path(__file__).resolve().parents[1] / "window" / "art" / "setup.ico"
SIZES = (16, 32, 48, 64, 128, 256)


def main(root):
    with Image.open(ICON) as icon:
        missing = [n for n in SIZES if (n, n) not in icon.ico.sizes()]
        if missing:
            sys.exit("%s has no image of %s pixels" % (ICON, ", ".join(map(str, missing))))
        for n in SIZES:
            folder = pathlib.Path(root, "usr/share/icons/hicolor/%dx%d/apps" % (n, n))
            folder.mkdir(parents=True, exist_ok=True)
            icon.ico.getimage((n, n)).convert("RGBA").save(folder / "orvessa.png", format="PNG")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
