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
state.setdefault("members", [])
state.setdefault("removed", [])
sign_seed, box_secret = p.b64d(state["sign"]), p.b64d(state["box"])
sign_pub, box_pub = p.ed_pub(sign_seed), p.x_pub(box_secret)
lid = json.loads(p.b64d(token.split(".")[0]))["lid"]
me = p.member_text(sign_pub, box_pub)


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


def signs(members):
    return {m.split(".")[1] for m in members} - set(state["removed"])


def succeed(members):
    """A newer epoch's members replace the trusted ones; whoever it leaves out is removed."""
    for m in state["members"]:
        if m not in members and m.split(".")[1] not in state["removed"]:
            state["removed"].append(m.split(".")[1])
    state["members"] = [m for m in members if m.split(".")[1] not in state["removed"]]


def adopt(wrapped_list, secret=None, recipient=None, anchor=None):
    """Takes the keys of grants signed for this recipient by a member we trust (the first grant,
    or the slot's maker, gives the first trust), oldest epoch first."""
    secret = secret or box_secret
    r_sign, r_box = recipient or (sign_pub, box_pub)
    grants = []
    for w in wrapped_list:
        try:
            g = p.unwrap_grant(w, secret, lid, r_sign, r_box, state.get("joincode"))
        except Exception:
            continue
        if g and p.member_text(r_sign, r_box, slot=recipient is not None) in g["m"]:
            grants.append(g)
    chain = {p.b64e(anchor)} if anchor else None
    for g in sorted(grants, key=lambda g: g["e"]):
        signer = p.b64e(g["by"])
        if chain is not None:
            if signer not in chain:
                continue
            chain = signs(g["m"])
        elif not state["keys"] and not state["members"]:
            if not g["joined"]:  # a first grant counts only under our own join code
                continue
            succeed(g["m"])
            state["cert"] = g["c"]
        elif signer not in signs(state["members"]):
            continue
        if str(g["e"]) in state["keys"]:
            continue
        held = keys()
        if held and g["i"] != held[max(held)]["i"]:
            continue
        newest_epoch = max(held) if held else -1
        state["keys"][str(g["e"])] = {"i": p.b64e(g["i"]), "k": p.b64e(g["k"])}
        if g["e"] > newest_epoch:
            succeed(g["m"])


def extend_trust(devices):
    grown = True
    while grown:
        grown = False
        for d in devices:
            if d["signPub"] in state["removed"] or d["signPub"] in signs(state["members"]):
                continue
            signer = p.cert_signer(d.get("cert"), lid, newest()[0], p.b64d(d["signPub"]), p.b64d(d["boxPub"]))
            if signer and p.b64e(signer) in signs(state["members"]):
                state["members"].append(p.member_text(p.b64d(d["signPub"]), p.b64d(d["boxPub"])))
                grown = True


def newest():
    e = max(int(e) for e in state["keys"])
    return e, keys()[e]


