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
# A grey desktop, so the pill's own background shows on screenshots.
command -v xsetroot >/dev/null 2>&1 && xsetroot -solid '#9a9da3' || true
status=0
QT_QPA_PLATFORM=xcb "$1" --gtest_filter='PromptOnX11.*' || status=$?
kill $wm 2>/dev/null || true
exit $status
INNER
chmod 700 "$inner"
exec "$xvfb" -s "-screen 0 1440x900x24 -nolisten tcp -noreset" "$inner" "$tests"
