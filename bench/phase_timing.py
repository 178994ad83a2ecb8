#!/usr/bin/python3
"""Half-periods of a session's phases as an outside observer saw them.

Usage: phase_timing.py TRACE RATE... [--sd MS] [--off MS] [--change MS] [--log SESSIONS]
                       [--record FILE --label LABEL]
       phase_timing.py --table FILE

TRACE is what varnel-colour-trace wrote while the session played (the
screen's centre, one line per change); RATE is each phase's flicker rate in
Hz, in the order of the phases, whose figures are red, green and blue. A
half-period is the time between two changes of the screen (figure to dark or
back) within one phase; the one that spans two phases is left out. Nominal is
the timer's period, half a cycle truncated to whole milliseconds.

Prints one line per phase: count, mean, standard deviation and the worst
distance from nominal (ms), and exits 1 when a phase has none or is off the
limits given by --sd and --off (default 1.5 and 8 ms). Then one line per
phase change: how long the screen stayed dark from the last figure of one
phase to the first of the next, against what was due (phase 2 opens with a
figure frame, one period after the tick that ended phase 1; phase 3 with a
second dark frame, so two of its periods); exits 1 too when one is more than
--change MS (default 0.5 ms) off. --log names the program's sessions log,
whose last line's own figures (from its present stamps) are shown beside,
and the scheduling its timing threads had. --record adds the figures to FILE as one JSON line
under LABEL ("PROGRAM SCREEN RUN"); --table prints such a file's lines as
one table, the programs side by side for each screen, run and phase.
"""
import argparse
import json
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


def own_session(path):
    """The sessions log's last session, or {} without one."""
    try:
        with open(path) as log:
            lines = [line for line in log if line.strip()]
        return json.loads(lines[-1]) if lines else {}
    except (OSError, ValueError):
        return {}


# The phases whose first tick draws a dark frame: their dark at the change
# lasts two of their periods.
OPENS_DARK = {3}


def phase_changes(seen, firsts, nominals, own, limit):
    """One line per change between phases as seen, with the program's own
    figure beside; their records and whether each kept to its limit."""
    ok = True
    out = []
    own_changes = {(c.get("from"), c.get("to")): c for c in own.get("phase_changes") or []}
    for n in range(1, len(firsts)):
        if firsts[n] is None or firsts[n - 1] is None:
            continue
        darks = [t for t, k in seen if k == "k" and firsts[n - 1] < t < firsts[n]]
        if not darks:
            continue
        shown = firsts[n] - darks[-1]
        due = nominals[n] * (2 if n + 1 in OPENS_DARK else 1)
        good = abs(shown - due) <= limit
        ok = ok and good
        mine = ""
        own_off = None
        c = own_changes.get((n, n + 1))
        if c and c.get("shown_ms") is not None and c.get("due_ms") is not None:
            own_off = c["shown_ms"] - c["due_ms"]
            mine = f"; the program's own: {c['shown_ms']:.2f} of {c['due_ms']:.2f} due ({own_off:+.2f})"
        print(f"phase {n} -> {n + 1}: dark {shown:.2f} ms of {due} due ({shown - due:+.2f})"
              f"{mine}{'' if good else '  OFF LIMITS'}")
        out.append({"from": n, "to": n + 1, "due": due, "shown": shown, "own_off": own_off})
    return ok, out


def scheduling_of(session):
    """What the session's timing threads had, as its log line says."""
    scheduling = session.get("scheduling")
    if not isinstance(scheduling, dict):
        return None
    return (f"timer thread {scheduling.get('timer') or 'not asked'}, "
            f"presenting thread {scheduling.get('presenter') or 'not asked'}")


def measure(args):
    seen = changes(args.trace)
    session = own_session(args.log) if args.log else {}
    own = session.get("phases", [])
    scheduling = scheduling_of(session)
    if scheduling:
        print(f"scheduling: {scheduling}")
    # Where each phase's figure first shows: the phase starts with it.
    firsts = []
    for colour in "rgb"[:len(args.rates)]:
        times = [t for t, k in seen if k == colour]
        firsts.append(times[0] if times else None)
    ok = True
    phases = []
    for n, rate in enumerate(args.rates):
        nominal = math.floor(500.0 / rate)
        start = firsts[n]
        later = [f for f in firsts[n + 1:] if f is not None]
        end = later[0] if later else math.inf
        times = [t for t, _ in seen if start is not None and start <= t < end]
        halves = [b - a for a, b in zip(times, times[1:])]
        if not halves:
            print(f"phase {n + 1} {rate:g} Hz: no half-period seen")
            phases.append({"rate": rate, "nominal": nominal, "count": 0})
            ok = False
            continue
        mean = sum(halves) / len(halves)
        sd = math.sqrt(sum((h - mean) ** 2 for h in halves) / len(halves))
        worst = max(halves, key=lambda h: abs(h - nominal))
        good = sd <= args.sd and abs(worst - nominal) <= args.off
        ok = ok and good
        mine = ""
        if n < len(own):
            mine = (f"; the program's own: mean {own[n]['half_period_mean_ms']:.2f}, "
                    f"sd {own[n]['half_period_sd_ms']:.2f}")
        print(f"phase {n + 1} {rate:g} Hz: {len(halves)} half-periods, nominal {nominal} ms, "
              f"mean {mean:.2f}, sd {sd:.2f}, worst {worst:.1f} ({worst - nominal:+.1f})"
              f"{mine}{'' if good else '  OFF LIMITS'}")
        phases.append({"rate": rate, "nominal": nominal, "count": len(halves), "mean": mean,
                       "sd": sd, "worst": worst - nominal,
                       "own": own[n] if n < len(own) else None})
    nominals = [math.floor(500.0 / rate) for rate in args.rates]
    changes_ok, changes_seen = phase_changes(seen, firsts, nominals, session, args.change)
    ok = ok and changes_ok
    if args.record:
        program, screen, run = (args.label.split() + ["", "", ""])[:3]
        with open(args.record, "a") as out:
            out.write(json.dumps({"program": program, "screen": screen, "run": run,
                                  "phases": phases, "changes": changes_seen,
                                  "refresh_hz": session.get("refresh_hz"),
                                  "stamps": session.get("stamps", "handover")}) + "\n")
    return 0 if ok else 1


