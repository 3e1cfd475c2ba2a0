#!/bin/sh
# Term correction in the built application as a person does it, on a private X server (with
# openbox), D-Bus session and accessibility bus, with a fresh home holding a real library:
#   veskara_dictionary_xvfb_test.sh <veskara> <atspi_library> <folder for screenshots>
# The transcript of "Planung" gets the lines "Brianzi Brianzi Brianzi" and "Kuber Kuber Kuber". A
# double-click selects "Brianzi", a right click opens the text menu, "Begriff korrigieren …" the
# sheet with the word as wrong spelling; "Breyanzi" and Return store the pair and correct the line.
# Then "Kuber", Ctrl+Shift+K, "Kubernetes", Return. The library is read back with sqlite3. Screenshots
# of the text menu and the sheet, light and dark: dictionary-textmenu-*.png, dictionary-sheet-*.png;
# the sheet saving while the library is held busy: dictionary-saving-*.png.
# Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon openbox xdotool import sqlite3
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is not installed"; exit 77; }
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
shots=$3
check="/usr/bin/python3 $(dirname "$0")/dictionary_check.py"

work=$(mktemp -d)
app_pid=
bus_pid=
wm_pid=
trap cleanup EXIT

private_home
# No sound server: nothing here records.
export PULSE_SERVER="unix:$work/no-pulse"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
bus_pid=$!
start_window_manager

library="$XDG_DATA_HOME/veskara/veskara.sqlite"
"$library_tool" make "$library" "Ada" || fail "the library could not be made"
# Two more lines of the own voice in "Planung" (the tool's meeting #1, speaker #12), each one word
# three times, so that a double-click anywhere on it selects that word.
sqlite3 "$library" "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (X'000000FF000000000000000000000000', X'00000001000000000000000000000000', 'mic',
     X'0000000C000000000000000000000000', 9000, 11000, 'Brianzi Brianzi Brianzi', 'batch'),
    (X'000000FE000000000000000000000000', X'00000001000000000000000000000000', 'mic',
     X'0000000C000000000000000000000000', 12000, 14000, 'Kuber Kuber Kuber', 'batch');" ||
    fail "the lines could not be added"
conf="$XDG_CONFIG_HOME/kelto/veskara.conf"
settings() { # <lines of [General]>
    printf '[General]\nrecordingConsentConfirmed=true\n%s\n' "$*" >"$conf"
    chmod 600 "$conf"
}
run_app() {
    keep_app_output
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$veskara" >>"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name '^veskara$' 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || fail "veskara ended at start"
        sleep 0.2
    done
    [ -n "$window" ] || fail "no main window"
    settle
}
stop_app() {
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

settings ""
run_app
$check correct "$library" "$shots" light || fail "term correction"
stop_app

settings "appearance=dark"
run_app
$check shots "$library" "$shots" dark || fail "the text menu and the sheet, dark"
stop_app

echo "ok: the text menu and Ctrl+Shift+K stored both corrections; screenshots in $shots"
