#!/bin/sh
# The settings window of the built application on a small screen (960x568, openbox), read over
# the accessibility bus as a screen reader meets it:
#   settings_small_screen_xvfb_test.sh <veskara> <startup_library> <folder for screenshots>
# Ctrl+, opens it inside the screen, its frame included. Every area of its sidebar is chosen in
# turn and its pane scrolled to the end with the mouse wheel: every control it shows lies on the
# screen at some point of the way. "Ziel hinzufügen" and "Neues Template" open sheets whose
# "Abbrechen" and "Sichern" lie on the screen at once, and whose other controls are reached the
# same way ("Ziel hinzufügen" through its menu's "Eigene Adresse"). Screenshots
# settings-small-<area>.png, settings-small-<sheet>.png; VESKARA_APPEARANCE=dark takes them dark.
# Skipped (77) when a tool is missing.
set -eu
app_session_tools="$(dirname "$0")/../../tools"
. "$app_session_tools/app_session.sh"
if [ "${1:-}" != "--inside" ]; then
    need_tools gnome-keyring-daemon openbox xdotool xwininfo xprop import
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
trap cleanup EXIT

private_home
export PULSE_SERVER="unix:$work/no-pulse" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
bus_pid=$!
start_window_manager
make_library "$library_tool"
printf 'appearance=%s\n' "${VESKARA_APPEARANCE:-light}" >>"$XDG_CONFIG_HOME/kelto/veskara.conf"
start_app
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key ctrl+comma
settings=
for _ in $(seq 600); do
    settings=$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null | head -1 || true)
    [ -n "$settings" ] && xwininfo -id "$settings" | grep -q 'Map State: IsViewable' && break
    settings=
    sleep 0.2
done
[ -n "$settings" ] || fail "no settings window from Ctrl+,"
sleep 1

extents=$(xprop -id "$settings" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
[ -n "$extents" ] || fail "no frame extents of the settings window"
left=${extents%%,*}; rest=${extents#*,}; right=${rest%%,*}; rest=${rest#*,}; top=${rest%%,*}; bottom=${rest#*,}
geometry=$(xwininfo -id "$settings")
x=$(echo "$geometry" | sed -n 's/^ *Absolute upper-left X: *//p')
y=$(echo "$geometry" | sed -n 's/^ *Absolute upper-left Y: *//p')
width=$(echo "$geometry" | sed -n 's/^ *Width: *//p')
height=$(echo "$geometry" | sed -n 's/^ *Height: *//p')
echo "settings window ${width}x${height}+${x}+${y}, frame $left,$right,$top,$bottom"
import -window root "$shots/settings-small.png" || true
[ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + width + right)) -le 960 ] &&
    [ $((y + height + bottom)) -le 568 ] || fail "the settings window with its frame is not inside the 960x568 screen"

/usr/bin/python3 - "$shots" <<'PY' || fail "controls of the settings out of reach"
import re, subprocess, sys, time
import pyatspi
from gi.repository import GLib

shots = sys.argv[1]
W, H = 960, 568
CONTROLS = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX,
            pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_RADIO_BUTTON,
            pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB)

def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None)

def settings_window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "veskara":
            continue
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.name == "Einstellungen":
                return child

def wait_for(condition, seconds=10.0):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.2)

