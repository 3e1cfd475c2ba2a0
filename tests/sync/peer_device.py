#!/usr/bin/env python3
"""Another device of the account, written in Python on the peer cryptography of sync_peer.py and
urllib, for the client's tests: it joins, approves, pushes records we must open, opens what we
pushed, redeems an emergency code and opens blobs, all against the stand-in service.

    peer_device.py <base url> <account token> <state file> <command> [argument]

Its keys live in the state file (JSON). Every command prints one JSON object."""
import hashlib
import json
import os
import ssl
import sys
import time
import urllib.error
import urllib.request

import sync_peer as p

base, token, state_file, command = sys.argv[1:5]
argument = sys.argv[5] if len(sys.argv) > 5 else None
state = json.load(open(state_file)) if os.path.exists(state_file) else {
    "sign": p.b64e(os.urandom(32)), "box": p.b64e(os.urandom(32)), "device": None, "keys": {}}
sign_seed, box_secret = p.b64d(state["sign"]), p.b64d(state["box"])
sign_pub, box_pub = p.ed_pub(sign_seed), p.x_pub(box_secret)


def save():
    with open(state_file, "w") as f:
        json.dump(state, f)


def keys():
    return {int(e): {"i": p.b64d(k["i"]), "k": p.b64d(k["k"])} for e, k in state["keys"].items()}


def request(method, path, body=None, signed=True):
    data = json.dumps(body).encode() if body is not None else b""
    headers = {"Authorization": "Token " + token}
    if body is not None:
        headers["Content-Type"] = "application/json"
    if signed:
        ts = str(int(time.time() * 1000))
        message = "\n".join([method, path, ts, p.b64e(hashlib.sha256(data).digest())]).encode()
        headers.update({"x-ts": ts, "x-sig": p.b64e(p.ed_sign(sign_seed, message)), "x-device": state["device"]})
    req = urllib.request.Request(base.rstrip("/") + path, data=data if body is not None else None, method=method,
                                 headers=headers)
    try:
        with urllib.request.urlopen(req, timeout=20) as answer:
            return json.loads(answer.read() or b"{}")
    except urllib.error.HTTPError as error:
        return {"status": error.code, **json.loads(error.read() or b"{}")}


def adopt(wrapped_list):
    for w in wrapped_list:
        try:
            k = p.unwrap(w, box_secret)
        except Exception:
            continue
        state["keys"][str(k["e"])] = {"i": p.b64e(k["i"]), "k": p.b64e(k["k"])}


def newest():
    e = max(int(e) for e in state["keys"])
    return e, keys()[e]


def code_of(sp, bp):
    # The short device code: the first 5 bytes of SHA-256 over a label and both keys, Crockford.
    digest = int.from_bytes(hashlib.sha256(b"halvorex-device-code" + sp + bp).digest()[:5], "big")
    symbols = "".join(p.CROCKFORD[(digest >> (35 - 5 * i)) & 31] for i in range(8))
    return symbols[:5] + "-" + symbols[5:]


