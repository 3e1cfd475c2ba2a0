#!/bin/sh
# The built application beside another program that keeps its library locked or foreign, on a
# private X server, D-Bus session and PulseAudio server with a fresh home:
#   veskara_locked_library_xvfb_test.sh <veskara> <startup_library> <folder for screenshots>
# 1. While `sqlite3` holds the library's write lock, the main window appears and a click on record
#    changes the window (the live page, veskara-locked-live.png) sooner than the library's busy
#    time-out a wait for the lock would take; once the lock goes the recording is in the library.
# 3. A recording stopped under the lock and quit before the lock goes is in the library, finished,
#    at the next start, its tracks as long as their files.
# 2. A library of a newer version shows the failure page with its German explanation
#    (veskara-newer-library.png) and every file of it is byte for byte as before.
# Prints the times measured ("figure: ..."). Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon pulseaudio pactl xdotool xwininfo import sqlite3
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
shots=$3

work=$(mktemp -d)
app_pid=
pulse_pid=
lock_pid=
trap 'kill "${lock_pid:-}" 2>/dev/null || true; cleanup' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
listing() { "$library_tool" show "$library" 2>/dev/null || true; }
hashes() { (cd "$(dirname "$library")" && sha256sum ./* 2>/dev/null | sort) || true; }
window_hash() { import -window "$window" png:- 2>/dev/null | md5sum; }
stop_app() {
    kill -TERM "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}
# The main window: started anew, timed until it is viewable (`elapsed`), polled every 20 ms.
timed_start() {
    began=$(now_ms)
    # Without the lock's pipe, which would keep the lock holder from seeing its end.
    "$veskara" >>"$work/app.log" 2>&1 3>&- &
    app_pid=$!
    window=
    for _ in $(seq 1000); do
        window=$(xdotool search --onlyvisible --name '^veskara$' 2>/dev/null | head -1 || true)
        [ -n "$window" ] && xwininfo -id "$window" | grep -q 'Map State: IsViewable' && break
        window=
        sleep 0.02
    done
    [ -n "$window" ] || fail "no main window"
    elapsed=$(($(now_ms) - began))
}
sessions() { ls "$XDG_DATA_HOME/veskara/Recordings" 2>/dev/null || true; }
# The recording folder that is not among <earlier folders>, once one is: `session`.
wait_for_session() { # <earlier folders>
    session=
    for _ in $(seq 600); do
        for name in $(sessions); do
            printf '%s\n' "$1" | grep -qx "$name" || { session="$XDG_DATA_HOME/veskara/Recordings/$name"; return 0; }
        done
        sleep 0.2
    done
    fail "the record click started no recording"
}
track_ms() { # <kind>: the audio the track file of `session` holds, in ms
    size=$(stat -c %s "$session/$1.caf" 2>/dev/null || echo 68)
    echo $(((size - 68) / 32))
}
# Until both tracks of `session` hold more than <ms> of audio.
wait_for_audio() { # <ms>
    for _ in $(seq 1200); do
        [ "$(track_ms mic)" -gt "$1" ] && [ "$(track_ms system)" -gt "$1" ] && return 0
        sleep 0.2
    done
    fail "the tracks did not reach $1 ms: mic $(track_ms mic) ms, system $(track_ms system) ms"
}
# Until the manifest of `session` says the recording is finished.
wait_for_finished() {
    for _ in $(seq 600); do
        grep -Eq '"state": *"finished"' "$session/session.json" 2>/dev/null && return 0
        sleep 0.2
    done
    fail "the stop did not finish the recording: $(cat "$session/session.json" 2>/dev/null)"
}

private_home
start_sound_server
make_library "$library_tool"

timed_start
unlocked=$elapsed
settle
stop_app

# Another program's write transaction, held until its input ends.
mkfifo "$work/lock"
sqlite3 "$library" <"$work/lock" >/dev/null 2>&1 &
lock_pid=$!
exec 3>"$work/lock"
echo "BEGIN IMMEDIATE; INSERT INTO schemaMigration SELECT 'lock' WHERE 0;" >&3
for _ in $(seq 50); do
    sqlite3 "$library" "PRAGMA busy_timeout = 0; BEGIN IMMEDIATE; ROLLBACK;" >/dev/null 2>&1 || break
    sleep 0.1
done

: >"$work/app.log"
timed_start
locked=$elapsed
settle
before=$(window_hash)
earlier=$(sessions)
clicked=$(now_ms)
# The live page's record button.
xdotool mousemove --window "$window" 570 698 click 1
changed=
for _ in $(seq 200); do
    [ "$(window_hash)" != "$before" ] && { changed=$(($(now_ms) - clicked)); break; }
done
[ -n "$changed" ] || fail "the window did not change after the record click"
echo "figure: first window ${unlocked} ms free, ${locked} ms locked; record click shown after ${changed} ms locked"
sleep 2
import -window "$window" "$shots/veskara-locked-live.png" || fail "no screenshot of the live page"
[ "$(listing)" = "" ] || fail "written under the lock: $(listing)"
exec 3>&-
wait "$lock_pid" 2>/dev/null || true
lock_pid=
i=0
until [ "$(listing)" = "recording mic,system" ]; do
    i=$((i + 1))
    [ "$i" -lt 50 ] || fail "the recording did not reach the library once the lock went: $(listing)"
    sleep 0.2
done
wait_for_session "$earlier"
# Past the ten seconds below which a recording is thrown away, as the tracks hold them.
wait_for_audio 11000
xdotool mousemove --window "$window" 570 698 click 1
i=0
until [ "$(listing)" = "finished mic,system" ]; do
    i=$((i + 1))
    [ "$i" -lt 100 ] || fail "the recording did not stop: $(listing)"
    sleep 0.2
done
stop_app
# A wait for the lock would sit out the library's busy time-out (5 s): half of it is the bound.
[ "$locked" -lt $((unlocked + 2500)) ] || fail "the locked library held up the first window: ${locked} ms"
[ "$changed" -lt 2500 ] || fail "the record click waited for the lock: ${changed} ms"

# 3. Locked from before the start until after the quit: the writes wait for the lock and the quit
#    keeps them beside the session. The next start with a free library has the meeting, finished,
#    its tracks as long as what their files hold, and stores what was kept.
mkfifo "$work/lock-again"
sqlite3 "$library" <"$work/lock-again" >/dev/null 2>&1 &
lock_pid=$!
exec 3>"$work/lock-again"
echo "BEGIN IMMEDIATE; INSERT INTO schemaMigration SELECT 'lock' WHERE 0;" >&3
locked_now() { ! sqlite3 "$library" "PRAGMA busy_timeout = 0; BEGIN IMMEDIATE; ROLLBACK;" >/dev/null 2>&1; }
for _ in $(seq 50); do
    locked_now && break
    sleep 0.1
done
locked_now || fail "the library could not be locked again"
: >"$work/app.log"
timed_start
settle
earlier=$(sessions)
xdotool mousemove --window "$window" 570 698 click 1
wait_for_session "$earlier"
wait_for_audio 11000
xdotool mousemove --window "$window" 570 698 click 1
wait_for_finished
locked_now || fail "the lock went before the quit"
[ "$(listing)" = "finished mic,system" ] || fail "written under the lock: $(listing)"
stop_app
if grep -q "library writes dropped" "$work/app.log"; then
    fail "writes were dropped at the quit: $(grep "library writes dropped" "$work/app.log")"
fi
if grep -q "Timers cannot be stopped from another thread" "$work/app.log"; then
    fail "a timer was stopped from another thread at the quit"
fi
[ "$(stat -c %a "$session/writes.json" 2>/dev/null)" = 600 ] ||
    fail "the writes the lock held back were not kept beside the session, owner-only"
mic_ms=$((($(stat -c %s "$session/mic.caf") - 68) / 32))
system_ms=$((($(stat -c %s "$session/system.caf") - 68) / 32))
exec 3>&-
wait "$lock_pid" 2>/dev/null || true
lock_pid=
timed_start
expected=$(printf 'finished mic,system\nfinished mic,system')
for _ in $(seq 300); do
    [ "$(listing)" = "$expected" ] && break
    sleep 0.2
done
stop_app
[ "$(listing)" = "$expected" ] || fail "the stopped meeting is not in the library after the next start: $(listing)"
[ ! -e "$session/writes.json" ] || fail "the kept writes were not stored by the next start"
lengths=$("$library_tool" lengths "$library")
printf '%s\n' "$lengths" | grep -q "mic $mic_ms ms" && printf '%s\n' "$lengths" | grep -q "system $system_ms ms" ||
    fail "the tracks are not as long as their files (mic $mic_ms ms, system $system_ms ms): $lengths"
echo "figure: after a quit on a locked library the next start has the meeting, finished, mic $mic_ms ms," \
    "system $system_ms ms"

# A library a newer version wrote: refused, shown, left as it is.
sqlite3 "$library" "PRAGMA user_version = 99;"
files=$(hashes)
: >"$work/app.log"
timed_start
for _ in $(seq 300); do
    grep -q "library of a newer version" "$work/app.log" && break
    sleep 0.2
done
settle
import -window "$window" "$shots/veskara-newer-library.png" || fail "no screenshot of the failure page"
stop_app
grep -q "library of a newer version: user_version 99" "$work/app.log" || fail "no refusal in the log"
[ "$(hashes)" = "$files" ] || fail "the newer library was changed: $files / $(hashes)"
echo "ok: a locked library held up neither the first window nor the record click; a newer one was left as it is"
