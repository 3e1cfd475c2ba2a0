#!/usr/bin/python3
"""What a new user meets on the first day, in the running veskara over the AT-SPI bus:

    first_day_check.py trash <shots> <appearance>
        signed out, the sidebar's foot offers "Papierkorb (1)" and it opens the trash
    first_day_check.py aiapps <home> <shots> <appearance>
        Einstellungen › Integrationen: Claude's row sets up its entry; the command it wrote is a
        program that answers MCP "initialize"; "Eintrag kopieren" says it copied
    first_day_check.py nolive <shots> <appearance> <reason>
        without a live engine a recording's transcript column says once that no live transcript
        comes and why (reason), and its button opens the transcription settings

Helpers come from the screen-reader test (atspi_check.py). Exit status 1 on any problem.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi"))
import pyatspi  # noqa: E402
from atspi_check import (find, frame, front, nodes, press, press_named, problem, problems,  # noqa: E402
                         screenshot, shown, wait_for, xdo)
from gi.repository import GLib  # noqa: E402


def trash(shots, appearance):
    main = wait_for(lambda: frame("veskara"))
    if main is None:
        problem("no main window in the accessibility tree")
        return
    if not press_named(main, "Papierkorb (1)", "sidebar foot", {pyatspi.ROLE_PUSH_BUTTON}):
        return
    # The trash page lists the meeting with its way back.
    if wait_for(lambda: find(main, "Wiederherstellen", prefix=True)) is None:
        problem("the trash did not open: %r" % sorted({n.name for n in nodes(main) if shown(n) and n.name})[:40])
    screenshot(os.path.join(shots, "first-day-trash-%s.png" % appearance))


def find_in_view(root, name, roles):
    """Like find, but also below the scrolled part of a view: Qt reports what lies outside a
    scrolled view as not showing, while its actions still work."""
    try:
        for node in nodes(root):
            if node.name == name and node.getRole() in roles:
                return node
    except GLib.GError:
        pass
    return None


def row_of(settings, name):
    """The row of the AI application `name`: the group that holds its copy button."""
    try:
        for node in nodes(settings):
            if node.name == name and node.getRole() in (pyatspi.ROLE_GROUPING, pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER):
                if any(n.name == "Eintrag kopieren: " + name for n in nodes(node)):
                    return node
    except GLib.GError:
        pass
    return None


def press_in_view(root, name, view):
    node = wait_for(lambda: find_in_view(root, name, {pyatspi.ROLE_PUSH_BUTTON}))
    if node is None:
        problem("%s: no %r to press: %r" % (view, name, [n.name for n in nodes(root) if n.name][:30]))
        return False
    if not press(node):
        problem("%s: %r cannot be pressed" % (view, name))
        return False
    return True


def row_text(row):
    texts = [n.name for n in nodes(row) if n.getRole() in (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL)]
    return " | ".join(texts)


def answers_initialize(command):
    request = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                          "params": {"protocolVersion": "2025-06-18", "capabilities": {},
                                     "clientInfo": {"name": "test", "version": "1"}}})
    try:
        done = subprocess.run([command], input=request + "\n", capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired) as error:
        problem("the written command %r does not run: %s" % (command, error))
        return False
    lines = done.stdout.splitlines()
    try:
        reply = json.loads(lines[0]) if lines else {}
    except ValueError:
        reply = {}
    return "protocolVersion" in reply.get("result", {})


def aiapps(home, shots, appearance):
    front("veskara")
    xdo("key", "ctrl+comma")
    settings = wait_for(lambda: frame("Einstellungen"))
    if settings is None:
        problem("no settings window")
        return
    if not press_named(settings, "Integrationen", "settings", {pyatspi.ROLE_LIST_ITEM}):
        return
    claude = wait_for(lambda: row_of(settings, "Claude"))
    if claude is None:
        problem("no row for Claude: %r" % sorted({"%s:%s" % (n.getRoleName(), n.name) for n in nodes(settings) if n.name})[:80])
        return
    if "erkannt" not in row_text(claude):
        problem("Claude's row before: %r" % row_text(claude))
    if not press_in_view(claude, "Einrichten: Claude", "Claude's row"):
        return
    config = os.path.join(home, ".config", "Claude", "claude_desktop_config.json")

    def written():
        try:
            with open(config) as f:
                return json.load(f)["mcpServers"]["veskara"]
        except (OSError, ValueError, KeyError):
            return None
    entry = wait_for(written)
    if entry is None:
        problem("no entry was written into %s" % config)
        return
    command = entry.get("command", "")
    if not os.path.isabs(command) or not os.access(command, os.X_OK):
        problem("the written command is no program: %r" % command)
    elif not answers_initialize(command):
        problem("the written command does not answer initialize: %r" % command)
    text = wait_for(lambda: "eingerichtet" in row_text(claude) and row_text(claude))
    if not text:
        problem("Claude's row after setting up: %r" % row_text(claude))
    # The section lies below the fold: wheel the pane down to it for the picture.
    extents = settings.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo("mousemove", str(extents.x + int(extents.width * 0.7)), str(extents.y + extents.height // 2))
    for _ in range(40):
        if shown(claude) and all(shown(n) for n in nodes(claude) if n.name.startswith("Eintrag kopieren")):
            break
        xdo("click", "5")
        time.sleep(0.2)
    xdo("click", "--repeat", "2", "5")
    time.sleep(0.8)
    screenshot(os.path.join(shots, "first-day-aiapps-%s.png" % appearance))
    if press_in_view(claude, "Eintrag kopieren: Claude", "Claude's row"):
        if wait_for(lambda: "Eintrag kopiert" in row_text(claude)) is False:
            problem("Claude's row after copying: %r" % row_text(claude))
    xdo("key", "ctrl+w")


def nolive(shots, appearance, reason):
    main = wait_for(lambda: frame("veskara"))
    if main is None:
        problem("no main window in the accessibility tree")
        return
    front("veskara")
    # The trash was open: back to the live page.
    if not press_named(main, "Neues Meeting", "sidebar", {pyatspi.ROLE_LIST_ITEM}):
        return
    if not press_named(main, "Aufnahme starten", "live page", {pyatspi.ROLE_PUSH_BUTTON}):
        return
    # The recogniser lacks only German: the column names the language, and English brings it back.
    opening = ("Auf Deutsch kommt kein Live-Transkript." if "PocketSphinx" in reason
               else "Für diese Aufnahme kommt kein Live-Transkript.")
    hint = wait_for(lambda: find(main, opening, prefix=True))
    if hint is None:
        problem("the transcript column does not say that no live transcript comes: %r"
                % sorted({n.name for n in nodes(main) if shown(n) and n.name})[:60])
        return
    if wait_for(lambda: any(shown(n) and reason in n.name for n in nodes(main))):
        # Then a moment for a second mention or a waiting line that should not come.
        time.sleep(1.5)
    said = [n.name for n in nodes(main) if shown(n) and reason in n.name]
    if len(said) != 1:
        problem("%r is said %d times: %r" % (reason, len(said), said))
    for node in nodes(main):
        if shown(node) and ("sobald jemand spricht" in node.name or node.name.startswith("· ")
                            or "wird nicht unterstützt" in node.name):
            problem("the page still waits for a transcript: %r" % node.name)
    screenshot(os.path.join(shots, "first-day-nolive-%s.png" % appearance))
    if press_named(main, "Einstellungen für die Transkription öffnen", "live page", {pyatspi.ROLE_PUSH_BUTTON}):
        settings = wait_for(lambda: frame("Einstellungen"))
        if settings is None:
            problem("the way to the settings opens no settings window")
        elif wait_for(lambda: find(settings, "Anbieter", prefix=True)) is None:
            problem("the settings did not open at the transcription")
        else:
            screenshot(os.path.join(shots, "first-day-nolive-settings-%s.png" % appearance))
        xdo("key", "ctrl+w")
        time.sleep(0.5)
    front("veskara")
    press_named(main, "Stopp", "live page", {pyatspi.ROLE_PUSH_BUTTON})


def main():
    mode = sys.argv[1]
    if mode == "trash":
        trash(sys.argv[2], sys.argv[3])
    elif mode == "nolive":
        nolive(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "aiapps":
        aiapps(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        raise SystemExit("unknown mode " + mode)
    if problems:
        print("%d problems" % len(problems))
        return 1
    print("ok: " + mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
