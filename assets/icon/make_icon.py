#!/usr/bin/python3
# -*- coding: utf-8 -*-
"""Draws the program's icon, the skin's emblem on a tile of its evening sky.

    make_icon.py OUTPUT_DIR

Writes varnel-SIZE.png for each size the desktop's icon theme asks for, and
varnel.svg, the same picture as a drawing for any other size. The emblem and
the sky come from the skin's own drawing code (assets/skin/make_pictures.py),
so the icon and the main window always agree.

Everything is computed from fixed numbers and the PNG files are written with
fixed settings and no metadata, so the same tools give the same bytes.
"""

import argparse
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skin"))
import make_pictures as skin  # noqa: E402  (found through the path above)

SIZES = (16, 32, 48, 64, 128, 256)
# Below 48 pixels the four rings would blur into a disc: the small icons keep
# the inner rings only, drawn larger so that they still fill the tile.
RINGS_BY_SIZE = {16: 2, 32: 3}
MASTER = 1024  # drawn once this large and scaled down to every size
# The tile leaves a sixteenth free at each side, as the icon theme's others
# do, and its corners are rounded like the skin's panels.
MARGIN = MASTER // 16
CORNER = MASTER * 3 // 16
EMBLEM_REACH = 372  # master pixels from the centre to the outer ring's outer edge
EDGE = (200, 225, 235, 90)  # a faint light edge, as around the skin's button band
PNG_SETTINGS = dict(optimize=False, compress_level=9)


def tile_shape(size, scale=4):
    """The tile's mask: a rounded square, drawn larger for smooth corners."""
    big = Image.new("L", (size * scale, size * scale), 0)
    ImageDraw.Draw(big).rounded_rectangle(
        (MARGIN * scale, MARGIN * scale, (size - MARGIN) * scale - 1, (size - MARGIN) * scale - 1),
        CORNER * scale, fill=255)
    return big.resize((size, size), Image.LANCZOS)


def emblem_unit(rings):
    """Master pixels to one emblem unit, so that the outer ring reaches EMBLEM_REACH."""
    return EMBLEM_REACH // rings[-1][0]  # a ring's line lies inside its radius


def master(rings):
    """The icon at MASTER pixels: the skin's sky and glow, the tile, the emblem."""
    sky = skin.glow(skin.sky(), (560, 40), (180, 110), 70)
    sky = sky.resize((MASTER, MASTER), Image.LANCZOS).convert("RGBA")

    layer = Image.new("RGBA", (MASTER, MASTER), (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    draw.rounded_rectangle((MARGIN, MARGIN, MASTER - MARGIN - 1, MASTER - MARGIN - 1), CORNER,
                           outline=EDGE, width=MASTER // 128)
    skin.draw_emblem(draw, (MASTER // 2, MASTER // 2), emblem_unit(rings), rings)
    picture = Image.alpha_composite(sky, layer)

    icon = Image.new("RGBA", (MASTER, MASTER), (0, 0, 0, 0))
    icon.paste(picture, (0, 0), tile_shape(MASTER))
    return icon


def svg():
    """The same picture as SVG: the sky as two gradients, the emblem as circles."""
    def colour(rgb):
        return "#%02x%02x%02x" % tuple(rgb)

    mid = skin.lerp(skin.SKY_TOP_LEFT, skin.SKY_TOP_RIGHT, 1, 2)
    # The skin's sky turns to sea green with the square of the height; three
    # stops follow that curve closely enough.
    stops = "".join(
        f'<stop offset="{t:g}" stop-color="{colour(skin.lerp(mid, skin.SKY_BOTTOM, n * n, 16))}"/>'
        for n, t in ((0, 0), (2, 0.5), (3, 0.75), (4, 1)))
    side = MASTER - 2 * MARGIN
    c = MASTER // 2
    unit = emblem_unit(skin.EMBLEM_RINGS)
    width = skin.emblem_ring_width(unit)
    # A drawn ring's line lies inside its radius; an SVG stroke straddles it.
    rings = "".join(
        f'<circle cx="{c}" cy="{c}" r="{radius * unit - width / 2:g}" fill="none" '
        f'stroke="{colour(skin.EMBLEM_RING_COLOUR)}" stroke-opacity="{alpha / 255:.3f}" '
        f'stroke-width="{width}"/>'
        for radius, alpha in skin.EMBLEM_RINGS)
    core_radius, core_colour = skin.EMBLEM_CORE
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{MASTER}" height="{MASTER}" '
        f'viewBox="0 0 {MASTER} {MASTER}">\n'
        '<defs>\n'
        f'<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">{stops}</linearGradient>\n'
        '<linearGradient id="side" x1="0" y1="0" x2="1" y2="0">'
        f'<stop offset="0" stop-color="{colour(skin.SKY_TOP_LEFT)}" stop-opacity="0.5"/>'
        f'<stop offset="1" stop-color="{colour(skin.SKY_TOP_RIGHT)}" stop-opacity="0"/>'
        '</linearGradient>\n'
        '<radialGradient id="glow" cx="0.85" cy="0.1" r="0.45">'
        f'<stop offset="0" stop-color="{colour(skin.GLOW)}" stop-opacity="0.25"/>'
        f'<stop offset="1" stop-color="{colour(skin.GLOW)}" stop-opacity="0"/>'
        '</radialGradient>\n'
        '</defs>\n'
        + "".join(
            f'<rect x="{MARGIN}" y="{MARGIN}" width="{side}" height="{side}" rx="{CORNER}" '
            f'fill="url(#{fill})"/>\n' for fill in ("sky", "side", "glow"))
        + f'<rect x="{MARGIN + MASTER // 256}" y="{MARGIN + MASTER // 256}" '
        f'width="{side - MASTER // 128}" height="{side - MASTER // 128}" '
        f'rx="{CORNER - MASTER // 256}" fill="none" stroke="{colour(EDGE[:3])}" '
        f'stroke-opacity="{EDGE[3] / 255:.3f}" stroke-width="{MASTER // 128}"/>\n'
        + rings + "\n"
        + f'<circle cx="{c}" cy="{c}" r="{core_radius * unit}" '
        f'fill="{colour(core_colour[:3])}" fill-opacity="{core_colour[3] / 255:.3f}"/>\n'
        '</svg>\n')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)

    masters = {}
    for size in SIZES:
        count = RINGS_BY_SIZE.get(size, len(skin.EMBLEM_RINGS))
        if count not in masters:
            masters[count] = master(skin.EMBLEM_RINGS[:count])
        masters[count].resize((size, size), Image.LANCZOS).save(
            os.path.join(args.output, f"varnel-{size}.png"), "PNG", **PNG_SETTINGS)
    with open(os.path.join(args.output, "varnel.svg"), "w", encoding="utf-8") as out:
        out.write(svg())


if __name__ == "__main__":
    main()
