#!/usr/bin/python3
# Reads an application's accessibility tree over AT-SPI, the way a screen reader does, and
# prints it as JSON lines: one object per node with its role, name, description, value (for
# nodes with a value), whether it has the focus and whether it shows, and its depth.
#
#   atspi_tree.py WINDOW_NAME
#
# Finds the application whose top-level window is named WINDOW_NAME on the accessibility bus of
# the session (org.a11y.Bus). Table rows and cells are not walked (their count is the list's).
import json
import sys

import dbus

ACC = "org.a11y.atspi.Accessible"
ROOT = "/org/a11y/atspi/accessible/root"
STATE_FOCUSED = 12
STATE_SHOWING = 25


def prop(bus, name, path, iface, key):
    obj = bus.get_object(name, path, introspect=False)
    return obj.Get(iface, key, dbus_interface="org.freedesktop.DBus.Properties")


def node(bus, name, path):
    obj = bus.get_object(name, path, introspect=False)
    acc = dbus.Interface(obj, ACC)
    states = [int(s) for s in acc.GetState()]
    bits = (states[0] if states else 0) | ((states[1] if len(states) > 1 else 0) << 32)
    info = {
        "role": str(acc.GetRoleName()),
        "name": str(prop(bus, name, path, ACC, "Name")),
        "description": str(prop(bus, name, path, ACC, "Description")),
        "focused": bool(bits & (1 << STATE_FOCUSED)),
        "showing": bool(bits & (1 << STATE_SHOWING)),
    }
    try:
        info["value"] = float(prop(bus, name, path, "org.a11y.atspi.Value", "CurrentValue"))
    except dbus.DBusException:
        pass
    return info, [(str(n), str(p)) for n, p in acc.GetChildren()]


def walk(bus, name, path, depth, out, limit=3000):
    if len(out) >= limit:
        return
    info, children = node(bus, name, path)
    info["depth"] = depth
    out.append(info)
    if info["role"] in ("table", "tree table", "list", "tree"):
        return
    for child_name, child_path in children:
        walk(bus, child_name, child_path, depth + 1, out, limit)


def main():
    wanted = sys.argv[1]
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
        dbus_interface="org.a11y.Bus")
    bus = dbus.bus.BusConnection(str(address))
    names = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").ListNames(
        dbus_interface="org.freedesktop.DBus")
    for name in names:
        if not str(name).startswith(":"):
            continue
        try:
            _, windows = node(bus, str(name), ROOT)
        except dbus.DBusException:
            continue
        for window_name, window_path in windows:
            try:
                if str(prop(bus, window_name, window_path, ACC, "Name")) != wanted:
                    continue
            except dbus.DBusException:
                continue
            out = []
            walk(bus, window_name, window_path, 0, out)
            for info in out:
                print(json.dumps(info))
            return 0
    print("no application with a window named " + wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
