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
sleep 2

# The meeting "Planung" from the sidebar, its transcript, then the chip "Sprecher A".
xdotool mousemove --window "$window" 44 353 click 1
sleep 2
xdotool mousemove --window "$window" 1150 48 click 1
sleep 1.5
xdotool mousemove --window "$window" 955 129 click 1
sleep 1
xdotool type --delay 40 "Zora"
import -window "$window" "$shots/typing-focus-picker.png"
xdotool key Return
sleep 1
[ "$(query "SELECT c.name FROM speaker s JOIN contact c ON c.id = s.contactId WHERE s.label = '1'")" = Zora ] ||
    fail "typing into the speaker picker did not reach its search field: $(query "SELECT group_concat(name, ',') FROM contact")"

# People, Anna's page (the list's first other person), "Bearbeiten" in its header.
xdotool mousemove --window "$window" 72 211 click 1
sleep 1.5
xdotool mousemove --window "$window" 290 101 click 1
sleep 1
xdotool mousemove --window "$window" 1026 51 click 1
sleep 1
xdotool type --delay 40 "Zq"
import -window "$window" "$shots/typing-focus-editor.png"
xdotool key Return
sleep 1
[ "$(query "SELECT count(*) FROM contact WHERE name LIKE 'Anna%' AND name LIKE '%Zq%'")" = 1 ] ||
    fail "typing into the contact form did not reach its name field: $(query "SELECT group_concat(name, ',') FROM contact")"

# Back to the meeting; "@Zed" in its summary.
xdotool mousemove --window "$window" 44 353 click 1
sleep 2
xdotool mousemove --window "$window" 318 346 click 1
sleep 1
import -window "$window" "$shots/typing-focus-newperson-open.png"
xdotool type --delay 40 "Be"
sleep 0.7
import -window "$window" "$shots/typing-focus-newperson-search.png"
pixels=$(compare -metric AE "$shots/typing-focus-newperson-open.png" "$shots/typing-focus-newperson-search.png" null: 2>&1 || true)
[ "${pixels%%.*}" -gt 2000 ] 2>/dev/null || fail "typing into the new-person sheet changed nothing ($pixels pixels)"
# "Neue Person „Zed“ …" below the one candidate left (Ben).
xdotool mousemove --window "$window" 506 474 click 1
sleep 1
xdotool type --delay 40 "Yq"
import -window "$window" "$shots/typing-focus-newperson-form.png"
xdotool key Return
sleep 1
[ "$(query "SELECT count(*) FROM contact WHERE name LIKE '%Yq%'")" = 1 ] ||
    fail "typing into the new person's form did not reach its name field: $(query "SELECT group_concat(name, ',') FROM contact")"
echo "ok"
