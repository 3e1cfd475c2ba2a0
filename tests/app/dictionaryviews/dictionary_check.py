#!/usr/bin/python3
"""Term correction in the running veskara, as a person does it, found over the AT-SPI bus.

    dictionary_check.py correct <library> <shots> <appearance>
        In the transcript of "Planung": double-click "Brianzi", right-click it, choose
        "Begriff korrigieren …" in the text menu, type "Breyanzi", Return; then double-click
        "Kuber", Ctrl+Shift+K, type "Kubernetes", Return. Both pairs must be in the library (read
        with sqlite3) and the line corrected. Screenshots of the text menu and the sheet.
    dictionary_check.py shots <library> <shots> <appearance>
        The text menu and the sheet for screenshots, and the sheet saving while the library is
        held busy (the term is stored again unchanged); then a line's own menu opens the sheet
        with the line's words as chips, Tab reaches the first and Space chooses it.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi"))
import atspi_check as at  # noqa: E402
import pyatspi  # noqa: E402

BRIANZI_LINE = "Brianzi Brianzi Brianzi"
KUBER_LINE = "Kuber Kuber Kuber"
HELLO_LINE = "Hallo zusammen"


def sqlite(library, query):
    return subprocess.run(["sqlite3", library, query], capture_output=True, text=True).stdout.strip()


def stored_as(library, query, expected):
    """What query reads once it reads expected, or what it reads after the guard."""
    return at.wait_for(lambda: (lambda got: got if got == expected else None)(sqlite(library, query)), 60) \
        or sqlite(library, query)


def open_transcript():
    main = at.wait_for(lambda: at.frame("veskara"), 60)
    if main is None:
        raise SystemExit("no main window in the accessibility tree")
    at.front("veskara")
    at.press_named(main, "Planung", "sidebar", {pyatspi.ROLE_LIST_ITEM}, prefix=True)
    at.press_named(main, "Transkript", "meeting page")
    return main


def transcript_line(main, text):
    """The transcript line (a list item read as "speaker, time: text") whose text is text."""
    return at.wait_for(lambda: next((n for n in at.nodes(main) if n.getRole() == pyatspi.ROLE_LIST_ITEM
                                     and n.name.endswith(": " + text) and at.shown(n)), None), 60)


def select_word(main, text):
    """Double-clicks the first line of the line's text, which repeats one word: that word is selected."""
    node = transcript_line(main, text)
    if node is None:
        at.problem("no transcript line %r" % text)
        return None
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    point = (str(int(x + 25)), str(int(y + h - 8)))
    at.xdo("mousemove", *point)
    time.sleep(0.3)
    at.xdo("click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(0.5)
    return point


def menu_item(name):
    def found():
        for f in at.frames():
            item = at.find(f, name, {pyatspi.ROLE_MENU_ITEM})
            if item is not None:
                return item
        return None
    return at.wait_for(found, 60)


def click_node(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    at.xdo("mousemove", str(int(x + w / 2)), str(int(y + h / 2)))
    time.sleep(0.2)
    at.xdo("click", "1")


def sheet_field(main, name):
    return at.wait_for(lambda: at.find(main, name, {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY}), 60)


def field_text(node):
    text = node.queryText()
    return text.getText(0, -1)


def focused(node):
    return node is not None and node.getState().contains(pyatspi.STATE_FOCUSED)


def hold_library(library, seconds):
    """Holds the library's write lock from another connection for a while (in a thread), as a
    long correction or another program would; the sheet's save waits for it."""
    import sqlite3
    import threading
    ready = threading.Event()

    def hold():
        db = sqlite3.connect(library, timeout=10, isolation_level=None)
        db.execute("BEGIN IMMEDIATE")
        ready.set()
        time.sleep(seconds)
        db.execute("COMMIT")
        db.close()
    thread = threading.Thread(target=hold)
    thread.start()
    ready.wait(10)
    return thread


def through_text_menu(main, shots, appearance, store, line=BRIANZI_LINE, held_library=None):
    word = line.split()[0]
    if select_word(main, line) is None:
        return
    at.xdo("click", "3")
    item = menu_item("Begriff korrigieren …")
    if item is None:
        at.problem("the right click on a selected word opened no text menu with \"Begriff korrigieren …\"")
        return
    for other in ["Kopieren", "Alles auswählen"]:
        if menu_item(other) is None:
            at.problem("the text menu has no %r" % other)
    time.sleep(0.5)
    at.screenshot(os.path.join(shots, "dictionary-textmenu-%s.png" % appearance))
    click_node(item)
    wrong = sheet_field(main, "Falsch erkannt")
    right = sheet_field(main, "Richtig")
    if wrong is None or right is None:
        at.problem("\"Begriff korrigieren …\" opened no sheet")
        return
    if field_text(wrong) != word:
        at.problem("the sheet's wrong spelling is %r, not the selected word" % field_text(wrong))
    if not at.wait_for(lambda: focused(right), 60):
        at.problem("the keyboard is not in \"Richtig\"")
    at.xdo("type", "--delay", "60", "Breyanzi")
    # Return saves what the field holds: all of it typed.
    at.wait_for(lambda: field_text(right) == "Breyanzi", 60)
    at.screenshot(os.path.join(shots, "dictionary-sheet-%s.png" % appearance))
    holder = hold_library(held_library, 3.0) if held_library else None
    at.xdo("key", "Return" if store else "Escape")
    if holder:
        # The save waits for the lock: the sheet stays, with its spinner, and the window draws.
        if not at.wait_for(lambda: at.find(main, "Wird gesichert") is not None, 2):
            at.problem("no spinner \"Wird gesichert\" while the library is busy")
        time.sleep(0.5)
        at.screenshot(os.path.join(shots, "dictionary-saving-%s.png" % appearance))
        holder.join()
    if at.wait_for(lambda: at.find(main, "Richtig", {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY}) is None, 60) is False:
        at.problem("the sheet stayed open")


def through_command(main):
    if select_word(main, KUBER_LINE) is None:
        return
    at.xdo("key", "ctrl+shift+k")
    wrong = sheet_field(main, "Falsch erkannt")
    if wrong is None:
        at.problem("Ctrl+Shift+K opened no sheet")
        return
    if field_text(wrong) != "Kuber":
        at.problem("Ctrl+Shift+K: the wrong spelling is %r, not the selected word" % field_text(wrong))
    right = sheet_field(main, "Richtig")
    at.wait_for(lambda: focused(right), 60)
    at.xdo("type", "--delay", "60", "Kubernetes")
    at.wait_for(lambda: field_text(right) == "Kubernetes", 60)
    at.xdo("key", "Return")


def correct(library, shots, appearance):
    main = open_transcript()
    through_text_menu(main, shots, appearance, True, held_library=library)
    terms = stored_as(library, "SELECT term || ' ' || aliases FROM dictionaryTerm ORDER BY term", 'Breyanzi ["Brianzi"]')
    if terms != 'Breyanzi ["Brianzi"]':
        at.problem("after the text menu the library holds %r" % terms)
    if transcript_line(main, BRIANZI_LINE.replace("Brianzi", "Breyanzi")) is None:
        at.problem("the transcript line was not corrected on screen")
    through_command(main)
    terms = stored_as(library, "SELECT term || ' ' || aliases FROM dictionaryTerm ORDER BY term",
                      'Breyanzi ["Brianzi"]\nKubernetes ["Kuber"]')
    if terms != 'Breyanzi ["Brianzi"]\nKubernetes ["Kuber"]':
        at.problem("after Ctrl+Shift+K the library holds %r" % terms)
    stored = stored_as(library, "SELECT text FROM segment WHERE startMs >= 9000 ORDER BY startMs",
                       "Breyanzi Breyanzi Breyanzi\nKubernetes Kubernetes Kubernetes")
    if stored != "Breyanzi Breyanzi Breyanzi\nKubernetes Kubernetes Kubernetes":
        at.problem("the stored line reads %r" % stored)


def through_row_menu(main, shots, appearance):
    """A line's own menu (right click, nothing selected): "Begriff korrigieren …" offers the line's
    words as chips, read as buttons; Tab reaches them and Space chooses one."""
    node = transcript_line(main, HELLO_LINE)
    if node is None:
        at.problem("no transcript line %r" % HELLO_LINE)
        return
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # Its head (time and speaker) takes the right click for the line's menu.
    at.xdo("mousemove", str(int(x + 12)), str(int(y + 8)))
    at.xdo("click", "3")
    item = menu_item("Begriff korrigieren …")
    if item is None:
        at.problem("the line's menu has no \"Begriff korrigieren …\"")
        return
    click_node(item)
    wrong = sheet_field(main, "Falsch erkannt")
    if wrong is None:
        at.problem("the line's \"Begriff korrigieren …\" opened no sheet")
        return
    chips = {}
    for word in HELLO_LINE.split():
        chips[word] = at.wait_for(lambda: next((n for n in at.nodes(main) if n.name == word and
                                                n.getRole() == pyatspi.ROLE_PUSH_BUTTON and at.shown(n)), None), 60)
        if chips[word] is None:
            at.problem("no chip %r read as a button in the sheet" % word)
            return
    first = chips[HELLO_LINE.split()[0]]
    for _ in range(8):
        if focused(first):
            break
        at.xdo("key", "Tab")
        at.wait_for(lambda: focused(first), 1)
    if not focused(first):
        at.problem("Tab does not reach the chip %r" % first.name)
        return
    at.screenshot(os.path.join(shots, "dictionary-chips-%s.png" % appearance))
    at.xdo("key", "space")
    if not at.wait_for(lambda: field_text(wrong) == first.name, 60):
        at.problem("Space on the chip %r left \"Falsch erkannt\" at %r" % (first.name, field_text(wrong)))
    at.xdo("key", "Escape")
    if at.wait_for(lambda: at.find(main, "Falsch erkannt", {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY}) is None, 60) is False:
        at.problem("Escape left the sheet open")


def shots_only(library, shots, appearance):
    """After correct(): the line reads "Breyanzi" now. The save waits for a held library, for a
    picture of the sheet while it saves; then the sheet from a line's own menu, with its words."""
    main = open_transcript()
    through_text_menu(main, shots, appearance, True, BRIANZI_LINE.replace("Brianzi", "Breyanzi"), library)
    through_row_menu(main, shots, appearance)


def main():
    mode = sys.argv[1]
    if mode == "correct":
        correct(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "shots":
        shots_only(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        raise SystemExit("unknown mode " + mode)
    if at.problems:
        print("%d problems" % len(at.problems))
        return 1
    print("ok: " + mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
