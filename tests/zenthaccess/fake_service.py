#!/usr/bin/env python3
"""A stand-in for the maker's account service on 127.0.0.1, for the client's tests.

It answers what the test scripted for a method and path, logs every request, and checks the
Ed25519 signature headers with the `cryptography` package, independently of the client's code:
sign-in and registration requests sign their body, every other signed request an empty body.
A response {"register": true} registers any credential as device "dev-" + its "lid".
A response {"parts": [...]} sends its raw body in these parts, holding before each part after the
first; a request with "x-fake-hold-body" has its body read only after a hold. A response
{"endless": true} sends chunks of "a" until the client goes away, {"bytes": n} a body of n bytes
"a", and {"gzip": n} n zero bytes packed with gzip (Content-Encoding: gzip). A hold lasts until the
test releases it (or 10 seconds); {"delay": s} answers after s seconds without a release.
With /_fake/accounts the routes that no script answers behave like a small account service of
their own (see Accounts): mailed codes and links, sessions, the device list, deletion and the web
sign-in with Apple, and the recognition region (option "region": the answer's members besides the
effective "region", which follows "chosen" or else "default"). Its mailbox is read with /_fake/mail.
Control calls live under /_fake/. Prints "PORT <n>" once it listens.
"""
import base64
import hashlib
import json
import secrets
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
from urllib.parse import parse_qs, urlencode, urlsplit

BODY_SIGNED = {"account/verify", "account/apple", "account/apple/exchange", "account/google", "device/activate"}

lock = threading.Lock()
state = {"script": {}, "log": [], "key": None, "held": 0, "accounts": None}
release = threading.Event()


