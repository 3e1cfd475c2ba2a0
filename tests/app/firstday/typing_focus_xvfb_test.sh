#!/bin/sh
# Fields that take the focus when they open, in the built application on a private X server (with
# openbox), typed into with xdotool right after a real click opened them:
#   typing_focus_xvfb_test.sh <veskara> <atspi_library> <folder for screenshots>
# 1. A speaker chip of the stored meeting's transcript opens the speaker picker: "Zora" and Return
#    create the person and assign the speaker (typing-focus-picker.png).
# 2. "Bearbeiten" on a person's page opens the contact form: what is typed goes into the name,
#    Return stores it (typing-focus-editor.png).
# 3. A "@Zed" nobody is called opens the new-person sheet: what is typed goes into its search (the
#    sheet changes: typing-focus-newperson-*.png); "Neue Person „Zed“ …" opens the contact form,
#    which takes what is typed and stores the new person with Return.
# The application's output holds no QML warning. Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon openbox xdotool import compare sqlite3
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
shots=$3

work=$(mktemp -d)
app_pid=
wm_pid=
trap cleanup EXIT

private_home
export PULSE_SERVER="unix:$work/no-pulse" TZ=Europe/Berlin
make_library "$library_tool"
query() { sqlite3 "$library" "$1"; }
# A mention of someone the library does not know, in the summary's first section.
query "UPDATE meeting SET summaryMarkdown = replace(summaryMarkdown, 'Angebot bis Freitag', '@Zed prüft das Angebot')"
start_window_manager
start_app
xdotool windowsize "$window" 1200 760
settle
# Each click waits until what it opened is drawn and at rest; each Return until the library shows
# what it stored.
speaker_named() { [ "$(query "SELECT c.name FROM speaker s JOIN contact c ON c.id = s.contactId WHERE s.label = '1'")" = "$1" ]; }
contacts_like() { [ "$(query "SELECT count(*) FROM contact WHERE $1")" = 1 ]; }

# The meeting "Planung" from the sidebar, its transcript, then the chip "Sprecher A".
click_settled 44 353 "the meeting in the sidebar"
click_settled 1150 48 "the transcript tab"
click_settled 955 129 "the speaker chip"
xdotool type --delay 40 "Zora"
import -window "$window" "$shots/typing-focus-picker.png"
xdotool key Return
wait_until speaker_named Zora ||
    fail "typing into the speaker picker did not reach its search field: $(query "SELECT group_concat(name, ',') FROM contact")"
settle

# People, Anna's page (the list's first other person), "Bearbeiten" in its header.
click_settled 72 211 "the people in the sidebar"
click_settled 290 101 "Anna in the list"
click_settled 1026 51 "Bearbeiten"
xdotool type --delay 40 "Zq"
import -window "$window" "$shots/typing-focus-editor.png"
xdotool key Return
wait_until contacts_like "name LIKE 'Anna%' AND name LIKE '%Zq%'" ||
    fail "typing into the contact form did not reach its name field: $(query "SELECT group_concat(name, ',') FROM contact")"
settle

# Back to the meeting; "@Zed" in its summary.
click_settled 44 353 "the meeting in the sidebar"
click_settled 318 346 "the mention @Zed"
import -window "$window" "$shots/typing-focus-newperson-open.png"
xdotool type --delay 40 "Be"
# The sheet changes once it has filtered its candidates.
searched() {
    import -window "$window" "$shots/typing-focus-newperson-search.png"
    pixels=$(compare -metric AE "$shots/typing-focus-newperson-open.png" "$shots/typing-focus-newperson-search.png" null: 2>&1 || true)
    [ "${pixels%%.*}" -gt 2000 ] 2>/dev/null
}
wait_until searched || fail "typing into the new-person sheet changed nothing ($pixels pixels)"
settle
# "Neue Person „Zed“ …" below the one candidate left (Ben).
click_settled 506 474 "Neue Person"
xdotool type --delay 40 "Yq"
import -window "$window" "$shots/typing-focus-newperson-form.png"
xdotool key Return
wait_until contacts_like "name LIKE '%Yq%'" ||
    fail "typing into the new person's form did not reach its name field: $(query "SELECT group_concat(name, ',') FROM contact")"
echo "ok"
