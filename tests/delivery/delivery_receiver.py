#!/usr/bin/env python3
"""Receivers of delivered meeting notes on 127.0.0.1, for the delivery tests: a signed-webhook
receiver, a Slack incoming webhook, a Teams workflow and the Notion API.

Webhook requests (any path under /hook/) are checked with Python's own hmac and hashlib: the
"Veskara-Signature" header "t=<seconds>,v1=<hex>" must carry HMAC-SHA256 keyed with the UTF-8
bytes of the secret configured for that path over "<seconds>." + body. The HMAC itself is first
checked against the test vectors of RFC 4231 (cases 1, 2, 6 and 7), so the oracle is sound.
Slack requests (/slack/) are checked against Block Kit's limits; Teams requests (/teams/) for the
message and card shape; Notion requests (/v1/) for the API headers, and pages answered as scripted.

Control under /_control/ (JSON): script {path, answers: [{status, hold, drop, big, body, location}]} (used in
turn for that path, the last one for every later request; without a script the answer is 200),
secret {path, secret}, verify {path, secret} (the signature checks of the requests logged for
that path, with a secret learnt after they arrived), log, release (ends every held request with its status), reset.
Prints "PORT <n>" once it listens; ends when standard input closes.
"""
import hashlib
import hmac
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

RFC4231 = [
    (b"\x0b" * 20, b"Hi There",
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"),
    (b"Jefe", b"what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"),
    (b"\xaa" * 131, b"Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"),
    (b"\xaa" * 131,
     b"This is a test using a larger than block-size key and a larger than block-size data. "
     b"The key needs to be hashed before being used by the HMAC algorithm.",
     "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"),
]
for key, data, expected in RFC4231:
    assert hmac.new(key, data, hashlib.sha256).hexdigest() == expected, "HMAC oracle is broken"

lock = threading.Lock()
release = threading.Event()
state = {"scripts": {}, "secrets": {}, "log": []}


def signature_check(path, headers, body, secret=None):
    header = headers.get("Veskara-Signature")
    if header is None:
        return "absent"
    if secret is None:
        secret = state["secrets"].get(path)
    if secret is None:
        return "no secret configured"
    parts = dict(piece.split("=", 1) for piece in header.split(","))
    if set(parts) != {"t", "v1"}:
        return "bad header " + header
    message = parts["t"].encode() + b"." + body
    expected = hmac.new(secret.encode("utf-8"), message, hashlib.sha256).hexdigest()
    return "valid" if hmac.compare_digest(expected, parts["v1"]) else "invalid"


def slack_problems(message):
    problems = []
    if set(message) != {"blocks", "text", "unfurl_links"}:
        problems.append("keys %s" % sorted(message))
    blocks = message.get("blocks", [])
    if len(blocks) > 50:
        problems.append("more than 50 blocks")
    if len(message.get("text", "")) > 150:
        problems.append("text longer than 150")
    for block in blocks:
        kind = block.get("type")
        if kind == "header":
            text = block["text"]
            if text.get("type") != "plain_text" or len(text.get("text", "")) > 150:
                problems.append("bad header")
        elif kind == "section":
            text = block["text"]
            if text.get("type") != "mrkdwn" or len(text.get("text", "")) > 3000:
                problems.append("bad section")
        elif kind == "context":
            if len(block.get("elements", [])) != 1 or block["elements"][0].get("type") != "mrkdwn":
                problems.append("bad context")
        else:
            problems.append("unknown block " + str(kind))
    return problems


def teams_problems(message):
    problems = []
    if message.get("type") != "message" or len(message.get("attachments", [])) != 1:
        return ["not one card message"]
    attachment = message["attachments"][0]
    if attachment.get("contentType") != "application/vnd.microsoft.card.adaptive" or \
            "contentUrl" not in attachment or attachment["contentUrl"] is not None:
        problems.append("bad attachment")
    card = attachment.get("content", {})
    if card.get("type") != "AdaptiveCard" or card.get("version") != "1.4" or card.get("msteams") != {"width": "Full"}:
        problems.append("bad card")
    for block in card.get("body", []):
        if block.get("type") != "TextBlock" or not isinstance(block.get("text"), str):
            problems.append("bad block")
    return problems


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"{}", location=None):
        self.send_response(status)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def control(self, body):
        command = self.path[len("/_control/"):]
        data = json.loads(body or b"{}")
        with lock:
            if command == "script":
                state["scripts"][data["path"]] = list(data["answers"])
            elif command == "secret":
                state["secrets"][data["path"]] = data["secret"]
            elif command == "reset":
                state.update({"scripts": {}, "secrets": {}, "log": []})
            elif command == "release":
                release.set()
            elif command == "log":
                return self.answer(200, json.dumps(state["log"]).encode())
            elif command == "verify":
                # The signatures of the requests to a path checked again with a secret learnt later.
                checks = [signature_check(entry["path"], entry["headers"], entry["body"].encode("utf-8"),
                                          data["secret"])
                          for entry in state["log"] if entry["path"] == data["path"]]
                return self.answer(200, json.dumps(checks).encode())
        self.answer(200)

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        if self.path.startswith("/_control/"):
            return self.control(body)
        path = self.path.split("?", 1)[0]
        entry = {"method": self.command, "path": path,
                 "headers": {k: v for k, v in self.headers.items()},
                 "body": body.decode("utf-8", "replace")}
        problems = []
        if path.startswith("/hook/"):
            entry["signature"] = signature_check(path, self.headers, body)
        try:
            parsed = json.loads(body) if body else None
        except ValueError:
            parsed = None
            problems.append("body is no JSON")
        if path.startswith("/slack/") and parsed is not None:
            problems += slack_problems(parsed)
        if path.startswith("/teams/") and parsed is not None:
            problems += teams_problems(parsed)
        if path.startswith("/v1/"):
            if not self.headers.get("Authorization", "").startswith("Bearer ") or \
                    self.headers.get("Notion-Version") != "2026-03-11":
                problems.append("notion headers")
        entry["problems"] = problems
        with lock:
            state["log"].append(entry)
            script = state["scripts"].get(path)
            step = (script.pop(0) if len(script) > 1 else script[0]) if script else {"status": 200}
        if step.get("hold"):
            release.wait(120)
        if step.get("drop"):
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if step.get("big"):
            self.send_response(step.get("status", 200))
            self.send_header("Content-Length", str(1 << 30))
            self.end_headers()
            try:
                chunk = b"x" * 65536
                for _ in range((1 << 30) // 65536):
                    self.wfile.write(chunk)
            except OSError:
                pass
            self.close_connection = True
            return
        self.answer(step.get("status", 200), json.dumps(step.get("body", {})).encode(), step.get("location"))

    do_GET = do_POST = do_PATCH = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    release.set()
    server.shutdown()


if __name__ == "__main__":
    main()