def box(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

def inside(b, area=(0, 0, W, H)):
    return b.width > 0 and b.height > 0 and b.x >= area[0] and b.y >= area[1] and \
        b.x + b.width <= area[0] + area[2] and b.y + b.height <= area[1] + area[3]

def press(node):
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    for wanted in ("press", "click", "activate", "toggle"):
        if wanted in names:
            try:
                action.doAction(names.index(wanted))
            except GLib.GError as error:
                # A reply that is late (the desktop's services starting up on a busy machine) is
                # no fault here: the callers wait for what the press does.
                print("note: no reply to %r in time (%s)" % (node.name, error.message))
            return
    raise SystemExit("%r cannot be pressed: %s" % (node.name, names))

def controls(root, skip=lambda node: False):
    out = {}
    seen = {}
    for node in nodes(root):
        if node.getRole() not in CONTROLS or not node.getState().contains(pyatspi.STATE_SHOWING) or skip(node):
            continue
        key = (node.getRoleName(), node.name)
        seen[key] = seen.get(key, 0) + 1
        out[key + (seen[key],)] = node
    return out

def reach(label, root, point, skip=lambda node: False, area=(0, 0, W, H)):
    """Scrolls with the wheel at `point` to the end; every control must lie in `area` at some step."""
    reached, every = set(), {}
    last = None
    subprocess.run(["xdotool", "mousemove", str(point[0]), str(point[1])], check=False)
    for step in range(80):
        found = controls(root, skip)
        every.update({k: v for k, v in found.items() if k not in every})
        where = tuple((k, box(v).y) for k, v in sorted(found.items()))
        for k, v in found.items():
            if inside(box(v), area):
                reached.add(k)
        if where == last:
            break
        last = where
        subprocess.run(["xdotool", "click", "5"], check=False)
        time.sleep(0.15)
    missing = ["%s %r" % (k[0], k[1]) for k in every if k not in reached]
    print("%s: %d controls, %d out of reach" % (label, len(every), len(missing)))
    for line in missing:
        print("  out of reach in %s: %s" % (label, line))
    # Back to the top for the next look.
    for _ in range(40):
        subprocess.run(["xdotool", "click", "4"], check=False)
    return missing

window = wait_for(settings_window)
if window is None:
    sys.exit("no settings window on the accessibility bus")
wbox = box(window)
areas = [n for n in nodes(window) if n.getRole() == pyatspi.ROLE_LIST_ITEM and
         n.getState().contains(pyatspi.STATE_SELECTABLE) and n.getState().contains(pyatspi.STATE_SHOWING)]
names = sorted({n.name for n in areas}, key=[n.name for n in areas].index)
print("areas:", ", ".join(names))
if len(names) < 5:
    sys.exit("too few areas in the sidebar: %s" % names)
sidebar_right = max(box(n).x + box(n).width for n in areas)
in_sidebar = lambda node: box(node).x + box(node).width <= sidebar_right + 1
pane_point = ((sidebar_right + wbox.x + wbox.width) // 2, wbox.y + wbox.height // 2)
problems = []
sheets = {"Ziel hinzufügen": None, "Neues Template": None}
for name in names:
    item = next(n for n in nodes(window) if n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name == name)
    press(item)
    if not wait_for(lambda: item.getState().contains(pyatspi.STATE_SELECTED), 60):
        problems.append("%r could not be chosen" % name)
        continue
    time.sleep(0.8)
    file = re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-") or "area"
    subprocess.run(["import", "-window", "root", "%s/settings-small-%s.png" % (shots, file)], check=False)
    problems += ["%s: %s" % (name, m) for m in reach(name, window, pane_point, in_sidebar)]
    for sheet in sheets:
        if sheets[sheet] is None and any(k[1] == sheet for k in controls(window, in_sidebar)):
            sheets[sheet] = name

for sheet, area in sheets.items():
    if area is None:
        problems.append("no %r in any area" % sheet)
        continue
    item = next(n for n in nodes(window) if n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name == area)
    press(item)
    wait_for(lambda: item.getState().contains(pyatspi.STATE_SELECTED), 60)
    time.sleep(0.8)
    before = {k[:2] for k in controls(window)}
    opener = wait_for(lambda: next((v for k, v in controls(window).items() if k[1] == sheet), None))
    press(opener)
    # "Ziel hinzufügen" asks first which kind of target.
    kind = wait_for(lambda: next((n for n in nodes(window) if n.name == "Eigene Adresse" and
                                  n.getState().contains(pyatspi.STATE_SHOWING)), None), 2)
    if kind is not None:
        press(kind)
    buttons = wait_for(lambda: [v for k, v in controls(window).items() if k[1] in ("Sichern", "Abbrechen")
                                and k[:2] not in before], 30) or []
    time.sleep(0.8)
    file = re.sub(r"[^a-z0-9]+", "-", sheet.lower()).strip("-")
    subprocess.run(["import", "-window", "root", "%s/settings-small-%s.png" % (shots, file)], check=False)
    found = sorted(b.name for b in buttons)
    if found != ["Abbrechen", "Sichern"]:
        problems.append("%r opened no sheet with \"Abbrechen\" and \"Sichern\": %s" % (sheet, found))
    for b in buttons:
        if not inside(box(b)):
            e = box(b)
            problems.append("%r of %r at %d,%d %dx%d, outside the screen" % (b.name, sheet, e.x, e.y, e.width, e.height))
    problems += ["%s: %s" % (sheet, m) for m in reach(sheet, window, (wbox.x + wbox.width // 2, wbox.y + wbox.height // 2),
                                                       lambda node: node.getRoleName() + "\0" + node.name in
                                                       {r + "\0" + n for r, n in before})]
    subprocess.run(["xdotool", "key", "Escape"], check=False)
    time.sleep(0.8)
for line in problems:
    print("FAIL:", line)
sys.exit(1 if problems else 0)
PY
echo "ok: the settings window, every area and both sheets lie within a 960x568 screen; screenshots in $shots"
