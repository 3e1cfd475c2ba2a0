#!/bin/sh
# Ten megabytes pasted into a meeting's title and into its notes in the running application, as a
# user does it: the text put on the clipboard with xclip, the field clicked, Ctrl+V by xdotool, on
# a private X server with the accessibility bus:
#   [PASTE_FIELDS="Titel Notizen"] paste_window_bench.sh <veskara> <atspi_library> [seconds to wait, 120]
# Prints per field the time until the window answers again (an accessibility query of the field,
# which the application's main thread serves), its resident memory before and after, the length
# the field then holds (what is stored is bounded by the library's setters, PastedTextTest). Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../tests/tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools openbox xdotool xclip gnome-keyring-daemon
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is not installed"; exit 77; }
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
patience=${3:-120}

work=$(mktemp -d)
app_pid=
bus_pid=
wm_pid=
clip_pid=
trap 'kill "$clip_pid" 2>/dev/null || true; cleanup' EXIT

private_home
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
bus_pid=$!
start_window_manager
library="$XDG_DATA_HOME/veskara/veskara.sqlite"
"$library_tool" make "$library" "Ada" || fail "the library could not be made"
printf '[General]\nrecordingConsentConfirmed=true\n' >"$XDG_CONFIG_HOME/kelto/veskara.conf"
chmod 600 "$XDG_CONFIG_HOME/kelto/veskara.conf"

# Ten megabytes of text in lines of 76, as a large log or export would be.
head -c 7864320 /dev/urandom | base64 -w 76 >"$work/clip.txt"
ls -l "$work/clip.txt" | awk '{ print "clipboard: " $5 " bytes" }'

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$veskara" >>"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^veskara$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || fail "no main window"
sleep 2

# PASTE_MIDDLE=1: the X selection pasted with the middle button instead of Ctrl+V.
selection=clipboard
[ -n "${PASTE_MIDDLE:-}" ] && selection=primary
for field in ${PASTE_FIELDS:-Titel Notizen}; do
    kill "$clip_pid" 2>/dev/null || true
    xclip -quiet -selection "$selection" -i "$work/clip.txt" >/dev/null 2>&1 &
    clip_pid=$!
    sleep 1
    /usr/bin/python3 "$(dirname "$0")/paste_window.py" "$app_pid" "$field" "$patience" ||
        fail "the paste into $field could not be measured"
done
