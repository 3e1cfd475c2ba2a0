#!/bin/sh
# The recording overlay on a real X server with a window manager that speaks EWMH (openbox):
# for each screen size and position, xprop must report the window above and on all desktops
# (sticky), and xwininfo
# its position where the position puts a panel of its size (10 points from the edges; no panels,
# so the visible frame is the whole screen).
#   overlay_x11_test.sh <livepage_driver> <xvfb-run-private>
set -eu
driver=$1
xvfb=$2
for tool in Xvfb xvfb-run xprop xwininfo openbox; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
inner=$(mktemp "${TMPDIR:-/tmp}/overlay-x11.XXXXXX")
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
#!/bin/sh
set -eu
driver=$1 width=$2 height=$3 position=$4
# openbox's start-up command runs once it has taken up the screen: a window mapped before that can
# be dropped and stay unmanaged.
ready=$(mktemp -u "${TMPDIR:-/tmp}/openbox-ready.XXXXXX")
openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
wm=$!
i=0
until [ -e "$ready" ]; do
    i=$((i + 1)); [ $i -lt 2400 ] || { echo "openbox did not start"; exit 1; }; sleep 0.05
done
rm -f "$ready"
fifo=$(mktemp -u "${TMPDIR:-/tmp}/overlay-in.XXXXXX"); mkfifo -m 600 "$fifo"
out=$(mktemp "${TMPDIR:-/tmp}/overlay-out.XXXXXX")
QT_QPA_PLATFORM=xcb "$driver" overlay "$position" < "$fifo" > "$out" 2>/dev/null &
pid=$!
exec 3> "$fifo"
i=0
until grep -q '^window ' "$out"; do
    i=$((i + 1)); [ $i -lt 1200 ] || { echo "the driver showed no window"; cat "$out"; exit 1; }; sleep 0.1
done
set -- $(grep '^window ' "$out")
id=$2 w=$3 h=$4
sleep 0.5
state=$(xprop -id "$id" _NET_WM_STATE)
desktop=$(xprop -id "$id" _NET_WM_DESKTOP)
supported=$(xprop -root _NET_SUPPORTED)
x=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
exec 3>&-
wait $pid || true
kill $wm 2>/dev/null || true
rm -f "$fifo" "$out"
case $position in
    topCenter) ex=$(( (width - w) / 2 )) ey=10 ;;
    bottomRight) ex=$(( width - w - 10 )) ey=$(( height - h - 10 )) ;;
esac
echo "$width×$height $position: $state; $desktop; at $x,$y (expected $ex,$ey, size ${w}×${h})"
echo "$state" | grep -q _NET_WM_STATE_ABOVE || { echo "not above"; exit 1; }
# On every desktop: _NET_WM_DESKTOP "all" (0xFFFFFFFF), which is how openbox keeps a window sticky;
# a window manager that lists _NET_WM_STATE_STICKY as supported must also show that state.
echo "$desktop" | grep -q "= 4294967295" || { echo "not on all desktops"; exit 1; }
if echo "$supported" | grep -q _NET_WM_STATE_STICKY; then
    echo "$state" | grep -q _NET_WM_STATE_STICKY || { echo "not sticky"; exit 1; }
fi
# Half a point of rounding either way for a centred panel of odd width.
dx=$((x - ex)); dy=$((y - ey))
[ ${dx#-} -le 1 ] && [ ${dy#-} -le 1 ] || { echo "not at the computed place"; exit 1; }
INNER
chmod 700 "$inner"
status=0
for size in 1920x1080 2560x1440; do
    for position in topCenter bottomRight; do
        "$xvfb" -s "-screen 0 ${size}x24 -nolisten tcp -noreset" "$inner" "$driver" "${size%x*}" "${size#*x}" "$position" || status=1
    done
done
exit $status
