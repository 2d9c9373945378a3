#!/usr/bin/python3
"""Draws the wizard's artwork and the documents' pictures.

Run with Debian's interpreter and python3-pil: /usr/bin/python3 make_artwork.py
Every random choice comes from a fixed seed, so a run rewrites the same pictures.
The stencil lettering uses DejaVu Sans Bold (Debian's fonts-dejavu-core).
"""

import math
import random
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageOps

HERE = Path(__file__).resolve().parent
IMAGES = HERE.parent / "images"
HTML = HERE.parent / "html"
STENCIL_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# The window is 1010 x 743; it stretches the 1024 x 744 backgrounds over itself, so the pages
# are laid out in window pixels and scaled at the end.
WINDOW = (1010, 743)
BACKGROUND = (1024, 744)
TITLE_BAR = 32  # white title and the minimise/close pictures
BOTTOM_BAR = 690  # navigation pictures, countdown and test clock
FULL_PANEL = (6, TITLE_BAR, WINDOW[0] - 6, BOTTOM_BAR)

SUPERSAMPLE = 4


def rgb(hex_colour):
    return tuple(int(hex_colour[i : i + 2], 16) for i in (1, 3, 5))


def shade(colour, factor):
    return tuple(max(0, min(255, round(c * factor))) for c in colour)


# Camouflage families: ground colour first, then the blotch layers from large to small.
CAMO = {
    "woodland": ["#33402a", "#4d5a36", "#3d3022", "#181b13"],
    "desert": ["#5b4b33", "#7b6747", "#3f3426", "#2a2419"],
    "urban": ["#3b3e41", "#575b5e", "#27292b", "#141516"],
    "night": ["#202b34", "#30404b", "#19212b", "#0d1115"],
    "forest": ["#1f2f23", "#304b35", "#3b3b27", "#111611"],
}

# Light, low-contrast writing areas for black, maroon, navy and red texts.
PANEL_TINT = {
    "woodland": "#d9d7c6",
    "desert": "#ded5bf",
    "urban": "#d7d9da",
    "night": "#d4d9dd",
    "forest": "#d3dbd0",
}


def smooth_noise(size, cell, rnd):
    """Soft blobs about `cell` pixels across, values stretched over 0..255."""
    w, h = size
    cols, rows = w // cell + 3, h // cell + 3
    small = Image.frombytes("L", (cols, rows), rnd.randbytes(cols * rows))
    big = small.resize((cols * cell, rows * cell), Image.BICUBIC)
    return ImageOps.autocontrast(big.crop((cell, cell, cell + w, cell + h)))


