#!/usr/bin/python3
"""Pictures of the screen during a session, each taken while a phase's
figure is up, until a process has ended or a limit has passed.

Usage: watch_phases.py PID SECONDS DIR TRACE SHOT-COMMAND...

TRACE is the file a colour trace of the screen's centre is writing; the
moment it reports a phase colour (red, green or blue) not pictured yet, the
command writes a PNG of the whole screen to the path given as its last
argument. The figure stays up only a fraction of a second, and a picture
taken at any moment would often catch the black frame between two figures.

Each picture's counts go to DIR/watch.log, and a picture that showed a phase
colour is kept as DIR/phase-N-C.png. Prints the colours the pictures showed
in the order they came ("rgb" when all went well), then "covered" if every
one of them showed nothing else (no desktop around the display), else the
first that did.
"""
import os
import shutil
import subprocess
import sys
import time

from PIL import Image

# Pixels a phase colour must fill, in a picture shrunk 4 times each way, to
# count: the figure is large; a cursor or a stray pixel is not.
LEAST = 200


def counts(path):
    """(red, green, blue, other, total) of a shrunk picture: pixels of a phase
    colour (blended with black at the figure's edges, too), and anything that
    is neither that nor black."""
    im = Image.open(path).convert("RGB")
    im = im.reduce(4)
    n = {"r": 0, "g": 0, "b": 0, "other": 0}
    for count, (r, g, b) in im.getcolors(im.width * im.height):
        if max(r, g, b) < 24:
            continue
        if g < 40 and b < 40:
            n["r"] += count
        elif r < 40 and b < 40:
            n["g"] += count
        elif r < 40 and g < 40:
            n["b"] += count
        else:
            n["other"] += count
    return n, im.width * im.height


def running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def phase_of(colour):
    """r, g or b for a trace's RRGGBB of nearly pure red, green or blue."""
    try:
        r, g, b = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
    except ValueError:
        return None
    if r > 200 and g < 60 and b < 60:
        return "r"
    if g > 200 and r < 60 and b < 60:
        return "g"
    if b > 200 and r < 60 and g < 60:
        return "b"
    return None


def main():
    pid, seconds, folder, trace = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4]
    command = sys.argv[5:]
    shot = os.path.join(folder, "watch.png")
    start = time.monotonic()
    seen, uncovered, now, pending = "", None, None, ""
    with open(os.path.join(folder, "watch.log"), "a") as log, open(trace) as traced:
        while running(pid) and time.monotonic() - start < seconds:
            for line in traced.readlines():
                fields = line.split()
                if len(fields) == 2 and not line.startswith("#"):
                    now = phase_of(fields[1])
            if now is None or now in seen:
                time.sleep(0.005)
                continue
            if subprocess.run(command + [shot], stderr=subprocess.DEVNULL).returncode != 0:
                continue
            try:
                n, total = counts(shot)
            except OSError:
                continue
            colours = [c for c in "rgb" if n[c] > LEAST]
            colour = colours[0] if len(colours) == 1 else None
            print(f"{time.monotonic() - start:6.2f} s: trace {now}, picture {colour or '-'}: {n} of {total}",
                  file=log, flush=True)
            if colour and colour not in seen:
                seen += colour
                kept = os.path.join(folder, f"phase-{len(seen)}-{colour}.png")
                shutil.copy(shot, kept)
                if n["other"] * 200 > total and uncovered is None:
                    uncovered = kept
    print(seen or "-", "covered" if uncovered is None else uncovered)


if __name__ == "__main__":
    main()
