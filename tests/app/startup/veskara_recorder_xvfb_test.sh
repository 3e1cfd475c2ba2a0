#!/bin/sh
# The recorder's hand-overs in the built application, on a private X server, D-Bus session and
# PulseAudio server with a fresh home:
#   veskara_recorder_xvfb_test.sh <veskara> <startup_library> <folder for screenshots>
# A recording runs while the main window shows another page, so the floating capsule appears;
# a click on its "Stopp" ends the recording: the process lives on, and the meeting and its Markdown
# file exist (veskara-capsule.png). The main window then shows the meeting with its own continue
# capsule at the bottom (veskara-resume-capsule.png), whose "Fortsetzen" continues the meeting until
# the live page stops it. "Fortsetzen" in the meeting page's "Mehr" menu then continues that same
# meeting: the library still holds one meeting, recording again, and after the stop
# one finished meeting (veskara-continued.png). Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon pulseaudio pactl xdotool xwininfo import
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
shots=$3

work=$(mktemp -d)
app_pid=
pulse_pid=
trap cleanup EXIT

private_home

start_sound_server

make_library "$library_tool"
# Dark, as the other end-to-end runs look at the light window.
printf 'appearance=dark\n' >>"$XDG_CONFIG_HOME/kelto/veskara.conf"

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
# Running, not ended (an ended child stays visible to kill -0 until it is waited for).
alive() {
    case "$(ps -o stat= -p "$app_pid" 2>/dev/null)" in
    "" | Z*) status=0; wait "$app_pid" || status=$?; app_pid=; fail "veskara ended with status $status" ;;
    esac
}

start_app
settle

# Record from the live page's capsule, then leave the live page: the floating capsule shows.
xdotool mousemove --window "$window" 570 698 click 1
wait_for_listing "recording mic,system" 120 || fail "no recording started: $(listing)"
sleep 11
xdotool mousemove --window "$window" 60 169 click 1
capsule_shot "$shots/veskara-capsule.png"
# "Stopp" is the capsule's last control, centred 10 from its right end.
xdotool mousemove --window "$capsule" $((width - 10)) $((height / 2)) click 1
wait_for_listing "finished mic,system" 120 || { alive; fail "the capsule's Stopp did not stop: $(listing)"; }
markdown_written() { ls "$HOME/Documents/veskara/"*.md >/dev/null 2>&1; }
wait_until markdown_written || { alive; fail "no Markdown file of the meeting"; }
alive
settle
import -window "$window" "$shots/veskara-resume-capsule.png" || fail "no screenshot of the resume capsule"

# The main window's own continue capsule, at the bottom of the window below the finished meeting,
# continues that meeting; the live page then stops it again.
xdotool mousemove --window "$window" 663 712 click 1
wait_for_listing "recording mic,system" 120 || { alive; fail "the window's Fortsetzen did not continue the meeting: $(listing)"; }
sleep 3
xdotool mousemove --window "$window" 570 698 click 1
wait_for_listing "finished mic,system" 120 || { alive; fail "the meeting continued from the window did not stop: $(listing)"; }
settle

# "Fortsetzen" from the meeting's page continues that meeting, no other.
# Below the menu bar: the first meeting row, then "Mehr", whose menu opens under it.
click_settled 60 354 "the first meeting row"
click_settled 1069 48 "Mehr"
import -window "$window" "$shots/veskara-more-menu.png" || true
xdotool mousemove --window "$window" 1080 82 click 1
wait_for_listing "recording mic,system" 120 || { alive; fail "Fortsetzen did not continue the meeting: $(listing)"; }
sleep 3
import -window "$window" "$shots/veskara-continued.png" || fail "no screenshot of the continued meeting"
xdotool mousemove --window "$window" 570 698 click 1
wait_for_listing "finished mic,system" 120 || fail "the continued meeting did not stop: $(listing)"
alive
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
echo "ok: the capsule's Stopp kept the process and wrote the meeting's file; Fortsetzen continued the same meeting"
