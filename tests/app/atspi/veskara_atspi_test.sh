#!/bin/sh
# The built application as a screen reader meets it, on a private X server (with openbox), D-Bus
# session, accessibility bus, sound server and tray host, with a fresh home holding a real library:
#   veskara_atspi_test.sh <part> <veskara> <atspi_library> <tray_watcher> <folder for screenshots>
# Each part is a test of its own, well inside CTest's limit:
# pages     atspi_check.py pages, light and dark: every view of the main window reached from the
#           sidebar, the meeting page with its tabs, menus and quality sheet, the trash and its
#           question, a question asked on the questions page (atspi-page-*-light.png,
#           atspi-meeting-dark.png, atspi-quality-*.png, atspi-trash-*.png, atspi-chat-*.png, …);
#           then, with a delivery target switched on, the meeting's share menu offers the
#           integrations (atspi-share-light.png, atspi-share-dark.png); last, the sidebar's search
#           typed into and cleared again (atspi-search-light.png, atspi-search-dark.png); light,
#           the file panels of Ctrl+O and "Datei anhängen" open in the home folder
#           (atspi-import-panel.png, atspi-attach-panel.png); dark, a new area and project typed
#           straight into their sheets (atspi-neuer-bereich-dark.png, atspi-neues-projekt-dark.png);
#           then a meeting with 8 and 20 attachments in a window of the smallest width
#           (atspi-attachments-*.png), and 20 images chosen at once through "Datei anhängen"
#           with SIGTERM in the middle of the batch, all attached once after the next start; last,
#           a library without meetings (atspi-empty-light.png, atspi-empty-dark.png).
# chat      atspi_check.py answer, light and dark: with an AI key typed into the settings and a
#           stand-in of the AI service, a question on the questions page is answered with its
#           source, read with the page (atspi-chat-answer-light.png, atspi-chat-answer-dark.png).
# settings  atspi_check.py settings: every area of the settings window with its pop-ups, the
#           sign-in sheet, the key field, two calendar links to a loopback server whose certificate
#           is not trusted (each row with its path and the reason), and the status item's panel
#           (atspi-settings-*.png, atspi-settings-calendar-links.png, atspi-panel.png).
# live      First, on a library of its own, a batch of three audio files chosen with Ctrl+O, light
#           and dark, atspi_check.py import: the status capsule shows a progress indicator and which
#           file is read while the batch runs, and can be closed afterwards (atspi-import-light.png,
#           atspi-import-done-dark.png, …). Then atspi_check.py live: the live page recording
#           English speech from espeak-ng through PocketSphinx, and after the stop (atspi-live.png,
#           atspi-live-stopped.png); then with the app lock (the password checked by pam_wrapper's
#           test module): switching it on in the settings refuses a wrong password
#           (atspi-switch-refused-light.png); atspi_check.py lock: the password field is read as
#           "Passwort" and its bullets, the speaker picker and a menu close when the screen saver
#           closes the lock, Ctrl+O and Ctrl+, do nothing while locked, the status item's panel is
#           covered, the library stays as it was (atspi-locked-light.png,
#           atspi-panel-locked-light.png), a wrong password keeps it closed and says so
#           (atspi-refused-light.png); the same locked, dark.
# In every view: no hidden item and no control without a German name, every shown text read by
# its words in reading order. Skipped (77) when a tool is missing.
set -eu
pam_wrapper_library=
for candidate in /usr/lib/*/libpam_wrapper.so /usr/lib/libpam_wrapper.so; do
    [ -f "$candidate" ] && pam_wrapper_library=$candidate && break
done
pam_matrix=
for candidate in /usr/lib/*/pam_wrapper/pam_matrix.so /usr/lib/pam_wrapper/pam_matrix.so; do
    [ -f "$candidate" ] && pam_matrix=$candidate && break
done
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon secret-tool openbox xdotool import sqlite3 gdbus ffmpeg pulseaudio pactl paplay espeak-ng openssl
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is not installed"; exit 77; }
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }
    [ -n "$pam_wrapper_library" ] && [ -n "$pam_matrix" ] || { echo "libpam-wrapper is not installed"; exit 77; }
    on_private_display "$@"
