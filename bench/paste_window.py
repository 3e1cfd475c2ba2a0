#!/usr/bin/python3
"""One paste of the clipboard into a field of the meeting "Planung" in the running veskara:
    paste_window.py <pid> <field name> <seconds to wait>
Opens the meeting from the sidebar, clicks the field, presses Ctrl+V and prints the time until the
window answers again, the resident memory before and after, and the length the field holds."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app", "atspi"))
import atspi_check as a  # noqa: E402
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

pid, field, patience = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])


def rss_mib():
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return -1


def main_window():
    return a.wait_for(lambda: next((f for f in a.frames() if f.name == "veskara"), None), 20)


main = main_window()
if main is None:
    sys.exit("no main window on the accessibility bus")
if a.find(main, field, a.TEXT_INPUTS) is None:
    row = a.wait_for(lambda: a.find(main, "Planung", {pyatspi.ROLE_LIST_ITEM}, prefix=True), 10)
    if row is None:
        sys.exit("no meeting Planung in the sidebar")
    a.click_node(row)
node = a.wait_for(lambda: a.find(main, field, a.TEXT_INPUTS), 10)
if node is None and field == "Notizen":
    tab = a.find(main, "Notizen", {pyatspi.ROLE_PAGE_TAB})
    if tab is not None:
        a.click_node(tab)
    node = a.wait_for(lambda: a.find(main, field, a.TEXT_INPUTS), 10)
if node is None:
    sys.exit("no field %s" % field)
a.click_node(node)
initial = node.queryText().characterCount
before = rss_mib()
start = time.monotonic()
if os.environ.get("PASTE_MIDDLE"):
    a.xdo("click", "2")  # the X selection, where the pointer is
else:
    a.xdo("key", "ctrl+v")
# The paste has arrived when the field's length changed; each query waits for the main thread.
length = None
while time.monotonic() - start < patience:
    try:
        shown = node.queryText().characterCount
        if shown != initial:
            length = shown
            break
    except GLib.GError:
        pass
    time.sleep(0.02)
answered = time.monotonic() - start
time.sleep(3)
after = rss_mib()
if length is None:
    print("%s: no answer within %.0f s; RSS %.0f MiB before, %.0f MiB after" % (field, patience, before, after))
    sys.exit(0)
print("%s: answered after %.2f s; RSS %.0f MiB before, %.0f MiB after (3 s later); field holds %d characters"
      % (field, answered, before, after, length))
# Escape leaves the field, so the next paste goes where it is meant to.
a.xdo("key", "Escape")
time.sleep(0.5)