def print_header(columns, programs, cells):
    """A table's title row and rule: the columns, then each program's cells."""
    header = "| " + " | ".join(columns) + " |"
    rule = "|" + " --- |" * len(columns)
    for program in programs:
        header += f" {program} " + " | ".join(cells) + " |"
        rule += " --- |" * len(cells)
    print(header)
    print(rule)


def table(path):
    """The recorded runs, one row per screen, run and phase; the programs
    side by side in the order they first appear."""
    with open(path) as lines:
        records = [json.loads(line) for line in lines if line.strip()]
    programs = list(dict.fromkeys(r["program"] for r in records))
    keys = list(dict.fromkeys((r["screen"], r["run"]) for r in records))
    found = {(r["program"], r["screen"], r["run"]): r["phases"] for r in records}
    print_header(["screen", "run", "phase", "nominal"], programs, ["mean", "sd", "worst"])
    for screen, run in keys:
        count = max(len(found.get((p, screen, run), [])) for p in programs)
        for n in range(count):
            row = f"| {screen} | {run} | {n + 1} |"
            nominal = ""
            cells = ""
            for program in programs:
                phases = found.get((program, screen, run), [])
                phase = phases[n] if n < len(phases) else None
                if phase is None or not phase.get("count"):
                    cells += " - | - | - |"
                    continue
                nominal = f"{phase['rate']:g} Hz, {phase['nominal']} ms"
                cells += f" {phase['mean']:.2f} | {phase['sd']:.2f} | {phase['worst']:+.1f} |"
            print(f"{row} {nominal} |{cells}")
    changes_table(records, programs, keys)
    return 0


def changes_table(records, programs, keys):
    """The phase changes of the recorded runs: the dark as seen against its
    due time, and the program's own figure (from its present stamps)."""
    found = {(r["program"], r["screen"], r["run"]): r.get("changes", []) for r in records}
    if not any(found.values()):
        return
    print()
    print_header(["screen", "run", "change", "due"], programs, ["seen", "off", "own off"])
    for screen, run in keys:
        pairs = list(dict.fromkeys((c["from"], c["to"]) for p in programs
                                   for c in found.get((p, screen, run), [])))
        for pair in pairs:
            due = ""
            cells = ""
            for program in programs:
                change = next((c for c in found.get((program, screen, run), [])
                               if (c["from"], c["to"]) == pair), None)
                if change is None:
                    cells += " - | - | - |"
                    continue
                due = f"{change['due']} ms"
                own = "-" if change.get("own_off") is None else f"{change['own_off']:+.2f}"
                cells += f" {change['shown']:.2f} | {change['shown'] - change['due']:+.2f} | {own} |"
            print(f"| {screen} | {run} | {pair[0]} -> {pair[1]} | {due} |{cells}")


def log_table(path):
    """Each recorded run's phases: the observer's mean and SD against the
    sessions log's, with the log's missed refreshes, refresh rate and where
    its stamps came from."""
    with open(path) as lines:
        records = [json.loads(line) for line in lines if line.strip()]
    print("| desktop | screen | run | phase | nominal | seen mean | seen sd | log mean | log sd "
          "| log missed | log refresh_hz | stamps |")
    print("|" + " --- |" * 12)
    for r in records:
        for n, phase in enumerate(r["phases"]):
            own = phase.get("own") or {}
            seen = (f"{phase['mean']:.2f} | {phase['sd']:.2f}" if phase.get("count")
                    else "- | -")
            mine = (f"{own['half_period_mean_ms']:.2f} | {own['half_period_sd_ms']:.2f} | "
                    f"{'-' if own.get('missed_refreshes') is None else own['missed_refreshes']}"
                    if own else "- | - | -")
            hz = "-" if r.get("refresh_hz") is None else f"{r['refresh_hz']:g}"
            print(f"| {r['program']} | {r['screen']} | {r['run']} | {n + 1} | "
                  f"{phase['rate']:g} Hz, {phase['nominal']} ms | {seen} | {mine} | {hz} | "
                  f"{r.get('stamps', '-')} |")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--table":
        return table(sys.argv[2])
    if len(sys.argv) == 3 and sys.argv[1] == "--log-table":
        return log_table(sys.argv[2])
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("rates", nargs="+", type=float)
    parser.add_argument("--sd", type=float, default=1.5)
    parser.add_argument("--off", type=float, default=8.0)
    parser.add_argument("--change", type=float, default=0.5)
    parser.add_argument("--log")
    parser.add_argument("--record")
    parser.add_argument("--label", default="program")
    return measure(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
