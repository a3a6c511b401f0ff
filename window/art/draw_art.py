#!/usr/bin/python3
"""Draws Orvessa's pictures and icon.

    /usr/bin/python3 window/art/draw_art.py     (Debian's python3 with python3-pil)

Writes, next to this script:
  background.bmp  590 x 603  the window's background (backgroundPicture)
  logo.bmp         81 x 70   the heart left of the title (logoPicture)
  buttonface.bmp   36 x 36   the face of the round forecast button (forecastButtonFace)
  orvessa.ico      32 x 32   the program's icon, 256 colours
and each picture again for the larger screen scales, 125, 150, 175 and
200 per cent, as background-125.png and so on: the sizes above times the
scale, rounded as Windows' MulDiv rounds (590 x 603 at 150 % is 885 x 905).

And the setup's own art (installer/orvessa.nsi), from the same shapes:
  setup-wizard.bmp 164 x 314 the left side of the setup's welcome and finish
                             pages
  setup.ico        16 to 256 the setup's and the uninstaller's icon, every
                             size Windows asks for, 32-bit with alpha

Everything is drawn at four times the size (at a larger scale, four times
that scale) and scaled down with Lanczos, so edges come out smooth. The
96-dpi pictures are plain 24-bit uncompressed BMPs, which is what the window
loads from its resources at 100 %; the larger ones are PNGs, lossless and a
fraction of the size, which the window decodes with Windows' own imaging
component.

Where things lie in the background matters: the window paints white texts,
white input frames and the forecast ring over it, so the layout numbers below
follow the window's control positions (client row y is picture row y + 20).
"""

import io
import math
import os
import struct

from PIL import Image, ImageChops, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))

# The screen scales drawn, in per cent of 96 dpi. The window picks the
# nearest one for its dpi.
SCALES = (100, 125, 150, 175, 200)

# Pixels drawn per 96-dpi pixel: four times the scale being drawn (set by
# draw_all), so every scale is supersampled four times over.
S = 4

# The window shows picture row y + 20 at client row y.
ROW_OFFSET = 20

# Panel colours: a warm rose-brown, dark enough that bold white text reads
# well on every part of it.
PANEL_TOP = (170, 92, 100)
PANEL_BOTTOM = (136, 64, 76)
ROSE_LINE = (214, 150, 158)


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def vertical_gradient(size, top, bottom):
    w, h = size
    column = Image.new("RGB", (1, h))
    for y in range(h):
        column.putpixel((0, y), lerp(top, bottom, y / max(1, h - 1)))
    return column.resize((w, h))


