#!/bin/sh
# Runs accessibletree_tests where Qt's accessibility is on from the start, as under a screen
# reader: on a private Xvfb server with a D-Bus session and the accessibility bus (the offscreen
# platform has no accessibility bridge, so controls there never learn that a reader listens).
# Skipped (77) without Xvfb or at-spi2-core.
set -eu
if [ "${1:-}" != "--inside" ]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed (Debian package xvfb)"; exit 77; }
    command -v dbus-run-session >/dev/null || { echo "dbus-run-session is not installed"; exit 77; }
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is not installed"; exit 77; }
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    exec "$(dirname "$0")/../../tools/xvfb-run-private" -s "-screen 0 1280x800x24 -nolisten tcp -noreset" \
        dbus-run-session -- "$0" --inside "$@"
fi
program=$2
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus_pid=$!
trap 'kill "$bus_pid" 2>/dev/null || true' EXIT
status=0
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" || status=$?
exit "$status"
