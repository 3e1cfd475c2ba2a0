#!/usr/bin/python3
"""The running veskara as a screen reader meets it, over the AT-SPI bus (pyatspi).

    atspi_check.py pages <shots> <appearance>
                                       every view reached from the sidebar, the meeting page with
                                       its tabs, menus and quality sheet, the trash, a conversation
    atspi_check.py settings <shots>    every area of the settings window, the status item's panel
    atspi_check.py empty <shots> <appearance>
                                       the main window over a library without meetings
    atspi_check.py live <shots>        the live page while recording, and after the stop
    atspi_check.py lock <library> <password> <shots>
                                       the app lock against menus, pop-ups and shortcuts; the
                                       library must not change while locked
    atspi_check.py locked-shots <shots> <appearance>
                                       screenshots of the locked window and panel
    atspi_check.py attachments <shots> <meeting title> <count>
                                       the meeting with that many attachments in a window of the
                                       smallest width: each attachment and the add button showing
                                       and inside the window
    atspi_check.py attach-batch <folder> <meeting title>
                                       every file of folder attached to the meeting through
                                       "Datei anhängen" and its file panel
    atspi_check.py import <folder> <shots> <appearance>
                                       Ctrl+O, every audio file of folder chosen in the panel: while
                                       the batch runs the status capsule shows a progress indicator
                                       and which file is read ("2/3 „…“ wird gelesen"); afterwards
                                       the indicator is gone and the capsule can be closed

What Orca reads is what the accessibility tree holds: an item in the tree that is not shown is read
out although nobody sees it, and a control without a name is read as its role alone. So in every
view: each item in the tree is visible and showing, and each control has a German name. Problems
are collected across views and printed together; the exit status is 1 when there are any.
VESKARA_ATSPI_DUMP=1 prints every item read, with the views.
"""
import json
import os
import re
import subprocess
import sys
import time
from collections import Counter

import pyatspi
from gi.repository import Gio, GLib

CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_ENTRY, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
    pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_LINK, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON,
}
TEXT_INPUTS = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT}
# A pop-up's choices: a combo box's rows, a menu's items.
CHOICES = {pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_LIST_ITEM}
# What Qt makes of a sheet or pop-up: Orca names it when it opens.
SHEETS = {pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT}
# What Qt makes of a static text.
STATIC_TEXTS = {pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL}
# Words a German interface never shows on its own; a name made of one of them is English.
ENGLISH = {
    "ok", "cancel", "open", "save", "close", "search", "button", "settings", "delete", "yes", "no",
    "back", "next", "done", "edit", "copy", "paste", "menu", "more", "help", "share", "quit", "new",
    "add", "remove", "show", "hide", "start", "stop", "record", "unlock", "select", "choose",
}
SIDEBAR_PAGES = ["Neues Meeting", "Aufgaben", "Fragen", "Personen"]
# The meeting the test's library holds in the trash.
TRASHED = "Alter Entwurf"
# What the questions page answers without a key or an account.
CHAT_NEEDS_KEY = "Für Fragen braucht veskara_ einen KI-Schlüssel"
MENUS = ["Datei", "Bearbeiten", "Hilfe"]
# The description of a field an API key is pasted into.
KEY_PROMPT = "Schlüssel einfügen"

problems = []


def problem(text):
    problems.append(text)
    print("problem: " + text, flush=True)


def wait_for(condition, seconds=60.0, step=0.2):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "veskara":
            return app
    return None


def frames():
    app = application()
    if app is None:
        return []
    return [app.getChildAtIndex(i) for i in range(app.childCount) if app.getChildAtIndex(i) is not None]


def frame(name):
    return next((f for f in frames() if f.name == name), None)


def nodes(root):
    """Every node of the tree under root, root first, depth first."""
    out = []
    stack = [root]
    while stack:
        node = stack.pop()
        out.append(node)
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        stack.extend(reversed([c for c in children if c is not None]))
    return out


def shown(node):
    state = node.getState()
    return state.contains(pyatspi.STATE_VISIBLE) and state.contains(pyatspi.STATE_SHOWING)


def german(name):
    text = name.strip()
    if not re.search(r"[A-Za-zÄÖÜäöüß]", text):
        return False  # empty, or symbols only ("✕", "…", "+")
    if text.lower().rstrip(" ….") in ENGLISH:
        return False
    if re.fullmatch(r"[a-z]+([A-Z][a-z0-9]*)+|\w+_\w+", text):
        return False  # an identifier: objectName or a key
    return True


def spoken_name(node):
    """The name Orca reads; a password field's too, not its description."""
    return node.name


def combo_display(node):
    """The text a combo box shows its choice in: read with the box, under the box's name."""
    parent = node.parent
    return node.getRole() == pyatspi.ROLE_TEXT and parent is not None and parent.getRole() == pyatspi.ROLE_COMBO_BOX


def describe(node):
    return "[%s] %r" % (node.getRoleName(), node.name)


def words(text):
    return " ".join((text or "").split())