fi
shift
part=$1
veskara=$2
library_tool=$3
tray_watcher=$4
shots=$5
check="/usr/bin/python3 $(dirname "$0")/atspi_check.py"

work=$(mktemp -d)
app_pid=
tray_pid=
bus_pid=
wm_pid=
trap cleanup EXIT

private_home
export VESKARA_TRAY_LOG="$work/tray.log"

# The accessibility bus, which screen readers and the application meet on.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
bus_pid=$!
start_window_manager
"$tray_watcher" >"$work/tray.log" 2>&1 &
tray_pid=$!
for _ in $(seq 1200); do grep -q ready "$work/tray.log" && break; sleep 0.1; done

library="$XDG_DATA_HOME/veskara/veskara.sqlite"
"$library_tool" make "$library" "Ada" trash || fail "the library could not be made"
conf="$XDG_CONFIG_HOME/kelto/veskara.conf"
settings() { # <lines of [General]>
    printf '[General]\nrecordingConsentConfirmed=true\n%s\n' "$*" >"$conf"
    chmod 600 "$conf"
}

# The app lock's password, for the user who runs the test, checked by pam_matrix under pam_wrapper.
password=Geheim42
user=$(id -un)
mkdir -p "$work/pam"
for service in veskara login; do
    printf 'auth required %s passdb=%s\naccount required %s passdb=%s\n' \
        "$pam_matrix" "$work/passdb" "$pam_matrix" "$work/passdb" >"$work/pam/$service"
    printf '%s:%s:%s\n' "$user" "$password" "$service" >>"$work/passdb"
done

registered() { grep -c '^registered ' "$work/tray.log" || true; }
start_app() {
    keep_app_output
    before=$(registered)
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VESKARA_ACCESSIBLE_PROBE=1 LD_PRELOAD="$pam_wrapper_library" PAM_WRAPPER=1 \
        PAM_WRAPPER_SERVICE_DIR="$work/pam" PAM_WRAPPER_DISABLE_DEEPBIND=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        "$veskara" >>"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name '^veskara$' 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        kill -0 "$app_pid" 2>/dev/null || fail "veskara ended at start"
        sleep 0.2
    done
    [ -n "$window" ] || fail "no main window"
    for _ in $(seq 600); do [ "$(registered)" -gt "$before" ] && break; sleep 0.2; done
    [ "$(registered)" -gt "$before" ] || fail "the status item did not register with the tray host"
    sleep 1
}
stop_app() {
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

# PocketSphinx, in English, for the live page; the other parts read the same settings areas.
live_settings="liveProvider=apple
appleLanguage=en"
start_sound_server

case $part in
pages)
    for appearance in light dark; do
        settings "$live_settings
