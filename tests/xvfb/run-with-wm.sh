#!/usr/bin/env bash
# Runs one command on a private X server with a window manager, for tests of what only a real
# desktop does: keyboard focus and Tab order, close requests that come from the window manager
# (Alt+F4, a task bar's close), drag and drop.
#
#   tests/xvfb/run-with-wm.sh COMMAND [ARG...]
#
# The screen is 1280x1024x24, or SW_XVFB_SCREEN (for example 1920x1080x24).
#
# Starts Xvfb on a display number it picks itself (-displayfd, so parallel runs never collide),
# then openbox with its default key bindings (Alt+F4 closes the focused window), waits until
# openbox manages the screen, runs COMMAND with DISPLAY set and QT_QPA_PLATFORM=xcb, and stops
# both servers however COMMAND ends. The exit status is COMMAND's.
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/sw-xvfb-XXXXXX")
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb writes the display number it took to the pipe once it accepts connections.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${SW_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 20 number <"$work/display"; then
    echo "run-with-wm: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$number"

# openbox runs its --startup command once it manages the screen; that command opens the pipe.
mkfifo "$work/wm-ready"
openbox --sm-disable --startup "sh -c 'echo ready > \"$work/wm-ready\"'" >"$work/openbox.log" 2>&1 &
wm_pid=$!
if ! read -r -t 20 _ <"$work/wm-ready"; then
    echo "run-with-wm: openbox did not start" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
