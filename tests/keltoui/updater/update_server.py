#!/usr/bin/env python3
"""A stand-in of the update service for tests: serves the files of a folder on 127.0.0.1 and logs
every request (path, Host and Authorization) for the test to read at /_log.

A file "<name>.redirect" answers requests for <name> with 302 to the address it holds.
Prints "PORT <n>" once it listens; ends when standard input closes."""
import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

root = sys.argv[1]
log = []
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/_log":
            with lock:
                body = json.dumps(log).encode()
            return self.answer(200, body, [("Content-Type", "application/json")])
        with lock:
            log.append({"path": self.path, "host": self.headers.get("Host"),
                        "authorization": self.headers.get("Authorization")})
        name = os.path.normpath(self.path.split("?")[0]).lstrip("/")
        if name.startswith(".."):
            return self.answer(404)
        path = os.path.join(root, name)
        if os.path.isfile(path + ".redirect"):
            with open(path + ".redirect") as f:
                return self.answer(302, b"", [("Location", f.read().strip())])
        if not os.path.isfile(path):
            return self.answer(404)
        with open(path, "rb") as f:
            self.answer(200, f.read())

    def do_POST(self):
        if self.path == "/_reset":
            with lock:
                log.clear()
            return self.answer(204)
        self.answer(404)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
print("PORT", server.server_address[1], flush=True)
sys.stdin.read()
server.shutdown()