def camouflage(size, family, rnd):
    colours = [rgb(c) for c in CAMO[family]]
    image = Image.new("RGB", size, colours[0])
    for colour, cell, threshold in zip(colours[1:], (70, 46, 28), (138, 150, 170)):
        blobs = ImageChops.add(
            smooth_noise(size, cell, rnd), smooth_noise(size, cell // 2, rnd), scale=2
        )
        mask = ImageOps.autocontrast(blobs).point(lambda v, t=threshold: 255 if v > t else 0)
        image.paste(colour, mask=mask.filter(ImageFilter.GaussianBlur(0.7)))
    return image


def add_grain(image, amplitude, rnd):
    """Adds fine noise of +-amplitude to every channel."""
    w, h = image.size
    noise = Image.frombytes("L", (w, h), rnd.randbytes(w * h))
    noise = noise.point(lambda v: 128 - amplitude + v * 2 * amplitude // 255)
    return ImageChops.add(image, Image.merge("RGB", (noise,) * 3), 1.0, -128)


def add_brushing(image, amplitude, rnd):
    """Horizontal streaks of brushed steel."""
    w, h = image.size
    cols = w // 24 + 1
    streaks = Image.frombytes("L", (cols, h), rnd.randbytes(cols * h))
    streaks = streaks.resize((w, h), Image.BILINEAR)
    streaks = streaks.point(lambda v: 128 - amplitude + v * 2 * amplitude // 255)
    return ImageChops.add(image, Image.merge("RGB", (streaks,) * 3), 1.0, -128)


def darken(image, box, alpha):
    """Lays black of the given opacity (0..255) over a box."""
    mask = Image.new("L", image.size, 0)
    ImageDraw.Draw(mask).rectangle(box, fill=alpha)
    image.paste((0, 0, 0), mask=mask)


def rivet(draw, centre, radius):
    x, y = centre
    draw.ellipse((x - radius, y - radius, x + radius, y + radius), fill=(44, 46, 38))
    inner = radius - 1
    draw.ellipse((x - inner, y - inner, x + inner, y + inner), fill=(122, 124, 106))
    draw.point((x - 1, y - 1), fill=(200, 200, 184))


def bevel(draw, box, light, dark):
    """A one-pixel frame: light on top and left, dark on bottom and right (dark first = inset)."""
    x0, y0, x1, y1 = box
    draw.line((x0, y1, x0, y0, x1, y0), fill=light)
    draw.line((x1, y0, x1, y1, x0, y1), fill=dark)


def writing_panel(size, tint, rnd):
    """A pale map sheet: faint blotches, a faint grid and fine grain."""
    w, h = size
    base = rgb(tint)
    panel = Image.new("RGB", size, base)
    blotches = smooth_noise(size, 90, rnd).point(lambda v: 128 - 7 + v * 14 // 255)
    panel = ImageChops.add(panel, Image.merge("RGB", (blotches,) * 3), 1.0, -128)
    draw = ImageDraw.Draw(panel)
    grid = shade(base, 0.955)
    for x in range(24, w, 48):
        draw.line((x, 0, x, h), fill=grid)
    for y in range(24, h, 48):
        draw.line((0, y, w, y), fill=grid)
    panel = add_grain(panel, 4, rnd)
    shadow = Image.new("L", size, 0)
    shadow_draw = ImageDraw.Draw(shadow)
    for i in range(8):
        shadow_draw.rectangle((i, i, w - 1 - i, h - 1 - i), outline=70 - i * 9)
    panel.paste((20, 22, 16), mask=shadow)
    return panel


def stencil_text(size, text, font_size, cut):
    """White-on-black mask of text with the horizontal bridge of a painted stencil."""
    font = ImageFont.truetype(STENCIL_FONT, font_size)
    mask = Image.new("L", size, 0)
    draw = ImageDraw.Draw(mask)
    left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
    origin = ((size[0] - (right - left)) // 2 - left, (size[1] - (bottom - top)) // 2 - top)
    draw.text(origin, text, fill=255, font=font)
    middle = size[1] // 2
    draw.rectangle((0, middle - cut // 2, size[0], middle + cut - cut // 2), fill=0)
    return mask


def star_points(centre, outer, inner, turn=-90):
    cx, cy = centre
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(turn + i * 36)
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def shield_points(box):
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    return [
        (x0, y0),
        (x1, y0),
        (x1, y0 + h * 0.55),
        (x0 + w * 0.5, y1),
        (x0, y0 + h * 0.55),
    ]


SAND = (226, 214, 170, 255)


def star_mark(draw, big):
    draw.polygon(star_points((big * 0.5, big * 0.45), big * 0.26, big * 0.105), fill=SAND)


def crosshair_mark(draw, big):
    cx, cy = big * 0.5, big * 0.45
    r, stroke = big * 0.2, big // 28
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), outline=SAND, width=stroke)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        inner, outer = r * 0.35, r * 1.35
        draw.line((cx + dx * inner, cy + dy * inner, cx + dx * outer, cy + dy * outer),
                  fill=SAND, width=stroke)


def check_mark(draw, big):
    points = (big * 0.33, big * 0.46, big * 0.46, big * 0.6, big * 0.69, big * 0.31)
    draw.line(points, fill=SAND, width=big // 14, joint="curve")


MARKS = {"star": star_mark, "crosshair": crosshair_mark, "check": check_mark}


def emblem(size, family, rnd, mark="star"):
    """The community's badge: a camouflaged shield with a stencil mark, RGBA."""
    big = size * SUPERSAMPLE
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    outline = shield_points((big * 0.08, big * 0.05, big * 0.92, big * 0.97))
    inside = shield_points((big * 0.15, big * 0.11, big * 0.85, big * 0.89))
    mask = Image.new("L", (big, big), 0)
    ImageDraw.Draw(mask).polygon(outline, fill=255)
    image.paste(Image.new("RGBA", (big, big), (28, 30, 22, 255)), mask=mask)
    fill = Image.new("L", (big, big), 0)
    ImageDraw.Draw(fill).polygon(inside, fill=255)
    camo = camouflage((big, big), family, rnd).convert("RGBA")
    image.paste(camo, mask=fill)
    draw = ImageDraw.Draw(image)
    gold = (176, 160, 104, 255)
    draw.line(inside + [inside[0]], fill=gold, width=max(2, big // 40), joint="curve")
    MARKS[mark](draw, big)
    return image.resize((size, size), Image.LANCZOS)


def chevrons(draw, box, count, colour):
    """Rank chevrons side by side: the test page shows how far the recruit has come."""
    x0, y0, x1, y1 = box
    step = (x1 - x0) / 5
    for i in range(count):
        left = x0 + i * step + 6
        right = left + step - 12
        mid = (left + right) / 2
        for offset in (0, 11):
            draw.line(
                (left, y0 + offset + 10, mid, y0 + offset, right, y0 + offset + 10),
                fill=colour,
                width=5,
                joint="curve",
            )


# What each page's background carries besides the common frame:
#   panel: the light writing area, (left, top, right, bottom); pages whose controls keep off the
#          edges get a narrower one and show more of the frame
#   plate: light steel plate for black text in the bottom bar, (left, right)
#   clock: dark display for the lime digits in the bottom bar, (left, right)
#   watermark: the community's mark in the empty middle of the welcome page
#   chevrons: number of rank chevrons in the test page's bottom bar
def test_page(stage, family):
    """bg4 to bg8: one family for the five stages of the test, told apart by colour and rank."""
    return {
        "name": f"bg{stage + 3}",
        "family": family,
        "seed": 13 + stage,
        "panel": (36, 50, 974, 672),
        "plate": (352, 588),
        "clock": (588, 672),
        "chevrons": stage,
    }


TEST_FAMILIES = ["woodland", "desert", "urban", "night", "forest"]
PAGES = (
    [
        {"name": "bg1", "family": "woodland", "seed": 11, "panel": (24, 48, 986, 676),
         "watermark": True},
        {"name": "bg2", "family": "woodland", "seed": 12, "plate": (168, 628),
         "clock": (628, 712)},
        {"name": "bg3", "family": "woodland", "seed": 13},
    ]
    + [test_page(stage, family) for stage, family in enumerate(TEST_FAMILIES, start=1)]
    + [{"name": "bg9", "family": "woodland", "seed": 19}]
)


def title_bar(image, draw):
    w = WINDOW[0]
    darken(image, (0, 0, w, TITLE_BAR - 1), 70)
    draw.rounded_rectangle((236, 3, 774, 29), radius=4, fill=(18, 20, 15), outline=(107, 112, 82))
    for x in (244, 766):
        rivet(draw, (x, 16), 3)
    draw.rounded_rectangle((948, 1, 1008, 29), radius=4, fill=(24, 26, 20), outline=(82, 86, 64))
    bevel(draw, (0, TITLE_BAR - 1, w - 1, TITLE_BAR - 1), (104, 110, 84), (104, 110, 84))


def bottom_bar(image, draw, page):
    w, h = WINDOW
    darken(image, (0, BOTTOM_BAR, w, h), 40)
    draw.line((0, BOTTOM_BAR, w, BOTTOM_BAR), fill=(104, 110, 84))
    top, bottom = 697, 735
    if "plate" in page:
        left, right = page["plate"]
        draw.rectangle((left, top, right, bottom), fill=(201, 200, 186))
        bevel(draw, (left, top, right, bottom), (232, 232, 220), (70, 72, 60))
        for x in (left + 5, right - 5):
            for y in (top + 5, bottom - 5):
                rivet(draw, (x, y), 2)
    if "clock" in page:
        left, right = page["clock"]
        draw.rectangle((left, top, right, bottom), fill=(10, 18, 11))
        bevel(draw, (left, top, right, bottom), (4, 6, 4), (96, 104, 80))
    if "chevrons" in page:
        chevrons(draw, (150, 703, 340, 730), page["chevrons"], (150, 140, 96))


def welcome_watermark(image, rnd):
    """Mark between the greeting and the list of stages, kept faint behind no text."""
    panel_colour = image.getpixel((505, 260))
    ink = shade(panel_colour, 0.88)
    lettering = stencil_text((520, 110), "VELMORA", 92, 7)
    image.paste(ink, (330, 205), mask=lettering)
    badge = emblem(140, "woodland", rnd).getchannel("A")
    ImageDraw.Draw(badge).polygon(star_points((70, 63), 36, 15), fill=0)
    image.paste(shade(panel_colour, 0.9), (180, 190), mask=badge)


def background(page):
    rnd = random.Random(page["seed"])
    image = camouflage(WINDOW, page["family"], rnd)
    image = add_brushing(image, 6, rnd)
    darken(image, (0, 0) + WINDOW, 50)
    left, top, right, bottom = page.get("panel", FULL_PANEL)
    panel = writing_panel((right - left, bottom - top), PANEL_TINT[page["family"]], rnd)
    image.paste(panel, (left, top))
    if page.get("watermark"):
        welcome_watermark(image, rnd)
    draw = ImageDraw.Draw(image)
    bevel(draw, (left - 1, top - 1, right, bottom), (14, 16, 11), (120, 126, 98))
    title_bar(image, draw)
    bottom_bar(image, draw, page)
    image = add_grain(image, 3, rnd)
    return image.resize(BACKGROUND, Image.LANCZOS)


def plate_picture(size, top, bottom, border, rnd, ends=False):
    """A rounded steel plate with corner rivets and no lettering, RGBA with clean edges."""
    w, h = size[0] * SUPERSAMPLE, size[1] * SUPERSAMPLE
    gradient = Image.linear_gradient("L").resize((w, h))
    face = Image.composite(
        Image.new("RGB", (w, h), rgb(bottom)), Image.new("RGB", (w, h), rgb(top)), gradient
    )
    face = add_brushing(face, 5, rnd)
    shape = Image.new("L", (w, h), 0)
    radius = 7 * SUPERSAMPLE
    ImageDraw.Draw(shape).rounded_rectangle((0, 0, w - 1, h - 1), radius=radius, fill=255)
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    image.paste(face, mask=shape)
    draw = ImageDraw.Draw(image)
    stroke = 2 * SUPERSAMPLE
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=radius, outline=rgb(border), width=stroke)
    draw.rounded_rectangle(
        (stroke, stroke, w - 1 - stroke, h - 1 - stroke),
        radius=radius - stroke,
        outline=(255, 255, 246, 110),
        width=SUPERSAMPLE,
    )
    r = 2.2 * SUPERSAMPLE
    inset = 7 * SUPERSAMPLE
    for x in (inset, w - inset):
        for y in (inset, h - inset):
            draw.ellipse((x - r, y - r, x + r, y + r), fill=(70, 72, 58, 255))
            draw.ellipse((x - r * 0.5, y - r * 0.6, x, y - r * 0.1), fill=(230, 230, 214, 255))
    if ends:
        for x0, sign in ((16 * SUPERSAMPLE, 1), (w - 16 * SUPERSAMPLE, -1)):
            for step in (0, 7 * SUPERSAMPLE):
                x = x0 + sign * step
                draw.line(
                    (x, h * 0.3, x + sign * 5 * SUPERSAMPLE, h * 0.5, x, h * 0.7),
                    fill=(60, 66, 70, 200),
                    width=2 * SUPERSAMPLE,
                )
    return image.resize(size, Image.LANCZOS)


def chrome_button(face, symbol):
    """Minimise or close picture, drawn at 50 x 50 for a 24 x 24 place."""
    size = 50 * SUPERSAMPLE
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    radius = 9 * SUPERSAMPLE
    draw.rounded_rectangle((0, 0, size - 1, size - 1), radius=radius, fill=(16, 17, 13, 255))
    inset = 3 * SUPERSAMPLE
    far = size - 1 - inset
    colour = rgb(face)
    draw.rounded_rectangle((inset, inset, far, far), radius=radius - inset, fill=colour)
    # A lighter upper half gives the button its glassy top.
    draw.rounded_rectangle(
        (inset, inset, far, size // 2), radius=radius - inset, fill=shade(colour, 1.25)
    )
    draw.rectangle((inset, size // 2 - radius, far, size // 2), fill=shade(colour, 1.12))
    white = (244, 242, 230, 255)
    stroke = 7 * SUPERSAMPLE
    if symbol == "minimise":
        y = 34 * SUPERSAMPLE
        draw.line((14 * SUPERSAMPLE, y, 36 * SUPERSAMPLE, y), fill=white, width=stroke)
    else:
        a, b = 15 * SUPERSAMPLE, 35 * SUPERSAMPLE
        draw.line((a, a, b, b), fill=white, width=stroke)
        draw.line((a, b, b, a), fill=white, width=stroke)
    return image.resize((50, 50), Image.LANCZOS)


def banner(size, family, seed):
    """Header strip of a document: dark camouflage that fades toward the title side."""
    rnd = random.Random(seed)
    image = camouflage(size, family, rnd)
    fade = Image.linear_gradient("L").rotate(90).resize(size)
    shadow = fade.point(lambda v: 60 + v * 150 // 255)
    image = Image.composite(Image.new("RGB", size, (14, 16, 12)), image, shadow)
    draw = ImageDraw.Draw(image)
    draw.line((0, size[1] - 4, size[0], size[1] - 4), fill=(176, 160, 104), width=3)
    return add_grain(image, 4, rnd)


DOCUMENTS = [
    {"name": "rules", "family": "woodland", "seed": 31, "mark": "star"},
    {"name": "faq_bf2", "family": "desert", "seed": 32, "mark": "crosshair"},
    {"name": "faq_pb", "family": "night", "seed": 33, "mark": "check"},
]


def main():
    IMAGES.mkdir(exist_ok=True)
    for page in PAGES:
        background(page).save(IMAGES / f"{page['name']}.jpg", quality=90, optimize=True)
    rnd = random.Random(7)
    chrome_button("#4f5a3a", "minimise").save(IMAGES / "min.png")
    chrome_button("#8c1c1c", "close").save(IMAGES / "close.png")
    button = plate_picture((130, 41), "#ebe7d4", "#b8b39a", "#2c3020", rnd)
    button.save(IMAGES / "button.png")
    link = plate_picture((204, 53), "#e6eaec", "#b3bcc2", "#27313a", rnd, ends=True)
    link.save(IMAGES / "link.png")
    icon = emblem(256, "woodland", random.Random(5))
    icon.save(IMAGES / "tarvelin.png")
    icon.save(IMAGES / "tarvelin.ico", sizes=[(16, 16), (32, 32), (48, 48), (256, 256)])
    for doc in DOCUMENTS:
        folder = HTML / doc["name"]
        folder.mkdir(parents=True, exist_ok=True)
        banner((960, 120), doc["family"], doc["seed"]).save(folder / "banner.png")
        badge = emblem(96, doc["family"], random.Random(doc["seed"]), doc["mark"])
        badge.save(folder / "badge.png")


if __name__ == "__main__":
    main()