def packed_zeros(size):
    """`size` zero bytes as gzip. Each MiB is packed once and repeated: a full flush leaves every
    block byte-aligned and independent, so a GiB takes a fraction of a second, not seconds."""
    mib = 1 << 20
    zeros = bytes(mib)
    block = zlib.compressobj(9, zlib.DEFLATED, -15)
    whole = block.compress(zeros) + block.flush(zlib.Z_FULL_FLUSH)
    rest = zlib.compressobj(9, zlib.DEFLATED, -15)
    crc = 0
    for _ in range(size // mib):
        crc = zlib.crc32(zeros, crc)
    crc = zlib.crc32(bytes(size % mib), crc)
    return (b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff" + whole * (size // mib)
            + rest.compress(bytes(size % mib)) + rest.flush()
            + struct.pack("<II", crc & 0xFFFFFFFF, size & 0xFFFFFFFF))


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


def verified(method, raw_path, headers, body, key):
    """Whether the request's signature checks out with this device key."""
    return key is not None and check_signature(method, raw_path, headers, body, key) == "valid"


class Accounts:
    """The account service's behaviour, as far as the client relies on it: an address gets a
    six-digit code and a link token by mail (three tries per code, each usable once); a sign-in
    makes the account (its "lid" is "acc-" and a number) and registers the signing device; session
    calls need a known token, a known device of that account and a valid signature by that device.
    """

    TRIES = 3

    def __init__(self, options):
        self.options = options
        self.accounts = {}  # address (lower case) -> {"lid", "email", "devices": [...]}
        self.mails = {}  # address (lower case) -> the last mail {"code", "link", "tries", "used"}
        self.tokens = {}  # session token -> (address, device id)
        self.apple = {}  # Apple authorisation code -> nonce
        self.serial = 0

    def next(self, prefix):
        self.serial += 1
        return "%s-%d" % (prefix, self.serial)

    @staticmethod
    def error(status, text, **extra):
        return {"status": status, "json": dict(error=text, **extra)}

    def devices(self, address, current=None):
        listed = []
        for device in self.accounts[address]["devices"]:
            entry = {k: device[k] for k in ("id", "name", "platform", "kind", "lastSeen")}
            entry["current"] = device["id"] == current
            listed.append(entry)
        return listed

    def session(self, address, device):
        if address not in self.accounts:
            if self.options.get("noNewAccounts"):
                return self.error(404, "no_account")
            region = dict({"chosen": None, "default": "eu", "allowed": ["eu"], "available": ["eu"]},
                          **self.options.get("region", {}))
            self.accounts[address] = {"lid": self.next("acc"), "email": address, "devices": [], "region": region}
        account = self.accounts[address]
        known = [d for d in account["devices"] if d["signPub"] == device.get("signPub")]
        if known:
            entry = known[0]
            entry["name"] = device.get("name", entry["name"])
        else:
            entry = {"id": self.next("dev"), "name": device.get("name", ""), "kind": "computer",
                     "platform": device.get("platform", ""), "signPub": device.get("signPub")}
            account["devices"].append(entry)
        entry["lastSeen"] = time.time() * 1000
        payload = json.dumps({"t": "tok", "lid": account["lid"], "n": self.serial}).encode()
        token = b64url(payload) + "." + b64url(secrets.token_bytes(16))
        self.tokens[token] = (address, entry["id"])
        return {"status": 200, "json": {"token": token, "account": {"email": account["email"]},
                                        "deviceId": entry["id"], "devices": self.devices(address, entry["id"])}}

    def mail(self, address):
        return self.mails.get(address.strip().lower())

    def check_code(self, address, code):
        """None when the code is right (and now used), else the refusal."""
        mail = self.mails.get(address)
        if mail is None:
            return self.error(400, "code_missing")
        if mail["used"]:
            return self.error(400, "code_used")
        if mail["tries"] <= 0:
            return self.error(429, "too_many_tries")
        if code != mail["code"]:
            mail["tries"] -= 1
            if mail["tries"] <= 0:
                return self.error(429, "too_many_tries")
            return self.error(400, "invalid_code", triesLeft=mail["tries"])
        mail["used"] = True
        return None

    def answer(self, method, raw_path, path, headers, body):
        try:
            data = json.loads(body) if body else {}
        except ValueError:
            return self.error(400, "bad_request")
        if not isinstance(data, dict):
            data = {}
        if (method, path) == ("POST", "account/login"):
            address = str(data.get("email", "")).strip().lower()
            if "@" not in address or address.startswith("@") or address.endswith("@"):
                return self.error(400, "invalid_email")
            if address in self.options.get("refused", []):
                return self.error(403, "email_not_allowed")
            self.mails[address] = {"code": "%06d" % secrets.randbelow(1000000), "tries": self.TRIES,
                                   "link": secrets.token_urlsafe(24), "used": False}
            return {"status": 204}
        if (method, path) in (("POST", "account/verify"), ("POST", "account/apple/exchange")):
            device = data.get("device") if isinstance(data.get("device"), dict) else {}
            if not verified(method, raw_path, headers, body, device.get("signPub")):
                return self.error(401, "bad_signature")
            if path == "account/apple/exchange":
                nonce = self.apple.pop(data.get("code"), None)
                if nonce is None or nonce != data.get("nonce"):
                    return self.error(400, "invalid_code")
                return self.session(self.options.get("appleEmail", "apple@example.org"), device)
            if "token" in data:
                found = [a for a, m in self.mails.items() if m["link"] == data["token"]]
                if not found:
                    return self.error(400, "invalid_link")
                if self.mails[found[0]]["used"]:
                    return self.error(400, "code_used")
                self.mails[found[0]]["used"] = True
                return self.session(found[0], device)
            address = str(data.get("email", "")).strip().lower()
            refusal = self.check_code(address, data.get("code"))
            return refusal or self.session(address, device)
        if (method, path) == ("GET", "apple/signin-start"):
            query = {k: v[0] for k, v in parse_qs(urlsplit(raw_path).query).items()}
            code = secrets.token_urlsafe(16)
            self.apple[code] = query.get("nonce")
            target = "veskara://auth/apple?" + urlencode({"state": query.get("state", ""), "code": code})
            return {"status": 302, "location": target}
        if (method, path) == ("POST", "device/activate"):
            key = data.get("key")
            if key not in self.tokens:
                return self.error(401, "unauthorized")
            address, _ = self.tokens[key]
            answer = self.session(address, data.get("device") or {})
            del self.tokens[answer["json"]["token"]]
            self.tokens[key] = (address, answer["json"]["deviceId"])
            return {"status": 200, "json": {"key": key, "deviceId": answer["json"]["deviceId"],
                                            "devices": answer["json"]["devices"]}}
        return self.session_call(method, raw_path, path, headers, data)

    def session_call(self, method, raw_path, path, headers, data):
        authorization = headers.get("authorization", "")
        token = authorization[len("Bearer "):] if authorization.startswith("Bearer ") else None
        if token not in self.tokens:
            return self.error(401, "unauthorized")
        address, _ = self.tokens[token]
        account = self.accounts[address]
        device = [d for d in account["devices"] if d["id"] == headers.get("x-device")]
        if not device:
            return self.error(401, "unknown_device")
        if not verified(method, raw_path, headers, b"", device[0]["signPub"]):
            return self.error(401, "bad_signature")
        current = device[0]["id"]
        device[0]["lastSeen"] = time.time() * 1000
        if (method, path) == ("GET", "account"):
            return {"status": 200, "json": {"account": {"email": account["email"]},
                                            "devices": self.devices(address, current)}}
        if (method, path) == ("POST", "account/logout"):
            del self.tokens[token]
            account["devices"] = [d for d in account["devices"] if d["id"] != current]
            return {"status": 200, "json": {}}
        if (method, path) == ("DELETE", "account"):
            refusal = self.check_code(address, data.get("code"))
            if refusal:
                return refusal
            del self.accounts[address]
            self.tokens = {t: v for t, v in self.tokens.items() if v[0] != address}
            return {"status": 200, "json": {}}
        if path == "account/region" and method in ("GET", "PUT"):
            region = account["region"]
            if method == "PUT":
                if "region" not in data or not (data["region"] is None or data["region"] in region["allowed"]):
                    return self.error(400, "region_not_allowed")
                if region.get("managed"):
                    return self.error(403, "region_managed")
                region["chosen"] = data["region"]
            return {"status": 200, "json": dict(region, region=region["chosen"] or region["default"])}
        if method == "GET" and path == "account/devices":
            return {"status": 200, "json": {"devices": self.devices(address, current)}}
        if path.startswith("account/devices/") and method in ("PATCH", "DELETE"):
            target = [d for d in account["devices"] if d["id"] == path[len("account/devices/"):]]
            if not target:
                return self.error(404, "not_found")
            if method == "PATCH":
                target[0]["name"] = str(data.get("name", ""))
            else:
                account["devices"].remove(target[0])
                self.tokens = {t: v for t, v in self.tokens.items() if v[1] != target[0]["id"]}
            return {"status": 200, "json": {"devices": self.devices(address, current)}}
        return self.error(404, "not_found")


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

    def answer(self, status, body=b"", content_type="application/json", location=None):
        self.send_response(status)
        if location is not None:
            self.send_header("Location", location)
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

    def answer_endless(self, status):
        try:
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"a" * 65536
            while True:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
        except (BrokenPipeError, ConnectionResetError):
            pass

    def answer_gzip(self, status, size):
        body = packed_zeros(size)
        try:
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def control(self, path, body):
        global release
        with lock:
            if path == "_fake/reset":
                state.update(script={}, log=[], key=None, accounts=None)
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
            if path == "_fake/accounts":
                state["accounts"] = Accounts(json.loads(body) if body else {})
                return self.answer(200, b"{}")
            if path == "_fake/mail":
                accounts = state["accounts"]
                mail = accounts.mail(json.loads(body)["email"]) if accounts else None
                if mail is None:
                    return self.answer(404, b"{}")
                return self.answer(200, json.dumps({"code": mail["code"], "link": "veskara://login?t=" + mail["link"],
                                                    "tries": mail["tries"], "used": mail["used"]}).encode())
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
            elif state["accounts"] is not None:
                response = state["accounts"].answer(self.command, self.path, path, headers, body)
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
        if response.get("delay"):
            time.sleep(float(response["delay"]))
        if response.get("endless"):
            return self.answer_endless(response.get("status", 200))
        if "gzip" in response:
            return self.answer_gzip(response.get("status", 200), response["gzip"])
        if "bytes" in response:
            response = dict(response, raw="a" * response["bytes"])
        if "parts" in response:
            return self.answer_in_parts(response.get("status", 200), [p.encode() for p in response["parts"]])
        if "raw" in response:
            payload, kind = response["raw"].encode(), "text/plain"
        else:
            payload, kind = json.dumps(response.get("json", {})).encode(), "application/json"
        try:
            self.answer(response.get("status", 200), payload, kind, response.get("location"))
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
