#!/usr/bin/python3
"""Half-periods of a session's phases as an outside observer saw them.

Usage: phase_timing.py TRACE RATE...

TRACE is what varnel-colour-trace wrote while the session played (the
screen's centre, one line per change); RATE is each phase's flicker rate in
Hz, in the order of the phases, whose figures are red, green and blue. A
half-period is the time between two changes of the screen (figure to dark or
back) within one phase; the one that spans two phases is left out. Nominal is
the timer's period, half a cycle truncated to whole milliseconds.

Prints one line per phase: count, mean, standard deviation and the worst
distance from nominal (ms), and exits 1 when a phase has none or is off the
limits given by --sd and --off (default 1.5 and 8 ms).
"""
import argparse
import math
import sys


def kind(colour):
    """'r', 'g', 'b' for a phase's figure, 'k' for dark, None otherwise."""
    r, g, b = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
    if max(r, g, b) < 24:
        return "k"
    if r > 200 and g < 60 and b < 60:
        return "r"
    if g > 200 and r < 60 and b < 60:
        return "g"
    if b > 200 and r < 60 and g < 60:
        return "b"
    return None


def changes(path):
    """(ms, kind) for each change between dark and a figure, in order."""
    out = []
    with open(path) as trace:
        for line in trace:
            fields = line.split()
            if line.startswith("#") or len(fields) != 2 or fields[1] == "-":
                continue
            k = kind(fields[1])
            if k and (not out or out[-1][1] != k):
                out.append((float(fields[0]), k))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("rates", nargs="+", type=float)
    parser.add_argument("--sd", type=float, default=1.5)
    parser.add_argument("--off", type=float, default=8.0)
    args = parser.parse_args()
    seen = changes(args.trace)
    # Where each phase's figure first shows: the phase starts with it.
    firsts = []
    for colour in "rgb"[:len(args.rates)]:
        times = [t for t, k in seen if k == colour]
        firsts.append(times[0] if times else None)
    ok = True
    for n, rate in enumerate(args.rates):
        nominal = math.floor(500.0 / rate)
        start = firsts[n]
        later = [f for f in firsts[n + 1:] if f is not None]
        end = later[0] if later else math.inf
        times = [t for t, _ in seen if start is not None and start <= t < end]
        halves = [b - a for a, b in zip(times, times[1:])]
        if not halves:
            print(f"phase {n + 1} {rate:g} Hz: no half-period seen")
            ok = False
            continue
        mean = sum(halves) / len(halves)
        sd = math.sqrt(sum((h - mean) ** 2 for h in halves) / len(halves))
        worst = max(halves, key=lambda h: abs(h - nominal))
        good = sd <= args.sd and abs(worst - nominal) <= args.off
        ok = ok and good
        print(f"phase {n + 1} {rate:g} Hz: {len(halves)} half-periods, nominal {nominal} ms, "
              f"mean {mean:.2f}, sd {sd:.2f}, worst {worst:.1f} ({worst - nominal:+.1f})"
              f"{'' if good else '  OFF LIMITS'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
