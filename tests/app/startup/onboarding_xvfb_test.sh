#!/bin/sh
# The first run walked with the keyboard in the built application, on a private X server and D-Bus
# session with gnome-keyring and a sound server, from a home without a library:
#   onboarding_xvfb_test.sh <veskara> <folder for screenshots>
# Return on the consent step stores the acknowledgement (read back with the sqlite3 program); the
# application killed then starts again at the name step, whose field has the keyboard; a name typed
# with blanks around it is stored trimmed, and the window moves on to the library. Screenshots of
# both steps, light and dark: veskara-onboarding-consent-*.png, veskara-onboarding-name-*.png.
# Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon xdotool xwininfo import sqlite3 pulseaudio pactl openbox
    on_private_display "$@"
fi
shift
veskara=$1
shots=$2

work=$(mktemp -d)
app_pid=
trap cleanup EXIT

private_home
start_sound_server
start_window_manager
library="$XDG_DATA_HOME/veskara/veskara.sqlite"

appearing() { # <appearance>
    printf '[General]\nappearance=%s\n' "$1" >"$XDG_CONFIG_HOME/kelto/veskara.conf"
    chmod 600 "$XDG_CONFIG_HOME/kelto/veskara.conf"
}
focus_app() {
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
    settle
}
consent_stored() {
    [ -n "$(sqlite3 "$library" "SELECT value FROM setting WHERE key LIKE '%onsent%'" 2>/dev/null)" ]
}
self_name() {
    sqlite3 "$library" 'SELECT name FROM contact WHERE isSelf = 1' 2>/dev/null || true
}

# The consent step: Return acknowledges it.
appearing light
start_app
focus_app
import -window "$window" "$shots/veskara-onboarding-consent-light.png" || fail "no screenshot"
[ -f "$library" ] && consent_stored && fail "consent stored before it was given"
xdotool key Return
for _ in $(seq 600); do consent_stored && break; sleep 0.2; done
consent_stored || fail "Return on the consent step stored no acknowledgement"
settle
import -window "$window" "$shots/veskara-onboarding-name-light.png" || fail "no screenshot"
[ -z "$(self_name)" ] || fail "a name was stored before one was typed"

# Killed after step one: the next start is at the name step.
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
appearing dark
start_app
focus_app
import -window "$window" "$shots/veskara-onboarding-name-dark.png" || fail "no screenshot"
# Blanks only: nothing is stored.
xdotool type --delay 40 "   "
xdotool key Return
sleep 1
[ -z "$(self_name)" ] || fail "a blank name was stored: $(self_name)"
xdotool key ctrl+a BackSpace
xdotool type --delay 40 "  Ada Lovelace  "
xdotool key Return
for _ in $(seq 600); do [ "$(self_name)" = "Ada Lovelace" ] && break; sleep 0.2; done
[ "$(self_name)" = "Ada Lovelace" ] || fail "the name was not stored trimmed: '$(self_name)'"
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=

# The consent step in dark, from a home without a library.
rm -f "$library" "$library-wal" "$library-shm"
start_app
focus_app
import -window "$window" "$shots/veskara-onboarding-consent-dark.png" || fail "no screenshot"

echo "ok: Return on the consent step, the restart at the name step, the name stored trimmed; screenshots in $shots"
