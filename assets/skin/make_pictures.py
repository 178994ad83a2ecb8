#!/usr/bin/python3
# -*- coding: utf-8 -*-
"""Draws the thirteen skin pictures of the main window as JPEG files.

    make_pictures.py OUTPUT_DIR [--fonts DIR]

The background is 640x480: light panels sit where the course list, the organ
list and the status label are drawn, so their black text reads well, and a
quiet band lies under the four buttons. Each button has three 130x24 pictures
(normal, pointer over, pressed), drawn over the part of the background they
cover so that their rounded corners blend in.

Everything is computed from fixed numbers, and the JPEG files are written with
fixed settings and no metadata, so the same tools give the same bytes.
"""

import argparse
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

WIDTH, HEIGHT = 640, 480
SCALE = 4  # shapes are drawn this much larger and scaled down, for smooth edges
JPEG_SETTINGS = dict(quality=92, subsampling=0, optimize=False, progressive=False)

# Where the window's controls sit: left, top, width, height.
COURSE_LIST = (34, 31, 178, 327)
ORGAN_LIST = (233, 27, 384, 347)
STATUS_LABEL = (234, 376, 287, 37)
BUTTON_SIZE = (130, 24)
BUTTONS = [  # left, top, label, file name stem
    (81, 366, "Старт", "start"),
    (81, 392, "Добавить", "add"),
    (81, 418, "Удалить", "delete"),
    (81, 444, "Выход", "exit"),
]
BUTTON_BAND = (78, 363, 136, 108)  # around the four buttons

TITLE = "Информационная терапия"

# Colours of the background: a calm dusk blue turning to sea green.
SKY_TOP_LEFT = (38, 62, 96)
SKY_TOP_RIGHT = (52, 84, 120)
SKY_BOTTOM = (70, 118, 124)
GLOW = (170, 205, 220)
PANEL_FILL = (239, 244, 246)
PANEL_EDGE = (120, 150, 170)
PANEL_DIVIDER = (196, 211, 220)


def lerp(a, b, t_num, t_den):
    return tuple(a[i] + (b[i] - a[i]) * t_num // t_den for i in range(3))


def sky():
    """The base gradient, pixel by pixel in integer arithmetic."""
    image = Image.new("RGB", (WIDTH, HEIGHT))
    rows = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            top = lerp(SKY_TOP_LEFT, SKY_TOP_RIGHT, x, WIDTH - 1)
            rows.append(lerp(top, SKY_BOTTOM, y * y, (HEIGHT - 1) * (HEIGHT - 1)))
    image.putdata(rows)
    return image


def glow(image, centre, radii, strength):
    """A soft patch of light, as through a window on a quiet evening."""
    mask = Image.new("L", (WIDTH, HEIGHT), 0)
    cx, cy = centre
    rx, ry = radii
    ImageDraw.Draw(mask).ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=strength)
    mask = mask.filter(ImageFilter.GaussianBlur(radius=max(rx, ry) // 2))
    return Image.composite(Image.new("RGB", (WIDTH, HEIGHT), GLOW), image, mask)


def scaled(box, grow=0):
    left, top, width, height = box
    return ((left - grow) * SCALE, (top - grow) * SCALE,
            (left + width + grow) * SCALE - 1, (top + height + grow) * SCALE - 1)


def overlay_layer(image, draw_shapes, blur=0):
    """Draws shapes on a large transparent layer, scales it down and lays it on."""
    layer = Image.new("RGBA", (WIDTH * SCALE, HEIGHT * SCALE), (0, 0, 0, 0))
    draw_shapes(ImageDraw.Draw(layer))
    layer = layer.resize((WIDTH, HEIGHT), Image.LANCZOS)
    if blur:
        layer = layer.filter(ImageFilter.GaussianBlur(radius=blur))
    return Image.alpha_composite(image.convert("RGBA"), layer).convert("RGB")


# The emblem, in its own units (one unit is one pixel of the skin): rings of
# light spreading from a point, each fainter than the one inside it. The
# program's icon draws the same emblem larger (assets/icon/make_icon.py).
EMBLEM_RINGS = ((5, 150), (11, 120), (17, 90), (24, 60))  # radius, opacity
EMBLEM_RING_COLOUR = (225, 238, 244)
EMBLEM_CORE = (3, (240, 248, 250, 200))  # radius, colour with opacity
EMBLEM_CENTRE = (590, 451)  # where the skin shows it, bottom right


def emblem_ring_width(unit):
    """A ring's line is one and a half units wide."""
    return unit + unit // 2


def draw_emblem(draw, centre, unit, rings=EMBLEM_RINGS):
    """Draws the emblem around `centre`, `unit` pixels to the unit (a whole number).

    A small copy may keep only the inner `rings`: more would blur into one.
    """
    cx, cy = centre
    for radius, alpha in rings:
        r = radius * unit
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), outline=EMBLEM_RING_COLOUR + (alpha,),
                     width=emblem_ring_width(unit))
    core_radius, core_colour = EMBLEM_CORE
    r = core_radius * unit
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=core_colour)