appearance=$appearance"
        start_app
        $check pages "$shots" "$appearance" || fail "the main window's pages, $appearance"
        stop_app
    done
    # With a delivery target switched on, the meeting's share menu offers the integrations.
    printf '{"deliveries": [], "targets": [{"createdAt": "2026-01-02T10:00:00Z", "enabled": true, "host": "hooks.example.org", "id": "6F1C3C2E-2B7A-4E55-9B0D-3C8F5A1D2E44", "includeTranscript": false, "kind": "webhook", "name": "Team-Webhook", "service": "custom", "templateIds": []}], "version": 1}\n' \
        >"$XDG_DATA_HOME/veskara/delivery.json"
    chmod 600 "$XDG_DATA_HOME/veskara/delivery.json"
    for appearance in light dark; do
        settings "appearance=$appearance"
        start_app
        $check share "$shots" "$appearance" || fail "the share menu, $appearance"
        stop_app
    done
    # A meeting with more and more attachments, in a window of the smallest width: the row
    # wraps, so each attachment and the add button stay inside the window (atspi-attachments-*.png).
    meeting=$(sqlite3 "$library" "SELECT hex(id) FROM meeting WHERE deletedAt IS NULL ORDER BY startedAt DESC LIMIT 1;")
    title=$(sqlite3 "$library" "SELECT title FROM meeting WHERE hex(id) = '$meeting';")
    settings "appearance=light"
    for count in 8 20; do
        sqlite3 "$library" "DELETE FROM attachment;" || fail "the attachments could not be removed"
        for n in $(seq "$count"); do
            sqlite3 "$library" "INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt, size)
                VALUES (randomblob(16), X'$meeting', 'Anlage $n zum Quartalsbericht Vertrieb Region Süd.pdf', '',
                        '2026-03-01 10:00:$(printf %02d "$n").000', 2000000);" || fail "no attachment $n"
        done
        start_app
        $check attachments "$shots" "$title" "$count" || fail "the attachments row with $count attachments"
        stop_app
    done
    # 20 images attached at once, SIGTERM in the middle of the batch: the next start attaches
    # the rest, each once, and nothing is left to attach after it.
    sqlite3 "$library" "DELETE FROM attachment;" || fail "the attachments could not be removed"
    mkdir -p "$work/batch"
    for n in $(seq 20); do
        /usr/bin/python3 "$(dirname "$0")/../../intelligence/make_hostile.py" noise "$work/batch/Bild $n.png" 600 ||
            fail "no image $n"
    done
    attached() { sqlite3 "$library" "SELECT count(*) FROM attachment;" 2>/dev/null || echo 0; }
    start_app
    $check attach-batch "$work/batch" "$title" || fail "the batch could not be chosen"
    for _ in $(seq 1200); do [ "$(attached)" -ge 3 ] && break; sleep 0.1; done
    cut=$(attached)
    [ "$cut" -ge 3 ] && [ "$cut" -lt 20 ] || fail "the quit did not come in the middle of the batch: $cut attached"
    stop_app
    start_app
    for _ in $(seq 1200); do [ "$(attached)" -ge 20 ] && break; sleep 0.1; done
    sleep 1
    [ "$(sqlite3 "$library" "SELECT count(*) || ' ' || count(DISTINCT fileName) FROM attachment;")" = "20 20" ] ||
        fail "after the quit at $cut and a new start: $(attached) attachments, not the 20 images once each"
    [ ! -e "$XDG_DATA_HOME/veskara/Attachments/.pending.json" ] || fail "files are still to be attached"
    stop_app
    # Without meetings: the sidebar's hint, read in its place.
    rm -f "$library" "$library-wal" "$library-shm"
    "$library_tool" make "$library" "Ada" || fail "the library could not be made again"
    sqlite3 "$library" "PRAGMA foreign_keys = ON; DELETE FROM meeting;" || fail "the meetings could not be removed"
    for appearance in light dark; do
        settings "appearance=$appearance"
        start_app
        $check empty "$shots" "$appearance" || fail "the empty library, $appearance"
        stop_app
    done
    ;;
chat)
    # A login keyring with a password, so that the Secret Service keeps the key typed in (the
    # empty one of a fresh home stores nothing). First: the daemon stays, and must not hold the
    # stand-in's input open.
    rm -rf "$XDG_DATA_HOME/keyrings"
    printf 'veskara-test' | gnome-keyring-daemon --replace --unlock --components=secrets >"$work/keyring.log" 2>&1 || true
    for _ in $(seq 1200); do
        gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true && break
        sleep 0.1
    done
    printf probe | timeout 10 secret-tool store --label=probe veskara-probe 1 2>/dev/null || fail "the Secret Service stores nothing"
    secret-tool clear veskara-probe 1 2>/dev/null || fail "no Secret Service"
    # A question answered with its source by a stand-in of the AI service on loopback, which
    # holds its standard input open for as long as it is to run.
    answer="Anna schickt das Angebot bis Freitag [M1, 0:03]."
    mkfifo "$work/chat.in"
    /usr/bin/python3 "$(dirname "$0")/../../intelligence/chat_service.py" <"$work/chat.in" >"$work/chat.out" 2>&1 &
    chat_pid=$!
    exec 7>"$work/chat.in"
    for _ in $(seq 1200); do grep -q '^PORT ' "$work/chat.out" && break; sleep 0.1; done
    port=$(sed -n 's/^PORT //p' "$work/chat.out")
    [ -n "$port" ] || fail "the AI stand-in did not start"
    for appearance in light dark; do
        /usr/bin/python3 -c 'import json, sys, urllib.request
