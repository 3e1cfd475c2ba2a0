#!/usr/bin/env python3
"""ICS feeds over HTTPS on 127.0.0.1 for the calendar links' tests.

Arguments: certificate file, key file, the ICS fixture to serve. Routes: /team.ics (the fixture,
or an HTML page once /_fake/break was called), /html (status 200 with an HTML page), /missing
(404), /big (a 50 MB calendar), /latin1.ics (a calendar in ISO Latin-1), /drip (a calendar that
arrives one line every 0.2 s for a minute), /loop (a redirect to itself, for ever). /_fake/hits answers the request count per path as
JSON. Prints "PORT <n>" once it listens; ends when standard input closes.
"""
import json
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler

from tls_server import TLSServer

cert, key, fixture = sys.argv[1:4]
with open(fixture, "rb") as f:
    FIXTURE = f.read()
hits = {}
broken = threading.Event()
LATIN1 = ("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:l1\r\nSUMMARY:B\u00fcro M\u00fcnchen\r\n"
          "DTSTART:20240312T090000Z\r\nDTEND:20240312T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n").encode("latin-1")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, kind="text/calendar"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/_fake/hits":
            return self.send(200, json.dumps(hits).encode(), "application/json")
        if path == "/_fake/break":
            broken.set()
            return self.send(200, b"{}", "application/json")
        hits[path] = hits.get(path, 0) + 1
        hits["accept " + path] = self.headers.get("Accept", "")
        if path == "/team.ics":
            if broken.is_set():
                return self.send(200, b"<html><body>Anmelden</body></html>", "text/html")
            return self.send(200, FIXTURE)
        if path == "/loop":
            self.send_response(302)
            self.send_header("Location", "/loop")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/html":
            return self.send(200, b"<!doctype html><html><body>BEGIN:VCAL</body></html>", "text/html")
        if path == "/latin1.ics":
            return self.send(200, LATIN1)
        if path == "/big":
            size = 50 * 1024 * 1024
            self.send_response(200)
            self.send_header("Content-Type", "text/calendar")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"BEGIN:VCALENDAR\r\n" + b"X" * (1 << 20)
            try:
                sent = 0
                while sent < size:
                    part = chunk[: size - sent]
                    self.wfile.write(part)
                    sent += len(part)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            return
        if path == "/drip":
            self.send_response(200)
            self.send_header("Content-Type", "text/calendar")
            self.send_header("Content-Length", str(10 ** 6))
            self.end_headers()
            try:
                for _ in range(300):
                    self.wfile.write(b"BEGIN:VCALENDAR\r\n")
                    self.wfile.flush()
                    time.sleep(0.2)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            return
        self.send(404, b"not found", "text/plain")


server = TLSServer(("127.0.0.1", 0), Handler, cert, key)
threading.Thread(target=server.serve_forever, daemon=True).start()
print("PORT %d" % server.server_address[1], flush=True)
sys.stdin.read()
