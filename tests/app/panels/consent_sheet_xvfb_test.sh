#!/bin/sh
# The first-recording sheet in the built application on a private X server, D-Bus session and
# PulseAudio server, with a library whose recording notice is not confirmed yet:
#   consent_sheet_xvfb_test.sh <veskara> <startup_library> <folder for screenshots>
# The window's record button shows the sheet and records nothing; Escape drops the start and
# leaves the notice unconfirmed; the next start shows the sheet again, Return confirms it and the
# one held start records (one meeting); stopping stores it. The sheet is written as
# consent-sheet.png. Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon pulseaudio pactl xdotool xwininfo import convert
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
conf="$XDG_CONFIG_HOME/kelto/veskara.conf"
sed -i '/recordingConsentConfirmed/d' "$conf"

count() { "$library_tool" show "$library" 2>/dev/null | grep -c "$1" || true; }
wait_for_count() { # <pattern> <n> <seconds>
    i=0
    while [ "$i" -lt $(($3 * 5)) ]; do
        [ "$(count "$1")" = "$2" ] && return 0
        sleep 0.2
        i=$((i + 1))
    done
    return 1
}
sheet_shown() { # the sheet's title is on screen: the window's centre is no longer the plain page
    import -window "$window" "$work/now.png"
    [ "$(convert "$work/now.png" -crop 300x120+450+250 +repage -format %k info:)" -gt 8 ]
}

start_window_manager
start_app
settle
sheet_shown && fail "a sheet before any start"
xdotool mousemove --window "$window" 570 698 click 1
for _ in $(seq 600); do sheet_shown && break; sleep 0.2; done
sheet_shown || fail "no sheet after the first start"
import -window "$window" "$shots/consent-sheet.png"
sleep 2
[ "$(count '^')" = 0 ] || fail "something was recorded before the confirmation"

xdotool key Escape
sheet_gone() { ! sheet_shown; }
wait_until sheet_gone || fail "Escape left the sheet open"
# Then a moment for a recording that should not start.
sleep 2
[ "$(count '^')" = 0 ] || fail "Escape recorded something"
grep -q recordingConsentConfirmed "$conf" && fail "Escape confirmed the notice"

xdotool mousemove --window "$window" 570 698 click 1
for _ in $(seq 600); do sheet_shown && break; sleep 0.2; done
sheet_shown || fail "no sheet after the second start"
xdotool key Return
wait_for_count '^recording' 1 120 || fail "Return did not start the held recording"
grep -q 'recordingConsentConfirmed=true' "$conf" || fail "the confirmation was not stored"
sleep 11
xdotool mousemove --window "$window" 570 698 click 1
wait_for_count '^finished' 1 120 || fail "the recording was not stored: $("$library_tool" show "$library")"
[ "$(count '^')" = 1 ] || fail "more than the one held start recorded: $("$library_tool" show "$library")"
echo "ok"
