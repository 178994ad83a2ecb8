"""What the stand-ins for D-Bus services share: the log of their calls and
the main loop they answer on, which prints "ready" once their names are
owned and ends on SIGTERM or SIGINT."""
import signal

from gi.repository import GLib


def log(path, line):
    """Appends the line to the log at once, before the call is answered, so
    that a caller who has its answer finds the line."""
    with open(path, "a", encoding="utf-8") as out:
        out.write(line + "\n")


def serve(log_path):
    loop = GLib.MainLoop()
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    open(log_path, "a", encoding="utf-8").close()
    print("ready", flush=True)
    loop.run()
