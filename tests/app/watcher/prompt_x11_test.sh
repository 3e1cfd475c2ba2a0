#!/bin/sh
# The detection prompt on a real X server with openbox: watcher_tests' X11 cases under Xvfb.
#   prompt_x11_test.sh <watcher_tests> <xvfb-run-private>
set -eu
tests=$1
xvfb=$2
for tool in Xvfb xvfb-run openbox xdotool xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
inner=$(mktemp "${TMPDIR:-/tmp}/prompt-x11.XXXXXX")
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
#!/bin/sh
set -eu
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "openbox did not start"; exit 1; }; sleep 0.1
done
# A grey desktop, so the pill's own background shows on screenshots.
command -v xsetroot >/dev/null 2>&1 && xsetroot -solid '#9a9da3' || true
status=0
QT_QPA_PLATFORM=xcb "$1" --gtest_filter='PromptOnX11.*' || status=$?
kill $wm 2>/dev/null || true
exit $status
INNER
chmod 700 "$inner"
exec "$xvfb" -s "-screen 0 1440x900x24 -nolisten tcp" "$inner" "$tests"
