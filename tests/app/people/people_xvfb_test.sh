#!/bin/sh
# The people views in the built application on a private X server with openbox:
#   people_xvfb_test.sh <veskara> <people_demo_library> <folder for screenshots>
# The people page from the sidebar, another person from the list, the contact form, the
# new-person sheet from a "@Mueller" link in a summary and the page a "@Hans Müller" link there
# opens are photographed, light (recognition off)
# and dark (recognition on): people-*-light.png, people-*-dark.png. Then the people page the other
# way round (voice-on-light, voice-off-dark), with only the user's own contact (own-only-*) and with
# a search that nobody matches (nobody-*). Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon openbox xdotool xwininfo import compare
    on_private_display "$@"
fi
shift
veskara=$1
demo_library=$2
shots=$3

work=$(mktemp -d)
app_pid=
wm_pid=
trap cleanup EXIT

private_home
export PULSE_SERVER="unix:$work/no-pulse" TZ=Europe/Berlin
library="$XDG_DATA_HOME/veskara/veskara.sqlite"
"$demo_library" "$library" >/dev/null || fail "the library could not be made"
conf="$XDG_CONFIG_HOME/kelto/veskara.conf"
settings() { # <lines of [General]>
    printf '[General]\nrecordingConsentConfirmed=true\n%s\n' "$*" >"$conf"
    chmod 600 "$conf"
}
start_window_manager

stop_app() {
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}
shoot() { # <name>
    import -window "$window" "$shots/people-$1.png"
}
differs() { # <shot> <shot>: the two screenshots differ in more than a few thousand pixels
    pixels=$(compare -metric AE "$shots/people-$1.png" "$shots/people-$2.png" null: 2>&1 || true)
    [ "${pixels%%.*}" -gt 5000 ] 2>/dev/null
}

for look in light dark; do
    if [ "$look" = light ]; then settings ""; else settings "appearance=dark
voiceProfilesEnabled=true"; fi
    start_app
    xdotool windowsize "$window" 1200 760
    settle
    # The people page from the sidebar (the most recently met person shown), then another person.
    # Each click waits until what it opened is drawn and at rest.
    click_settled 72 211 "the people in the sidebar"
    shoot "people-$look"
    click_settled 315 142 "a person in the list"
    shoot "person-$look"
    # "Bearbeiten" at the right end of the header.
    click_settled 1026 51 "Bearbeiten"
    shoot "editor-$look"
    key_settled Escape "Escape in the contact form"
    # The own contact: "Meine Stimme", no "Löschen".
    click_settled 315 49 "the own contact"
    shoot "own-$look"
    # A new-person link in a summary: the meeting from the sidebar, then "@Mueller" in its summary.
    click_settled 75 528 "the meeting in the sidebar"
    shoot "meeting-$look"
    click_settled 431 312 "@Mueller"
    shoot "newperson-$look"
    differs "meeting-$look" "newperson-$look" || fail "no new-person sheet ($look)"
    key_settled Escape "Escape in the new-person sheet"
    # "@Hans Müller" beside it: the people page with that person.
    click_settled 548 312 "@Hans Müller"
    shoot "personlink-$look"
    differs "meeting-$look" "personlink-$look" || fail "the person link opened nothing ($look)"
    stop_app
done

# The voice block's other variant in each look.
for look in light dark; do
    if [ "$look" = light ]; then settings "voiceProfilesEnabled=true"; else settings "appearance=dark"; fi
    start_app
    xdotool windowsize "$window" 1200 760
    settle
    click_settled 72 211 "the people in the sidebar"
    if [ "$look" = light ]; then shoot "voice-on-light"; else shoot "voice-off-dark"; fi
    stop_app
done

# A library with only the user's own contact; then a search that nobody matches.
for look in light dark; do
    rm -f "$library" "$library-wal" "$library-shm"
    "$demo_library" "$library" empty >/dev/null || fail "the empty library could not be made"
    if [ "$look" = light ]; then settings ""; else settings "appearance=dark"; fi
    start_app
    xdotool windowsize "$window" 1200 760
    settle
    click_settled 72 211 "the people in the sidebar"
    shoot "own-only-$look"
    click_settled 120 85 "the search field"
    xdotool type --delay 50 "Zyxw"
    # The list changes once the search has filtered it.
    searched() { shoot "nobody-$look"; differs "own-only-$look" "nobody-$look"; }
    wait_until searched || fail "the search changed nothing ($look)"
    settle
    shoot "nobody-$look"
    stop_app
done
exit 0
