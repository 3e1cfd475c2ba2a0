#!/usr/bin/python3
"""What a new user meets on the first day, in the running veskara over the AT-SPI bus:

    first_day_check.py trash <shots> <appearance>
        signed out, the sidebar's foot offers "Papierkorb (1)" and it opens the trash
    first_day_check.py aiapps <home> <shots> <appearance>
        Einstellungen › Integrationen: Claude's row sets up its entry; the command it wrote is a
        program that answers MCP "initialize"; "Eintrag kopieren" says it copied

Helpers come from the screen-reader test (atspi_check.py). Exit status 1 on any problem.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi"))
import pyatspi  # noqa: E402
from atspi_check import (find, frame, front, nodes, press_named, problem, problems, screenshot,  # noqa: E402
                         shown, wait_for, xdo)


def trash(shots, appearance):
    main = wait_for(lambda: frame("veskara"), 20)
    if main is None:
        problem("no main window in the accessibility tree")
        return
    if not press_named(main, "Papierkorb (1)", "sidebar foot", {pyatspi.ROLE_PUSH_BUTTON}, seconds=10):
        return
    # The trash page lists the meeting with its way back.
    if wait_for(lambda: find(main, "Wiederherstellen", prefix=True), 5) is None:
        problem("the trash did not open: %r" % sorted({n.name for n in nodes(main) if shown(n) and n.name})[:40])
    screenshot(os.path.join(shots, "first-day-trash-%s.png" % appearance))


def row_of(settings, name):
    return find(settings, name, {pyatspi.ROLE_GROUPING, pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER})


def row_text(row):
    texts = [n.name for n in nodes(row) if n.getRole() in (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL) and shown(n)]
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
    settings = wait_for(lambda: frame("Einstellungen"), 10)
    if settings is None:
        problem("no settings window")
        return
    if not press_named(settings, "Integrationen", "settings", {pyatspi.ROLE_LIST_ITEM}):
        return
    claude = wait_for(lambda: row_of(settings, "Claude"), 5)
    if claude is None:
        problem("no row for Claude")
        return
    if "erkannt" not in row_text(claude):
        problem("Claude's row before: %r" % row_text(claude))
    if not press_named(claude, "Einrichten", "Claude's row", {pyatspi.ROLE_PUSH_BUTTON}):
        return
    config = os.path.join(home, ".config", "Claude", "claude_desktop_config.json")
    try:
        with open(config) as f:
            entry = json.load(f)["mcpServers"]["veskara"]
    except (OSError, ValueError, KeyError) as error:
        problem("no entry was written into %s: %s" % (config, error))
        return
    command = entry.get("command", "")
    if not os.path.isabs(command) or not os.access(command, os.X_OK):
        problem("the written command is no program: %r" % command)
    elif not answers_initialize(command):
        problem("the written command does not answer initialize: %r" % command)
    text = wait_for(lambda: "eingerichtet" in row_text(claude) and row_text(claude), 5)
    if not text:
        problem("Claude's row after setting up: %r" % row_text(claude))
    screenshot(os.path.join(shots, "first-day-aiapps-%s.png" % appearance))
    if press_named(claude, "Eintrag kopieren", "Claude's row", {pyatspi.ROLE_PUSH_BUTTON}):
        if wait_for(lambda: "Eintrag kopiert" in row_text(claude), 5) is False:
            problem("Claude's row after copying: %r" % row_text(claude))
    xdo("key", "ctrl+w")


def main():
    mode = sys.argv[1]
    if mode == "trash":
        trash(sys.argv[2], sys.argv[3])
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
