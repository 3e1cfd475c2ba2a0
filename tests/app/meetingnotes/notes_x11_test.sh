#!/bin/sh
# The live page's notes under a real X server with openbox: xdotool types a mention and "morgen"
# into the notes during a fixture recording, takes the offered person with Tab, clicks the date
# phrase and takes the calendar's day with Return; the library file, read with sqlite3, must hold
# the notes with the person's full name and tomorrow written out, and no phrase left.
#   notes_x11_test.sh <meetingnotes_driver> <xvfb-run-private>
set -eu
driver=$1
xvfb=$2
for tool in Xvfb xvfb-run xdotool openbox sqlite3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
inner=$(mktemp "${TMPDIR:-/tmp}/notes-x11.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/notes-x11-lib.XXXXXX")
trap 'rm -rf "$inner" "$work"' EXIT
cat > "$inner" <<'INNER'
#!/bin/sh
set -eu
driver=$1 work=$2
ready=$(mktemp -u "${TMPDIR:-/tmp}/openbox-ready.XXXXXX")
openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
wm=$!
i=0
until [ -e "$ready" ]; do
    i=$((i + 1)); [ $i -lt 2400 ] || { echo "openbox did not start"; exit 1; }; sleep 0.05
done
rm -f "$ready"
fifo="$work/in"; mkfifo -m 600 "$fifo"
out="$work/out"; : > "$out"
QT_QPA_PLATFORM=xcb "$driver" live "$work" < "$fifo" > "$out" 2>"$work/err" &
pid=$!
exec 3> "$fifo"
answer() { # waits for the n-th line starting with $1
    i=0
    until [ "$(grep -c "^$1" "$out")" -ge "$2" ]; do
        i=$((i + 1)); [ $i -lt 1200 ] || { echo "no answer '$1'"; cat "$out" "$work/err"; exit 1; }; sleep 0.1
    done
    grep "^$1" "$out" | sed -n "${2}p"
}
asked=0
until_state() { # asks for the state until it reads "$1 $2"
    i=0
    while :; do
        asked=$((asked + 1)); echo "state" >&3
        line=$(answer state $asked)
        [ "$line" = "state $1 $2" ] && return 0
        i=$((i + 1)); [ $i -lt 1200 ] || { echo "state stayed $line, wanted $1 $2"; exit 1; }; sleep 0.1
    done
}
set -- $(answer window 1); id=$2
set -- $(answer notes 1); nx=$2 ny=$3
xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
sleep 0.3
xdotool mousemove --window "$id" "$nx" "$ny" click 1
sleep 0.3
xdotool type --delay 60 "Bitte @Ann"
until_state 1 0
xdotool key Tab
until_state 0 0
sleep 0.3
xdotool type --delay 60 "anrufen, morgen"
sleep 0.5
# The typed keys reach the page in their own time: ask until the whole phrase is in the notes.
n=0
while :; do
    n=$((n + 1)); echo "locate morgen" >&3
    set -- $(answer at $n); mx=$2 my=$3
    [ "$mx" -ge 0 ] && break
    [ $n -lt 1200 ] || { echo "the phrase is not in the notes"; exit 1; }; sleep 0.1
done
xdotool mousemove --window "$id" "$mx" "$my" click 1
until_state 0 1
xdotool key Return
until_state 0 0
echo "flush" >&3
answer flushed 1 >/dev/null
echo "quit" >&3
exec 3>&-
wait $pid || true
kill $wm 2>/dev/null || true
notes=$(sqlite3 "$work/veskara.sqlite" "SELECT notes FROM meeting ORDER BY startedAt DESC LIMIT 1")
day=$(LC_ALL=C date -d tomorrow +%u)
short=$(echo "Mo Di Mi Do Fr Sa So" | cut -d' ' -f"$day")
expected="Bitte @Anna Schmidt anrufen, $short, $(date -d tomorrow +%d.%m.)"
echo "stored notes: $notes"
[ "$notes" = "$expected" ] || { echo "expected: $expected"; exit 1; }
INNER
chmod 700 "$inner"
"$xvfb" -s "-screen 0 1280x800x24 -nolisten tcp -noreset" "$inner" "$driver" "$work"
