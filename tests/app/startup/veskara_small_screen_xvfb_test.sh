#!/bin/sh
# The built application on a small screen (960x568, openbox), with a fresh home past the first run,
# read over the accessibility bus as a screen reader meets it:
#   veskara_small_screen_xvfb_test.sh <veskara> <startup_library> <folder for screenshots>
# The main window opens inside the screen, its frame (title bar, borders) included, and every
# control of its page lies inside the screen where it can be reached, on the ready page and on the
# live page while recording (veskara-small-screen.png, veskara-small-screen-live.png).
# Return on the focused "Bereich anlegen" opens "Neuer Bereich", whose buttons are read as buttons.
# Then "Sprache der App" set to English and "Jetzt neu starten": this instance ends, and a new one
# comes up with its window, in English (the account's entry reads "Sign in"; veskara-restarted.png).
# Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon openbox xdotool xwininfo xprop import pulseaudio pactl
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is not installed"; exit 77; }
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }
    private_screen=960x568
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
pulse_pid=
trap cleanup EXIT

private_home
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
bus_pid=$!
start_window_manager
start_sound_server
make_library "$library_tool"
start_app
settle

# The frame the window manager draws: left, right, top, bottom.
extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
[ -n "$extents" ] || fail "no frame extents of the main window"
left=${extents%%,*}; rest=${extents#*,}; right=${rest%%,*}; rest=${rest#*,}; top=${rest%%,*}; bottom=${rest#*,}
geometry=$(xwininfo -id "$window")
x=$(echo "$geometry" | sed -n 's/^ *Absolute upper-left X: *//p')
y=$(echo "$geometry" | sed -n 's/^ *Absolute upper-left Y: *//p')
width=$(echo "$geometry" | sed -n 's/^ *Width: *//p')
height=$(echo "$geometry" | sed -n 's/^ *Height: *//p')
import -window root "$shots/veskara-small-screen.png" || true
echo "window ${width}x${height}+${x}+${y}, frame $left,$right,$top,$bottom"
[ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + width + right)) -le 960 ] &&
    [ $((y + height + bottom)) -le 568 ] || fail "the main window with its frame is not inside the 960x568 screen"

reachable() { # <page> <control that must show>: every shown control of the main window on the screen
/usr/bin/python3 - "$@" <<'PY' || fail "controls of the $1 page out of reach"
import sys, time
import pyatspi

def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "veskara":
            return app

def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None)

controls = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX,
            pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_SLIDER)
for _ in range(600):
    app = application()
    main = next((app.getChildAtIndex(i) for i in range(app.childCount)
                 if app.getChildAtIndex(i).name == "veskara"), None) if app else None
    if main is not None:
        break
    time.sleep(0.2)
if main is None:
    sys.exit("no main window on the accessibility bus")
def shown():
    out = []
    for node in nodes(main):
        if node.getRole() in controls and node.getState().contains(pyatspi.STATE_SHOWING):
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            out.append((node.getRoleName(), node.name, box.x, box.y, box.width, box.height))
    return out

# The page laid out: its controls and their places alike in three reads in a row. Bounded only
# against a hang.
last, same = None, 0
for _ in range(400):
    current = shown()
    same = same + 1 if current == last else 0
    if same == 2:
        break
    last = current
    time.sleep(0.3)
else:
    sys.exit("the %s page's controls never came to rest" % sys.argv[1])
found, outside = [], []
for role, name, x, y, width, height in current:
    found.append(name)
    if x < 0 or y < 0 or x + width > 960 or y + height > 568:
        outside.append("%s %r at %d,%d %dx%d" % (role, name, x, y, width, height))
print(sys.argv[1], "page, controls:", ", ".join(found))
if not any(name.startswith(sys.argv[2]) for name in found):
    outside.append("no %r shown" % sys.argv[2])
for line in outside:
    print("outside the screen:", line)
sys.exit(1 if outside else 0)
PY
}
reachable ready "Aufnahme starten"

# Presses the shown button whose name starts with <press> over AT-SPI, then waits (bounded only
# against a hang) until a button <shown> shows and, if given, none <gone> does.
press_until() { # <press> <shown> [<gone>]
    /usr/bin/python3 - "$@" <<'PY'
import sys, time
import pyatspi
press, shown = sys.argv[1], sys.argv[2]
gone = sys.argv[3] if len(sys.argv) > 3 else None
def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None)
def find(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "veskara":
            for node in nodes(app):
                if node.name.startswith(name) and node.getRole() == pyatspi.ROLE_PUSH_BUTTON and \
                        node.getState().contains(pyatspi.STATE_SHOWING):
                    return node
button = find(press)
if button is None:
    sys.exit("no %r" % press)
action = button.queryAction()
action.doAction([action.getName(i).lower() for i in range(action.nActions)].index("press"))
for _ in range(600):
    if find(shown) and not (gone and find(gone)):
        sys.exit(0)
    time.sleep(0.2)
sys.exit("no %r after %r" % (shown, press))
PY
}
# The live page: recording (the meeting side and the microphone from a sound server of its own),
# then stopped.
press_until "Aufnahme starten" "Stopp" || fail "no recording from \"Aufnahme starten\""
# The live page moves while it records (level, time): its picture once its controls are in place.
reachable live "Stopp"
import -window root "$shots/veskara-small-screen-live.png" || true
# Stopped: the ready page with "Aufnahme starten" again.
press_until "Stopp" "Aufnahme starten" "Stopp" || fail "the recording could not be stopped"

