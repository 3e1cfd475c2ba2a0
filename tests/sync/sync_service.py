#!/usr/bin/env python3
"""A stand-in for the maker's end-to-end encrypted sync service on 127.0.0.1, for the client's
tests. It keeps what it is sent (public keys, opaque ids, sealed data) per account and checks
what the real service checks: Ed25519 request signatures with `cryptography`, one-time redeem
nonces signed with the slot's key, conflicts by base sequence number, pages, blob limits. Blob
transfers go to a second listener over https with a certificate of a private test CA, whose PEM
it writes to the path given as the first argument.

Control calls under /_fake/: "log" (every request with its body), "fail" (answer the next
requests of a method and path prefix with a scripted status and body, or with "raw" text as it
stands), "hold" / "release"
(keep the next requests of a path prefix waiting until released; with "after", carried out and
only their answer kept), "slow" (answer requests whose path ends with "suffix" "seconds" later), "count" (requests),
"state" (counts).
Attack controls, for a service that lies: "inject" (add a change to the pull feed as if some
device pushed it; with "pad", that one change is served that many bytes larger), "device" (add a device or change what is listed for one), "keys" (hand a
device a wrapped key), "sticky" (keep removed devices and replaced slots listed and served),
"pad" (make each pulled change that many bytes larger), "records" (every stored change and device name), "serve"
(hand a device one more wrapped key of an epoch, listed before, after or instead of its own),
"hide" (leave a device out of the next device listings), "endless" (answer every pull of an account
"more" with a later cursor and that many records no key opens, at most "pages" times), "skip" (use up
that many sequence numbers of an account with nothing left under them, as records replaced since would).
Prints "PORT <n>" once both listen; ends when its standard input closes."""
import base64
import datetime
import hashlib
import json
import os
import secrets
import ssl
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
from cryptography.x509.oid import NameOID

lock = threading.RLock()
accounts = {}
log = []
failures = []
holds = {"prefix": None, "count": 0, "waiting": 0}
slow = {"suffix": None, "seconds": 0}  # requests whose path ends so are answered that much later
attack = {"sticky_devices": False, "sticky_slots": False, "pad": 0, "withhold": {}, "serve": {}, "hide": {},
          "endless": {}}
released = threading.Condition(lock)
blob_uploads = {}  # token -> (lid, blob id)
tls_port = 0
LIMITS = {"blob": 100 * 1024 * 1024 + 45, "group": 400 * 1024 * 1024, "quota": 1024 * 1024 * 1024}


def served(holder, keys):
    """The wrapped keys a device's key listing or a slot's redeem answer ("slot:<id>") gives, as
    "withhold" and "serve" changed them."""
    hidden = attack["withhold"].get(holder)
    keys = [k for k in keys if hidden is None or k["epoch"] < hidden]
    for extra in attack["serve"].get(holder, []):
        entry = {"epoch": extra["epoch"], "wrapped": extra["wrapped"]}
        at = next((i for i, k in enumerate(keys) if k["epoch"] == extra["epoch"]), len(keys))
        if extra.get("where") == "instead" and at < len(keys):
            keys[at] = entry
        else:
            keys.insert(at + (1 if extra.get("where") == "after" and at < len(keys) else 0), entry)
    return keys