def run():
    if command == "join":
        a = request("POST", "/sync/devices", {"signPub": p.b64e(sign_pub), "boxPub": p.b64e(box_pub),
                                              "platform": "python"}, signed=False)
        state["device"] = a.get("deviceId")
        state.setdefault("joincode", p.new_join_code())
        return {"deviceId": state["device"], "state": a.get("state"), "first": a.get("first"),
                "code": state["joincode"]}
    if command == "keys":
        a = request("GET", "/sync/keys")
        adopt([k["wrapped"] for k in a.get("keys", [])])
        if state.get("cert"):
            # Admitted: own copies signed by this device, and the approver's certificate shown.
            request("PUT", "/sync/keys/self", {
                "wrapped": {str(e): p.wrap_grant(lid, e, kk["i"], kk["k"], sign_pub, box_pub, state["members"],
                                                 sign_seed) for e, kk in keys().items()},
                "cert": state.pop("cert")})
            state.pop("joincode", None)
        return {"epochs": sorted(int(e) for e in state["keys"]), "members": state["members"]}
    if command == "name":
        # argument: the name, or {"name", "for": device id, "unsigned", "epoch", "seal_only"}
        job = json.loads(argument) if argument.startswith("{") else {"name": argument}
        e, k = newest()
        if "epoch" in job:
            e, k = job["epoch"], keys()[job["epoch"]]
        rid = "device:" + job.get("for", state["device"])
        plain = job["name"].encode()
        sealed = (p.seal_record(plain, rid, e, k["k"]) if job.get("unsigned")
                  else p.seal_signed_record(plain, rid, e, k["k"], sign_seed))
        if job.get("seal_only"):
            return {"metaEnc": sealed}
        return request("PUT", "/sync/devices/self", {"metaEnc": sealed})
    if command == "approve":
        devices = request("GET", "/sync/devices")["devices"]
        extend_trust(devices)
        approved = []
        for d in devices:
            if d["state"] == "active":
                continue
            sp, bp = p.b64d(d["signPub"]), p.b64d(d["boxPub"])
            # argument: the join code the user typed from the waiting device's screen.
            members = sorted(set(state["members"]) | {p.member_text(sp, bp)})
            cert = p.member_cert(lid, newest()[0], sign_seed, sp, bp)
            wrapped = {str(ep): p.wrap_join_grant(lid, ep, kk["i"], kk["k"], sp, bp, members, sign_seed, cert,
                                                  argument)
                       for ep, kk in keys().items()}
            request("POST", "/sync/devices/%s/approve" % d["id"], {"wrapped": wrapped, "cert": ""})
            approved.append({"id": d["id"]})
        return {"approved": approved}
    if command == "push":
        # argument: {"collection", "uuid", "fields": {name: [value, stamp]}, "base", "tamper"}
        job = json.loads(argument)
        e, k = newest()
        if "epoch" in job:
            e, k = job["epoch"], keys()[job["epoch"]]
        rid = p.record_id(k["i"], job["collection"], job["uuid"])
        record = {"_c": job["collection"], "_u": job["uuid"], "_s": 1,
                  **{n: {"v": v, "t": t} for n, (v, t) in job["fields"].items()}}
        data = p.seal_signed_record(json.dumps(record).encode(), rid, e, k["k"], sign_seed)
        if job.get("tamper"):
            raw = bytearray(p.b64d(data))
            raw[-3] ^= 1
            data = p.b64e(bytes(raw))
        if job.get("seal_only"):
            return {"rid": rid, "data": data, "epoch": e}
        answer = request("POST", "/sync/push", {"changes": [{"rid": rid, "kind": "lww", "epoch": e, "data": data,
                                                             "base": job.get("base", 0)}]})
        return {"rid": rid, **answer}
    if command == "pull":
        since, records = 0, []
        extend_trust(request("GET", "/sync/devices").get("devices", []))
        while True:
            a = request("GET", "/sync/pull?since=%d&limit=500" % since)
            for c in a["changes"]:
                if c["device"] == state["device"]:
                    continue
                author, data = p.open_signed_record(c["data"], c["rid"], keys())
                if p.b64e(author) not in signs(state["members"]):
                    raise ValueError("record by a device we do not trust")
                records.append({"rid": c["rid"], "seq": c["seq"], "record": json.loads(data)})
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
        creator = p.anchor_creator(match[0].get("cert"), slot, lid)
        if creator is None:
            return {"error": "no_anchor"}
        ch = request("POST", "/sync/slots/%s/challenge" % sid, {}, signed=False)
        message = p.redeem_message(ch["lid"], sid, ch["nonce"], p.b64e(sign_pub), p.b64e(box_pub))
        a = request("POST", "/sync/slots/%s/redeem" % sid,
                    {"nonce": ch["nonce"], "sig": p.b64e(p.ed_sign(slot["authSecret"], message)),
                     "device": {"signPub": p.b64e(sign_pub), "boxPub": p.b64e(box_pub), "platform": "python"}},
                    signed=False)
        state["device"] = a["deviceId"]
        adopt([w["wrapped"] for w in a["keys"]], slot["boxSecret"], (slot["authPub"], slot["boxPub"]), creator)
        state["members"] = sorted(set(state["members"]) | {me})
        request("PUT", "/sync/keys/self", {
            "wrapped": {e: p.wrap_grant(lid, int(e), kk["i"], kk["k"], sign_pub, box_pub, state["members"], sign_seed)
                        for e, kk in ((str(e), kk) for e, kk in keys().items())},
            "cert": p.b64e(slot["authPub"] + p.ed_sign(slot["authSecret"],
                                                       p.member_message(lid, newest()[0], sign_pub,
                                                                        box_pub)))})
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
            author, data = p.open_signed_blob(answer.read(), blob_id, keys())
            if p.b64e(author) not in signs(state["members"]):
                raise ValueError("blob by a device we do not trust")
            return {"plain": data.hex()}
    if command == "mint":
        # A hostile member's new epoch for one recipient: argument {"signPub", "boxPub"}.
        job = json.loads(argument)
        e, k = newest()
        rs, rb = p.b64d(job["signPub"]), p.b64d(job["boxPub"])
        members = [me, p.member_text(rs, rb)]
        e = job.get("epoch", e + 1)
        return {"epoch": e, "wrapped": p.wrap_grant(lid, e, k["i"], os.urandom(32), rs, rb, members, sign_seed)}
    if command == "fork":
        # A removed member's own epoch for one recipient, which it keeps to read what that
        # recipient writes: argument {"signPub", "boxPub", "epoch", "members"}.
        job = json.loads(argument)
        e, k = newest()
        rs, rb = p.b64d(job["signPub"]), p.b64d(job["boxPub"])
        members = job.get("members") or [me, p.member_text(rs, rb)]
        e = job.get("epoch", e + 1)
        key = os.urandom(32)
        state["keys"][str(e)] = {"i": p.b64e(k["i"]), "k": p.b64e(key)}
        return {"epoch": e, "wrapped": p.wrap_grant(lid, e, k["i"], key, rs, rb, members, sign_seed)}
    if command == "read":
        # Every record at the service that opens with a key this device holds, whoever wrote it.
        since, opened = 0, []
        while True:
            a = request("GET", "/sync/pull?since=%d&limit=500" % since)
            for c in a.get("changes", []):
                try:
                    author, data = p.open_signed_record(c["data"], c["rid"], keys())
                except Exception:
                    continue
                opened.append({"rid": c["rid"], "record": json.loads(data)})
            since = a.get("next", since)
            if not a.get("more"):
                return {"opened": opened}
    if command == "read-stored":
        # Every record and device name the service stores, taken from its control side as a judge
        # would, opened with the keys this device holds: also when the service no longer serves
        # this device.
        req = urllib.request.Request(base.rstrip("/") + "/_fake/records", data=json.dumps({"lid": lid}).encode(),
                                     method="POST")
        with urllib.request.urlopen(req, timeout=20) as answer:
            everything = json.loads(answer.read())
        opened = []
        for c in everything["records"]:
            try:
                author, data = p.open_signed_record(c["data"], c["rid"], keys())
            except Exception:
                continue
            opened.append({"rid": c["rid"], "record": json.loads(data)})
        # The names the devices set, by device id, where they open.
        names = {}
        for device, sealed in everything.get("names", {}).items():
            try:
                author, data = p.open_signed_record(sealed, "device:" + device, keys())
            except Exception:
                continue
            names[device] = data.decode("utf-8", "replace")
        return {"opened": opened, "names": names}
    if command == "rid":
        e, k = newest()
        return {"rid": p.record_id(k["i"], *json.loads(argument))}
    return {"error": "unknown command"}


result = run()
save()
print(json.dumps(result))
