#!/usr/bin/python3
"""Writes the small JPEG files the Windows decoder's tests read.

    make_jpegs.py OUTPUT_DIR

Each is 16x8 pixels of one colour, written by PIL's libjpeg (an encoder other
than the decoder under test): RGB, grey, CMYK the way Adobe's programs store
it (the inks inverted, with an Adobe marker), and progressive RGB and grey.
"""

import os
import sys

from PIL import Image

SIZE = (16, 8)
PICTURES = [  # file name, PIL mode, colour, encoder settings
    ("rgb.jpg", "RGB", (200, 40, 90), {}),
    ("grey.jpg", "L", 128, {}),
    # PIL's CMYK is ink (0: none), written inverted as Adobe writes it.
    ("cmyk_red.jpg", "CMYK", (0, 255, 255, 0), {}),
    ("cmyk_dark_blue.jpg", "CMYK", (127, 127, 0, 127), {}),
    ("progressive_rgb.jpg", "RGB", (200, 40, 90), {"progressive": True}),
    ("progressive_grey.jpg", "L", 128, {"progressive": True}),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, mode, colour, settings in PICTURES:
        Image.new(mode, SIZE, colour).save(os.path.join(folder, name), "JPEG", quality=95,
                                           optimize=False, **settings)


if __name__ == "__main__":
    main()