# The sidebar's "Bereich anlegen" focused and Return: the dialog "Neuer Bereich", whose buttons are
# read as buttons (not as page tabs), and whose empty field reads no text.
xdotool windowactivate --sync "$window" 2>/dev/null || true
/usr/bin/python3 - <<'PY' || fail "the new area's dialog as a screen reader meets it"
import subprocess, sys, time
import pyatspi

def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None)

def find(name, prefix=False):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "veskara":
            continue
        for node in nodes(app):
            if (node.name == name or (prefix and node.name.startswith(name))) and \
                    node.getState().contains(pyatspi.STATE_SHOWING):
                return node

def wait_for(condition, seconds=120.0):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.2)

add = find("Bereich anlegen", prefix=True)
if add is None:
    sys.exit("no \"Bereich anlegen\"")
action = add.queryAction()
names = [action.getName(i) for i in range(action.nActions)]
action.doAction(names.index("SetFocus"))
if not wait_for(lambda: add.getState().contains(pyatspi.STATE_FOCUSED)):
    sys.exit("\"Bereich anlegen\" does not take the focus")
subprocess.run(["xdotool", "key", "Return"], check=False)
problems = []
buttons = [wait_for(lambda: find("Abbrechen")), find("Sichern")]
if None in buttons:
    sys.exit("Return on the focused \"Bereich anlegen\" opened no dialog")
for button in buttons:
    if button.getRole() != pyatspi.ROLE_PUSH_BUTTON:
        problems.append("%r is read as %s" % (button.name, button.getRoleName()))
    parent = button.parent
    while parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
        if parent.getRole() in (pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_PAGE_TAB):
            problems.append("%r lies in a %s %r" % (button.name, parent.getRoleName(), parent.name))
        parent = parent.parent
field = find("Name")
if field is None:
    problems.append("no field \"Name\"")
else:
    if field.queryText().getText(0, -1) != "":
        problems.append("the empty field reads %r" % field.queryText().getText(0, -1))
    for child in nodes(field):
        if child is not field and child.name == "Name":
            problems.append("the field's placeholder is read as its content")
subprocess.run(["xdotool", "key", "Escape"], check=False)
for line in problems:
    print(line)
sys.exit(1 if problems else 0)
PY

# "Sprache der App": English, then "Jetzt neu starten".
old_pid=$app_pid
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key ctrl+comma
for _ in $(seq 600); do
    settings_window=$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null | head -1 || true)
    [ -n "$settings_window" ] && break
    sleep 0.2
done
[ -n "$settings_window" ] || fail "no settings window from Ctrl+,"
xdotool windowactivate --sync "$settings_window" 2>/dev/null || true
/usr/bin/python3 - <<'PY' || fail "no restart from the language setting"
import subprocess, sys, time
import pyatspi

def wait_for(condition, seconds=120.0):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.2)

def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None)

def find(name, roles):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "veskara":
            continue
        for node in nodes(app):
            if node.name == name and node.getRole() in roles and node.getState().contains(pyatspi.STATE_SHOWING):
                return node

def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click", "activate", "toggle"):
            action.doAction(i)
            return True
    return False

picker = wait_for(lambda: find("Sprache der App", (pyatspi.ROLE_COMBO_BOX,)))
if picker is None:
    sys.exit("no \"Sprache der App\" in the settings")
# The keyboard's way: the box focused, the arrow keys step through the languages to English.
action = picker.queryAction()
names = [action.getName(i) for i in range(action.nActions)]
if "SetFocus" not in names:
    sys.exit("the language box cannot be focused: %s" % names)
action.doAction(names.index("SetFocus"))
if not wait_for(lambda: picker.getState().contains(pyatspi.STATE_FOCUSED)):
    sys.exit("the language box does not take the focus")

def reads(language):
    return find(language, (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC)) is not None or \
        any(n.name == language for n in nodes(picker))

# "Wie das System", "Deutsch", "English": each step once the box shows the one before.
for language in ("Deutsch", "English"):
    subprocess.run(["xdotool", "key", "Down"], check=False)
    if not wait_for(lambda: reads(language)):
        print("note: %s is not read in the box" % language)
restart = wait_for(lambda: find("Jetzt neu starten", (pyatspi.ROLE_PUSH_BUTTON,)))
if restart is None:
    sys.exit("no \"Jetzt neu starten\" after English was chosen")
press(restart)
PY

# This instance ends; a new one shows its main window.
for _ in $(seq 600); do kill -0 "$old_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$old_pid" 2>/dev/null && fail "the application did not end for the restart"
wait "$old_pid" 2>/dev/null || true
app_pid=
new_window=
for _ in $(seq 600); do
    for candidate in $(xdotool search --onlyvisible --name '^veskara$' 2>/dev/null || true); do
        pid=$(xdotool getwindowpid "$candidate" 2>/dev/null || true)
        [ -n "$pid" ] && [ "$pid" != "$old_pid" ] && new_window=$candidate && app_pid=$pid && break
    done
    [ -n "$new_window" ] && break
    sleep 0.2
done
[ -n "$new_window" ] || fail "no new instance came up after \"Jetzt neu starten\""
window=$new_window
settle
import -window root "$shots/veskara-restarted.png" || true
/usr/bin/python3 - <<'PY' || fail "the new instance does not speak English"
import sys, time
import pyatspi
def names():
    out = set()
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "veskara":
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            out.add(node.name)
            stack.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None)
    return out
for _ in range(600):
    shown = names()
    # The account's entry has its English text ("Anmelden" before).
    if any(n.startswith("Sign in") for n in shown):
        sys.exit(0)
    time.sleep(0.2)
sys.exit("no \"Sign in\" in the new instance: %s" % sorted(n for n in shown if n)[:40])
PY
echo "PASS"
