#!/usr/bin/env python3
"""A stand-in of the update service for tests: serves the files of a folder on 127.0.0.1 and logs
every request (path, Host and Authorization) for the test to read at /_log.

A file "<name>.redirect" answers requests for <name> with 302 to the address it holds; a file
"<name>.size" holding a number n answers with an appcast of n bytes (items without a download,
made as it is sent); a file "<name>.trickle" answers with the bytes it holds, one byte each time
the test posts /_byte (a trickle that never stalls); one begun before the last /_reset sends no
more.
Prints "PORT <n>" once it listens; ends when standard input closes."""
import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

root = sys.argv[1]
log = []
lock = threading.Lock()
byte = threading.Semaphore(0)
generation = [0]  # a reset's count: a trickle from before one gives its bytes to the later ones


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
        if os.path.isfile(path + ".trickle"):
            with open(path + ".trickle", "rb") as f:
                return self.trickle(f.read())
        if os.path.isfile(path + ".size"):
            with open(path + ".size") as f:
                return self.large_feed(int(f.read()))
        if not os.path.isfile(path):
            return self.answer(404)
        with open(path, "rb") as f:
            self.answer(200, f.read())

    def trickle(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        mine = generation[0]
        try:
            for value in body:
                if not byte.acquire(timeout=30):
                    return
                if generation[0] != mine:
                    byte.release()
                    return
                self.wfile.write(bytes([value]))
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def large_feed(self, size):
        head = b'<?xml version="1.0"?>\n<rss version="2.0"><channel>\n'
        tail = b"</channel></rss>\n"
        item = b"<item><title>" + b"x" * 1000 + b"</title></item>\n"
        count = (size - len(head) - len(tail)) // len(item)
        pad = size - len(head) - len(tail) - count * len(item)
        self.send_response(200)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            self.wfile.write(head + b" " * pad)
            block = item * 1024
            while count >= 1024:
                self.wfile.write(block)
                count -= 1024
            self.wfile.write(item * count + tail)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_POST(self):
        if self.path == "/_byte":
            byte.release()
            return self.answer(204)
        if self.path == "/_reset":
            with lock:
                log.clear()
                generation[0] += 1
            return self.answer(204)
        self.answer(404)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
print("PORT", server.server_address[1], flush=True)
sys.stdin.read()
server.shutdown()