def run():
    if command == "join":
        a = request("POST", "/sync/devices", {"signPub": p.b64e(sign_pub), "boxPub": p.b64e(box_pub),
                                              "platform": "python"}, signed=False)
        state["device"] = a.get("deviceId")
        return {"deviceId": state["device"], "state": a.get("state"), "first": a.get("first"),
                "code": code_of(sign_pub, box_pub)}
    if command == "keys":
        a = request("GET", "/sync/keys")
        adopt([k["wrapped"] for k in a.get("keys", [])])
        return {"epochs": sorted(int(e) for e in state["keys"])}
    if command == "name":
        e, k = newest()
        return request("PUT", "/sync/devices/self",
                       {"metaEnc": p.seal_record(argument.encode(), "device:" + state["device"], e, k["k"])})
    if command == "approve":
        e, k = newest()
        devices = request("GET", "/sync/devices")["devices"]
        approved = []
        for d in devices:
            if d["state"] == "active":
                continue
            sp, bp = p.b64d(d["signPub"]), p.b64d(d["boxPub"])
            wrapped = {str(ep): p.wrap(ep, kk["i"], kk["k"], bp) for ep, kk in keys().items()}
            request("POST", "/sync/devices/%s/approve" % d["id"], {"wrapped": wrapped, "cert": p.cert(k["k"], sp, bp)})
            approved.append({"id": d["id"], "code": code_of(sp, bp)})
        return {"approved": approved}
    if command == "push":
        # argument: {"collection", "uuid", "fields": {name: [value, stamp]}, "base", "tamper"}
        job = json.loads(argument)
        e, k = newest()
        rid = p.record_id(k["i"], job["collection"], job["uuid"])
        record = {"_c": job["collection"], "_u": job["uuid"], "_s": 1,
                  **{n: {"v": v, "t": t} for n, (v, t) in job["fields"].items()}}
        data = p.seal_record(json.dumps(record).encode(), rid, e, k["k"])
        if job.get("tamper"):
            raw = bytearray(p.b64d(data))
            raw[-3] ^= 1
            data = p.b64e(bytes(raw))
        answer = request("POST", "/sync/push", {"changes": [{"rid": rid, "kind": "lww", "epoch": e, "data": data,
                                                             "base": job.get("base", 0)}]})
        return {"rid": rid, **answer}
    if command == "pull":
        since, records = 0, []
        while True:
            a = request("GET", "/sync/pull?since=%d&limit=500" % since)
            for c in a["changes"]:
                if c["device"] == state["device"]:
                    continue
                records.append({"rid": c["rid"], "seq": c["seq"],
                                "record": json.loads(p.open_record(c["data"], c["rid"], keys()))})
            since = a["next"]
            if not a.get("more"):
                return {"records": records}
    if command == "redeem":
        secret = p.recovery_secret(argument)
        slot = p.slot_keys(secret)
        slots = request("GET", "/sync/slots", signed=False)["slots"]
        match = [s for s in slots if s["kind"] == "recovery" and p.b64d(s["boxPub"]) == slot["boxPub"]]
        if not match:
            return {"error": "no_slot"}
        sid = match[0]["id"]
        ch = request("POST", "/sync/slots/%s/challenge" % sid, {}, signed=False)
        message = p.redeem_message(ch["lid"], sid, ch["nonce"], p.b64e(sign_pub), p.b64e(box_pub))
        a = request("POST", "/sync/slots/%s/redeem" % sid,
                    {"nonce": ch["nonce"], "sig": p.b64e(p.ed_sign(slot["authSecret"], message)),
                     "device": {"signPub": p.b64e(sign_pub), "boxPub": p.b64e(box_pub), "platform": "python"}},
                    signed=False)
        state["device"] = a["deviceId"]
        for w in a["keys"]:
            k = p.unwrap(w["wrapped"], slot["boxSecret"])
            state["keys"][str(k["e"])] = {"i": p.b64e(k["i"]), "k": p.b64e(k["k"])}
        return {"deviceId": state["device"], "epochs": sorted(int(e) for e in state["keys"]),
                "replayed": request("POST", "/sync/slots/%s/redeem" % sid,
                                    {"nonce": ch["nonce"], "sig": p.b64e(p.ed_sign(slot["authSecret"], message)),
                                     "device": {"signPub": p.b64e(sign_pub), "boxPub": p.b64e(box_pub),
                                                "platform": "python"}}, signed=False)}
    if command == "blob":
        # argument: attachment id; prints the opened bytes as hex
        e, k = newest()
        blob_id = p.record_id(k["i"], "blob", argument)
        a = request("GET", "/sync/blobs/%s/url" % blob_id)
        context = ssl.create_default_context(cafile=os.environ["SYNC_TEST_CA"])
        with urllib.request.urlopen(a["url"], context=context, timeout=20) as answer:
            return {"plain": p.open_blob(answer.read(), blob_id, keys()).hex()}
    if command == "rid":
        e, k = newest()
        return {"rid": p.record_id(k["i"], *json.loads(argument))}
    return {"error": "unknown command"}


result = run()
save()
print(json.dumps(result))