def b64e(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def b64d(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def lid_of(token):
    try:
        return json.loads(b64d(token.split(".")[0]))["lid"]
    except Exception:
        return None


def account(lid):
    return accounts.setdefault(lid, {"devices": {}, "keys": {}, "certs": {}, "slots": {}, "nonces": {},
                                     "records": [], "latest": {}, "seq": 0, "blobs": {}, "next": 1})


class Pad:
    """That many bytes of "x" in an answer, written as they go instead of built first: a client that
    stops at the declared length costs the service no more than the headers."""
    token = "\x1fpad\x1f"

    def __init__(self, size):
        self.size = size


class Refusal(Exception):
    def __init__(self, status, error):
        super().__init__(error)
        self.status, self.error = status, error


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, obj=None, raw=None):
        pads = []

        def placeholder(value):
            if not isinstance(value, Pad):
                raise TypeError(type(value).__name__)
            pads.append(value.size)
            return Pad.token

        body = raw if raw is not None else json.dumps(obj if obj is not None else {}, default=placeholder).encode()
        # Each pad is one JSON string: its quoted placeholder stands where its bytes go.
        parts = body.split(json.dumps(Pad.token).encode()[1:-1]) if pads else [body]
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(sum(map(len, parts)) + sum(pads)))
        self.end_headers()
        try:
            for part, size in zip(parts, pads + [0]):
                self.wfile.write(part)
                while size > 0:
                    self.wfile.write(b"x" * min(size, 1 << 20))
                    size -= 1 << 20
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True  # the client stopped reading: nothing more to say

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def do_GET(self):
        self.route("GET")

    def do_POST(self):
        self.route("POST")

    def do_PUT(self):
        self.route("PUT")

    def do_DELETE(self):
        self.route("DELETE")

    def route(self, method):
        raw = self.body()
        path = self.path
        if path.startswith("/_fake/"):
            return self.control(path[len("/_fake/"):], raw)
        with lock:
            # A bench sets SYNC_SERVICE_QUIET: a library's worth of bodies is not kept twice.
            log.append({"method": method, "path": path,
                        "body": "" if os.environ.get("SYNC_SERVICE_QUIET") else raw.decode("utf-8", "replace"),
                        "headers": {k.lower(): v for k, v in self.headers.items()}})
            for failure in failures:
                if failure["method"] == method and path.startswith(failure["path"]) and failure["times"] > 0:
                    failure["times"] -= 1
                    body = failure["raw"].encode() if "raw" in failure else json.dumps(failure["body"]).encode()
                    return self.answer(failure["status"], raw=body)
            held = bool(holds["prefix"] and path.startswith(holds["prefix"]) and holds["count"] > 0)
            if held:
                holds["count"] -= 1
            if held and not holds.get("after"):
                holds["waiting"] += 1
                released.wait(30)
                holds["waiting"] -= 1
        if slow["suffix"] and path.endswith(slow["suffix"]):
            time.sleep(slow["seconds"])
        try:
            status, obj = self.serve(method, path, raw)
        except Refusal as refusal:
            status, obj = refusal.status, {"error": refusal.error}
        if held and holds.get("after"):  # carried out, its answer held back
            with lock:
                holds["waiting"] += 1
                released.wait(30)
                holds["waiting"] -= 1
        self.answer(status, obj)

    def control(self, name, raw):
        global failures
        with lock:
            if name == "log":
                return self.answer(200, {"log": log})
            if name == "fail":
                failures.append(json.loads(raw))
                return self.answer(200, {})
            if name == "count":  # requests so far, and those whose path ends with "suffix"
                suffix = json.loads(raw or b"{}").get("suffix", "")
                return self.answer(200, {"all": len(log), "matching": len([e for e in log if e["path"].endswith(suffix)])})
            if name == "slow":
                slow.update({"suffix": None, "seconds": 0}, **json.loads(raw))
                return self.answer(200, {})
            if name == "hold":
                holds.update({"after": False}, **json.loads(raw))
                return self.answer(200, {})
            if name == "release":
                holds["count"] = 0
                released.notify_all()
                return self.answer(200, {})
            if name == "state":
                lid = json.loads(raw or b"{}").get("lid")
                a = account(lid)
                return self.answer(200, {"records": len(a["latest"]), "seq": a["seq"], "waiting": holds["waiting"],
                                         "devices": {i: d["state"] for i, d in a["devices"].items()},
                                         "blobs": {i: len(b.get("data") or b"") for i, b in a["blobs"].items()
                                                   if b.get("committed")}})
            if name in ("inject", "device", "keys", "records"):
                order = json.loads(raw or b"{}")
                a = account(order.get("lid", "acct"))
                if name == "inject":
                    a["seq"] += 1
                    a["records"].append({"rid": order["rid"], "data": order["data"], "seq": a["seq"],
                                         "device": order.get("device", "dev0"), "kind": order.get("kind", "lww"),
                                         "epoch": order.get("epoch", 1),
                                         **({"oversize": order["pad"]} if "pad" in order else {})})
                    a["latest"][order["rid"]] = a["seq"]
                    return self.answer(200, {"seq": a["seq"]})
                if name == "device":
                    d = a["devices"].setdefault(order["id"], {"signPub": "", "boxPub": "", "platform": "",
                                                              "state": "pending", "lastSeen": 0})
                    d.update(order.get("set", {}))
                    if "cert" in order:
                        a["certs"][order["id"]] = order["cert"]
                    return self.answer(200, {})
                if name == "keys":
                    a["keys"].setdefault(order["device"], {})[order["epoch"]] = order["wrapped"]
                    return self.answer(200, {})
                return self.answer(200, {"records": a["records"],
                                         "names": {i: d["metaEnc"] for i, d in a["devices"].items() if "metaEnc" in d}})
            if name == "sticky":
                order = json.loads(raw)
                attack["sticky_devices"] = order.get("devices", attack["sticky_devices"])
                attack["sticky_slots"] = order.get("slots", attack["sticky_slots"])
                return self.answer(200, {})
            # Hides a device's keys from an epoch on ("device": "slot:<id>", from a slot's redeem
            # answer); no epoch serves them again.
            if name == "withhold":
                order = json.loads(raw)
                if order.get("epoch") is None:
                    attack["withhold"].pop(order["device"], None)
                else:
                    attack["withhold"][order["device"]] = order["epoch"]
                return self.answer(200, {})
            # {"device" (or "slot:<id>"), "epoch", "wrapped", "where": before | after | instead}; no epoch clears
            if name == "serve":
                order = json.loads(raw)
                if order.get("epoch") is None:
                    attack["serve"].pop(order["device"], None)
                else:
                    attack["serve"].setdefault(order["device"], []).append(order)
                return self.answer(200, {})
            if name == "hide":  # {"device", "times"}: left out of that many device listings
                order = json.loads(raw)
                attack["hide"][order["device"]] = order.get("times", 1)
                return self.answer(200, {})
            if name == "endless":  # {"lid", "records", "pages"}; no records clears
                order = json.loads(raw)
                if order.get("records") is None:
                    attack["endless"].pop(order.get("lid", "acct"), None)
                else:
                    attack["endless"][order.get("lid", "acct")] = {"records": order["records"],
                                                                   "pages": order.get("pages", 100000)}
                return self.answer(200, {})
            if name == "skip":  # {"lid", "count"}
                order = json.loads(raw)
                account(order.get("lid", "acct"))["seq"] += order["count"]
                return self.answer(200, {})
            if name == "pad":
                attack["pad"] = json.loads(raw)["bytes"]
                return self.answer(200, {})
            if name == "limits":
                LIMITS.update(json.loads(raw))
                return self.answer(200, {})
        self.answer(404, {"error": "no_control"})

    def check_signature(self, a, method, raw):
        device_id = self.headers.get("x-device")
        ts, sig = self.headers.get("x-ts"), self.headers.get("x-sig")
        device = a["devices"].get(device_id)
        if device is None:
            raise Refusal(401, "unknown_device")
        message = "\n".join([method, self.path, ts or "", b64e(hashlib.sha256(raw).digest())]).encode()
        try:
            Ed25519PublicKey.from_public_bytes(b64d(device["signPub"])).verify(b64d(sig or ""), message)
        except Exception:
            raise Refusal(401, "bad_signature")
        return device_id, device

    def serve(self, method, path, raw):
        auth = self.headers.get("Authorization") or ""
        lid = lid_of(auth[len("Token "):]) if auth.startswith("Token ") else None
        if lid is None:
            raise Refusal(401, "no_token")
        body = json.loads(raw) if raw else {}
        url = urlsplit(path)
        parts = url.path.strip("/").split("/")
        with lock:
            a = account(lid)
            if method == "POST" and url.path == "/sync/devices":
                for device_id, d in a["devices"].items():
                    if d["signPub"] == body["signPub"]:
                        return 200, {"deviceId": device_id, "first": False, "state": d["state"]}
                device_id = "dev%d" % a["next"]
                a["next"] += 1
                first = not a["devices"]
                a["devices"][device_id] = {"signPub": body["signPub"], "boxPub": body["boxPub"],
                                           "platform": body.get("platform", ""),
                                           "state": "active" if first else "pending", "lastSeen": 0}
                return 200, {"deviceId": device_id, "first": first, "epoch": 1} if first else \
                    {"deviceId": device_id, "first": False, "state": "pending"}
            if url.path == "/sync/slots" and method == "GET":
                return 200, {"slots": [dict(id=i, kind=s["kind"], boxPub=s["boxPub"], authPub=s["authPub"],
                                            cert=s["cert"]) for i, s in a["slots"].items()]}
            if len(parts) == 4 and parts[:2] == ["sync", "slots"] and parts[3] == "challenge":
                if parts[2] not in a["slots"]:
                    raise Refusal(404, "no_slot")
                nonce = secrets.token_urlsafe(16)
                a["nonces"][nonce] = parts[2]
                return 200, {"nonce": nonce, "lid": lid}
            if len(parts) == 4 and parts[:2] == ["sync", "slots"] and parts[3] == "redeem":
                slot = a["slots"].get(parts[2])
                if slot is None:
                    raise Refusal(404, "no_slot")
                if a["nonces"].pop(body.get("nonce"), None) != parts[2]:
                    raise Refusal(401, "bad_nonce")
                dev = body["device"]
                message = "\n".join(["halvorex-slot-v1", lid, parts[2], body["nonce"], dev["signPub"],
                                     dev["boxPub"]]).encode()
                try:
                    Ed25519PublicKey.from_public_bytes(b64d(slot["authPub"])).verify(b64d(body["sig"]), message)
                except Exception:
                    raise Refusal(401, "bad_signature")
                device_id = "dev%d" % a["next"]
                a["next"] += 1
                a["devices"][device_id] = {"signPub": dev["signPub"], "boxPub": dev["boxPub"],
                                           "platform": dev.get("platform", ""), "state": "active", "lastSeen": 0}
                return 200, {"deviceId": device_id,
                             "keys": served("slot:" + parts[2], [{"epoch": int(e), "wrapped": w}
                                                                 for e, w in sorted(slot["wrapped"].items())])}

            device_id, device = self.check_signature(a, method, raw)
            if method == "GET" and url.path == "/sync/keys":
                return 200, {"keys": served(device_id, [{"epoch": e, "wrapped": w}
                                                        for e, w in sorted(a["keys"].get(device_id, {}).items())])}
            if device["state"] != "active":
                raise Refusal(403, "not_approved")
            if method == "POST" and url.path == "/sync/keys":
                epoch = body["epoch"]
                held = [e for keys in a["keys"].values() for e in keys]
                if held and epoch <= max(held):
                    raise Refusal(409, "stale_epoch")
                for recipient, wrapped in body["wrapped"].items():
                    if recipient.startswith("slot:"):
                        slot = a["slots"].get(recipient[5:])
                        if slot:
                            slot["wrapped"][str(epoch)] = wrapped
                            slot["cert"] = body["certs"].get(recipient)
                    else:
                        a["keys"].setdefault(recipient, {})[epoch] = wrapped
                        a["certs"][recipient] = body["certs"].get(recipient)
                return 200, {}
            if method == "PUT" and url.path == "/sync/keys/self":
                for e, w in body["wrapped"].items():
                    a["keys"].setdefault(device_id, {})[int(e)] = w
                a["certs"][device_id] = body.get("cert")
                return 200, {}
            if method == "GET" and url.path == "/sync/devices":
                hidden = [i for i, times in attack["hide"].items() if times > 0]
                for i in hidden:
                    attack["hide"][i] -= 1
                return 200, {"devices": [dict(id=i, platform=d["platform"], state=d["state"], signPub=d["signPub"],
                                              boxPub=d["boxPub"], cert=a["certs"].get(i), lastSeen=d["lastSeen"],
                                              **({"metaEnc": d["metaEnc"]} if "metaEnc" in d else {}))
                                         for i, d in a["devices"].items() if i not in hidden]}
            if method == "PUT" and url.path == "/sync/devices/self":
                device["metaEnc"] = body["metaEnc"]
                return 200, {}
            if len(parts) == 4 and parts[:2] == ["sync", "devices"] and parts[3] == "approve":
                target = a["devices"].get(parts[2])
                if target is None:
                    raise Refusal(404, "no_device")
                target["state"] = "active"
                a["keys"][parts[2]] = {int(e): w for e, w in body["wrapped"].items()}
                a["certs"][parts[2]] = body["cert"]
                return 200, {}
            if method == "DELETE" and len(parts) == 3 and parts[:2] == ["sync", "devices"]:
                if attack["sticky_devices"]:  # says it removed it, keeps listing and serving it
                    return 200, {}
                a["devices"].pop(parts[2], None)
                a["keys"].pop(parts[2], None)
                a["certs"].pop(parts[2], None)
                return 200, {}
            if method == "POST" and url.path == "/sync/slots":
                if body["kind"] == "recovery" and not attack["sticky_slots"]:  # one emergency code per account
                    for i in [i for i, s in a["slots"].items() if s["kind"] == "recovery"]:
                        del a["slots"][i]
                slot_id = "slot%d" % a["next"]
                a["next"] += 1
                a["slots"][slot_id] = {"kind": body["kind"], "boxPub": body["boxPub"], "authPub": body["authPub"],
                                       "wrapped": dict(body["wrapped"]), "cert": body["cert"]}
                return 200, {"id": slot_id}
            if method == "POST" and url.path == "/sync/push":
                results = []
                for change in body["changes"]:
                    rid = change["rid"]
                    if a["latest"].get(rid, 0) != change.get("base", 0):
                        results.append({"rid": rid, "conflict": True})
                        continue
                    a["seq"] += 1
                    a["records"] = [r for r in a["records"] if r["rid"] != rid]
                    a["records"].append({"rid": rid, "data": change["data"], "seq": a["seq"], "device": device_id,
                                         "kind": change["kind"], "epoch": change["epoch"]})
                    a["latest"][rid] = a["seq"]
                    results.append({"rid": rid, "seq": a["seq"]})
                return 200, {"results": results}
            if method == "GET" and url.path == "/sync/pull":
                query = parse_qs(url.query)
                since, limit = int(query["since"][0]), int(query["limit"][0])
                endless = attack["endless"].get(lid)
                if endless and endless["pages"] > 0:
                    endless["pages"] -= 1
                    count = max(1, min(limit, endless["records"]))
                    junk = [{"rid": b64e(os.urandom(32)), "data": b64e(os.urandom(600)), "seq": since + i + 1,
                             "device": "dev0", "kind": "lww", "epoch": 1} for i in range(endless["records"] and count)]
                    return 200, {"changes": junk, "next": since + count, "more": True}
                page = [r for r in a["records"] if r["seq"] > since][:limit]
                more = len([r for r in a["records"] if r["seq"] > since]) > len(page)
                if attack["pad"]:
                    page = [dict(r, pad=Pad(attack["pad"])) for r in page]
                page = [dict({k: v for k, v in r.items() if k != "oversize"}, pad=Pad(r["oversize"]))
                        if "oversize" in r else r for r in page]
                return 200, {"changes": page, "next": page[-1]["seq"] if page else since, "more": more}
            if len(parts) == 4 and parts[:2] == ["sync", "blobs"] and parts[3] == "upload":
                size, group = body["size"], body.get("group")
                if size > LIMITS["blob"]:
                    raise Refusal(413, "blob_too_large")
                quota = self.headers.get("x-test-blob-quota-mb")
                used = sum(len(b.get("data") or b"") for b in a["blobs"].values())
                if used + size > (int(quota) << 20 if quota else LIMITS["quota"]):
                    raise Refusal(507, "quota_exceeded")
                if group and sum(len(b.get("data") or b"") for b in a["blobs"].values()
                                 if b.get("group") == group) + size > LIMITS["group"]:
                    raise Refusal(413, "group_too_large")
                token = secrets.token_urlsafe(12)
                blob_uploads[token] = (lid, parts[2])
                a["blobs"][parts[2]] = {"group": group, "size": size, "data": None, "committed": False,
                                        "token": token}
                return 200, {"url": "https://127.0.0.1:%d/blob/%s" % (tls_port, token), "method": "PUT",
                             "headers": {"x-upload-token": token}}
            if len(parts) == 4 and parts[:2] == ["sync", "blobs"] and parts[3] == "commit":
                blob = a["blobs"].get(parts[2])
                if blob is None or blob["data"] is None:
                    raise Refusal(409, "not_uploaded")
                blob["committed"] = True
                return 200, {"size": len(blob["data"])}
            if len(parts) == 4 and parts[:2] == ["sync", "blobs"] and parts[3] == "url":
                blob = a["blobs"].get(parts[2])
                if blob is None or not blob["committed"]:
                    raise Refusal(404, "no_blob")
                return 200, {"url": "https://127.0.0.1:%d/blob/%s" % (tls_port, blob["token"])}
            if method == "DELETE" and url.path == "/sync/blobs":
                group = parse_qs(url.query).get("group", [""])[0]
                for i in [i for i, b in a["blobs"].items() if b.get("group") == group]:
                    del a["blobs"][i]
                return 200, {}
            if method == "DELETE" and len(parts) == 3 and parts[:2] == ["sync", "blobs"]:
                a["blobs"].pop(parts[2], None)
                return 200, {}
        raise Refusal(404, "no_route")


