#!/bin/sh
# The built application on a library with thousands of meetings dated after today, on a private X
# server with openbox:
#   sidebar_future_xvfb_test.sh <veskara> <sidebar_demo_library> <folder for screenshots>
# The window shows its list within seconds, its memory stays bounded, and SIGTERM ends the process
# within seconds (sidebar-future.png, dark: the drags test looks at the light window). Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon xdotool xwininfo import openbox
    on_private_display "$@"
fi
shift
veskara=$1
demo_library=$2
shots=$3

work=$(mktemp -d)
app_pid=
trap cleanup EXIT

private_home
export PULSE_SERVER="unix:$work/no-pulse" TZ=Europe/Berlin
library="$XDG_DATA_HOME/veskara/veskara.sqlite"
"$demo_library" "$library" future 8000 || fail "the library could not be made"
printf "[General]\nrecordingConsentConfirmed=true\nappearance=dark\n" >"$XDG_CONFIG_HOME/kelto/veskara.conf"
chmod 600 "$XDG_CONFIG_HOME/kelto/veskara.conf"
start_window_manager
start_app
sleep 5
import -window "$window" "$shots/sidebar-future.png" || fail "no screenshot"

# Resident memory in MiB: a window that builds a row per meeting grows far beyond this.
rss=$(awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$app_pid/status")
[ "$rss" -lt $((600 * ${VESKARA_SANITIZER_SCALE:-1})) ] || fail "resident memory $rss MiB"
# A window still building its list does not take the signal: it would not end.
kill -TERM "$app_pid"
ended=
for _ in $(seq 300); do
    case "$(ps -o stat= -p "$app_pid" 2>/dev/null)" in
    "" | Z*) ended=1; break ;;
    esac
    sleep 0.2
done
[ -n "$ended" ] || fail "SIGTERM did not end the process within a minute"
wait "$app_pid" 2>/dev/null || true
app_pid=
grep -q "TypeError\|ReferenceError" "$work/app.log" && fail "QML errors in the output"
echo "ok: $rss MiB, the window ended on SIGTERM"
