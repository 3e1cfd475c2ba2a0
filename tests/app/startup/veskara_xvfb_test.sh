#!/bin/sh
# The built application end to end on a private X server, D-Bus session with gnome-keyring and
# PulseAudio server, with a fresh home that holds a real library:
#   veskara_xvfb_test.sh <veskara> <startup_library> <tray_watcher> <folder for screenshots>
# The main window appears at 1200 x 740 and the status item registers with the tray host; the
# window's record button and then the global hot key each start a recording while speech plays into
# the meeting side and stop it again; the library then holds the meetings with both tracks. SIGTERM
# during a third recording stores it before the process ends. The window is written as
# veskara-main-light.png and, after a start with the dark appearance, veskara-main-dark.png; the live
# page during the first recording as veskara-live-light.png; the sidebar's tasks row opens the
# tasks page (veskara-tasks-light.png, veskara-tasks-dark.png).
# A library file that cannot be opened starts the application on the in-memory library with the
# failure page (veskara-failure-light.png, veskara-failure-dark.png), and nothing on disk changes.
# Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon pulseaudio pactl paplay espeak-ng xdotool xwininfo import convert python3
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
tray_watcher=$3
shots=$4

work=$(mktemp -d)
app_pid=
pulse_pid=
play_pid=
tray_pid=
trap cleanup EXIT

private_home

start_sound_server

# A library past the first-run steps; the recording notice already confirmed.
make_library "$library_tool"

# The desktop's tray host.
"$tray_watcher" >"$work/tray.log" 2>&1 &
tray_pid=$!
for _ in $(seq 50); do grep -q ready "$work/tray.log" && break; sleep 0.1; done

wait_for() { # <pattern> <seconds>: the library's listing holds a line matching the pattern
    i=0
    while [ "$i" -lt $(($2 * 5)) ]; do
        "$library_tool" show "$library" 2>/dev/null | grep -q "$1" && return 0
        sleep 0.2
        i=$((i + 1))
    done
    return 1
}
count() { "$library_tool" show "$library" 2>/dev/null | grep -c "$1" || true; }
finished_with_both() { # <n> <seconds>
    i=0
    while [ "$i" -lt $(($2 * 5)) ]; do
        [ "$(count '^finished mic,system')" = "$1" ] && return 0
        sleep 0.2
        i=$((i + 1))
    done
    return 1
}

# The sidebar's "Aufgaben" row (coming from another registered page) opens the tasks page: the
# page right of the sidebar is not one plain colour.
open_tasks() { # <appearance>
    xdotool mousemove --window "$window" 60 153 click 1
    sleep 1
    import -window "$window" "$shots/veskara-tasks-$1.png" || fail "no screenshot of the tasks page"
    [ "$(convert "$shots/veskara-tasks-$1.png" -crop 940x720+250+10 +repage -format %k info:)" -gt 1 ] ||
        fail "the tasks page is empty ($1)"
}

start_app
geometry=$(xwininfo -id "$window")
echo "$geometry" | grep -q 'Width: 1200' || fail "main window width: $geometry"
echo "$geometry" | grep -q 'Height: 740' || fail "main window height: $geometry"
for _ in $(seq 50); do grep -q '^registered ' "$work/tray.log" && break; sleep 0.2; done
grep -q '^registered ' "$work/tray.log" || fail "the status item did not register with the tray host"

# Speech on the meeting side, all the time.
espeak-ng -w "$work/speech.wav" "Good morning everyone. Let us look at the figures of the last quarter." 2>/dev/null
(while true; do paplay --device=speakers "$work/speech.wav" 2>/dev/null || sleep 1; done) &
play_pid=$!

# The live page's record capsule: centred under the notes, left of the 300-point live column,
# right of the 240-point sidebar, 22 points above the foot.
sleep 1
import -window "$window" "$shots/veskara-idle-light.png" || fail "no screenshot"
xdotool mousemove --window "$window" 570 698 click 1
wait_for '^recording' 20 || fail "the window's button did not start a recording"
# The live page stays in front during the recording. Recordings shorter than 10 s are not kept.
sleep 6
import -window "$window" "$shots/veskara-live-light.png" || fail "no screenshot of the live page"
sleep 6
xdotool mousemove --window "$window" 570 698 click 1
finished_with_both 1 20 || fail "the window's button did not stop the recording: $("$library_tool" show "$library")"
# The dictionary shared with the sibling application names the meeting that started last: the
# share reads the meeting list once the window has shown its first rows.
published=0
for _ in $(seq 300); do
    published=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM activeMeeting").fetchone()[0])' \
        "$XDG_DATA_HOME/kelto/dictionary.sqlite" 2>/dev/null || echo 0)
    [ "$published" -gt 0 ] && break
    sleep 0.2
