"""same_skin.py LINUX.png WINDOWS.png: whether two pictures of the main
window show the same skin in the same layout, where their text may come
from different rasterisers. Every pixel that differs must lie in a patch of
text size (a line of a list, a label, a button's caption), and in each such
patch the text must begin at the same place in both pictures: its left edge
and its top and bottom within a few pixels. Prints what it found; exits 1
with the reason when they differ otherwise."""

import sys

from PIL import Image, ImageChops, ImageFilter

LINE_HEIGHT = 24  # the tallest patch a line of text makes
SLACK = 3  # pixels a rasteriser may place text apart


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


def main():
    linux = Image.open(sys.argv[1]).convert("RGB")
    windows = Image.open(sys.argv[2]).convert("RGB")
    if linux.size != windows.size:
        print(f"sizes differ: {linux.size} and {windows.size}")
        return 1
    differs = ImageChops.difference(linux, windows).convert("L").point(lambda v: 255 if v > 24 else 0)
    total = linux.width * linux.height
    changed = sum(1 for v in differs.getdata() if v)
    # Letters of one word touch once widened a little; lines stay apart.
    joined = differs.filter(ImageFilter.MaxFilter(3))
    boxes = patches(joined)
    print(f"{changed} of {total} pixels differ, in {len(boxes)} patches")
    if changed * 4 > total:
        print("more than a quarter of the window differs")
        return 1
    for box in boxes:
        if box[3] - box[1] > LINE_HEIGHT:
            print(f"a difference of more than a line of text at {box}")
            return 1
        # The patch with room around it, for the text's background.
        room = (max(0, box[0] - 4), max(0, box[1] - 2),
                min(linux.width, box[2] + 4), min(linux.height, box[3] + 2))
        a, b = ink_box(linux, room), ink_box(windows, room)
        if a is None or b is None:
            continue
        if abs(a[0] - b[0]) > SLACK or abs(a[1] - b[1]) > SLACK or abs(a[3] - b[3]) > SLACK:
            print(f"text placed apart at {box}: {a} on Linux, {b} on Windows")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
