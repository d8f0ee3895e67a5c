#!/usr/bin/python3
# Listens on the accessibility bus as a screen reader does and prints every object and window
# event it hears as a JSON line: the event ("object:StateChanged:showing"), its first number
# (1: the state was set), the source's role, name and description as they are when the event is
# read, and the event's text argument where it has one. Prints "ready" on standard error once
# it listens; stops when standard input closes.
#
#   atspi_events.py
import json
import sys
import threading

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

ACC = "org.a11y.atspi.Accessible"


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
        dbus_interface="org.a11y.Bus")
    bus = dbus.bus.BusConnection(str(address))
    loop = GLib.MainLoop()

    def describe(sender, path):
        try:
            obj = bus.get_object(sender, path, introspect=False)
            role = str(dbus.Interface(obj, ACC).GetRoleName())
            props = "org.freedesktop.DBus.Properties"
            name = str(obj.Get(ACC, "Name", dbus_interface=props))
            description = str(obj.Get(ACC, "Description", dbus_interface=props))
            return role, name, description
        except dbus.DBusException:
            return "", "", ""

    def heard(detail, detail1, detail2, any_data, *rest, **kw):
        iface = kw["interface"].rsplit(".", 1)[-1]
        role, name, description = describe(kw["sender"], kw["path"])
        text = str(any_data) if isinstance(any_data, (str, dbus.String)) else ""
        print(json.dumps({"event": "%s:%s:%s" % (iface, kw["member"], detail), "detail1": int(detail1),
                          "role": role, "name": name, "description": description, "text": text}),
              flush=True)

    for iface in ("org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window"):
        bus.add_signal_receiver(heard, dbus_interface=iface, interface_keyword="interface",
                                member_keyword="member", sender_keyword="sender", path_keyword="path")
    # Applications send events only while some listener is registered with the registry.
    registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/registry")
    for event in ("object:", "window:"):
        try:
            # at-spi2-core 2.46: the event, the properties to cache with it, the application.
            registry.RegisterEvent(event, dbus.Array([], signature="s"), "",
                                   dbus_interface="org.a11y.atspi.Registry")
        except (TypeError, dbus.DBusException):
            registry.RegisterEvent(event, dbus_interface="org.a11y.atspi.Registry")

    def wait_for_stdin():
        sys.stdin.read()
        GLib.idle_add(loop.quit)

    threading.Thread(target=wait_for_stdin, daemon=True).start()
    print("ready", file=sys.stderr, flush=True)
    loop.run()


if __name__ == "__main__":
    main()
