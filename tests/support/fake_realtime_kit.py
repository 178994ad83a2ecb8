#!/usr/bin/python3
"""A stand-in for RealtimeKit (org.freedesktop.RealtimeKit1).

Usage: fake_realtime_kit.py LOG [refusing]

Owns the service on the bus of $DBUS_SYSTEM_BUS_ADDRESS, with the real
service's default limits as properties (MaxRealtimePriority 20,
MinNiceLevel -15, RTTimeUSecMax 200000), and appends one line per call to
LOG (flushed before the call is answered):

  MakeThreadRealtime TID PRIORITY rttime SOFT/HARD -> granted   (or "-> refused: WHY")
  MakeThreadHighPriority TID NICE -> granted                    (or "-> refused: WHY")

TID is the thread asked for; SOFT/HARD the caller's RLIMIT_RTTIME as
/proc shows it. As the real service does, it refuses a thread that is not
the caller's, a priority or nice value beyond its limits and a caller whose
hard RLIMIT_RTTIME is above RTTimeUSecMax, and applies a grant itself
(SCHED_RR with SCHED_RESET_ON_FORK, or the nice value), which takes root.
With "refusing" MakeThreadRealtime refuses everything.
Prints "ready" once the name is owned; ends on SIGTERM or SIGINT.
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop

import stand_in_services

LOG_PATH = sys.argv[1]
REFUSING = sys.argv[2:] == ["refusing"]
INTERFACE = "org.freedesktop.RealtimeKit1"
LIMITS = {"MaxRealtimePriority": dbus.Int32(20), "MinNiceLevel": dbus.Int32(-15),
          "RTTimeUSecMax": dbus.Int64(200000)}


def log(line):
    stand_in_services.log(LOG_PATH, line)


def rttime(pid):
    with open(f"/proc/{pid}/limits", encoding="utf-8") as limits:
        for line in limits:
            if line.startswith("Max realtime timeout"):
                soft, hard = line[len("Max realtime timeout"):].split()[:2]
                return soft, hard
    return "?", "?"


class Refused(dbus.exceptions.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.AccessDenied"


class RealtimeKit(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/RealtimeKit1")
        self.bus = bus

    def caller(self, sender):
        return int(self.bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                          "s", [sender]))

    def answer(self, what, why):
        log(f"{what} -> {'granted' if why is None else 'refused: ' + why}")
        if why is not None:
            raise Refused(why)

    @dbus.service.method(INTERFACE, in_signature="tu", out_signature="", sender_keyword="sender")
    def MakeThreadRealtime(self, thread, priority, sender=None):
        pid = self.caller(sender)
        soft, hard = rttime(pid)
        what = f"MakeThreadRealtime {thread} {priority} rttime {soft}/{hard}"
        why = None
        if REFUSING:
            why = "the test refuses"
        elif not os.path.exists(f"/proc/{pid}/task/{thread}"):
            why = "not a thread of the caller"
        elif priority > LIMITS["MaxRealtimePriority"]:
            why = "priority too high"
        elif hard == "unlimited" or int(hard) > LIMITS["RTTimeUSecMax"]:
            why = "RLIMIT_RTTIME not set"
        else:
            try:
                os.sched_setscheduler(int(thread), os.SCHED_RR | os.SCHED_RESET_ON_FORK,
                                      os.sched_param(int(priority)))
            except OSError as error:
                why = error.strerror
        self.answer(what, why)

    @dbus.service.method(INTERFACE, in_signature="ti", out_signature="", sender_keyword="sender")
    def MakeThreadHighPriority(self, thread, priority, sender=None):
        pid = self.caller(sender)
        why = None
        if not os.path.exists(f"/proc/{pid}/task/{thread}"):
            why = "not a thread of the caller"
        elif priority < LIMITS["MinNiceLevel"]:
            why = "nice value too low"
        else:
            try:
                os.setpriority(os.PRIO_PROCESS, int(thread), int(priority))
            except OSError as error:
                why = error.strerror
        self.answer(f"MakeThreadHighPriority {thread} {priority}", why)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != INTERFACE or name not in LIMITS:
            raise dbus.exceptions.DBusException(
                name, name="org.freedesktop.DBus.Error.UnknownProperty")
        return LIMITS[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return LIMITS if interface == INTERFACE else {}


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    keep = [dbus.service.BusName(INTERFACE, bus), RealtimeKit(bus)]
    stand_in_services.serve(LOG_PATH)
    del keep


if __name__ == "__main__":
    main()
