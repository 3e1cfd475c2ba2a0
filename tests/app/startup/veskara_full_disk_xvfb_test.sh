#!/bin/sh
# A recording whose data folder fills up, in the built application on a private X server, D-Bus
# session and PulseAudio server with a fresh home, the data folder on a tmpfs of 8 MB of its own:
#   veskara_full_disk_xvfb_test.sh <veskara> <startup_library> <folder for screenshots>
# The live page says the disk is full while recording (veskara-full-disk-live.png), and so does the
# floating capsule once another page is in front (veskara-full-disk-capsule.png); a stop with its
# "Stopp" on the full disk leaves the meeting open in the library and the meeting page says its end
# is not stored (veskara-full-disk-meeting.png); once space is freed the application stores the end by itself,
# without a restart. Skipped (77) when a tool is missing or a tmpfs cannot be mounted (not root).
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon pulseaudio pactl xdotool xwininfo import mount umount
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
shots=$3

work=$(mktemp -d)
app_pid=
pulse_pid=
data=
unmount() {
    [ -n "$data" ] && umount -l "$data" 2>/dev/null || true
}
trap 'st=$?; unmount; (exit $st); cleanup' EXIT

private_home
data="$XDG_DATA_HOME/veskara"
if ! mount -t tmpfs -o size=8m,mode=0700 tmpfs "$data" 2>/dev/null; then
    data=
    echo "a tmpfs cannot be mounted here"
    exit 77
fi

start_sound_server
make_library "$library_tool"

listing() { "$library_tool" show "$library" 2>/dev/null || true; }
wait_for_listing() { # <exact listing> <seconds>
    i=0
    while [ "$i" -lt $(($2 * 5)) ]; do
        [ "$(listing)" = "$1" ] && return 0
        sleep 0.2
        i=$((i + 1))
    done
    return 1
}

start_app
settle
xdotool mousemove --window "$window" 570 698 click 1
wait_for_listing "recording mic,system" 120 || fail "no recording started: $(listing)"
sleep 11
cat /dev/zero >"$data/.filler" 2>/dev/null || true
sleep 3
track_lengths() { # what the track files hold, in ms
    for file in "$data"/Recordings/*/*.caf; do
        printf ' %s %s ms' "$(basename "$file" .caf)" $((($(stat -c %s "$file") - 68) / 32))
    done
}
echo "kept on the full disk:$(track_lengths)"
import -window "$window" "$shots/veskara-full-disk-live.png" || fail "no screenshot of the live page"

# Another page in front: the floating capsule says it too.
xdotool mousemove --window "$window" 60 153 click 1
capsule_shot "$shots/veskara-full-disk-capsule.png"

# Stop on the full disk with the capsule's "Stopp": the library keeps the meeting open, and its
# page says so.
xdotool mousemove --window "$capsule" $((width - 10)) $((height / 2)) click 1
sleep 4
[ "$(listing)" = "recording mic,system" ] || fail "the end was stored on a full disk?: $(listing)"
xdotool mousemove --window "$window" 100 353 click 1
sleep 2
import -window "$window" "$shots/veskara-full-disk-meeting.png" || fail "no screenshot of the meeting page"

rm -f "$data/.filler"
wait_for_listing "finished mic,system" 120 || fail "the end was not stored once there was space: $(listing)"
echo "after the stop, space back:$(track_lengths)"
sleep 1
import -window "$window" "$shots/veskara-full-disk-stored.png" || true
kill -0 "$app_pid" || fail "veskara ended"
echo "PASS"
