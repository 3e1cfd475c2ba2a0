#!/usr/bin/env python3
"""A stand-in for the maker's account service on 127.0.0.1, for the client's tests.

It answers what the test scripted for a method and path, logs every request, and checks the
Ed25519 signature headers with the `cryptography` package, independently of the client's code:
sign-in and registration requests sign their body, every other signed request an empty body.
A response {"register": true} registers any credential as device "dev-" + its "lid".
A response {"parts": [...]} sends its raw body in these parts, holding before each part after the
first; a request with "x-fake-hold-body" has its body read only after a hold. A hold lasts until the
test releases it (or 10 seconds).
Control calls live under /_fake/. Prints "PORT <n>" once it listens.
"""
import base64
import hashlib
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey

BODY_SIGNED = {"account/verify", "account/apple", "account/apple/exchange", "account/google", "device/activate"}

lock = threading.Lock()
state = {"script": {}, "log": [], "key": None, "held": 0}
release = threading.Event()


def b64url_decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def route(raw_path):
    path = raw_path.split("?", 1)[0].lstrip("/")
    return path[4:] if path.startswith("api/") else path


def check_signature(method, raw_path, headers, body, key):
    ts, sig = headers.get("x-ts"), headers.get("x-sig")
    if ts is None and sig is None:
        return "absent"
    if key is None:
        return "nokey"
    signed = body if route(raw_path) in BODY_SIGNED else b""
    digest = b64url(hashlib.sha256(signed).digest())
    message = "\n".join([method, raw_path, ts or "", digest]).encode()
    try:
        Ed25519PublicKey.from_public_bytes(b64url_decode(key)).verify(b64url_decode(sig or ""), message)
        return "valid"
    except (InvalidSignature, ValueError):
        return "invalid"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def hold(self, event=None):
        with lock:
            state["held"] += 1
            event = event or release
        event.wait(10)
        with lock:
            state["held"] -= 1

    def read_body(self):
        if "x-fake-hold-body" in self.headers:
            self.hold()
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                size = int(self.rfile.readline().strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def answer(self, status, body=b"", content_type="application/json"):
        self.send_response(status)
        if status != 204:
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status != 204:
            self.wfile.write(body)

    def answer_in_parts(self, status, parts):
        try:
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(sum(len(part) for part in parts)))
            self.end_headers()
            for index, part in enumerate(parts):
                if index:
                    self.hold()
                self.wfile.write(part)
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def control(self, path, body):
        global release
        with lock:
            if path == "_fake/reset":
                state.update(script={}, log=[], key=None)
                release.set()
                release = threading.Event()
                return self.answer(200, b"{}")
            if path == "_fake/script":
                entry = json.loads(body)
                state["script"][(entry["method"], entry["path"])] = entry["responses"]
                return self.answer(200, b"{}")
            if path == "_fake/key":
                state["key"] = json.loads(body)["signPub"]
                return self.answer(200, b"{}")
            if path == "_fake/log":
                return self.answer(200, json.dumps(state["log"]).encode())
            if path == "_fake/held":
                return self.answer(200, json.dumps({"held": state["held"]}).encode())
            if path == "_fake/release":
                release.set()
                release = threading.Event()
                return self.answer(200, b"{}")
        return self.answer(404, b"{}")

    def handle_any(self):
        body = self.read_body()
        path = route(self.path)
        if path.startswith("_fake/"):
            return self.control(path, body)
        headers = {k.lower(): v for k, v in self.headers.items()}
        with lock:
            if path in BODY_SIGNED:
                try:
                    pub = json.loads(body)["device"]["signPub"]
                    state["key"] = pub
                except (ValueError, KeyError, TypeError):
                    pass
            entry = {
                "method": self.command,
                "path": self.path,
                "route": path,
                "headers": headers,
                "body": body.decode("utf-8", "replace"),
                "length": len(body),
                "sha256": hashlib.sha256(body).hexdigest(),
                "sig": check_signature(self.command, self.path, headers, body, state["key"]),
            }
            state["log"].append(entry)
            responses = state["script"].get((self.command, path))
            if responses:
                response = responses.pop(0) if len(responses) > 1 else responses[0]
            elif path.startswith("upload/"):
                response = {"status": 200, "json": {}}
            else:
                response = {"status": 404, "json": {"error": "not_found"}}
            event = release
        if response.get("register"):
            # A registration that succeeds for whichever credential the body carries.
            key = json.loads(body)["key"]
            lid = json.loads(b64url_decode(key.split(".")[0]))["lid"]
            response = {"status": 200, "json": {"key": key, "deviceId": "dev-" + lid}}
        if response.get("hold"):
            self.hold(event)
        if "parts" in response:
            return self.answer_in_parts(response.get("status", 200), [p.encode() for p in response["parts"]])
        if "raw" in response:
            payload, kind = response["raw"].encode(), "text/plain"
        else:
            payload, kind = json.dumps(response.get("json", {})).encode(), "application/json"
        try:
            self.answer(response.get("status", 200), payload, kind)
        except (BrokenPipeError, ConnectionResetError):
            pass

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT", server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
