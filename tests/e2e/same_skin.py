"""same_skin.py [--scale N] REFERENCE.png OTHER.png: whether two pictures
of the main window show the same skin in the same layout, where their text
may come from different rasterisers (the Linux and the Windows program's) or
sizes of a font. With --scale the reference is first scaled up N times,
pixel for pixel, as the skin is at that scale, while the other's text was
drawn from the font at N times its size. Every pixel that differs must lie
in a patch of text size (a line of a list, a label, a button's caption), and
in each such patch the text must begin at the same place in both pictures:
its left edge and its top and bottom within a few pixels. Prints what it
found; exits 1 with the reason when they differ otherwise."""

import argparse
import sys

from PIL import Image, ImageChops, ImageFilter

LINE_HEIGHT = 24  # the tallest patch a line of text makes, at scale 1
SLACK = 3  # pixels a rasteriser may place text apart, at scale 1


def ink_box(picture, box):
    """The box around the pixels of the patch that differ from its most
    common colour (its background), in picture coordinates."""
    patch = picture.crop(box)
    background = max(patch.getcolors(patch.width * patch.height))[1]
    plain = Image.new("RGB", patch.size, background)
    mask = ImageChops.difference(patch, plain).convert("L").point(lambda v: 255 if v > 48 else 0)
    found = mask.getbbox()
    if not found:
        return None
    return (box[0] + found[0], box[1] + found[1], box[0] + found[2], box[1] + found[3])


def patches(mask):
    """The boxes of the mask's connected parts, found line by line."""
    remaining = mask.copy()
    pixels = remaining.load()
    boxes = []
    for y in range(remaining.height):
        for x in range(remaining.width):
            if not pixels[x, y]:
                continue
            stack, box = [(x, y)], [x, y, x + 1, y + 1]
            pixels[x, y] = 0
            while stack:
                px, py = stack.pop()
                box = [min(box[0], px), min(box[1], py), max(box[2], px + 1), max(box[3], py + 1)]
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < remaining.width and 0 <= ny < remaining.height and pixels[nx, ny]:
                        pixels[nx, ny] = 0
                        stack.append((nx, ny))
            boxes.append(tuple(box))
    return boxes


def widened(mask, reach):
    """The mask with every set pixel spread `reach` pixels left and right."""
    spread = mask.copy()
    for dx in range(1, reach + 1):
        for shift in (dx, -dx):
            moved = Image.new("L", mask.size, 0)
            moved.paste(mask, (shift, 0))
            spread = ImageChops.lighter(spread, moved)
    return spread


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("reference")
    parser.add_argument("other")
    args = parser.parse_args()
    scale = max(1, args.scale)
    reference = Image.open(args.reference).convert("RGB")
    other = Image.open(args.other).convert("RGB")
    if scale > 1:
        reference = reference.resize((reference.width * scale, reference.height * scale), Image.NEAREST)
    if reference.size != other.size:
        print(f"sizes differ: {reference.size} and {other.size}")
        return 1
    line_height, slack = LINE_HEIGHT * scale, SLACK * scale
    differs = ImageChops.difference(reference, other).convert("L").point(lambda v: 255 if v > 24 else 0)
    total = reference.width * reference.height
    changed = sum(1 for v in differs.getdata() if v)
    # Letters of one word touch once widened a little; lines stay apart.
    joined = differs.filter(ImageFilter.MaxFilter(3))
    if scale > 1:
        # The font's letters at N times the size drift along a line from the
        # small ones scaled up, so only where each line begins is compared:
        # its words are joined into one patch.
        joined = widened(differs.filter(ImageFilter.MaxFilter(2 * scale + 1)), 6 * scale)
    boxes = patches(joined)
    print(f"{changed} of {total} pixels differ, in {len(boxes)} patches")
    if changed * 4 > total:
        print("more than a quarter of the window differs")
        return 1
    for box in boxes:
        if box[3] - box[1] > line_height:
            print(f"a difference of more than a line of text at {box}")
            return 1
        # The patch with room around it, for the text's background.
        room = (max(0, box[0] - 4 * scale), max(0, box[1] - 2 * scale),
                min(reference.width, box[2] + 4 * scale), min(reference.height, box[3] + 2 * scale))
        a, b = ink_box(reference, room), ink_box(other, room)
        if a is None or b is None:
            continue
        if abs(a[0] - b[0]) > slack or abs(a[1] - b[1]) > slack or abs(a[3] - b[3]) > slack:
            print(f"text placed apart at {box}: {a} in the reference, {b} in the other")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