done
[ "$published" -gt 0 ] || fail "the shared dictionary names no meeting"

xdotool key ctrl+alt+n
wait_for '^recording' 20 || fail "the hot key did not start a recording"
sleep 12
# The hot key stops a recording while the main window is in front; otherwise it brings the window.
for _ in 1 2 3; do
    xdotool key ctrl+alt+n
    finished_with_both 2 15 && break
done
[ "$(count '^finished mic,system')" = 2 ] || fail "the hot key did not stop the recording: $("$library_tool" show "$library")"
sleep 1
import -window "$window" "$shots/veskara-main-light.png" || fail "no screenshot"
open_tasks light

# The settings window from the main window's shortcut.
xdotool key ctrl+comma
settings=
for _ in $(seq 50); do
    settings=$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null | head -1 || true)
    [ -n "$settings" ] && break
    sleep 0.2
done
[ -n "$settings" ] || fail "no settings window"
geometry=$(xwininfo -id "$settings")
echo "$geometry" | grep -q 'Width: 880' || fail "settings window width: $geometry"
echo "$geometry" | grep -q 'Height: 640' || fail "settings window height: $geometry"
sleep 1
import -window "$settings" "$shots/veskara-settings-light.png" || fail "no settings screenshot"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true

# SIGTERM while recording: the meeting is stored before the process ends.
xdotool key ctrl+alt+n
wait_for '^recording' 20 || fail "the third recording did not start"
sleep 12
kill -TERM "$app_pid"
i=0
while kill -0 "$app_pid" 2>/dev/null && [ "$i" -lt 150 ]; do sleep 0.2; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "veskara did not end after SIGTERM"
app_pid=
[ "$(count '^finished mic,system')" = 3 ] || fail "the recording under SIGTERM was not stored: $("$library_tool" show "$library")"
[ "$(count '^recording')" = 0 ] || fail "a meeting stayed in recording"

# Again, dark: the library shows the three meetings.
printf 'appearance=dark\n' >>"$XDG_CONFIG_HOME/kelto/veskara.conf"
start_app
sleep 2
import -window "$window" "$shots/veskara-main-dark.png" || fail "no dark screenshot"
open_tasks dark
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
# A library that cannot be opened (a folder of mode 000 in place of the file): the application
# starts on the in-memory library with the failure page, and nothing on disk changes.
export HOME="$work/home2" XDG_CONFIG_HOME="$work/home2/.config" XDG_DATA_HOME="$work/home2/.local/share"
mkdir -p "$XDG_DATA_HOME/veskara/veskara.sqlite" "$XDG_CONFIG_HOME/kelto"
chmod 700 "$XDG_DATA_HOME/veskara" "$XDG_CONFIG_HOME/kelto"
chmod 000 "$XDG_DATA_HOME/veskara/veskara.sqlite"
before=$(find "$XDG_DATA_HOME/veskara" -printf '%p %m %s\n' | sort)
for appearance in light dark; do
    printf '[General]\nappearance=%s\n' "$appearance" >"$XDG_CONFIG_HOME/kelto/veskara.conf"
    start_app
    sleep 2
    import -window "$window" "$shots/veskara-failure-$appearance.png" || fail "no failure screenshot"
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
done
grep -q 'on the in-memory library' "$work/app.log" || fail "no fallback to the in-memory library"
after=$(find "$XDG_DATA_HOME/veskara" -printf '%p %m %s\n' | sort)
[ "$before" = "$after" ] || fail "the data folder changed: $before / $after"
chmod 700 "$XDG_DATA_HOME/veskara/veskara.sqlite"

echo "ok: window 1200x740, tray item, button and hot key start and stop, SIGTERM stored the recording; screenshots in $shots"
