#!/bin/sh
# What a new user meets on the first day, in the built application on a private X server (with
# openbox), D-Bus session and accessibility bus, signed out, with a fresh home:
#   first_day_xvfb_test.sh <veskara> <atspi_library> <folder for screenshots>
# 1. With a meeting in the trash, the sidebar's foot offers "Papierkorb (1)" and it opens the trash
#    (first-day-trash-light.png, -dark.png).
# 2. With Claude installed (a desktop entry and its configuration folder), Einstellungen ›
#    Integrationen › Claude › "Einrichten" writes an entry whose command is a program that answers
#    MCP "initialize", and the row says "eingerichtet" (first-day-aiapps-light.png, -dark.png).
# 3. A recording without a live engine: its transcript column says once that no live transcript
#    comes and why, and leads to the transcription settings
#    (first-day-nolive-<appearance>-<engine>.png, …): Soniox without key or sign-in, and
#    PocketSphinx for German, which has Debian's English model only (skipped where it is missing).
# The application's output holds no QML warning. Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon openbox xdotool import sqlite3 pulseaudio pactl
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is not installed"; exit 77; }
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
shots=$3
check="/usr/bin/python3 $(dirname "$0")/first_day_check.py"

work=$(mktemp -d)
app_pid=
pulse_pid=
bus_pid=
wm_pid=
trap cleanup EXIT

private_home
start_sound_server
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
bus_pid=$!
start_window_manager

library="$XDG_DATA_HOME/veskara/veskara.sqlite"
"$library_tool" make "$library" "Ada" || fail "the library could not be made"
sqlite3 "$library" "UPDATE meeting SET deletedAt = strftime('%Y-%m-%d %H:%M:%f', 'now')" ||
    fail "the meeting could not be moved to the trash"
conf="$XDG_CONFIG_HOME/kelto/veskara.conf"
# Claude's desktop application as this desktop knows it.
mkdir -p "$XDG_DATA_HOME/applications" "$HOME/.config/Claude"
printf '[Desktop Entry]\nType=Application\nName=Claude\nExec=claude-desktop\n' \
    >"$XDG_DATA_HOME/applications/claude-desktop.desktop"

# Warnings from the views these steps go through.
no_qml_warnings() {
    if grep -E '(LocalAIAppsSection|SidebarFooter|AccountMenu[A-Za-z]*|TrashPage|SettingsRow|LiveTranscriptList|RecordingView|TranscriptionSettingsView)\.qml:[0-9]+' "$work/app.log"; then
        fail "QML warnings in the application's output"
    fi
}
run_app() {
    : >"$work/app.log"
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

english_model=/usr/share/pocketsphinx/model/en-us/en-us.lm.bin
# Each appearance once with each engine; the trash and Claude on the first run of each.
for run in light/soniox dark/apple light/apple dark/soniox; do
    appearance=${run%/*}
    provider=${run#*/}
    reason="Kein API-Key für Soniox"
    if [ "$provider" = apple ]; then
        [ -f "$english_model" ] || continue
        reason="PocketSphinx hat auf diesem Computer kein Modell für Deutsch"
    fi
    printf '[General]\nrecordingConsentConfirmed=true\nappearance=%s\nliveProvider=%s\n' "$appearance" "$provider" >"$conf"
    chmod 600 "$conf"
    rm -f "$HOME/.config/Claude/claude_desktop_config.json"
    run_app
    case $run in
    light/soniox | dark/apple)
        $check trash "$shots" "$appearance" || fail "the trash signed out, $appearance"
        $check aiapps "$HOME" "$shots" "$appearance" || fail "setting up Claude, $appearance"
        ;;
    esac
    $check nolive "$shots" "$appearance-$provider" "$reason" || fail "no live transcript ($provider), $appearance"
    no_qml_warnings
    stop_app
done
echo "ok"
