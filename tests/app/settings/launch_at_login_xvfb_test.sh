#!/bin/sh
# "Bei der Anmeldung starten" in the built application (its own start-up installs the login-item
# service), on a private X server and D-Bus session under openbox, read and switched over the
# accessibility bus as a screen reader does:
#   launch_at_login_xvfb_test.sh <veskara> <startup_library> <folder for screenshots>
# Off at first; Toggle: $XDG_CONFIG_HOME/autostart/veskara.desktop holds an entry that starts this
# program and the box reads as checked (launch-at-login-on.png); Toggle again: the entry is gone and
# the box unchecked. With a plain file where the autostart folder belongs the switch stays off and
# the pane says in German why (launch-at-login-failed.png). Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon openbox xdotool xwininfo import
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is not installed"; exit 77; }
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }
    on_private_display "$@"
fi
shift
veskara=$1
library_tool=$2
shots=$3

work=$(mktemp -d)
app_pid=
bus_pid=
wm_pid=
trap cleanup EXIT

private_home
export PULSE_SERVER="unix:$work/no-pulse" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
bus_pid=$!
start_window_manager
make_library "$library_tool"
entry="$XDG_CONFIG_HOME/autostart/veskara.desktop"
start_app
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key ctrl+comma
settings=
for _ in $(seq 600); do
    settings=$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null | head -1 || true)
    [ -n "$settings" ] && break
    sleep 0.2
done
[ -n "$settings" ] || fail "no settings window from Ctrl+,"

# switch <expected before: on|off> <toggle|none> <expected after: on|off> [<error text start>]
switch() {
/usr/bin/python3 - "$@" <<'PY'
import sys, time
import pyatspi

before, act, after = sys.argv[1:4]
error = sys.argv[4] if len(sys.argv) > 4 else None

def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None)

def find(test):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "veskara":
            continue
        for node in nodes(app):
            if test(node) and node.getState().contains(pyatspi.STATE_SHOWING):
                return node

def wait_for(condition, seconds=15.0):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.2)

def box():
    return find(lambda n: n.name == "Bei der Anmeldung starten")

def reads(state):
    node = box()
    return node is not None and node.getState().contains(pyatspi.STATE_CHECKED) == (state == "on")

node = wait_for(box)
if node is None:
    sys.exit("no \"Bei der Anmeldung starten\" in the settings")
if node.getRole() != pyatspi.ROLE_CHECK_BOX:
    sys.exit("\"Bei der Anmeldung starten\" is read as %s" % node.getRoleName())
if not wait_for(lambda: reads(before)):
    sys.exit("the switch does not read as %s" % before)
if act == "toggle":
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    if "toggle" not in names:
        sys.exit("the switch offers no Toggle: %s" % names)
    action.doAction(names.index("toggle"))
    if not wait_for(lambda: reads(after)):
        sys.exit("the switch does not read as %s after Toggle" % after)
if error is not None:
    said = wait_for(lambda: find(lambda n: n.name.startswith(error)))
    if said is None:
        sys.exit("no text starting %r" % error)
    print("said:", said.name)
PY
}

switch off none off || fail "the switch at the start"
[ ! -e "$entry" ] || fail "an autostart entry before the switch was used"
switch off toggle on || fail "the switch could not be switched on"
for _ in $(seq 1200); do [ -f "$entry" ] && break; sleep 0.1; done
[ -f "$entry" ] || fail "no autostart entry at $entry"
grep -qx "Exec=$(readlink -f "$veskara")" "$entry" || fail "the entry does not start this program: $(cat "$entry")"
grep -qx "Type=Application" "$entry" || fail "the entry is no application entry: $(cat "$entry")"
sleep 0.5
import -window "$settings" "$shots/launch-at-login-on.png" || true
switch on toggle off || fail "the switch could not be switched off"
[ ! -e "$entry" ] || fail "the autostart entry stayed after switching off"

# The folder cannot be made: the switch stays off and says why.
rm -rf "$XDG_CONFIG_HOME/autostart"
printf 'kein Ordner\n' >"$XDG_CONFIG_HOME/autostart"
switch off toggle off "Konnte nicht geändert werden: " || fail "no German failure when the entry cannot be written"
sleep 0.5
import -window "$settings" "$shots/launch-at-login-failed.png" || true
echo "ok: the switch wrote and removed $entry and said why it could not write one; screenshots in $shots"
