#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser.

Usage: fake_portal_file_chooser.py LOG ANSWER [DELAY_MS]

Owns org.freedesktop.portal.Desktop on the session bus of
$DBUS_SESSION_BUS_ADDRESS and serves org.freedesktop.portal.FileChooser's
OpenFile at /org/freedesktop/portal/desktop. Appends one line to LOG per call
(flushed at once, before the call is answered):

  OpenFile {"parent": ..., "title": ..., "options": {...}, "handle": ...}
  Close HANDLE

The options are written as JSON: booleans and strings as they are, filters
as [name, [[type, pattern], ...]], current_folder as {"bytes": TEXT,
"nul_ended": BOOL}. DELAY_MS (300 by default) after the call the request
answers as ANSWER says:

  choose:PATH   response 0 with the file: URI of PATH (escaped)
  uri:URI       response 0 with URI as it is
  cancel        response 1
  other         response 2
  hold          no answer: the request stays open until it is closed
  vanish        no answer: the stand-in leaves the bus
  refuse        OpenFile answers with an error
  silent        OpenFile is never answered
  elsewhere:PATH  the request is put at another path than the one asked
                for (as older portals do), and answers there as choose:PATH
  no-chooser    the name is owned, but its object has no FileChooser

Prints "ready" once the name is owned; ends on SIGTERM or SIGINT.
"""
import json
import signal
import sys
import urllib.parse

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

LOG_PATH = sys.argv[1]
ANSWER = sys.argv[2]
DELAY_MS = int(sys.argv[3]) if len(sys.argv) > 3 else 300
DESKTOP = "/org/freedesktop/portal/desktop"


def log(line):
    with open(LOG_PATH, "a", encoding="utf-8") as out:
        out.write(line + "\n")


def plain(value):
    """The D-Bus value as JSON takes it."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        if getattr(value, "signature", None) == "y":
            data = bytes(value)
            return {"bytes": data.rstrip(b"\0").decode("utf-8", "replace"),
                    "nul_ended": data.endswith(b"\0")}
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    return str(value)


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path
        self.open = True

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="")
    def Close(self):
        log(f"Close {self.path}")
        self.open = False
        self.remove_from_connection()

    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass

    def answer(self, response, uris=None):
        if not self.open:
            return False
        results = dbus.Dictionary({}, signature="sv")
        if uris is not None:
            results["uris"] = dbus.Array(uris, signature="s")
        self.Response(dbus.UInt32(response), results)
        self.open = False
        self.remove_from_connection()
        return False


class FileChooser(dbus.service.Object):
    def __init__(self, bus, loop):
        super().__init__(bus, DESKTOP)
        self.bus = bus
        self.loop = loop

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}",
                         out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def OpenFile(self, parent, title, options, sender=None, reply=None, error=None):
        token = str(options.get("handle_token", "t"))
        handle = f"{DESKTOP}/request/{sender[1:].replace('.', '_')}/{token}"
        kind, _, argument = ANSWER.partition(":")
        if kind == "elsewhere":
            handle = f"{DESKTOP}/request/elsewhere/{token}"
            kind = "choose"
        log("OpenFile " + json.dumps({"parent": str(parent), "title": str(title),
                                      "options": plain(options), "handle": handle},
                                     ensure_ascii=False))
        if kind == "refuse":
            error(dbus.exceptions.DBusException("refused",
                                                name="org.freedesktop.DBus.Error.Failed"))
            return
        request = Request(self.bus, handle)
        if kind == "choose":
            uri = "file://" + urllib.parse.quote(argument)
            GLib.timeout_add(DELAY_MS, request.answer, 0, [uri])
        elif kind == "uri":
            GLib.timeout_add(DELAY_MS, request.answer, 0, [argument])
        elif kind == "cancel":
            GLib.timeout_add(DELAY_MS, request.answer, 1)
        elif kind == "other":
            GLib.timeout_add(DELAY_MS, request.answer, 2)
        elif kind == "vanish":
            GLib.timeout_add(DELAY_MS, self.loop.quit)
        if kind != "silent":
            reply(dbus.ObjectPath(handle))


class NoChooser(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, DESKTOP)

    @dbus.service.method("org.freedesktop.portal.Inhibit", in_signature="sua{sv}",
                         out_signature="o")
    def Inhibit(self, window, flags, options):
        return dbus.ObjectPath(f"{DESKTOP}/request/none/inhibit")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
    service = NoChooser(bus) if ANSWER == "no-chooser" else FileChooser(bus, loop)
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    open(LOG_PATH, "a", encoding="utf-8").close()
    print("ready", flush=True)
    loop.run()
    del service, name


if __name__ == "__main__":
    main()