def background(fonts):
    image = sky()
    image = glow(image, (560, 40), (180, 110), 70)
    image = glow(image, (60, 470), (160, 90), 45)

    course_panel = scaled(COURSE_LIST, grow=4)
    # The organ list and the status label are two pixels apart: one panel holds
    # both, with a thin line between them.
    organ_panel = scaled(ORGAN_LIST, grow=4)[:3] + scaled(STATUS_LABEL, grow=4)[3:]
    band = scaled(BUTTON_BAND)
    radius = 7 * SCALE

    def shadows(draw):
        for box in (course_panel, organ_panel):
            left, top, right, bottom = box
            draw.rounded_rectangle((left + 2 * SCALE, top + 3 * SCALE, right + 2 * SCALE,
                                    bottom + 3 * SCALE), radius, fill=(10, 20, 35, 110))
    image = overlay_layer(image, shadows, blur=3)

    def panels(draw):
        for box in (course_panel, organ_panel):
            draw.rounded_rectangle(box, radius, fill=PANEL_FILL + (255,),
                                   outline=PANEL_EDGE + (255,), width=SCALE)
        left = (ORGAN_LIST[0] + 2) * SCALE
        right = (ORGAN_LIST[0] + ORGAN_LIST[2] - 2) * SCALE
        y = (ORGAN_LIST[1] + ORGAN_LIST[3]) * SCALE
        draw.rectangle((left, y, right, y + SCALE - 1), fill=PANEL_DIVIDER + (255,))
        draw.rounded_rectangle(band, radius, fill=(12, 26, 40, 70),
                               outline=(200, 225, 235, 60), width=SCALE)
        draw_emblem(draw, (EMBLEM_CENTRE[0] * SCALE, EMBLEM_CENTRE[1] * SCALE), SCALE)
    image = overlay_layer(image, panels)

    draw = ImageDraw.Draw(image)
    title_font = ImageFont.truetype(os.path.join(fonts, "DejaVuSans.ttf"), 13)
    draw.text((COURSE_LIST[0] + 1, 7), TITLE, font=title_font, fill=(222, 234, 240))
    return image


def button(back, label, state, font):
    """One button picture over `back`, the part of the background it covers."""
    width, height = BUTTON_SIZE
    big = back.resize((width * SCALE, height * SCALE), Image.NEAREST).convert("RGBA")
    layer = Image.new("RGBA", big.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    box = (0, 0, width * SCALE - 1, height * SCALE - 1)
    radius = 6 * SCALE

    # The face: a gradient clipped to the rounded shape. Pressed turns it
    # upside down, so the light seems to come from below: the face is sunk.
    colours = {
        "normal": ((88, 140, 170), (44, 86, 118), (24, 50, 74)),
        "over": ((124, 176, 204), (70, 122, 154), (34, 68, 96)),
        "down": ((30, 60, 86), (56, 98, 128), (16, 36, 56)),
    }[state]
    top, bottom, edge = colours
    face = Image.new("RGBA", big.size)
    face_draw = ImageDraw.Draw(face)
    for y in range(big.size[1]):
        face_draw.line((0, y, big.size[0], y), fill=lerp(top, bottom, y, big.size[1] - 1) + (255,))
    shape = Image.new("L", big.size, 0)
    ImageDraw.Draw(shape).rounded_rectangle(box, radius, fill=255)
    layer.paste(face, (0, 0), shape)

    if state == "down":
        # An inner shadow along the top edge.
        shade = Image.new("L", big.size, 0)
        ImageDraw.Draw(shade).rounded_rectangle((0, 0, box[2], 4 * SCALE), radius, fill=90)
        layer = Image.composite(Image.new("RGBA", big.size, (0, 0, 0, 255)), layer,
                                Image.composite(shade, Image.new("L", big.size, 0), shape))
        draw = ImageDraw.Draw(layer)
    else:
        # A highlight just inside the top edge.
        draw.rounded_rectangle((SCALE, SCALE, box[2] - SCALE, box[3] - SCALE), radius - SCALE,
                               outline=(255, 255, 255, 70 if state == "normal" else 95),
                               width=SCALE)
    draw.rounded_rectangle(box, radius, outline=edge + (255,), width=SCALE)

    text_box = draw.textbbox((0, 0), label, font=font)
    text_width = text_box[2] - text_box[0]
    text_height = text_box[3] - text_box[1]
    x = (width * SCALE - text_width) // 2 - text_box[0]
    y = (height * SCALE - text_height) // 2 - text_box[1]
    if state == "down":
        x += SCALE
        y += SCALE
    draw.text((x, y + SCALE), label, font=font, fill=(8, 22, 36, 150))
    text_colour = (232, 240, 244) if state == "down" else (255, 255, 255)
    draw.text((x, y), label, font=font, fill=text_colour + (255,))

    picture = Image.alpha_composite(big, layer).convert("RGB")
    return picture.resize((width, height), Image.LANCZOS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--fonts", default="/usr/share/fonts/truetype/dejavu")
    args = parser.parse_args()
    for name in ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf"):
        if not os.path.isfile(os.path.join(args.fonts, name)):
            sys.exit(f"make_pictures: font {name} not found in {args.fonts} (fonts-dejavu-core)")
    os.makedirs(args.output, exist_ok=True)

    back = background(args.fonts)
    back.save(os.path.join(args.output, "background.jpg"), "JPEG", **JPEG_SETTINGS)

    label_font = ImageFont.truetype(os.path.join(args.fonts, "DejaVuSans-Bold.ttf"), 12 * SCALE)
    for left, top, label, stem in BUTTONS:
        under = back.crop((left, top, left + BUTTON_SIZE[0], top + BUTTON_SIZE[1]))
        for state in ("normal", "over", "down"):
            picture = button(under, label, state, label_font)
            picture.save(os.path.join(args.output, f"{stem}_{state}.jpg"), "JPEG", **JPEG_SETTINGS)


if __name__ == "__main__":
    main()
