#!/bin/sh
# The shortcut recorder of the setup pane in the built application, on a private X server and D-Bus
# session under openbox:
#   shortcut_recorder_xvfb_test.sh <veskara> <startup_library> <hold_key> <folder for screenshots>
# Another client (hold_key) holds the standard Ctrl+Alt+N first: the pane shows the orange warning
# line (its pixels counted with ImageMagick). "Ändern", then Ctrl+Shift+K pressed with xdotool: the
# settings file holds key code 40 and modifiers 0x300 (768) and the line goes; "Standard" brings
# the held combination and the line back. Screenshot: shortcut-taken-light.png. Skipped (77) when
# a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon xdotool xwininfo import convert openbox
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
hold_key=$3
shots=$4

work=$(mktemp -d)
app_pid=
hold_pid=
trap 'kill "$hold_pid" 2>/dev/null || true; cleanup' EXIT

private_home
export PULSE_SERVER="unix:$work/no-pulse"
start_window_manager
make_library "$library_tool"
conf="$XDG_CONFIG_HOME/kelto/veskara.conf"

stored_shortcut() { grep '^globalShortcut=' "$conf" 2>/dev/null | sed 's/^globalShortcut=//' || true; }
# Pixels of the light palette's orange (the warning line) around the shortcut rows of a screenshot.
orange_pixels() {
    convert "$1" -crop 680x160+200+200 +repage -fuzz 6% -fill '#00FF00' -opaque '#9C4000' -fill black +opaque '#00FF00' -fill white -opaque '#00FF00' \
        -format '%[fx:int(mean*w*h)]' info:
}

# Ctrl+Alt+N held by another client before the application starts.
"$hold_key" 0x6e 0xc >"$work/hold.out" &
hold_pid=$!
for _ in $(seq 1200); do grep -q held "$work/hold.out" 2>/dev/null && break; sleep 0.1; done
grep -q held "$work/hold.out" || fail "the other client could not grab Ctrl+Alt+N"

start_app
xdotool windowactivate --sync "$window" 2>/dev/null || true
settle
xdotool key ctrl+comma
settings=
for _ in $(seq 600); do
    settings=$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null | head -1 || true)
    [ -n "$settings" ] && break
    sleep 0.2
done
[ -n "$settings" ] || fail "no settings window"
# From here on the settle helpers look at the settings window.
window=$settings
settle
# Einrichtung: the held standard combination is named in orange.
click_settled 80 194 "Einrichtung"
warned() { import -window "$settings" "$1" && [ "$(orange_pixels "$1")" -gt 100 ]; }
wait_until warned "$shots/shortcut-taken-light.png" || fail "no warning line for the held combination"

# "Ändern", Ctrl+Shift+K: stored, registered, the line gone.
click_settled 722 241 "Ändern"
xdotool key ctrl+shift+k
for _ in $(seq 600); do stored_shortcut | grep -q '768' && break; sleep 0.2; done
shortcut=$(stored_shortcut)
echo "$shortcut" | grep -q 'keyCode[^0-9]*40' || fail "Ctrl+Shift+K did not store key code 40: $shortcut"
echo "$shortcut" | grep -q 'modifiers[^0-9]*768' || fail "Ctrl+Shift+K did not store the modifiers 0x300: $shortcut"
unwarned() { import -window "$settings" "$1" && [ "$(orange_pixels "$1")" -lt 20 ]; }
wait_until unwarned "$work/free.png" || fail "the warning stayed after a free combination"

# "Standard": the held combination again, and its warning.
xdotool mousemove --window "$settings" 803 241 click 1
for _ in $(seq 600); do stored_shortcut | grep -q 'modifiers[^0-9]*2304' && break; sleep 0.2; done
wait_until warned "$work/standard.png" || fail "no warning line after going back to the held standard"
echo "ok: a held combination warned, Ctrl+Shift+K stored as 40/0x300 and free, the standard warned again; screenshot in $shots"
