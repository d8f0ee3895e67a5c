#!/usr/bin/env bash
# Runs one command as run-with-wm.sh does, inside a private D-Bus session with the accessibility
# bus of at-spi2-core, and with Qt's accessibility bridge on (as it is while a screen reader
# runs), so the command can read its own window as a screen reader does.
#
#   tests/xvfb/run-with-atspi.sh COMMAND [ARG...]
#
# Exits 77 (skipped) when at-spi2-core or Python's dbus module is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ] || ! command -v dbus-run-session >/dev/null || ! /usr/bin/python3 -c 'import dbus' 2>/dev/null; then
    echo "run-with-atspi: at-spi2-core, dbus-run-session or python3-dbus missing; skipped" >&2
    exit 77
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec dbus-run-session -- bash -c '
    "$0" --launch-immediately >/dev/null 2>&1 &
    launcher_pid=$!
    trap "kill $launcher_pid 2>/dev/null || true" EXIT
    # The launcher owns org.a11y.Bus once the accessibility bus is up.
    for i in $(seq 1 100); do
        gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
        sleep 0.1
    done
    "$1" "${@:2}"
' "$launcher" "$here/run-with-wm.sh" "$@"