def shown_texts():
    """What the application's windows show, by the windows' titles, as the application itself
    tells it (VESKARA_ACCESSIBLE_PROBE): each Text item a person sees, its words and rectangle, and
    whether it is a control's label."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.kelto.AccessibleProbe", "/AccessibleProbe", "org.kelto.AccessibleProbe", "ShownTexts", None,
                          GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
    return json.loads(reply.unpack()[0])


def readings(node):
    """What a screen reader can read of node: its name, description and, for a text, its text."""
    out = [words(node.name), words(node.description)]
    if node.getRole() in TEXT_INPUTS or node.getRole() in STATIC_TEXTS:
        try:
            text = node.queryText()
            out.append(words(text.getText(0, text.characterCount)))
        except NotImplementedError:
            pass
    return [r for r in out if r]


def above(a, b):
    """Whether rectangle a lies wholly above b in the same column: read before it."""
    overlap = min(a["x"] + a["width"], b["x"] + b["width"]) - max(a["x"], b["x"])
    return a["y"] + a["height"] <= b["y"] and overlap > 0


def compare(root, view, walked, before, report=None):
    """Every text the window shows is in its tree by its words, in reading order: a control's label
    within the control's name, any other text as a node of its own. Only texts shown both before
    and after the walk count: a running clock has moved on meanwhile. The problems go to report,
    or are reported."""
    if report is None:
        report = problem
    texts = shown_texts().get(root.name)
    if texts is not None and before is not None:
        kept = {t["text"] for t in before}
        texts = [t for t in texts if t["text"] in kept]
    if texts is None:
        report("%s: the application tells no shown texts of window %r" % (view, root.name))
        return
    read = [readings(node) for node in walked]
    roles = [node.getRole() for node in walked]
    layer = [sheet_of(node, root) for node in walked]
    claimed = set()
    place = []
    for text in texts:
        want = words(text["text"])
        if text["label"]:
            # Read within the control's name; the marks around its words ("+  Ziel hinzufügen") may
            # be left out there.
            want = re.sub(r"^\W+|\W+$", "", want)
            where = next((i for i, r in enumerate(read) if any(want in x for x in r)), None)
        else:
            # A text of its own: a node not yet taken by another text, after the text before it
            # (the windows list their texts in item order, much as the tree does), a static text
            # rather than a control of the same words.
            found = [i for i, r in enumerate(read) if want in r and i not in claimed]
            if not found:
                # A text its view names with more words ("Letzte 30 Tage: $ 0.0002").
                found = [i for i, r in enumerate(read) if any(want in x for x in r) and i not in claimed]
            last = place[-1][0] if place else -1
            static = {i for i in found if roles[i] in STATIC_TEXTS | {pyatspi.ROLE_HEADING}}
            ranked = sorted(found, key=lambda i: (i < last, i not in static, i))
            where = ranked[0] if ranked else None
            if where is not None:
                claimed.add(where)
        if where is None:
            report("%s: shown text not in the tree: %r" % (view, want))
        elif not text["label"]:
            place.append((where, text))
    # Reading order: a text above another in the same column comes before it; texts of one node
    # (a row that reads several) are one. An open pop-up is read as a layer of its own, after the
    # window it lies over.
    for i, (at_a, a) in enumerate(place):
        for at_b, b in place[i + 1:]:
            if layer[at_a] != layer[at_b]:
                continue
            if at_a > at_b and above(a, b):
                report("%s: %r is read after %r below it" % (view, a["text"], b["text"]))
            elif at_b > at_a and above(b, a):
                report("%s: %r is read after %r below it" % (view, b["text"], a["text"]))


def sheet_of(node, root):
    """The name of the dialog or pop-up menu node lies in, or None for the window itself."""
    up = node
    while up is not None and up != root:
        if up.getRole() in SHEETS or up.getRole() == pyatspi.ROLE_POPUP_MENU:
            return "%s %s" % (up.getRoleName(), up.name)
        up = up.parent
    return None


def closed_windows(view):
    """A window that is not open keeps nothing in the tree."""
    for f in frames():
        if not shown(f) and f.childCount > 0:
            problem("%s: the closed window %r keeps %d items in the tree" % (view, f.name, len(nodes(f)) - 1))


def check(root, view, scroll=False, popup=False, readings=2):
    """The tree under root as Orca would read it in `view`. With `scroll`, the view is also wheeled
    down step by step: Qt reports what lies outside a scrolled view like hidden items, so only an
    item hidden at every position counts as hidden; with `popup`, a pop-up is open over the view
    as it was scrolled, and only names and texts are checked. Every text the window shows must be
    in the tree, and closed windows must have left it; a view whose texts keep coming (a transcript
    while it is spoken) may need more `readings` before one agrees."""
    count = 0
    dump = os.environ.get("VESKARA_ATSPI_DUMP")
    hidden = []
    before = shown_texts().get(root.name)
    # Names as they are now: the bus library keeps what it read earlier (a running clock).
    root.clear_cache()
    walked = nodes(root)
    for node in walked:
        count += 1
        if dump:
            print("    " + describe(node) + ("" if shown(node) else " (hidden)"))
        if node is not root and not shown(node):
            hidden.append(describe(node))
        elif node.getRole() in CONTROLS and not german(spoken_name(node)) and not combo_display(node):
            problem("%s: control without a German name: %s" % (view, describe(node)))
        elif node.getRole() in STATIC_TEXTS and not words(node.name):
            problem("%s: text without words: %s" % (view, describe(node)))
        elif node.getRole() == pyatspi.ROLE_PASSWORD_TEXT and node.description == KEY_PROMPT \
                and not node.name.startswith("API-Key für "):
            problem("%s: API-key field not named by its provider: %s" % (view, describe(node)))
        elif node.getRole() in SHEETS and not german(node.name):
            problem("%s: dialog without a German name: %s" % (view, describe(node)))
        elif node.getRole() == pyatspi.ROLE_UNKNOWN:
            problem("%s: item of no role: %s" % (view, describe(node)))
    shape(root, view, walked)
    # A text that has just changed (a running clock) may reach the tree a moment after the window
    # shows it: what is amiss must be amiss in a second reading too.
    amiss = []
    compare(root, view, walked, before, amiss.append)
    for reading in range(2, readings + 1):
        if not amiss:
            break
        time.sleep(0.5)
        before = shown_texts().get(root.name)
        root.clear_cache()
        amiss = []
        compare(root, view, nodes(root), before, None if reading == readings else amiss.append)
    closed_windows(view)
    if popup:
        hidden = []
    if hidden and scroll:
        hidden = hidden_after_scrolling(root, hidden)
    for item in hidden:
        problem("%s: hidden item in the tree: %s" % (view, item))
    print("checked %s: %d items" % (view, count), flush=True)


def shape(root, view, walked):
    """What Orca reads twice or wrongly, whatever the names: a dialog inside another (both are
    announced), a switch read as a check box and again as a button of its name, a combo box with
    an empty text beside its choice, a control whose name ends in the comma drawn after it."""
    for node in walked:
        if node is root or not shown(node):
            continue
        role = node.getRole()
        if role in SHEETS:
            up = node.parent
            while up is not None and up != root:
                if up.getRole() in SHEETS:
                    problem("%s: %s sits inside %s" % (view, describe(node), describe(up)))
                    break
                up = up.parent
        if role in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX):
            parent = node.parent
            if parent is not None and parent.getRole() == pyatspi.ROLE_CHECK_BOX and parent.name == node.name:
                problem("%s: the switch %r is two nodes: %s in %s" % (view, node.name, describe(node), describe(parent)))
        if role == pyatspi.ROLE_COMBO_BOX:
            for child in [node.getChildAtIndex(i) for i in range(node.childCount)]:
                if child is not None and child.getRole() in TEXT_INPUTS | STATIC_TEXTS and not words(child.name):
                    problem("%s: the combo box %r has a %s without a name" % (view, node.name, child.getRoleName()))
        # A field's placeholder or a mark drawn inside a text (a step's number) is no content of
        # its own: read as a child, it sounds like the field's value or a word of the text.
        if role in TEXT_INPUTS | STATIC_TEXTS:
            for child in [node.getChildAtIndex(i) for i in range(node.childCount)]:
                if child is not None and shown(child) and readings(child):
                    problem("%s: %s reads %s inside it" % (view, describe(node), describe(child)))
        if role in CONTROLS and re.search(r"[,;]\s*$", node.name or ""):
            problem("%s: %s is read with the separator after it" % (view, describe(node)))


# The calendar links' field, named by what it takes.
LINK_FIELD = "https://… oder webcal://…"


def calendar_links(settings, shots):
    """Two webcal links to a server on loopback whose certificate nobody trusts
    (VESKARA_UNTRUSTED_FEED, its port): each row reads its own path and says, in words, that the
    certificate is not trusted."""
    port = os.environ.get("VESKARA_UNTRUSTED_FEED")
    if not port:
        return
    view = "settings, calendar links"
    switch = scroll_to(settings, "Titel und Eingeladene aus dem Kalender übernehmen", {pyatspi.ROLE_CHECK_BOX})
    if switch is None:
        problem("%s: no calendar switch in sight" % view)
        return
    if not switch.getState().contains(pyatspi.STATE_CHECKED):
        press(switch)
        wait_for(lambda: switch.getState().contains(pyatspi.STATE_CHECKED), 60)
    if scroll_to(settings, LINK_FIELD, TEXT_INPUTS) is None:
        screenshot(os.path.join(shots, "atspi-settings-calendar-links.png"))
        problem("%s: no link field in sight (fields: %r; switch %s)" % (
            view, [describe(n) for n in nodes(settings) if n.getRole() in TEXT_INPUTS],
            switch.getState().contains(pyatspi.STATE_CHECKED)))
        return
    headings(settings, view, ["Kalender"])
    for path in ["team.ics", "privat.ics"]:
        field = find(settings, LINK_FIELD, TEXT_INPUTS)
        if field is None:
            problem("%s: no link field" % view)
            return
        click_field(field, view)
        xdo("type", "--delay", "20", "webcal://127.0.0.1:%s/%s" % (port, path))
        xdo("key", "Return")
        # The field takes the next link once it has made a row of this one.
        wait_for(lambda: find(settings, "127.0.0.1:%s/%s" % (port, path), STATIC_TEXTS), 60)
    for path in ["team.ics", "privat.ics"]:
        if wait_for(lambda: find(settings, "127.0.0.1:%s/%s" % (port, path), STATIC_TEXTS), 60) is None:
            problem("%s: no row reads %r" % (view, "127.0.0.1:%s/%s" % (port, path)))
    said = wait_for(lambda: [n for n in nodes(settings) if shown(n) and n.getRole() in STATIC_TEXTS
                             and n.name.startswith("Dem Zertifikat des Servers wird nicht vertraut")], 60)
    if not said or len(said) != 2:
        problem("%s: the rows do not say the certificate is untrusted: %r" % (view, [describe(n) for n in said or []]))
    time.sleep(1.0)
    screenshot(os.path.join(shots, "atspi-settings-calendar-links.png"))
    # Read from the top, as the area's own check does.
    before = tree_reading(settings)
    xdo("click", "--repeat", "80", "4")
    at_rest(settings, before)
    check(settings, view, scroll=True)


def scroll_to(window, name, roles):
    """Wheels the window's pane down until the item named name is in sight; None when it never is."""
    extents = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo("mousemove", str(extents.x + int(extents.width * 0.7)), str(extents.y + extents.height // 2))
    for _ in range(40):
        node = find(window, name, roles)
        if node is not None:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if box.y + box.height < extents.y + extents.height - 60:
                return node
        xdo("click", "--repeat", "2", "5")
        time.sleep(0.3)
    return find(window, name, roles)


def keyboard(sheet_node, view, field_name):
    """The sheet's field named field_name holds the keyboard as the sheet opens (and a moment later)."""
    def named():
        return next((n for n in nodes(sheet_node) if n.getRole() in TEXT_INPUTS and n.name == field_name), None)
    # Once the field has the keyboard, a moment for anything that would take it away.
    if wait_for(lambda: (lambda n: n is not None and n.getState().contains(pyatspi.STATE_FOCUSED))(named()), 60):
        time.sleep(0.8)
    field = named()
    if field is None:
        problem("%s: no field %r" % (view, field_name))
    elif not field.getState().contains(pyatspi.STATE_FOCUSED):
        holders = [describe(n) for n in nodes(frame("veskara") or sheet_node) if n.getState().contains(pyatspi.STATE_FOCUSED)]
        problem("%s: the field %r does not have the keyboard (it is with %s)" % (view, field_name, holders or "nobody"))


def headings(root, view, titles):
    """Each of titles is read as a heading in view (Orca's H jumps to it), not as a plain text."""
    for title in titles:
        found = [n for n in nodes(root) if shown(n) and words(n.name) == title]
        if not any(n.getRole() == pyatspi.ROLE_HEADING for n in found):
            problem("%s: the title %r is no heading: %s" % (view, title, [describe(n) for n in found]))


def hidden_after_scrolling(root, hidden):
    """Of the items hidden at the top, those still hidden at each wheel step down the view."""
    extents = root.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo("mousemove", str(extents.x + int(extents.width * 0.7)), str(extents.y + extents.height // 2))
    left = Counter(hidden)
    # Two notches a step: a larger step can carry a row from below the view to above it unseen.
    for _ in range(40):
        if not left:
            break
        xdo("click", "--repeat", "2", "5")
        time.sleep(0.4)
        seen = Counter(describe(n) for n in nodes(root) if n is not root and shown(n))
        left = Counter({item: n - seen[item] for item, n in left.items() if n > seen[item]})
    # Back to the top for the next view.
    xdo("click", "--repeat", "80", "4")
    return list(left.elements())


def find(root, name, roles=None, prefix=False):
    try:
        for node in nodes(root):
            if roles is not None and node.getRole() not in roles:
                continue
            if node.name == name or (prefix and node.name.startswith(name)):
                if shown(node):
                    return node
    except GLib.GError:
        # An item went away during the walk (a list rebuilt, a panel retyped): not found this time.
        pass
    return None


def press(node):
    """Presses node as a screen reader does: by its accessible action, not by the pointer."""
    try:
        action = node.queryAction()
    except NotImplementedError:
        return False
    names = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(names):
        if name.lower() in ("press", "click", "activate", "toggle"):
            action.doAction(i)
            return True
    return False


def tree_reading(root):
    """What root shows, as a screen reader and a person meet it: each item's role, name and whether
    it is shown, and the texts the window draws; None while an item goes away during the walk."""
    try:
        root.clear_cache()
        tree = [(n.getRole(), words(n.name), shown(n)) for n in nodes(root)]
    except GLib.GError:
        return None
    try:
        drawn = shown_texts().get(root.name)
    except GLib.GError:
        drawn = None  # a run without the application's probe: the tree alone
    return tree, drawn


def at_rest(root, before=None, start=1.0):
    """Waits until root's reading differs from `before` (taken ahead of a press or key) and then
    reads alike twice in a row. A press that changes nothing read (a row already open) is taken
    as done once `start` seconds pass without a change; the rest is waited for up to the guard."""
    if before is not None:
        end = time.monotonic() + start
        while time.monotonic() < end:
            now = tree_reading(root)
            if now is not None and now != before:
                break
            time.sleep(0.1)
    last = tree_reading(root)
    def alike():
        nonlocal last
        time.sleep(0.3)
        now = tree_reading(root)
        same = now is not None and now == last
        last = now
        return same
    if not wait_for(alike, 120, 0):
        # A running clock never rests: the check's own readings judge it.
        print("note: %s still changing after two minutes" % describe(root), flush=True)


def press_named(root, name, view, roles=None, prefix=False, settle=1.0, seconds=60):
    """Presses the item named name once it is there; with `settle`, waits until what it changed
    is at rest (see at_rest) before the caller reads the window."""
    node = wait_for(lambda: find(root, name, roles, prefix), seconds)
    if node is None:
        problem("%s: no %r to press" % (view, name))
        return False
    before = tree_reading(root) if settle else None
    if not press(node):
        problem("%s: %s cannot be pressed" % (view, describe(node)))
        return False
    if settle:
        at_rest(root, before, settle)
    return True


def inside(window, node, view):
    """A pop-up lies wholly inside its window: cut at the edge, it hides what it says."""
    outer = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.x < outer.x or box.y < outer.y or box.x + box.width > outer.x + outer.width \
            or box.y + box.height > outer.y + outer.height:
        problem("%s: %s reaches past its window's edge (%d,%d %dx%d in %d,%d %dx%d)" % (
            view, describe(node), box.x, box.y, box.width, box.height, outer.x, outer.y, outer.width, outer.height))


def sheet(window, view, opened_name, shot=None, prefix=False, close=("key", "Escape")):
    """A sheet or pop-up just opened in window: read as a dialog by opened_name, its content read
    as the window's, and gone again after `close`."""
    found = wait_for(lambda: find(window, opened_name, SHEETS, prefix), 60)
    if found is None:
        names = [describe(n) for n in nodes(window) if n.getRole() in SHEETS and shown(n)]
        problem("%s: no dialog named %r (dialogs: %r)" % (view, opened_name, names))
    else:
        inside(window, found, view)
    check(window, view, popup=True)
    if shot:
        screenshot(os.path.join(shots_folder, shot))
    xdo(*close)
    if found is not None and wait_for(lambda: find(window, opened_name, SHEETS, prefix) is None, 60) is False:
        problem("%s: the dialog %r stays open after %s" % (view, opened_name, " ".join(close)))
    return found


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=False)


def xdo(*arguments):
    subprocess.run(["xdotool", *arguments], check=False, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def front(window_name):
    """Brings the X window titled window_name to the front and gives it the keyboard."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % window_name],
                         capture_output=True, text=True).stdout.split()
    if ids:
        xdo("windowactivate", "--sync", ids[0])
        # The keys that follow go to the window once the application has taken the activation.
        def active():
            matching = [f for f in frames() if re.fullmatch(window_name, f.name or "")]
            return not matching or any(f.getState().contains(pyatspi.STATE_ACTIVE) for f in matching)
        wait_for(active, 60)
    return bool(ids)


def status_item():
    """The status item's bus name and path, as the tray host registered them."""
    log = os.environ.get("VESKARA_TRAY_LOG", "")
    with open(log) as f:
        names = [line.split()[1] for line in f if line.startswith("registered ")]
    if not names:
        return None, None
    # The application's last start.
    service, _, path = names[-1].partition("/")
    return service, "/" + (path or "StatusNotifierItem")


def click_status_item(x=1240, y=8):
    """What the tray host does when the status item is clicked at (x, y)."""
    service, path = status_item()
    if service is None:
        problem("no status item registered")
        return
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync(service, path, "org.kde.StatusNotifierItem", "Activate",
                  GLib.Variant("(ii)", (x, y)), None, Gio.DBusCallFlags.NONE, 5000, None)


PANEL_TITLE = "veskara im Statusbereich"


def panel():
    """The status item's panel while it is open."""
    return next((f for f in frames() if f.name == PANEL_TITLE and shown(f)), None)


ATTACH_TITLE = "Folien, PDFs, Dokumente, Tabellen oder Bilder zum Meeting wählen (bis 100 MB je Datei)"


def chooser_folders(main):
    """Ctrl+O and a meeting's "Datei anhängen" open their file panels in the Documents folder,
    else the home folder (a fresh home has no Documents), never where the application started."""
    front("veskara")
    xdo("key", "ctrl+o")
    panel_folder("import panel", "Audio- oder Videodatei eines Meetings wählen", "atspi-import-panel.png")
    if press_named(main, "Planung", "attachment panel", {pyatspi.ROLE_LIST_ITEM}, prefix=True) and \
            press_named(main, "Datei anhängen", "attachment panel", settle=0.5):
        panel_folder("attachment panel", ATTACH_TITLE, "atspi-attach-panel.png")


def panel_folder(view, title, shot):
    panel_frame = wait_for(lambda: frame(title), 60)
    if panel_frame is None:
        problem("%s: no file panel %r" % (view, title))
        return
    home = os.path.realpath(os.environ["HOME"])
    wanted = {home, os.path.join(home, "Documents")}
    seen = []
    def folder_shown():
        seen.clear()
        for node in nodes(panel_frame):
            if node.getRole() == pyatspi.ROLE_COMBO_BOX and shown(node):
                for text in readings(node) + [r for c in range(node.childCount) if node.getChildAtIndex(c)
                                               for r in readings(node.getChildAtIndex(c))]:
                    seen.append(text)
        return any(os.path.realpath(t) in wanted for t in seen if t.startswith("/"))
    if not wait_for(folder_shown, 60):
        problem("%s: the panel opens in %r, not in %r" % (view, seen, sorted(wanted)))
    screenshot(os.path.join(shots_folder, shot))
    xdo("key", "Escape")
    if not wait_for(lambda: (lambda f: f is None or not shown(f))(frame(title)), 60):
        problem("%s: Escape left the panel open" % view)


def named_sheets(main, appearance):
    """A new area and, from the area's menu, a new project, as a user makes them: clicked open,
    the name typed straight away into the sheet's field, Return to save."""
    view = "sidebar, new area and project"
    add = find(main, "Bereich anlegen, z. B. „Kunden“ oder „Privat“", {pyatspi.ROLE_PUSH_BUTTON})
    if add is None:
        problem("%s: no button to add an area" % view)
        return
    click_node(add)
    for title, name, opener in [("Neuer Bereich", "Kunden", None), ("Neues Projekt", "Angebote", "Kunden")]:
        if opener is not None:
            row = wait_for(lambda: find(main, opener, {pyatspi.ROLE_LIST_ITEM}), 60)
            if row is None:
                problem("%s: no row %r to open the menu on" % (view, opener))
                return
            extents = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            xdo("mousemove", str(extents.x + extents.width // 2), str(extents.y + extents.height // 2))
            xdo("click", "3")
            item = wait_for(lambda: find(main, "Projekt hinzufügen", {pyatspi.ROLE_MENU_ITEM}), 60)
            if item is None:
                problem("%s: the area's menu offers no \"Projekt hinzufügen\"" % view)
                return
            click_node(item)
        dialog = wait_for(lambda: find(main, title, SHEETS), 60)
        if dialog is None:
            problem("%s: no dialog %r" % (view, title))
            return
        keyboard(dialog, "%s, %s" % (view, title), "Name")
        screenshot(os.path.join(shots_folder, "atspi-%s-%s.png" % (title.lower().replace(" ", "-"), appearance)))
        xdo("type", "--delay", "30", name)
        xdo("key", "Return")
        if wait_for(lambda: find(main, name, {pyatspi.ROLE_LIST_ITEM}), 60) is None:
            problem("%s: typing %r and Return in %r made no row" % (view, name, title))
            xdo("key", "Escape")
            return


def empty_library(shots, appearance):
    """A library without meetings, in the smallest window (960 x 568): the sidebar's hint is read
    with the list, before the foot's "Anmelden", as it stands above it, and covers no other text."""
    main = wait_for(lambda: frame("veskara"), 60)
    if main is None:
        problem("no main window in the accessibility tree")
        return
    front("veskara")
    xdo("getactivewindow", "windowsize", "--sync", "960", "568")
    wait_for(lambda: main.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width == 960, 60)
    at_rest(main)
    hint = wait_for(lambda: find(main, "Deine Meetings erscheinen hier."), 60)
    if hint is None:
        problem("empty library: the hint is not read")
    check(main, "main window, empty library")
    walked = [n for n in nodes(main) if shown(n)]
    names = [words(n.name) for n in walked]
    if "Deine Meetings erscheinen hier." in names and "Anmelden" in names and \
            names.index("Deine Meetings erscheinen hier.") > names.index("Anmelden"):
        problem("empty library: the hint is read after \"Anmelden\"")
    # Drawn over nothing: the hint's rectangle meets no other text's of the sidebar.
    if hint is not None:
        box = hint.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for node in walked:
            if node == hint or node.getRole() not in STATIC_TEXTS | {pyatspi.ROLE_HEADING, pyatspi.ROLE_PUSH_BUTTON}:
                continue
            other = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if min(box.x + box.width, other.x + other.width) > max(box.x, other.x) and \
                    min(box.y + box.height, other.y + other.height) > max(box.y, other.y):
                problem("empty library: the hint is drawn over %s" % describe(node))
    screenshot(os.path.join(shots, "atspi-empty-%s.png" % appearance))


def share(shots, appearance):
    """A stored meeting's "Teilen" menu with a delivery target switched on: it offers the
    integrations, readable and named."""
    main = wait_for(lambda: frame("veskara"), 60)
    if main is None:
        problem("no main window in the accessibility tree")
        return
    if not press_named(main, "Planung", "sidebar", {pyatspi.ROLE_LIST_ITEM}, prefix=True):
        return
    if press_named(main, "Teilen", "meeting page"):
        if wait_for(lambda: find(main, "An Integrationen senden"), 60) is None:
            problem("share menu: no \"An Integrationen senden\" with a target switched on")
        check(main, "meeting page, menu Teilen with a delivery target")
        screenshot(os.path.join(shots, "atspi-share-%s.png" % appearance))
        xdo("key", "Escape")


shots_folder = "."


def pages(shots, appearance):
    """The main window: each page of the sidebar, a person's page, the history, a stored meeting
    with its tabs, menus and quality sheet, the trash with its question, a conversation on the
    questions page."""
    global shots_folder
    shots_folder = shots
    main = wait_for(lambda: frame("veskara"), 60)
    if main is None:
        problem("no main window in the accessibility tree")
        return
    check(main, "main window")
    # The window opens without a field holding the keyboard (typing goes nowhere unasked).
    for node in nodes(main):
        if node.getRole() in TEXT_INPUTS and node.getState().contains(pyatspi.STATE_FOCUSED):
            problem("main window: %s holds the keyboard at open" % describe(node))
    # The menu bar's titles are menu items of the bar, not bars of their own.
    for title in MENUS:
        node = find(main, title)
        if node is None or node.getRole() != pyatspi.ROLE_MENU_ITEM:
            problem("menu bar: %r is no menu item: %s" % (title, node and describe(node)))
    # The sidebar's navigation rows are there, as list items a screen reader can press.
    for page in SIDEBAR_PAGES:
        if find(main, page, {pyatspi.ROLE_LIST_ITEM}) is None:
            problem("sidebar: no navigation row %r" % page)
    for page in SIDEBAR_PAGES:
        if press_named(main, page, "sidebar", {pyatspi.ROLE_LIST_ITEM}):
            check(main, "page " + page)
            if page == "Aufgaben":
                headings(main, "page " + page, ["Aufgaben"])
            screenshot(os.path.join(shots, "atspi-page-%s-%s.png" % (page.lower().replace(" ", "-"), appearance)))
    # A person's page, from the people page's first row.
    if press_named(main, "Personen", "sidebar", {pyatspi.ROLE_LIST_ITEM}):
        people = [n for n in nodes(main) if n.getRole() == pyatspi.ROLE_LIST_ITEM and shown(n)
                  and n.name not in SIDEBAR_PAGES and not n.name.startswith("Planung")]
        if not people:
            problem("people page: no person's row")
        elif press(people[0]):
            wait_for(lambda: find(main, "Bearbeiten", {pyatspi.ROLE_PUSH_BUTTON}), 60)
            check(main, "person page %s" % people[0].name)
            screenshot(os.path.join(shots, "atspi-person-%s.png" % appearance))
            edit = wait_for(lambda: find(main, "Bearbeiten", {pyatspi.ROLE_PUSH_BUTTON}), 60)
            if edit is None:
                problem("person page: no \"Bearbeiten\"")
            else:
                # Clicked, as a user does: the sheet takes the keyboard from the pointer's press.
                click_node(edit)
                editor = wait_for(lambda: find(main, "Kontakt bearbeiten", SHEETS), 60)
                if editor is not None:
                    keyboard(editor, "person page, contact editor", "Name")
                sheet(main, "person page, contact editor", "Kontakt bearbeiten", "atspi-contact-%s.png" % appearance)
    # The history page through the meetings heading's "Alle".
    if press_named(main, "Alle", "sidebar", {pyatspi.ROLE_PUSH_BUTTON}):
        check(main, "page Historie")
        headings(main, "page Historie", ["Historie"])
        screenshot(os.path.join(shots, "atspi-page-historie-%s.png" % appearance))
    # A stored meeting, each of its document tabs, its transcript and the menus it opens.
    if press_named(main, "Planung", "sidebar", {pyatspi.ROLE_LIST_ITEM}, prefix=True):
        check(main, "meeting page")
        screenshot(os.path.join(shots, "atspi-meeting-%s.png" % appearance))
        # Its pop-overs: adding a participant, a task's due date (its button names the task).
        for opener, opened, prefix in [("Person hinzufügen", "Teilnehmende hinzufügen", False),
                                       ("Frist setzen: ", "Frist setzen", True)]:
            if press_named(main, opener, "meeting page", {pyatspi.ROLE_PUSH_BUTTON}, prefix=prefix):
                sheet(main, "meeting page, " + opened, opened,
                      "atspi-%s-%s.png" % (opened.lower().replace(" ", "-"), appearance))
        for tab in ["Notizen", "Fragen", "Zusammenfassung"]:
            if press_named(main, tab, "meeting page", {pyatspi.ROLE_PAGE_TAB}):
                check(main, "meeting page, tab " + tab)
        if press_named(main, "Transkript", "meeting page"):
            check(main, "meeting page with its transcript")
            screenshot(os.path.join(shots, "atspi-transcript-%s.png" % appearance))
            speaker_picker(main, appearance)
        for menu in ["Mehr", "Teilen"]:
            if press_named(main, menu, "meeting page"):
                check(main, "meeting page, menu " + menu)
                before = tree_reading(main)
                xdo("key", "Escape")
                at_rest(main, before)
        quality(main, shots, appearance)
    trash(main, shots, appearance)
    chat(main, shots, appearance)
    sidebar_search(main, shots, appearance)
    # Last, as it adds an area to the library the next views start from.
    if appearance == "dark":
        named_sheets(main, appearance)
    if appearance == "light":
        chooser_folders(main)


def sidebar_search(main, shots, appearance):
    """The sidebar's search typed into, as a user does: the person, the task and the meeting it
    finds are read under their groups, and the rows the list keeps aside are out of the tree."""
    field = wait_for(lambda: next((n for n in nodes(main) if n.getRole() in TEXT_INPUTS and shown(n)
                                   and n.name == "Suchen"), None), 60)
    if field is None:
        problem("sidebar: no search field named 'Suchen'")
        return
    box = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2))
    xdo("click", "1")
    if not wait_for(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 60):
        problem("sidebar: the search field does not take the keyboard when clicked")
        return
    xdo("type", "--delay", "80", "Anna")
    # The task naming Anna comes with the meeting's hits, after the search's pause.
    def task_hit():
        try:
            return next((n for n in nodes(main) if "schickt das Angebot" in n.name and shown(n)), None)
        except GLib.GError:
            return None  # a row went away during the walk
    if wait_for(task_hit, 60) is None:
        problem("sidebar search: the task found for 'Anna' is not in the tree")
    check(main, "sidebar search")
    screenshot(os.path.join(shots, "atspi-search-%s.png" % appearance))
    xdo("key", "Escape")
    if wait_for(lambda: task_hit() is None, 60) is False:
        problem("sidebar search: the hits stay after Escape")
    check(main, "sidebar after the search")


def speaker_picker(main, appearance):
    """The transcript's first speaker chip opens its picker, a dialog named by the speaker."""
    view = "meeting page, speaker picker"
    chips = [n for n in nodes(main) if n.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PUSH_BUTTON_MENU)
             and shown(n) and n.description == "Person zuordnen"]
    if not chips:
        problem("%s: no speaker chip" % view)
        return
    speaker = re.sub(r" \(\d+\)$", "", chips[0].name)
    if not press(chips[0]):
        problem("%s: %s cannot be pressed" % (view, describe(chips[0])))
        return
    # Named by the question it asks, and its search field has the keyboard.
    picker = wait_for(lambda: find(main, "Wer ist %s?" % speaker, SHEETS), 60)
    if picker is not None and not wait_for(lambda: any(n.getRole() in TEXT_INPUTS
                                                       and n.getState().contains(pyatspi.STATE_FOCUSED)
                                                       for n in nodes(picker)), 60):
        problem("%s: no field of the picker has the keyboard" % view)
    sheet(main, view, "Wer ist %s?" % speaker, "atspi-speaker-picker-%s.png" % appearance)


def quality(main, shots, appearance):
    """The stored meeting's "Qualität" sheet, from "Mehr": its figures read with the sheet."""
    view = "quality sheet"
    if not press_named(main, "Mehr", view):
        return
    if not press_named(main, "Qualität …", view, {pyatspi.ROLE_MENU_ITEM}, settle=0):
        xdo("key", "Escape")
        return
    if wait_for(lambda: find(main, "Kennzahlen kopieren"), 60) is None:
        problem("%s: the sheet did not open" % view)
        return
    if find(main, "Qualität", {pyatspi.ROLE_DIALOG}) is None:
        problem("%s: not read as a dialog named \"Qualität\"" % view)
    check(main, view, scroll=True)
    screenshot(os.path.join(shots, "atspi-quality-%s.png" % appearance))
    press_named(main, "Fertig", view, {pyatspi.ROLE_PUSH_BUTTON}, settle=0)
    if wait_for(lambda: find(main, "Kennzahlen kopieren") is None, 60) is False:
        problem("%s: \"Fertig\" left the sheet open" % view)


def trash(main, shots, appearance):
    """The trash, from the sidebar's "Papierkorb (1)": its meeting with both of its buttons, and
    the question before emptying it, which "Abbrechen" answers without emptying."""
    view = "page Papierkorb"
    if not press_named(main, "Papierkorb (", view, {pyatspi.ROLE_PUSH_BUTTON}, prefix=True):
        return
    if wait_for(lambda: find(main, TRASHED), 60) is None:
        problem("%s: the trashed meeting %r is not read" % (view, TRASHED))
    # Each button names the meeting it acts on.
    for name in ["Wiederherstellen: " + TRASHED, "Endgültig löschen: " + TRASHED]:
        if find(main, name, {pyatspi.ROLE_PUSH_BUTTON}) is None:
            problem("%s: no button %r" % (view, name))
    check(main, view)
    headings(main, view, ["Papierkorb"])
    screenshot(os.path.join(shots, "atspi-trash-%s.png" % appearance))
    if not press_named(main, "Papierkorb leeren", view, {pyatspi.ROLE_PUSH_BUTTON}):
        return
    question = wait_for(lambda: find(main, "Papierkorb leeren?", {pyatspi.ROLE_DIALOG}), 60)
    if question is None:
        problem("%s: no dialog named \"Papierkorb leeren?\"" % view)
    check(main, view + ", question before emptying", popup=True)
    screenshot(os.path.join(shots, "atspi-trash-question-%s.png" % appearance))
    press_named(main, "Abbrechen", view, {pyatspi.ROLE_PUSH_BUTTON})
    if wait_for(lambda: find(main, "Papierkorb leeren?", {pyatspi.ROLE_DIALOG}) is None, 60) is False:
        problem("%s: \"Abbrechen\" left the question open" % view)
    if find(main, TRASHED) is None:
        problem("%s: \"Abbrechen\" emptied the trash" % view)


def chat(main, shots, appearance):
    """The questions page beyond its start: an example asked gets its answer read, here, without
    a key or an account, the reason there is none."""
    view = "page Fragen"
    if not press_named(main, "Fragen", view, {pyatspi.ROLE_LIST_ITEM}):
        return
    examples = [n for n in nodes(main) if n.getRole() == pyatspi.ROLE_LINK and shown(n)]
    if not examples:
        problem("%s: no example question to ask" % view)
        return
    asked = examples[0].name
    if not press(examples[0]):
        problem("%s: the example %r cannot be pressed" % (view, asked))
        return
    if wait_for(lambda: find(main, CHAT_NEEDS_KEY, prefix=True), 60) is None:
        problem("%s: asking %r is answered by nothing read" % (view, asked))
    check(main, view + " after a question")
    screenshot(os.path.join(shots, "atspi-chat-%s.png" % appearance))


def open_settings():
    """The settings window opened from the main window by its shortcut, or None."""
    front("veskara")
    xdo("key", "ctrl+comma")
    return wait_for(lambda: frame("Einstellungen"), 60)


def answered(shots, appearance, said):
    """The questions page with an answer: an AI key given in the settings, an example asked, the
    answer (scripted on the stand-in service as `said`) read with its source."""
    view = "page Fragen with an answer"
    main = main_window()
    if main is None:
        problem("no main window in the accessibility tree")
        return
    settings = open_settings()
    if settings is None:
        problem("%s: no settings window" % view)
        return
    press_named(settings, "KI", view, {pyatspi.ROLE_LIST_ITEM})
    if password_field(settings) is None:
        press_named(settings, "Erweitert", view, {pyatspi.ROLE_PUSH_BUTTON})
    # No field to type into: the key given in an earlier run is kept (the answer tells).
    key = wait_for(lambda: password_field(settings), 60)
    if key is not None:
        click_field(key, view)
        xdo("type", "--delay", "10", "sk-or-test")
        xdo("key", "Return")
        time.sleep(0.8)
    xdo("key", "ctrl+w")
    front("veskara")
    if not press_named(main, "Fragen", view, {pyatspi.ROLE_LIST_ITEM}):
        return
    examples = [n for n in nodes(main) if n.getRole() == pyatspi.ROLE_LINK and shown(n)]
    if not examples or not press(examples[0]):
        problem("%s: no example question to ask" % view)
        return
    first = said.split(" [")[0]
    if wait_for(lambda: find(main, first, None, prefix=True), 60) is None:
        problem("%s: the answer %r is not read" % (view, first))
    # The citation becomes the meeting's date and the moment, read with the answer.
    elif wait_for(lambda: next((n for n in nodes(main) if n.name.startswith(first) and "0:03" in n.name), None), 60) is None:
        problem("%s: the answer's source is not read: %r" % (view, find(main, first, None, prefix=True).name))
    check(main, view)
    screenshot(os.path.join(shots, "atspi-chat-answer-%s.png" % appearance))


def settings_window(shots):
    """The settings window, each of its areas with its pop-ups, then the status item's panel."""
    global shots_folder
    shots_folder = shots
    if main_window() is None:
        problem("no main window in the accessibility tree")
        return
    # The settings window, each of its areas.
    settings = open_settings()
    if settings is None:
        problem("no settings window in the accessibility tree")
    else:
        check(settings, "settings")
        areas = [n.name for n in nodes(settings) if n.getRole() == pyatspi.ROLE_LIST_ITEM and shown(n)]
        if len(areas) < 5:
            problem("settings: the areas are not in the tree: %r" % areas)
        for area in areas:
            if press_named(settings, area, "settings", {pyatspi.ROLE_LIST_ITEM}):
                check(settings, "settings, area " + area, scroll=True)
                headings(settings, "settings, area " + area, [area])
                screenshot(os.path.join(shots, "atspi-settings-%s.png" % area.lower()))
                popups(settings, "settings, area " + area)
                if area == "Konto":
                    sign_in(settings)
                if area == "KI":
                    key_field(settings)
                    if press_named(settings, "Ändern …", "settings, area KI", {pyatspi.ROLE_PUSH_BUTTON}):
                        sheet(settings, "settings, model picker", "Modell wählen", "atspi-model-picker.png")
                if area == "Vorlagen" and press_named(settings, "Neues Template", "settings, area Vorlagen"):
                    sheet(settings, "settings, template editor", "Neues Template", "atspi-template.png")
                if find(settings, "Notion verbinden", {pyatspi.ROLE_PUSH_BUTTON}) is not None:
                    delivery_target(settings)
                if area == "Integrationen":
                    calendar_links(settings, shots)
        screenshot(os.path.join(shots, "atspi-settings.png"))
        xdo("key", "ctrl+w")
    # The status item's panel.
    click_status_item()
    opened = wait_for(panel, 60)
    if opened is None:
        problem("the status item's panel is not in the tree")
    else:
        check(opened, "status item's panel")
        for name in ["Aufnahme starten", "Einstellungen …", "Beenden"]:
            if find(opened, name) is None:
                problem("status item's panel: no %r" % name)
        screenshot(os.path.join(shots, "atspi-panel.png"))
        xdo("key", "Escape")
    closed_windows("status item's panel closed")


def transcript_rows(main):
    """The live transcript's rows as read: final lines carry their time ("Gegenseite 00:04: …"),
    the words not yet final none."""
    listing = find(main, "Live-Transkript", {pyatspi.ROLE_LIST})
    if listing is None:
        return None, []
    rows = [n.name for n in nodes(listing) if n.getRole() == pyatspi.ROLE_LIST_ITEM]
    return listing, rows


def final_words(row):
    """The words of a final row, or None for a row not yet final."""
    match = re.match(r"^.+ \d\d:\d\d(:\d\d)?: (.*)$", row)
    return match.group(2) if match else None


def live(shots):
    """The live page while recording English speech (PocketSphinx): the transcript is a list of
    rows named by speaker and words, the newest final line is followed by a static text that
    changes with each final line only; after the stop, "Meeting beendet" and "Fortsetzen"."""
    main = main_window()
    if main is None:
        problem("no main window in the accessibility tree")
        return
    if not press_named(main, "Neues Meeting", "sidebar", {pyatspi.ROLE_LIST_ITEM}):
        return
    if not press_named(main, "Aufnahme starten", "live page", settle=0):
        return
    finals = wait_for(lambda: [w for w in map(final_words, transcript_rows(main)[1]) if w], 60, 1.0)
    if not finals:
        problem("live page: no final line in the transcript's list: %r" % (transcript_rows(main)[1],))
    else:
        # The newest line as followed: always the last final row's words, never words not yet
        # final, across several changes of the transcript.
        heard = set()
        end = time.monotonic() + 12
        while time.monotonic() < end:
            # Rows read before and after the line: a final line may come in between, and the
            # list then shows only the rows now in sight.
            rows = [w for w in map(final_words, transcript_rows(main)[1]) if w]
            newest = find(main, "Neueste Zeile: ", STATIC_TEXTS, prefix=True)
            rows += [w for w in map(final_words, transcript_rows(main)[1]) if w]
            if newest is None:
                problem("live page: the newest line is not followed")
                break
            said = newest.name.split(": ", 2)[-1]
            # The line's text follows the model at once, the list's row comes with the next frame:
            # on a busy machine the row may still be on its way.
            if said not in rows:
                rows = wait_for(lambda: (lambda now: now if said in now else None)(
                    [w for w in map(final_words, transcript_rows(main)[1]) if w]), 60) or rows
            if said not in rows:
                problem("live page: the newest line %r is no final row of %r" % (newest.name, rows))
                break
            heard.add(said)
            time.sleep(0.5)
        # Lines keep arriving while the walk reads the list: under load a row can change as it is
        # read, in more than one reading.
        check(main, "live page while recording", readings=4)
        screenshot(os.path.join(shots, "atspi-live.png"))
    if press_named(main, "Stopp", "live page", {pyatspi.ROLE_PUSH_BUTTON}, prefix=True, settle=0):
        for name in ["Meeting beendet", "Fortsetzen"]:
            if wait_for(lambda: find(main, name), 60) is None:
                problem("live page after the stop: no %r" % name)
        check(main, "live page after the stop")
        screenshot(os.path.join(shots, "atspi-live-stopped.png"))


def click_node(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo("mousemove", str(extents.x + extents.width // 2), str(extents.y + extents.height // 2))
    xdo("click", "1")


def click_field(node, view):
    """Clicks a text field and waits until it has the keyboard, so that what is typed lands there."""
    click_node(node)
    if not wait_for(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), 60):
        problem("%s: %s does not take the keyboard when clicked" % (view, describe(node)))


def typed(field, count):
    """Waits until field holds count characters (what xdotool typed has arrived), then its text."""
    text = field.queryText()
    wait_for(lambda: text.characterCount >= count, 60)
    return text.getText(0, text.characterCount)


def sign_in(settings):
    """The sign-in sheet, named, and its answer once a code is asked for (without a server to
    reach here, an error line such as "Keine Internetverbindung."), read with the sheet."""
    if not press_named(settings, "Anmelden", "settings, area Konto", {pyatspi.ROLE_PUSH_BUTTON}, settle=0):
        return
    sheet = wait_for(lambda: find(settings, "Anmelden", {pyatspi.ROLE_DIALOG}), 60)
    if sheet is None:
        problem("sign-in sheet: no dialog named \"Anmelden\"")
        return
    before = {n.name for n in nodes(sheet) if n.getRole() in STATIC_TEXTS}
    address = find(sheet, "E-Mail-Adresse", TEXT_INPUTS)
    if address is not None:
        click_field(address, "sign-in sheet")
        xdo("type", "--delay", "20", "ada@example.org")
        typed(address, len("ada@example.org"))
        press_named(sheet, "Code senden", "sign-in sheet", settle=0)
    answer = wait_for(lambda: [n.name for n in nodes(sheet) if n.getRole() in STATIC_TEXTS and n.name not in before], 60)
    if not answer:
        problem("sign-in sheet: no answer read after asking for a code")
    check(settings, "sign-in sheet after asking for a code %r" % answer, popup=True)
    screenshot(os.path.join(shots_folder, "atspi-sign-in.png"))
    xdo("key", "Escape")
    if wait_for(lambda: find(settings, "Anmelden", {pyatspi.ROLE_DIALOG}) is None, 60) is False:
        problem("sign-in sheet: Escape left it open")


def password_field(window):
    """The password field window shows, if any."""
    return next((n for n in nodes(window) if n.getRole() == pyatspi.ROLE_PASSWORD_TEXT and shown(n)), None)


def key_field(settings):
    """The AI key's field under "Erweitert": named by its provider, and what is pasted into it is
    read as the bullets on screen, never as the key."""
    view = "settings, area KI, key field"
    if password_field(settings) is None:
        press_named(settings, "Erweitert", view, {pyatspi.ROLE_PUSH_BUTTON})
    field = password_field(settings)
    if field is None:
        problem("%s: no password field" % view)
        return
    if field.name != "API-Key für OpenRouter":
        problem("%s: named %r" % (view, field.name))
    click_field(field, view)
    xdo("type", "--delay", "10", "sk-or-probe")
    read = typed(field, len("sk-or-probe"))
    if "probe" in read or "sk-" in read:
        problem("%s: the pasted key is read out: %r" % (view, read))
    xdo("key", "ctrl+a", "BackSpace")


def delivery_target(settings):
    """A new Notion target from "Notion verbinden": a dialog named "Ziel hinzufügen" whose token
    field is named and reads as bullets what is typed into it."""
    view = "settings, delivery target sheet"
    if not press_named(settings, "Notion verbinden", view, {pyatspi.ROLE_PUSH_BUTTON}, settle=0):
        return
    token = wait_for(lambda: password_field(settings), 60)
    if token is None:
        problem("%s: no token field" % view)
    else:
        if token.name != "Integrations-Token":
            problem("%s: the token field is named %r" % (view, token.name))
        click_field(token, view)
        xdo("type", "--delay", "10", "secret_probe")
        if "probe" in typed(token, len("secret_probe")):
            problem("%s: the typed token is read out" % view)
    sheet(settings, view, "Ziel hinzufügen", "atspi-delivery-target.png")


def popups(window, view):
    """The area's pop-ups as the pointer opens them: each shown combo box's choices and the
    "Ziel hinzufügen" menu, their items named, as menu items."""
    def choices():
        return len([n for n in nodes(window) if n.getRole() in CHOICES and shown(n)])
    boxes = [n for n in nodes(window) if n.getRole() == pyatspi.ROLE_COMBO_BOX and shown(n)]
    for box in boxes[:2]:
        before = choices()
        click_node(box)
        if not wait_for(lambda: choices() > before, 60):
            problem("%s: the pop-up of %s shows no choices" % (view, describe(box)))
        check(window, "%s, pop-up of %r" % (view, box.name), popup=True)
        xdo("key", "Escape")
        wait_for(lambda: choices() <= before, 60)
    target = find(window, "Ziel hinzufügen", {pyatspi.ROLE_PUSH_BUTTON})
    if target is not None:
        def items():
            return [n for n in nodes(window) if n.getRole() == pyatspi.ROLE_MENU_ITEM and shown(n)]
        click_node(target)
        if not wait_for(items, 60):
            problem("%s: the menu \"Ziel hinzufügen\" shows no items" % view)
        check(window, "%s, menu \"Ziel hinzufügen\"" % view, popup=True)
        xdo("key", "Escape")
        wait_for(lambda: not items(), 60)


LOCK_TITLE = "veskara_ ist gesperrt"
FILE_CHOOSER = "Audio- oder Videodatei eines Meetings wählen"


class ScreenSaver:
    """The desktop's screen saver on the session bus: it starts, and the app lock closes at once."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "RequestName", GLib.Variant("(su)", ("org.freedesktop.ScreenSaver", 4)),
                           None, Gio.DBusCallFlags.NONE, 5000, None)

    def start(self):
        self.bus.emit_signal(None, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                             "ActiveChanged", GLib.Variant("(b)", (True,)))
        self.bus.flush_sync(None)


def library_dump(library):
    """The library's content as SQLite's own shell writes it."""
    return subprocess.run(["sqlite3", library, ".dump"], capture_output=True, text=True, check=True).stdout


def main_window():
    return wait_for(lambda: frame("veskara"), 60)


def locked(window):
    """The window shows the lock screen alone: its title is there, nothing of the covered content."""
    return (window is not None and find(window, LOCK_TITLE) is not None
            and find(window, "Neues Meeting", {pyatspi.ROLE_LIST_ITEM}) is None)


def anything_of(names):
    """The first of names that any window of the application shows."""
    for f in frames():
        for name in names:
            if find(f, name) is not None:
                return name
    return None


REFUSED = "Entsperren hat nicht geklappt. Versuch es noch einmal."


def type_password(password, view):
    """Types the password into the lock screen's prompt and presses Return, as the user does."""
    main = main_window()
    front("veskara")
    field = lambda: password_field(main_window())
    if field() is None:
        press_named(main, "Entsperren", view)
    if wait_for(field, 60) is None:
        problem("%s: no password prompt" % view)
        return False
    prompt = field()
    if prompt.name != "Passwort":
        problem("%s: the password field is named %r" % (view, prompt.name))
    front("veskara")
    xdo("type", "--delay", "20", password)
    # What is typed is read as the bullets on screen, never as the password.
    read = typed(prompt, len(password))
    text = prompt.queryText()
    if text.characterCount != len(password) or any(c in read for c in password):
        problem("%s: the typed password is read as %r" % (view, read))
    xdo("key", "Return")
    return True


def refuse(password, view, shot):
    """A wrong password keeps the lock closed and the lock screen says so."""
    if not type_password(password + "-falsch", view):
        return False
    if not wait_for(lambda: find(main_window(), REFUSED), 60):
        problem("%s: a wrong password gave no message" % view)
        return False
    if not locked(main_window()):
        problem("%s: a wrong password opened the lock" % view)
        return False
    screenshot(shot)
    return True


def unlock_by_keyboard(password, view):
    """After a refusal the lock screen keeps the keyboard: Return asks again, the field that comes
    has the keyboard, and the password typed there with Return opens the lock; no click."""
    main = main_window()
    front("veskara")
    button = wait_for(lambda: find(main, "Entsperren", {pyatspi.ROLE_PUSH_BUTTON}), 60)
    if button is None:
        problem("%s: no \"Entsperren\" after the refusal" % view)
        return False
    # Enabled again once the refusal's delay has passed.
    wait_for(lambda: button.getState().contains(pyatspi.STATE_ENABLED), 60)
    time.sleep(0.5)
    xdo("key", "Return")
    field = wait_for(lambda: password_field(main_window()), 60)
    if field is None:
        problem("%s: Return brought no password prompt" % view)
        return False
    if not wait_for(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 60):
        problem("%s: the password prompt does not have the keyboard" % view)
    xdo("type", "--delay", "20", password)
    xdo("key", "Return")
    if not wait_for(lambda: find(main_window(), "Neues Meeting", {pyatspi.ROLE_LIST_ITEM}), 60):
        problem("%s: the password typed after Return did not open the lock" % view)
        return False
    return True


def unlock(password, view):
    if not type_password(password, view):
        return False
    if not wait_for(lambda: find(main_window(), "Neues Meeting", {pyatspi.ROLE_LIST_ITEM}), 60):
        problem("%s: the password did not open the lock" % view)
        return False
    return True


def engage(saver, view):
    saver.start()
    if not wait_for(lambda: locked(main_window()), 60):
        problem("%s: the screen saver did not close the lock" % view)
        return False
    return True


def lock(library, password, shots):
    saver = ScreenSaver()
    main = main_window()
    if main is None:
        problem("no main window in the accessibility tree")
        return
    # Launched with the lock on: nothing but the lock screen is read out.
    if not wait_for(lambda: locked(main_window()), 60):
        problem("launch: the main window is not locked")
    check(main_window(), "locked main window")
    screenshot(os.path.join(shots, "atspi-locked-light.png"))
    if not refuse(password, "launch", os.path.join(shots, "atspi-refused-light.png")):
        return
    if not unlock_by_keyboard(password, "launch, after a wrong password"):
        return
    before = library_dump(library)

    # A pop-up open when the lock closes: the speaker picker, which searches contacts and marks a
    # speaker unknown.
    main = main_window()
    press_named(main, "Planung", "lock", {pyatspi.ROLE_LIST_ITEM}, prefix=True)
    press_named(main, "Transkript", "lock")
    press_named(main, "Sprecher A", "lock", prefix=True)
    if wait_for(lambda: find(main_window(), "Unbekannt lassen"), 60) is None:
        problem("lock: the speaker picker did not open")
    if engage(saver, "picker"):
        check(main_window(), "locked with the picker open before")
        shown = anything_of(["Unbekannt lassen", "Name suchen oder neu anlegen"])
        if shown:
            problem("locked: the speaker picker stays open (%r)" % shown)
        # The main window's menu commands, and what a shortcut in the page would do.
        front("veskara")
        for keys in ["ctrl+o", "ctrl+comma", "Delete"]:
            xdo("key", keys)
            time.sleep(1.5)
        if frame(FILE_CHOOSER) is not None or front(FILE_CHOOSER):
            problem("locked: Ctrl+O opened the file chooser")
            xdo("key", "Escape")
        if front("Einstellungen"):
            problem("locked: Ctrl+, opened the settings")
        if library_dump(library) != before:
            problem("locked: the library changed")
        if not unlock(password, "picker"):
            return
        if anything_of(["Unbekannt lassen"]):
            problem("unlocked: the speaker picker came back")

    # A menu open when the lock closes: "Mehr" with "In den Papierkorb".
    main = main_window()
    press_named(main, "Mehr", "lock")
    if wait_for(lambda: find(main_window(), "In den Papierkorb", {pyatspi.ROLE_MENU_ITEM}), 60) is None:
        problem("lock: the menu did not open")
    if engage(saver, "menu"):
        shown = anything_of(["In den Papierkorb", "Fortsetzen"])
        if shown:
            problem("locked: the menu stays open (%r)" % shown)
        # Return would choose the menu's first item, were the menu there.
        front("veskara")
        xdo("key", "Down")
        xdo("key", "Return")
        time.sleep(1)
        if library_dump(library) != before:
            problem("locked: the library changed")

        # The status item's panel under the lock: the small lock screen alone.
        xdo("mousemove", "1240", "8")
        click_status_item()
        opened = wait_for(panel, 60)
        if opened is None:
            problem("locked: the status item's panel did not open")
        else:
            check(opened, "locked status item's panel")
            if find(opened, LOCK_TITLE) is None or find(opened, "Aufnahme starten") is not None:
                problem("locked: the status item's panel is not covered")
            screenshot(os.path.join(shots, "atspi-panel-locked-light.png"))
            xdo("key", "Escape")
            if wait_for(lambda: panel() is None, 60) is None:
                problem("locked: Escape did not close the status item's panel")
        if not unlock(password, "menu"):
            return
        if anything_of(["In den Papierkorb"]):
            problem("unlocked: the menu came back")

    # Once open, the same keys act: the check could see them at all.
    front("veskara")
    xdo("key", "ctrl+o")
    if not wait_for(lambda: front(FILE_CHOOSER), 60):
        problem("unlocked: Ctrl+O did not open the file chooser")
    else:
        xdo("key", "Escape")
        wait_for(lambda: (lambda f: f is None or not shown(f))(frame(FILE_CHOOSER)), 60)
    if library_dump(library) != before:
        problem("the library changed")


def locked_shots(shots, appearance):
    """The locked main window and the status item's panel, for a person to look at."""
    if not wait_for(lambda: locked(main_window()), 60):
        problem("%s: the main window is not locked" % appearance)
    time.sleep(1)
    screenshot(os.path.join(shots, "atspi-locked-%s.png" % appearance))
    xdo("mousemove", "1240", "8")
    click_status_item()
    if wait_for(panel, 60) is None:
        problem("%s: the status item's panel did not open" % appearance)
    time.sleep(0.5)
    screenshot(os.path.join(shots, "atspi-panel-locked-%s.png" % appearance))


def at_bottom_centre(window, name):
    """The item named name among those under the window's bottom centre, where the status capsules
    lie; asked by point, as walking the whole window takes longer than a file is read."""
    if window is None:
        return None
    extents = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x = extents.x + extents.width // 2
    for y in range(extents.y + extents.height - 12, extents.y + extents.height - 120, -8):
        node = window
        while node is not None:
            if node.name == name and shown(node):
                return node
            try:
                child = node.queryComponent().getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
            except NotImplementedError:
                child = None
            if child is None or child == node:
                break
            node = child
    return None


def import_files(folder, shots, appearance):
    """A batch import chosen in the file panel, as the user does it."""
    files = sorted(os.listdir(folder))
    front("veskara")
    xdo("key", "ctrl+o")
    if not wait_for(lambda: front("Audio- oder Videodatei eines Meetings wählen"), 60):
        problem("%s: Ctrl+O opened no file panel" % appearance)
        return
    # The panel's name field takes several quoted names at once.
    xdo("type", "--delay", "20", "%s/" % folder)
    time.sleep(0.5)
    xdo("key", "Return")
    time.sleep(1.5)
    xdo("type", "--delay", "20", " ".join('"%s"' % f for f in files))
    # On a busy machine the panel takes its time to read the folder and name its button again.
    panel = frame("Audio- oder Videodatei eines Meetings wählen")
    if panel is None or not press_named(panel, "Transkribieren", appearance, {pyatspi.ROLE_PUSH_BUTTON}, settle=0,
                                         seconds=60):
        # The name field's completion would take a Return for itself.
        problem("%s: the panel's Transkribieren cannot be pressed" % appearance)
        return
    # The capsule stays while the batch runs; only its own items are read again and again, as a
    # walk through the whole window takes longer than a file.
    capsule = wait_for(lambda: at_bottom_centre(main_window(), "Importstatus"), 60, 0.05)
    seen = set()
    finished = None
    last = []
    end = time.monotonic() + 90
    while capsule is not None and time.monotonic() < end:
        items = [n for n in nodes(capsule) if shown(n)]
        names = [n.name or "" for n in items]
        running = "Import läuft" in names
        line = next((n for n in names if re.match(r"^\d/%d „.*“ wird gelesen" % len(files), n)), None)
        if running and line:
            if not seen:
                screenshot(os.path.join(shots, "atspi-import-%s.png" % appearance))
            seen.add(line.split(" ", 1)[0])
        elif line:
            problem("%s: %r shows without the progress indicator" % (appearance, line))
        if not running and "Schließen" in names:
            finished = capsule
            last = names
            break
        time.sleep(0.05)
    if len(seen) < 2:
        problem("%s: the batch showed %s of its %d files running; it ended with %s" % (appearance, sorted(seen) or "none", len(files), last))
    if finished is None:
        problem("%s: the import did not end with a closable status" % appearance)
        return
    time.sleep(0.5)
    screenshot(os.path.join(shots, "atspi-import-done-%s.png" % appearance))
    press_named(finished, "Schließen", appearance, {pyatspi.ROLE_PUSH_BUTTON})
    if find(main_window(), "Import läuft") is not None:
        problem("%s: the progress indicator stays after the batch" % appearance)


def switch_on(password, shots, appearance):
    """Einstellungen › Allgemein: switching the lock on asks for the password; a wrong one leaves it
    off and says so, the right one switches it on."""
    front("veskara")
    xdo("key", "ctrl+comma")
    settings = lambda: frame("Einstellungen")
    if wait_for(settings, 60) is None:
        problem("switch: no settings window")
        return
    if not press_named(settings(), "App sperren", "switch"):
        return
    field = lambda: password_field(settings())
    for attempt, expected in [(password + "-falsch", REFUSED), (password, None)]:
        if wait_for(field, 60) is None:
            problem("switch: no password prompt")
            return
        front("Einstellungen")
        xdo("type", "--delay", "20", attempt)
        xdo("key", "Return")
        if expected is not None:
            if not wait_for(lambda: find(settings(), expected), 60):
                problem("switch: a wrong password gave no message")
                screenshot(os.path.join(shots, "atspi-switch-refused-%s.png" % appearance))
                return
            screenshot(os.path.join(shots, "atspi-switch-refused-%s.png" % appearance))
            press_named(settings(), "App sperren", "switch")


def attachments(shots, title, count):
    """The meeting `title`, holding `count` attachments, in a window of the smallest width: every
    attachment and the add button are showing and lie inside the window."""
    window = main_window()
    if window is None:
        problem("attachments: no main window")
        return
    xdo("search", "--onlyvisible", "--name", "^veskara$", "windowsize", "960", "700")
    if not wait_for(lambda: window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width == 960, 60):
        problem("attachments: the window did not take the width of 960")
    row = wait_for(lambda: find(window, title, {pyatspi.ROLE_LIST_ITEM}, prefix=True), 60)
    if row is None or not press(row):
        problem("attachments: the meeting %r cannot be opened" % title)
        return
    view = "attachments, %d" % count
    add = wait_for(lambda: find(window, "Datei anhängen", {pyatspi.ROLE_PUSH_BUTTON}), 60)
    frame_box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    items = [n for n in nodes(window) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON
             and (n.name == "Datei anhängen" or n.name.startswith("Anlage "))]
    if add is None:
        problem("%s: the add button is not showing" % view)
    if len([n for n in items if n.name.startswith("Anlage ")]) != count:
        problem("%s: %d attachments in the tree" % (view, len(items) - 1))
    for node in items:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if not shown(node):
            problem("%s: %r is not showing" % (view, node.name))
        elif box.x < frame_box.x or box.x + box.width > frame_box.x + frame_box.width:
            problem("%s: %r lies at x %d to %d, outside the window's %d to %d"
                    % (view, node.name, box.x, box.x + box.width, frame_box.x, frame_box.x + frame_box.width))
    screenshot(os.path.join(shots, "atspi-attachments-%d.png" % count))


def attach_batch(folder, title):
    """Every file of folder attached at once to the meeting `title` through "Datei anhängen" and its
    file panel, as the user does it; returns once the panel took them."""
    files = sorted(os.listdir(folder))
    window = main_window()
    if window is None:
        problem("attach batch: no main window")
        return
    if not press_named(window, title, "attach batch", {pyatspi.ROLE_LIST_ITEM}, prefix=True, settle=1.0):
        return
    if not press_named(window, "Datei anhängen", "attach batch", {pyatspi.ROLE_PUSH_BUTTON}, settle=0.5):
        return
    # Its title as an X window's name pattern: the brackets in it would be taken as a group.
    if not wait_for(lambda: front(ATTACH_TITLE.split(" (")[0] + ".*"), 60):
        problem("attach batch: no file panel")
        return
    # The panel's name field takes several quoted names at once.
    xdo("type", "--delay", "20", "%s/" % folder)
    time.sleep(0.5)
    xdo("key", "Return")
    time.sleep(1.5)
    xdo("type", "--delay", "10", " ".join('"%s"' % f for f in files))
    chooser = frame(ATTACH_TITLE)
    if chooser is None or not press_named(chooser, "Anhängen", "attach batch", {pyatspi.ROLE_PUSH_BUTTON},
                                          settle=0, seconds=60):
        problem("attach batch: the panel's Anhängen cannot be pressed")


def main():
    mode = sys.argv[1]
    if mode == "pages":
        pages(sys.argv[2], sys.argv[3])
    elif mode == "settings":
        settings_window(sys.argv[2])
    elif mode == "live":
        live(sys.argv[2])
    elif mode == "share":
        share(sys.argv[2], sys.argv[3])
    elif mode == "empty":
        empty_library(sys.argv[2], sys.argv[3])
    elif mode == "answer":
        answered(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "switch":
        switch_on(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "lock":
        lock(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "locked-shots":
        locked_shots(sys.argv[2], sys.argv[3])
    elif mode == "import":
        import_files(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "attach-batch":
        attach_batch(sys.argv[2], sys.argv[3])
    elif mode == "attachments":
        attachments(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        raise SystemExit("unknown mode " + mode)
    if problems:
        print("%d problems" % len(problems))
        return 1
    print("ok: " + mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
