#!/usr/bin/env python3
"""A CalDAV server on 127.0.0.1 for the desktop calendars' tests: Radicale itself, without
logins, over a storage folder of the test's own.

Arguments: the storage folder, then pairs of a calendar path ("ana/team") and an ICS file whose
events become that calendar's items (one item per UID). Prints "PORT <n>" once it listens; ends
when standard input closes.
"""
import json
import os
import sys
import threading
from wsgiref.simple_server import WSGIRequestHandler, WSGIServer, make_server
from socketserver import ThreadingMixIn

import radicale
import radicale.config


def items_of(text):
    """The VEVENTs of a calendar text grouped by UID, each group with the calendar's time zones."""
    lines = text.replace("\r\n", "\n").split("\n")
    zones, groups, current, uid, depth = [], {}, None, None, 0
    zone = None
    for line in lines:
        if line == "BEGIN:VTIMEZONE":
            zone = [line]
        elif zone is not None:
            zone.append(line)
            if line == "END:VTIMEZONE":
                zones.append("\r\n".join(zone))
                zone = None
        elif line == "BEGIN:VEVENT":
            current, uid = [line], None
        elif current is not None:
            current.append(line)
            if line.startswith("UID:"):
                uid = line[4:]
            if line == "END:VEVENT":
                groups.setdefault(uid, []).append("\r\n".join(current))
                current = None
    for uid, events in groups.items():
        yield uid, ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//veskara tests//EN\r\n"
                    + "".join(z + "\r\n" for z in zones) + "".join(e + "\r\n" for e in events)
                    + "END:VCALENDAR\r\n")


def main():
    folder = sys.argv[1]
    pairs = sys.argv[2:]
    for path, source in zip(pairs[0::2], pairs[1::2]):
        collection = os.path.join(folder, "collection-root", *path.strip("/").split("/"))
        os.makedirs(collection, exist_ok=True)
        with open(os.path.join(collection, ".Radicale.props"), "w") as f:
            json.dump({"tag": "VCALENDAR", "D:displayname": path.rsplit("/", 1)[-1]}, f)
        with open(source, encoding="utf-8") as f:
            text = f.read()
        for number, (uid, item) in enumerate(items_of(text)):
            with open(os.path.join(collection, "item%d.ics" % number), "w", encoding="utf-8", newline="") as f:
                f.write(item)

    configuration = radicale.config.load()
    configuration.update({
        "auth": {"type": "none"},
        "rights": {"type": "authenticated"},
        "storage": {"filesystem_folder": folder},
        "web": {"type": "none"},
    }, "test", privileged=True)
    application = radicale.Application(configuration)

    class Quiet(WSGIRequestHandler):
        def log_message(self, *args):
            pass

    class Server(ThreadingMixIn, WSGIServer):
        daemon_threads = True

    server = make_server("127.0.0.1", 0, application, server_class=Server, handler_class=Quiet)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_port, flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
