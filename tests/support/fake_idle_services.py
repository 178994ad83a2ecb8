#!/usr/bin/python3
"""Stand-ins for the desktop services that keep the screen awake.

Usage: fake_idle_services.py LOG SERVICE...

Owns the services named on the session bus of $DBUS_SESSION_BUS_ADDRESS and
appends one line per call to LOG (flushed at once, before the call is
answered, so that a caller who has its answer finds the line):

  ScreenSaver.Inhibit APP|REASON -> COOKIE        (or "-> refused")
  ScreenSaver.UnInhibit COOKIE
  SessionManager.Inhibit APP|XID|REASON|FLAGS -> COOKIE
  SessionManager.Uninhibit COOKIE
  Portal.Inhibit WINDOW|FLAGS|REASON -> HANDLE
  Request.Close HANDLE

SERVICE: screensaver (org.freedesktop.ScreenSaver), screensaver-refusing (the
same, answering Inhibit with an error), gnome (org.gnome.SessionManager),
portal (org.freedesktop.portal.Desktop). Cookies differ between the services
(1001... and 2001...), so that a cookie handed to the wrong one shows.
Prints "ready" once every name is owned; ends on SIGTERM or SIGINT.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop

import stand_in_services

LOG_PATH = sys.argv[1]
SERVICES = sys.argv[2:]


def log(line):
    stand_in_services.log(LOG_PATH, line)


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, refusing):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.refusing = refusing
        self.next_cookie = 1001

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        if self.refusing:
            log(f"ScreenSaver.Inhibit {application}|{reason} -> refused")
            raise dbus.exceptions.DBusException("refused", name="org.freedesktop.DBus.Error.Failed")
        cookie = self.next_cookie
        self.next_cookie += 1
        log(f"ScreenSaver.Inhibit {application}|{reason} -> {cookie}")
        return cookie

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        log(f"ScreenSaver.UnInhibit {cookie}")


class SessionManager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/gnome/SessionManager")
        self.next_cookie = 2001

    @dbus.service.method("org.gnome.SessionManager", in_signature="susu", out_signature="u")
    def Inhibit(self, application, xid, reason, flags):
        cookie = self.next_cookie
        self.next_cookie += 1
        log(f"SessionManager.Inhibit {application}|{xid}|{reason}|{flags} -> {cookie}")
        return cookie

    @dbus.service.method("org.gnome.SessionManager", in_signature="u", out_signature="")
    def Uninhibit(self, cookie):
        log(f"SessionManager.Uninhibit {cookie}")


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="")
    def Close(self):
        log(f"Request.Close {self.path}")
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.count = 0

    @dbus.service.method("org.freedesktop.portal.Inhibit", in_signature="sua{sv}",
                         out_signature="o")
    def Inhibit(self, window, flags, options):
        self.count += 1
        path = f"/org/freedesktop/portal/desktop/request/fake/t{self.count}"
        Request(self.bus, path)
        log(f"Portal.Inhibit {window}|{flags}|{options.get('reason', '')} -> {path}")
        return dbus.ObjectPath(path)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = []
    for service in SERVICES:
        if service in ("screensaver", "screensaver-refusing"):
            keep.append(dbus.service.BusName("org.freedesktop.ScreenSaver", bus))
            keep.append(ScreenSaver(bus, service == "screensaver-refusing"))
        elif service == "gnome":
            keep.append(dbus.service.BusName("org.gnome.SessionManager", bus))
            keep.append(SessionManager(bus))
        elif service == "portal":
            keep.append(dbus.service.BusName("org.freedesktop.portal.Desktop", bus))
            keep.append(Portal(bus))
        else:
            sys.exit(f"unknown service {service}")
    stand_in_services.serve(LOG_PATH)


if __name__ == "__main__":
    main()
