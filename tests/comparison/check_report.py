#!/usr/bin/env python3
"""Reads a comparison report with Python's json module, independently of veskara, and checks its
outer form: every object's keys in ascending order in the file, upper-case UUIDs, the file name
from createdAt in UTC, mode 0600. Prints "ok" or the first problem."""
import json
import os
import re
import stat
import sys

UUID = re.compile(r"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")


def sorted_pairs(pairs):
    keys = [k for k, _ in pairs]
    if keys != sorted(keys):
        raise ValueError("keys out of order: %s" % keys)
    return dict(pairs)


def main(path):
    mode = stat.S_IMODE(os.lstat(path).st_mode)
    if not stat.S_ISREG(os.lstat(path).st_mode) or mode != 0o600:
        return "not a 0600 regular file: %o" % mode
    with open(path, encoding="utf-8") as f:
        report = json.load(f, object_pairs_hook=sorted_pairs)
    if set(report) != {"batch", "createdAt", "live", "meetingId"}:
        return "report keys: %s" % sorted(report)
    if not UUID.match(report["meetingId"]):
        return "meetingId: %s" % report["meetingId"]
    created = report["createdAt"]
    if not re.match(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$", created):
        return "createdAt: %s" % created
    expected = "comparison-" + created[:-1].replace(":", "") + ".json"
    if os.path.basename(path) != expected:
        return "file name %s, expected %s" % (os.path.basename(path), expected)
    for run in report["live"]:
        for segment in run["segments"]:
            if not UUID.match(segment["id"]):
                return "segment id: %s" % segment["id"]
    print(json.dumps({"live": len(report["live"]), "batch": len(report["batch"])}))
    return "ok"


if __name__ == "__main__":
    print(main(sys.argv[1]))
