#!/usr/bin/env python3
"""Writes the bundled horoscope pages, lov/tom/<sign>.html, from their UTF-8
sources in src/: one <sign>.txt per sign (the sign's name, its dates, an empty
line, then paragraphs separated by empty lines) and the page frame page.html.

The pages are Windows-1251, as the program reads every page. They follow the
convention the program's text extraction relies on: "<!--begin-->" right
before the text, paragraphs joined by "<p>", the text ending at "</p>", and no
other "<" inside the text. Each text must also fit the window's information
label, which is checked here with the window's font when Pillow is at hand.

Run it after editing a source: ./make-pages.py
"""
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
SIGNS = ["aries", "taurus", "gemini", "cancer", "leo", "virgo", "libra",
         "scorpio", "sagittarius", "capricorn", "aquarius", "pisces"]

# The info text: 289 x 225 pixels, Tahoma with a 12-pixel font.
LABEL_WIDTH, LABEL_HEIGHT, FONT_PIXELS = 289, 225, 12
MAX_CHARACTERS = 900
TAHOMA = pathlib.Path("/usr/share/wine/fonts/tahoma.ttf")


def read_source(sign):
    lines = (HERE / "src" / f"{sign}.txt").read_text(encoding="utf-8").splitlines()
    name, dates = lines[0], lines[1]
    paragraphs, current = [], []
    for line in lines[3:] + [""]:
        if line.strip():
            current.append(line.strip())
        elif current:
            paragraphs.append(" ".join(current))
            current = []
    return name, dates, paragraphs


def check_text(sign, paragraphs):
    """Refuses a text that would break the extraction or overflow the label."""
    text = "\r\n".join(paragraphs)
    for bad in ("<", "begin-->", "&"):
        if bad in text:
            sys.exit(f"{sign}: the text must not hold {bad!r}")
    if len(text) > MAX_CHARACTERS:
        sys.exit(f"{sign}: {len(text)} characters, more than {MAX_CHARACTERS}")
    try:
        from PIL import ImageFont
    except ImportError:
        print(f"{sign}: Pillow is missing, the fit in the label is not checked")
        return
    if not TAHOMA.exists():
        print(f"{sign}: {TAHOMA} is missing, the fit in the label is not checked")
        return
    font = ImageFont.truetype(str(TAHOMA), FONT_PIXELS)
    ascent, descent = font.getmetrics()
    lines = 0
    for paragraph in paragraphs:  # word wrap as the label does it
        line = ""
        for word in paragraph.split(" "):
            candidate = f"{line} {word}" if line else word
            if line and font.getlength(candidate) > LABEL_WIDTH:
                lines, line = lines + 1, word
            else:
                line = candidate
        lines += 1
    if lines * (ascent + descent) > LABEL_HEIGHT:
        sys.exit(f"{sign}: {lines} lines do not fit the label's {LABEL_HEIGHT} pixels")
    print(f"{sign}: {len(text)} characters, {lines} lines of the label's "
          f"{LABEL_HEIGHT // (ascent + descent)}")


def main():
    frame = (HERE / "src" / "page.html").read_text(encoding="utf-8")
    names = {sign: read_source(sign)[0] for sign in SIGNS}
    out_dir = HERE / "lov" / "tom"
    out_dir.mkdir(parents=True, exist_ok=True)
    for sign in SIGNS:
        name, dates, paragraphs = read_source(sign)
        check_text(sign, paragraphs)
        links = " ".join(f'<a href="{s}.html">{names[s]}</a>' for s in SIGNS)
        page = (frame.replace("@SIGNS@", links).replace("@SIGN@", name)
                .replace("@DATES@", dates)
                .replace("@TEXT@", "\n<p>".join(paragraphs)))
        page = page.replace("\n", "\r\n")  # the site is served with CR LF lines
        # iconv refuses any character that Windows-1251 lacks.
        encoded = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP1251"],
                                 input=page.encode("utf-8"), capture_output=True)
        if encoded.returncode != 0:
            sys.exit(f"{sign}: {encoded.stderr.decode(errors='replace').strip()}")
        (out_dir / f"{sign}.html").write_bytes(encoded.stdout)
    print(f"wrote {len(SIGNS)} pages to {out_dir}")


if __name__ == "__main__":
    main()