def catmull_rom(points, closed=True, steps=10):
    """A smooth closed curve through the given points."""
    pts = list(points)
    n = len(pts)
    out = []
    last = n if closed else n - 1
    for i in range(last):
        p0 = pts[(i - 1) % n] if closed or i > 0 else pts[0]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if closed or i + 2 < n else pts[-1]
        for k in range(steps):
            t = k / steps
            t2, t3 = t * t, t * t * t
            out.append(tuple(
                0.5 * (2 * p1[j] + (-p0[j] + p2[j]) * t
                       + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2
                       + (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3)
                for j in range(2)))
    return out


def place(points, origin, scale, mirror=False):
    ox, oy = origin
    sign = -1 if mirror else 1
    return [((ox + sign * x * scale) * S, (oy + y * scale) * S) for x, y in points]


def heart_points(cx, cy, size, steps=120):
    """The classic heart curve, size = its width, centred at (cx, cy)."""
    pts = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((cx + x * size / 33.0, cy + (y - 2.5) * size / 33.0))
    return pts


def sparkle_points(cx, cy, r, thin=0.22):
    """A four-pointed twinkle."""
    pts = []
    for i in range(8):
        a = math.pi / 4 * i - math.pi / 2
        rr = r if i % 2 == 0 else r * thin
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def overlay(base, colour, mask):
    """Paints colour over base where mask (L) says, in place."""
    base.paste(Image.new("RGB", base.size, colour), (0, 0), mask)


def shape_mask(size, draw_fn, blur=0):
    m = Image.new("L", size, 0)
    draw_fn(ImageDraw.Draw(m))
    if blur:
        m = m.filter(ImageFilter.GaussianBlur(blur))
    return m


def scaled_alpha(mask, alpha):
    return mask.point(lambda v: v * alpha // 255)


def mul_div(value, numerator, denominator):
    """Windows' MulDiv for positive numbers: the quotient rounded, halves up."""
    return (2 * value * numerator + denominator) // (2 * denominator)


def save_picture(img, size, name, scale):
    """Scales the supersampled drawing down to `size` at 96 dpi times
    `scale` per cent and saves it: name.bmp at 100 %, name-SCALE.png above."""
    w, h = (mul_div(n, scale, 100) for n in size)
    small = img.resize((w, h), Image.LANCZOS).convert("RGB")
    if scale == 100:
        # Pillow writes 24-bit RGB as BI_RGB, bottom-up, rows padded to 4 bytes.
        small.save(os.path.join(HERE, name + ".bmp"), format="BMP")
    else:
        small.save(os.path.join(HERE, "%s-%d.png" % (name, scale)), format="PNG", optimize=True)


# --- the couple ----------------------------------------------------------
# Profiles drawn facing right in a local frame (top of the head near y = 0,
# the face's front to the right); the woman's is mirrored to face left.

MAN = [
    (-84, 300), (-80, 226), (-70, 194), (-46, 174), (-16, 162), (-6, 146),
    (-8, 124), (-20, 102), (-25, 66), (-14, 28), (10, 4), (42, -4), (64, 2),
    (76, 12), (74, 20), (78, 28), (81, 44), (83, 52), (80, 58), (86, 66), (93, 76), (86, 80),
    (87, 84), (84, 86), (86, 91), (83, 94), (79, 98), (81, 104), (80, 111),
    (70, 118), (52, 122), (49, 138), (56, 156), (86, 172), (112, 200), (124, 300),
]

WOMAN = [
    (-64, 300), (-62, 246), (-56, 226), (-64, 212), (-63, 196), (-57, 182),
    (-50, 164), (-48, 140), (-40, 118), (-36, 96),
    (-34, 60), (-22, 24), (4, 4), (36, -2), (60, 8), (71, 26), (74, 40),
    (75, 46), (73, 52), (78, 59), (84, 67), (78, 70), (79, 73), (77, 76),
    (80, 80), (76, 84), (72, 88), (74, 95), (70, 102), (58, 108), (45, 112),
    (43, 132), (50, 150), (76, 166), (98, 196), (108, 300),
]


def draw_background(scale):
    W, H = 590, 603
    img = Image.new("RGB", (W * S, H * S), (255, 255, 255))
    size = img.size

    # Panel: client x 6 to the right edge, client rows 90 to 559; below it
    # stays white so the blue link at client row 562 reads well.
    panel_box = (6 * S, (90 + ROW_OFFSET) * S, (W + 14) * S, (559 + ROW_OFFSET) * S)
    panel = shape_mask(size, lambda d: d.rounded_rectangle(panel_box, radius=16 * S, fill=255))

    fill = vertical_gradient(size, PANEL_TOP, PANEL_BOTTOM)
    # A soft warm light behind the couple, and a gentler one behind the
    # inputs; both fade out long before the text areas on the right.
    glow = shape_mask(size, lambda d: d.ellipse((-60 * S, 250 * S, 330 * S, 640 * S), fill=255),
                      blur=60 * S)
    overlay(fill, (196, 122, 128), scaled_alpha(glow, 150))
    glow2 = shape_mask(size, lambda d: d.ellipse((20 * S, 110 * S, 420 * S, 260 * S), fill=255),
                       blur=50 * S)
    overlay(fill, (182, 104, 110), scaled_alpha(glow2, 90))

    # The couple, clipped to the panel.
    man = place(catmull_rom(MAN), (56, 340), 0.86)
    woman = place(catmull_rom(WOMAN), (209, 352), 0.80, mirror=True)
    man_mask = ImageChops.multiply(shape_mask(size, lambda d: d.polygon(man, fill=255)), panel)
    woman_mask = ImageChops.multiply(shape_mask(size, lambda d: d.polygon(woman, fill=255)), panel)
    # Deep tones of the panel's own colour, darkest where they meet the
    # panel's lower edge; the woman a shade lighter so both outlines read.
    top, bottom = 330 * S, 580 * S
    for m, light, dark in ((man_mask, (100, 40, 54), (74, 26, 38)),
                           (woman_mask, (122, 52, 68), (90, 34, 50))):
        shade = Image.new("RGB", size, dark)
        shade.paste(vertical_gradient((size[0], bottom - top), light, dark), (0, top))
        shade.paste(Image.new("RGB", (size[0], top), light), (0, 0))
        fill.paste(shade, (0, 0), m)
    # Two small hearts rising from the big one.
    for cx, cy, w, a in ((176, 266, 11, 170), (194, 244, 7, 130)):
        overlay(fill, (236, 132, 146), scaled_alpha(shape_mask(size, lambda d: d.polygon(
            [(x * S, y * S) for x, y in heart_points(cx, cy, w)], fill=255)), a))

    # A heart between the two faces, with a soft halo, and a few twinkles.
    halo = shape_mask(size, lambda d: d.polygon([(x * S, y * S) for x, y in heart_points(140, 300, 70)], fill=255),
                      blur=10 * S)
    overlay(fill, (238, 170, 178), scaled_alpha(halo, 120))
    overlay(fill, (226, 104, 120), shape_mask(size, lambda d: d.polygon(
        [(x * S, y * S) for x, y in heart_points(140, 300, 46)], fill=255)))
    overlay(fill, (244, 150, 162), shape_mask(size, lambda d: d.polygon(
        [(x * S, y * S) for x, y in heart_points(133, 293, 14)], fill=255), blur=2 * S))
    for cx, cy, r, a in ((104, 270, 9, 200), (196, 262, 7, 180), (70, 300, 5, 150),
                         (222, 306, 5, 150), (176, 244, 4, 130), (120, 246, 3, 120),
                         (40, 262, 4, 110), (250, 274, 3, 110)):
        overlay(fill, (255, 232, 236), scaled_alpha(shape_mask(size, lambda d: d.polygon(
            [(x * S, y * S) for x, y in sparkle_points(cx, cy, r)], fill=255)), a))
    for cx, cy, r in ((86, 250, 1.4), (160, 236, 1.2), (214, 286, 1.3), (56, 282, 1.2),
                      (236, 246, 1.1), (30, 320, 1.0)):
        overlay(fill, (255, 236, 240), shape_mask(size, lambda d: d.ellipse(
            ((cx - r) * S, (cy - r) * S, (cx + r) * S, (cy + r) * S), fill=255)))

    img.paste(fill, (0, 0), panel)

    # A thin light line just inside the panel's edge.
    inner = (panel_box[0] + 3 * S, panel_box[1] + 3 * S, panel_box[2] - 3 * S, panel_box[3] - 3 * S)
    line = shape_mask(size, lambda d: d.rounded_rectangle(inner, radius=13 * S, outline=255, width=S))
    overlay(img, (212, 150, 156), scaled_alpha(line, 150))

    # A rose hairline under the title block, fading out at both ends.
    y = (83 + ROW_OFFSET) * S
    for x in range(20 * S, 576 * S):
        t = (x - 20 * S) / (556 * S)
        a = math.sin(math.pi * t) ** 0.6
        c = lerp((255, 255, 255), ROSE_LINE, a)
        for dy in range(S):
            img.putpixel((x, y + dy), c)

    save_picture(img, (W, H), "background", scale)


def draw_logo(scale):
    W, H = 81, 70
    img = Image.new("RGB", (W * S, H * S), (255, 255, 255))
    size = img.size
    cx, cy = 40.5, 35
    outline = [(x * S, y * S) for x, y in heart_points(cx, cy, 64)]
    shadow = shape_mask(size, lambda d: d.polygon([(x + 2 * S, y + 3 * S) for x, y in outline], fill=255),
                        blur=3 * S)
    overlay(img, (200, 170, 170), scaled_alpha(shadow, 150))
    heart = shape_mask(size, lambda d: d.polygon(outline, fill=255))
    body = vertical_gradient(size, (236, 40, 52), (168, 8, 24))
    shine = shape_mask(size, lambda d: d.ellipse((8 * S, 2 * S, 54 * S, 40 * S), fill=255), blur=8 * S)
    overlay(body, (255, 110, 118), scaled_alpha(shine, 170))
    img.paste(body, (0, 0), heart)
    # A small soft highlight on the left lobe.
    spot = shape_mask(size, lambda d: d.ellipse((17 * S, 13 * S, 29 * S, 21 * S), fill=255), blur=2 * S)
    overlay(img, (255, 255, 255), ImageChops.multiply(scaled_alpha(spot, 200), heart))
    save_picture(img, (W, H), "logo", scale)


def draw_button_face(scale):
    W = H = 36
    img = Image.new("RGB", (W * S, H * S), (255, 255, 255))  # the ring's disc is white
    size = img.size
    box = (0, 0, W * S - 1, H * S - 1)
    frame = shape_mask(size, lambda d: d.rounded_rectangle(box, radius=7 * S, fill=255))
    overlay(img, (22, 96, 34), frame)
    inner_box = (S, S, W * S - 1 - S, H * S - 1 - S)
    inner = shape_mask(size, lambda d: d.rounded_rectangle(inner_box, radius=6 * S, fill=255))
    img.paste(vertical_gradient(size, (112, 206, 96), (30, 138, 46)), (0, 0), inner)
    # A glassy light on the upper half.
    gloss = shape_mask(size, lambda d: d.rounded_rectangle((3 * S, 2 * S, 33 * S, 17 * S), radius=6 * S, fill=255),
                       blur=S)
    overlay(img, (200, 245, 190), scaled_alpha(gloss, 80))
    arrow = [(9, 14.5), (18, 14.5), (18, 9), (28, 18), (18, 27), (18, 21.5), (9, 21.5)]
    shadow = shape_mask(size, lambda d: d.polygon([(x * S, (y + 1) * S) for x, y in arrow], fill=255), blur=S)
    overlay(img, (18, 84, 28), ImageChops.multiply(scaled_alpha(shadow, 160), inner))
    overlay(img, (255, 255, 255), shape_mask(size, lambda d: d.polygon([(x * S, y * S) for x, y in arrow], fill=255)))
    save_picture(img, (W, H), "buttonface", scale)


def draw_icon():
    N = 32
    # Drawn on the taskbar's usual light grey, so the edge pixels that the
    # one-bit mask keeps blend in.
    backdrop = (220, 218, 214)
    img = Image.new("RGB", (N * S, N * S), backdrop)
    size = img.size
    disc = shape_mask(size, lambda d: d.ellipse((0, 0, N * S - 1, N * S - 1), fill=255))
    img.paste(vertical_gradient(size, (250, 206, 212), (222, 140, 154)), (0, 0), disc)
    ring = shape_mask(size, lambda d: d.ellipse((0, 0, N * S - 1, N * S - 1), outline=255, width=S))
    overlay(img, (190, 96, 112), ring)
    outline = [(x * S, y * S) for x, y in heart_points(16, 16.5, 24)]
    heart = shape_mask(size, lambda d: d.polygon(outline, fill=255))
    body = vertical_gradient(size, (236, 36, 50), (160, 6, 22))
    img.paste(body, (0, 0), heart)
    spot = shape_mask(size, lambda d: d.ellipse((8 * S, 9 * S, 12 * S, 12 * S), fill=255), blur=S)
    overlay(img, (255, 200, 204), ImageChops.multiply(scaled_alpha(spot, 220), heart))

    small = img.resize((N, N), Image.LANCZOS)
    opaque = disc.resize((N, N), Image.LANCZOS).point(lambda v: 255 if v >= 110 else 0)
    pal = small.quantize(colors=256, method=Image.Quantize.MEDIANCUT)
    write_ico(pal, opaque, os.path.join(HERE, "orvessa.ico"))


def write_ico(pal_img, opaque, path):
    """One 32x32 image, 8 bits per pixel with a 256-entry palette, and the
    one-bit transparency mask: the classic 256-colour icon."""
    n = pal_img.width
    palette = pal_img.getpalette()[:256 * 3]
    palette += [0] * (256 * 3 - len(palette))
    colours = b"".join(struct.pack("<BBBB", palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0)
                       for i in range(256))
    pixels = b""
    mask = b""
    for y in reversed(range(n)):  # bottom-up
        pixels += bytes(pal_img.getpixel((x, y)) for x in range(n))
        bits = 0
        row = b""
        for x in range(n):
            bits = (bits << 1) | (0 if opaque.getpixel((x, y)) else 1)
            if x % 8 == 7:
                row += bytes([bits])
                bits = 0
        mask += row + b"\0" * ((-len(row)) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 8, 0, len(pixels) + len(mask), 0, 0, 256, 0)
    image = header + colours + pixels + mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", n, n, 0, 0, 1, 8, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(icondir + entry + image)


def draw_setup_wizard():
    """The setup's welcome picture: the window's panel colours, the heart
    between the two faces, its halo and a few twinkles."""
    W, H = 164, 314
    size = (W * S, H * S)
    img = vertical_gradient(size, PANEL_TOP, PANEL_BOTTOM)
    glow = shape_mask(size, lambda d: d.ellipse((-40 * S, 60 * S, 204 * S, 300 * S), fill=255),
                      blur=40 * S)
    overlay(img, (196, 122, 128), scaled_alpha(glow, 150))
    man = place(catmull_rom(MAN), (-14, 196), 0.62)
    woman = place(catmull_rom(WOMAN), (178, 204), 0.58, mirror=True)
    for outline, colour in ((man, (100, 40, 54)), (woman, (122, 52, 68))):
        overlay(img, colour, shape_mask(size, lambda d: d.polygon(outline, fill=255)))
    cx, cy = 82, 176
    halo = shape_mask(size, lambda d: d.polygon(
        [(x * S, y * S) for x, y in heart_points(cx, cy, 64)], fill=255), blur=8 * S)
    overlay(img, (238, 170, 178), scaled_alpha(halo, 120))
    overlay(img, (226, 104, 120), shape_mask(size, lambda d: d.polygon(
        [(x * S, y * S) for x, y in heart_points(cx, cy, 42)], fill=255)))
    overlay(img, (244, 150, 162), shape_mask(size, lambda d: d.polygon(
        [(x * S, y * S) for x, y in heart_points(cx - 6, cy - 6, 13)], fill=255), blur=2 * S))
    for hx, hy, w, a in ((112, 138, 10, 170), (128, 116, 7, 130)):
        overlay(img, (236, 132, 146), scaled_alpha(shape_mask(size, lambda d: d.polygon(
            [(x * S, y * S) for x, y in heart_points(hx, hy, w)], fill=255)), a))
    for sx, sy, r, a in ((46, 140, 8, 200), (130, 162, 6, 180), (30, 98, 5, 150),
                         (140, 76, 5, 150), (98, 110, 4, 130), (64, 62, 3, 120)):
        overlay(img, (255, 232, 236), scaled_alpha(shape_mask(size, lambda d: d.polygon(
            [(x * S, y * S) for x, y in sparkle_points(sx, sy, r)], fill=255)), a))
    small = img.resize((W, H), Image.LANCZOS).convert("RGB")
    small.save(os.path.join(HERE, "setup-wizard.bmp"), format="BMP")


# The sizes of the setup's icon: the shell's small and large icons at every
# screen scale, and the tiles of Explorer's views.
SETUP_ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)


def draw_setup_icon():
    """The program's icon drawn anew at each size, with soft edges (alpha)
    instead of the one-bit mask of the 256-colour original."""
    images = []
    for n in SETUP_ICON_SIZES:
        k = 4
        big = n * k
        img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
        disc = shape_mask((big, big), lambda d: d.ellipse((0, 0, big - 1, big - 1), fill=255))
        face = vertical_gradient((big, big), (250, 206, 212), (222, 140, 154))
        ring = shape_mask((big, big), lambda d: d.ellipse(
            (0, 0, big - 1, big - 1), outline=255, width=max(k, big // 32)))
        overlay(face, (190, 96, 112), ring)
        heart = shape_mask((big, big), lambda d: d.polygon(
            [(x * big / 32, y * big / 32) for x, y in heart_points(16, 16.5, 24)], fill=255))
        face.paste(vertical_gradient((big, big), (236, 36, 50), (160, 6, 22)), (0, 0), heart)
        spot = shape_mask((big, big), lambda d: d.ellipse(
            (8 * big / 32, 9 * big / 32, 12 * big / 32, 12 * big / 32), fill=255), blur=big / 32)
        overlay(face, (255, 200, 204), ImageChops.multiply(scaled_alpha(spot, 220), heart))
        img.paste(face, (0, 0), disc)
        images.append(img.resize((n, n), Image.LANCZOS))
    write_icon_sizes(images, os.path.join(HERE, "setup.ico"))


def write_icon_sizes(images, path):
    """An icon file of RGBA images: up to 64 px as 32-bit BMPs, which every
    reader takes; larger ones as PNGs, as Windows keeps its 256-px icons."""
    entries = []
    for img in images:
        n = img.width
        if n > 64:
            buffer = io.BytesIO()
            img.save(buffer, format="PNG", optimize=True)
            entries.append((n, buffer.getvalue()))
            continue
        pixels = b""
        mask = b""
        for y in reversed(range(n)):  # bottom-up
            row = img.crop((0, y, n, y + 1)).tobytes("raw", "BGRA")
            pixels += row
            bits = "".join("1" if img.getpixel((x, y))[3] == 0 else "0" for x in range(n))
            bits += "0" * ((-len(bits)) % 32)
            mask += int(bits, 2).to_bytes(len(bits) // 8, "big")
        header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
        entries.append((n, header + pixels + mask))
    offset = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    for n, data in entries:
        directory += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(directory + b"".join(data for _, data in entries))


def draw_all():
    global S
    for scale in SCALES:
        assert scale % 25 == 0, "S must stay a whole number"
        S = 4 * scale // 100
        draw_background(scale)
        draw_logo(scale)
        draw_button_face(scale)
    S = 4
    draw_icon()
    draw_setup_wizard()
    draw_setup_icon()


if __name__ == "__main__":
    draw_all()
