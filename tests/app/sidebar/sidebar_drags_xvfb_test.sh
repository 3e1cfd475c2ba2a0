#!/bin/sh
# Drags in the built application's sidebar on a private X server with openbox:
#   sidebar_drags_xvfb_test.sh <veskara> <sidebar_demo_library> <folder for screenshots>
# A meeting onto a project files it there, an area dragged onto another goes above it, a project
# dragged onto another area's row moves to the end of that area; read back with sqlite3.
# Screenshots: sidebar-drag.png (the highlight while the meeting hovers), sidebar-after-drags.png.
# Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon xdotool xwininfo import openbox sqlite3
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
"$demo_library" "$library" || fail "the library could not be made"
printf '[General]\nrecordingConsentConfirmed=true\n' >"$XDG_CONFIG_HOME/kelto/veskara.conf"
chmod 600 "$XDG_CONFIG_HOME/kelto/veskara.conf"
start_window_manager
start_app
settle

# Press on a row, move past the drag distance, hover the target, let go (window coordinates).
drag() { # <x1> <y1> <x2> <y2> [screenshot]
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1
    sleep 0.3
    xdotool mousemove --window "$window" "$(($1 + 5))" "$(($2 + 5))"
    sleep 0.2
    xdotool mousemove --window "$window" "$3" "$(($4 - 6))"
    sleep 0.2
    xdotool mousemove --window "$window" "$3" "$4"
    sleep 0.6
    [ -n "${5:-}" ] && import -window "$window" "$5"
    xdotool mouseup 1
}
query() { sqlite3 "$library" "$1"; }
# A drop is stored, then the list is drawn anew: the next drag needs its rows in their places.
stored() { # <query> <value>
    [ "$(query "$1")" = "$2" ]
}
dropped() { # <query> <value>
    wait_until stored "$1" "$2" || return 1
    settle
}

# The rows of the demo library at 1200 × 740: the pinned meeting "Stand-up" at 306, the areas
# Kunden 378 (Nordwind 407, Südhafen 436, end 465), Intern 494 (Recruiting 523), Privat 581.
drag 80 306 90 436 "$shots/sidebar-drag.png"
dropped "SELECT p.name FROM meeting m JOIN project p ON p.id = m.projectId WHERE m.title = 'Stand-up'" "Südhafen" ||
    fail "the meeting was not filed under the project"
drag 80 581 80 380
dropped "SELECT group_concat(name, ',') FROM (SELECT name FROM area ORDER BY sortIndex)" "Privat,Kunden,Intern" ||
    fail "the area did not move above the other: $(query "SELECT name, sortIndex FROM area")"
# Now Privat 378 (end 407), Kunden 436 (Nordwind 465, Südhafen 494, end 523), Intern 552 (Recruiting 581).
drag 80 581 80 438
dropped "SELECT a.name FROM project p JOIN area a ON a.id = p.areaId WHERE p.name = 'Recruiting'" "Kunden" ||
    fail "the project did not move into the other area"
import -window "$window" "$shots/sidebar-after-drags.png"

# Now Intern is at 581; its menu opens upwards, "Umbenennen" at 539. That entry opens the name
# dialog with the focus in its field: what is typed replaces the name, and Return stores it.
click_settled 80 581 "the area Intern" 3
import -window "$window" "$shots/sidebar-area-menu.png"
click_settled 155 539 "Umbenennen"
import -window "$window" "$shots/sidebar-rename.png"
xdotool type --delay 40 "Team"
xdotool key Return
# A loaded machine stores the name a little later: wait for it, up to two minutes.
renamed=
for _ in $(seq 240); do
    [ "$(query "SELECT group_concat(name, ',') FROM (SELECT name FROM area ORDER BY sortIndex)")" = "Privat,Kunden,Team" ] &&
        renamed=1 && break
    sleep 0.5
done
[ -n "$renamed" ] ||
    fail "typing into the rename dialog did not rename the area: $(query "SELECT group_concat(name, ',') FROM area")"
echo "drags filed the meeting, moved the area and the project; the rename dialog took what was typed"
