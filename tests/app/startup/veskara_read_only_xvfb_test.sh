#!/bin/sh
# A recording whose recordings folder turns read-only before its stop, in the built application on
# a private X server, D-Bus session and PulseAudio server with a fresh home:
#   veskara_read_only_xvfb_test.sh <veskara> <startup_library> <folder for screenshots>
# The stop stores the meeting's end in the library while its manifest cannot be saved; the
# application quits before the folder is writable again. The next start keeps the meeting finished,
# with the end the stop gave it, and says no interrupted recording was restored
# (veskara-read-only-next-start.png). Skipped (77) when a tool is missing or a read-only bind
# mount cannot be made (not root).
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon pulseaudio pactl xdotool xwininfo import mount umount sqlite3
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
shots=$3

work=$(mktemp -d)
app_pid=
pulse_pid=
recordings=
unmount() {
    [ -n "$recordings" ] && umount -l "$recordings" 2>/dev/null || true
}
trap 'st=$?; unmount; (exit $st); cleanup' EXIT

private_home
start_sound_server
make_library "$library_tool"
listing() { "$library_tool" show "$library" 2>/dev/null || true; }
ended() { sqlite3 "$library" "SELECT endedAt FROM meeting" 2>/dev/null || true; }

start_app
settle
xdotool mousemove --window "$window" 570 698 click 1
i=0
until [ "$(listing)" = "recording mic,system" ]; do
    i=$((i + 1))
    [ "$i" -lt 600 ] || fail "no recording started: $(listing)"
    sleep 0.2
done
sleep 12
recordings="$XDG_DATA_HOME/veskara/Recordings"
if ! mount --bind "$recordings" "$recordings" 2>/dev/null; then
    recordings=
    echo "a bind mount cannot be made here"
    exit 77
fi
mount -o remount,bind,ro "$recordings" || { echo "a read-only bind mount cannot be made here"; exit 77; }
xdotool mousemove --window "$window" 570 698 click 1
i=0
until [ "$(listing)" = "finished mic,system" ]; do
    i=$((i + 1))
    [ "$i" -lt 600 ] || fail "the recording did not stop: $(listing)"
    sleep 0.2
done
stopped=$(ended)
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
grep -q '"state": *"recording"' "$recordings"/*/session.json || fail "the manifest was saved on a read-only folder?"
unmount
recordings=

keep_app_output
start_app
settle
import -window "$window" "$shots/veskara-read-only-next-start.png" || fail "no screenshot of the next start"
# The next start has done its repair once the manifest says so; then the library must be as the stop left it.
manifest_finished() { grep -q '"state": *"finished"' "$XDG_DATA_HOME"/veskara/Recordings/*/session.json; }
wait_until manifest_finished || true
[ "$(listing)" = "finished mic,system" ] || fail "the stopped meeting is no longer finished: $(listing)"
[ "$(ended)" = "$stopped" ] || fail "the end moved from $stopped to $(ended)"
grep -q '"state": *"finished"' "$XDG_DATA_HOME"/veskara/Recordings/*/session.json ||
    fail "the manifest does not say finished after the next start"
echo "figure: stopped on a read-only folder, quit, next start: finished, ended at $stopped as the stop said"
echo "PASS"