urllib.request.urlopen(urllib.request.Request("http://127.0.0.1:%s/_fake/script" % sys.argv[1],
    json.dumps({"responses": [{"content": sys.argv[2]}]}).encode(), {"Content-Type": "application/json"}))' \
            "$port" "$answer" || fail "the AI stand-in took no script"
        settings "appearance=$appearance
AIGatewayBase=http://127.0.0.1:$port
HalvorexAPIAllowLoopback=true"
        start_app
        $check answer "$shots" "$appearance" "$answer" || fail "the questions page with an answer, $appearance"
        stop_app
    done
    exec 7>&-
    wait "$chat_pid" 2>/dev/null || true
    ;;
settings)
    # A calendar feed on loopback whose certificate nobody here trusts, for the calendar links;
    # it ends when its input closes.
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
        -keyout "$work/feed-key.pem" -out "$work/feed.pem" 2>/dev/null || fail "no certificate for the feed"
    mkfifo "$work/feed.in"
    /usr/bin/python3 "$(dirname "$0")/../calendar/feed_server.py" "$work/feed.pem" "$work/feed-key.pem" \
        "$(dirname "$0")/../../calendarsources/fixtures/team.ics" <"$work/feed.in" >"$work/feed.out" 2>&1 &
    exec 8>"$work/feed.in"
    for _ in $(seq 1200); do grep -q '^PORT ' "$work/feed.out" && break; sleep 0.1; done
    VESKARA_UNTRUSTED_FEED=$(sed -n 's/^PORT //p' "$work/feed.out")
    [ -n "$VESKARA_UNTRUSTED_FEED" ] || fail "the feed server did not start"
    export VESKARA_UNTRUSTED_FEED
    settings "$live_settings"
    start_app
    $check settings "$shots" || fail "the settings window"
    stop_app
    exec 8>&-
    ;;
live)
    # Three long recordings (silence packs small), so the batch can be watched while it is read;
    # ASCII names, as the panel gets them typed by xdotool.
    mkdir -p "$work/files"
    for name in Kundentermin Planung Abschluss; do
        ffmpeg -loglevel error -f lavfi -i "anullsrc=r=48000:cl=mono" -t 5400 "$work/files/$name.flac" ||
            fail "no audio file"
    done
    for appearance in light dark; do
        settings "appearance=$appearance"
        start_app
        $check import "$work/files" "$shots" "$appearance" || fail "the import status, $appearance"
        stop_app
    done
    # The live page and the lock start from the library as made, without the imported meetings.
    rm -f "$library" "$library-wal" "$library-shm"
    "$library_tool" make "$library" "Ada" trash || fail "the library could not be made again"
    # English speech on the meeting side, with a pause after each pass, in which the recogniser
    # ends its line.
    espeak-ng -w "$work/speech.wav" "Good morning everyone. Let us look at the figures of the last quarter." 2>/dev/null
    (while true; do paplay --device=speakers "$work/speech.wav" 2>/dev/null; sleep 2; done) &
    play_pid=$!
    settings "$live_settings"
    start_app
    $check live "$shots" || fail "the live page"
    stop_app
    kill "$play_pid" 2>/dev/null || true
    play_pid=

    # pam_wrapper opens PAM with RTLD_DEEPBIND, which the sanitizers' runtime cannot take: a
    # sanitizer build leaves the app lock to the ordinary build's run.
    if [ "${VESKARA_SANITIZER_SCALE:-1}" -gt 1 ]; then
        echo "the app lock is not tried in a sanitizer build (pam_wrapper binds PAM deeply)"
    else
        settings ""
        start_app
        $check switch "$password" "$shots" light || fail "switching the lock on"
        stop_app

        settings "appLock.enabled=true"
        start_app
        $check lock "$library" "$password" "$shots" || fail "the app lock"
        stop_app

        settings "appLock.enabled=true
appearance=dark"
        start_app
        $check locked-shots "$shots" dark || fail "the locked views, dark"
        stop_app
    fi
    ;;
*)
    fail "unknown part $part"
    ;;
esac

echo "ok: $part: no hidden item, no unnamed control, every shown text read in order; screenshots in $shots"