class TransferHandler(BaseHTTPRequestHandler):
    """The blob store's transfer URLs: no credential, only the token in the path."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_PUT(self):
        data = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        token = self.path.rsplit("/", 1)[-1]
        with lock:
            log.append({"method": "PUT", "path": "/blob", "body": data.decode("utf-8", "replace"),
                        "headers": {k.lower(): v for k, v in self.headers.items()}})
            owner = blob_uploads.get(token)
            blob = owner and accounts[owner[0]]["blobs"].get(owner[1])
            if not blob or self.headers.get("x-upload-token") != token or len(data) != blob["size"]:
                return self.reply(403)
            blob["data"] = data
        self.reply(200)

    def do_GET(self):
        token = self.path.rsplit("/", 1)[-1]
        with lock:
            owner = blob_uploads.get(token)
            blob = owner and accounts[owner[0]]["blobs"].get(owner[1])
            data = blob["data"] if blob and blob.get("committed") else None
            cut = failures and any(f["method"] == "BLOB" and f["times"] > 0 for f in failures)
            if cut:
                for f in failures:
                    if f["method"] == "BLOB" and f["times"] > 0:
                        f["times"] -= 1
                        data = data + f["body"].get("extra", "").encode() if data is not None else data
                        if f["body"].get("cut"):
                            data = data[: len(data) // 2]
                        break
        if data is None:
            return self.reply(404)
        self.reply(200, data)


def test_certificate(ca_path):
    """A private CA and a leaf for 127.0.0.1 signed by it; returns the leaf's files."""
    now = datetime.datetime.utcnow()
    ca_key = ec.generate_private_key(ec.SECP256R1())
    # A name of its own: a process that trusted an earlier stand-in must not mistake the two.
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "sync test CA " + secrets.token_hex(8))])
    ca = (x509.CertificateBuilder().subject_name(ca_name).issuer_name(ca_name).public_key(ca_key.public_key())
          .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(days=1))
          .not_valid_after(now + datetime.timedelta(days=2))
          .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
          .sign(ca_key, hashes.SHA256()))
    key = ec.generate_private_key(ec.SECP256R1())
    import ipaddress
    leaf = (x509.CertificateBuilder().subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")]))
            .issuer_name(ca_name).public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                           critical=False)
            .sign(ca_key, hashes.SHA256()))
    with open(ca_path, "wb") as f:
        f.write(ca.public_bytes(serialization.Encoding.PEM))
    folder = tempfile.mkdtemp()
    cert_file, key_file = os.path.join(folder, "leaf.pem"), os.path.join(folder, "leaf.key")
    with open(cert_file, "wb") as f:
        f.write(leaf.public_bytes(serialization.Encoding.PEM))
    with open(key_file, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return cert_file, key_file


def main():
    global tls_port
    cert_file, key_file = test_certificate(sys.argv[1])
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    transfers = ThreadingHTTPServer(("127.0.0.1", 0), TransferHandler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_file, key_file)
    transfers.socket = context.wrap_socket(transfers.socket, server_side=True)
    tls_port = transfers.server_address[1]
    for s in (server, transfers):
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
