#!/usr/bin/env python3
"""The sync protocol's cryptography written again in Python, on `cryptography` and PyNaCl, as an
independent peer of the C++ client: it opens what the client seals and seals what the client must
open. Used as a module by the stand-in service's peer device, and as a program by the crypto test:
`sync_peer.py` reads a JSON array of jobs on standard input and prints a JSON array of results
(an object with "error" for a job that failed)."""
import base64
import hashlib
import hmac
import json
import os
import re
import struct
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat, PrivateFormat, NoEncryption
from nacl import bindings as nacl

CROCKFORD = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"


def b64e(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def b64d(text):
    if not re.fullmatch(r"[A-Za-z0-9_-]*={0,2}", text):
        raise ValueError("not base64url")
    return base64.urlsafe_b64decode(text.rstrip("=") + "=" * (-len(text.rstrip("=")) % 4))


def hkdf(ikm, salt, info):
    return HKDF(hashes.SHA256(), 32, salt or None, info.encode()).derive(ikm)


def record_id(id_key, collection, uuid):
    return b64e(hmac.new(id_key, (collection + ":" + uuid.lower()).encode(), hashlib.sha256).digest())[:32]


def _xseal(plain, key, nonce, aad):
    return nacl.crypto_aead_xchacha20poly1305_ietf_encrypt(plain, aad, nonce, key)


def _xopen(sealed, key, nonce, aad):
    return nacl.crypto_aead_xchacha20poly1305_ietf_decrypt(sealed, aad, nonce, key)


def seal_record(plain, rid, epoch, key, nonce=None):
    nonce = nonce or os.urandom(24)
    e = struct.pack(">I", epoch)
    k = hkdf(key, b"", "halvorex-record-v1")
    return b64e(b"\x01" + e + nonce + _xseal(plain, k, nonce, rid.encode() + e))


def open_record(envelope, rid, keys):
    data = b64d(envelope)
    if len(data) < 30 or data[0] != 1:
        raise ValueError("malformed")
    epoch = struct.unpack(">I", data[1:5])[0]
    k = hkdf(keys[epoch]["k"], b"", "halvorex-record-v1")
    return _xopen(data[29:], k, data[5:29], rid.encode() + data[1:5])


def seal_blob(plain, blob_id, epoch, key):
    nonce = os.urandom(24)
    e = struct.pack(">I", epoch)
    k = hkdf(key, b"", "halvorex-blob-v1")
    return b"\x01" + e + nonce + _xseal(plain, k, nonce, b"blob:" + blob_id.encode() + e)


def open_blob(data, blob_id, keys):
    if len(data) < 30 or data[0] != 1:
        raise ValueError("malformed")
    epoch = struct.unpack(">I", data[1:5])[0]
    k = hkdf(keys[epoch]["k"], b"", "halvorex-blob-v1")
    return _xopen(data[29:], k, data[5:29], b"blob:" + blob_id.encode() + data[1:5])


def x_pub(secret):
    return X25519PrivateKey.from_private_bytes(secret).public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)


def ed_pub(seed):
    return Ed25519PrivateKey.from_private_bytes(seed).public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)


def ed_sign(seed, message):
    return Ed25519PrivateKey.from_private_bytes(seed).sign(message)


def ed_verify(pub, message, signature):
    try:
        Ed25519PublicKey.from_public_bytes(pub).verify(signature, message)
        return True
    except Exception:
        return False


def seal_box(recipient, plain):
    eph = os.urandom(32)
    eph_pub = x_pub(eph)
    shared = X25519PrivateKey.from_private_bytes(eph).exchange(X25519PublicKey.from_public_bytes(recipient))
    key = hkdf(shared, eph_pub + recipient, "halvorex-seal-v1")
    nonce = os.urandom(24)
    return b64e(b"\x01" + eph_pub + nonce + _xseal(plain, key, nonce, b""))


def open_box(box, secret):
    data = b64d(box)
    if len(data) < 58 or data[0] != 1:
        raise ValueError("malformed")
    eph_pub = data[1:33]
    shared = X25519PrivateKey.from_private_bytes(secret).exchange(X25519PublicKey.from_public_bytes(eph_pub))
    key = hkdf(shared, eph_pub + x_pub(secret), "halvorex-seal-v1")
    return _xopen(data[57:], key, data[33:57], b"")


def wrap(epoch, id_key, key, recipient):
    return seal_box(recipient, json.dumps({"e": epoch, "i": b64e(id_key), "k": b64e(key)},
                                          separators=(",", ":")).encode())


def unwrap(box, secret):
    o = json.loads(open_box(box, secret))
    return {"e": o["e"], "i": b64d(o["i"]), "k": b64d(o["k"])}


def cert(key, sign_pub, box_pub):
    return b64e(hmac.new(hkdf(key, b"", "halvorex-device-v1"), sign_pub + box_pub, hashlib.sha256).digest())


def recovery_secret(code):
    text = re.sub(r"[\s-]", "", code.upper()).replace("O", "0")
    text = re.sub(r"[IL]", "1", text)
    if not re.fullmatch(r"[0-9A-HJKMNP-TV-Z]{25}", text):
        raise ValueError("invalid code")
    return hashlib.sha256(b"halvorex-recovery-v1" + text.encode()).digest()


def slot_keys(secret):
    box = HKDF(hashes.SHA256(), 32, b"halvorex-slot-v1", b"box").derive(secret)
    auth = HKDF(hashes.SHA256(), 32, b"halvorex-slot-v1", b"auth").derive(secret)
    return {"boxSecret": box, "boxPub": x_pub(box), "authSecret": auth, "authPub": ed_pub(auth)}


def new_code():
    bits = int.from_bytes(os.urandom(16), "big") >> 3  # 125 of the 128 bits
    symbols = "".join(CROCKFORD[(bits >> (5 * (24 - i))) & 31] for i in range(25))
    return "-".join(symbols[i:i + 5] for i in range(0, 25, 5))


def redeem_message(lid, slot_id, nonce, sign_pub, box_pub):
    return "\n".join(["halvorex-slot-v1", lid, slot_id, nonce, sign_pub, box_pub]).encode()


def _normalise(code):
    text = re.sub(r"[\s-]", "", code.upper()).replace("O", "0")
    return re.sub(r"[IL]", "1", text)


def _times_alpha(value):
    return ((value << 1) ^ 0x25) if value & 0x10 else value << 1


def _check_symbol(symbols):
    # Completes the symbols, as a polynomial over GF(32) (x^5 + x^2 + 1), to a root at a
    # primitive element.
    check = 0
    for symbol in symbols:
        check = _times_alpha(check) ^ CROCKFORD.index(symbol)
    return CROCKFORD[_times_alpha(check)]


def new_join_code():
    bits = int.from_bytes(os.urandom(12), "big") >> 1  # 95 bits
    symbols = "".join(CROCKFORD[(bits >> (5 * (18 - i))) & 31] for i in range(19))
    full = symbols + _check_symbol(symbols)
    return "-".join(full[i:i + 5] for i in range(0, 20, 5))


def join_key(code):
    text = _normalise(code)
    if not re.fullmatch(r"[0-9A-HJKMNP-TV-Z]{20}", text) or _check_symbol(text[:19]) != text[19]:
        raise ValueError("invalid join code")
    return hkdf(hashlib.sha256(b"halvorex-join-v1" + text.encode()).digest(), b"", "join")


def member_text(sign, box, slot=False):
    return ("s." if slot else "d.") + b64e(sign) + "." + b64e(box)


def grant_message(lid, epoch, id_key, key, recipient_sign, recipient_box, members, signer):
    return "\n".join(["halvorex-grant-v1", lid, str(epoch), b64e(hashlib.sha256(id_key + key).digest()),
                      b64e(recipient_sign), b64e(recipient_box), ",".join(sorted(members)), b64e(signer)]).encode()


def _grant_json(lid, epoch, id_key, key, recipient_sign, recipient_box, members, signer_seed, cert=None):
    signer = ed_pub(signer_seed)
    sig = ed_sign(signer_seed, grant_message(lid, epoch, id_key, key, recipient_sign, recipient_box, members, signer))
    o = {"e": epoch, "i": b64e(id_key), "k": b64e(key), "by": b64e(signer), "m": list(members), "s": b64e(sig)}
    if cert:
        o["c"] = cert
    return json.dumps(o).encode()


def wrap_grant(lid, epoch, id_key, key, recipient_sign, recipient_box, members, signer_seed):
    return seal_box(recipient_box, _grant_json(lid, epoch, id_key, key, recipient_sign, recipient_box, members,
                                               signer_seed))


def wrap_join_grant(lid, epoch, id_key, key, recipient_sign, recipient_box, members, signer_seed, cert, code):
    nonce = os.urandom(24)
    inner = nonce + _xseal(_grant_json(lid, epoch, id_key, key, recipient_sign, recipient_box, members, signer_seed,
                                       cert), join_key(code), nonce, b"halvorex-join-v1" + recipient_box)
    return seal_box(recipient_box, json.dumps({"j": b64e(inner)}).encode())


def unwrap_grant(box, secret, lid, recipient_sign, recipient_box, code=None):
    """The grant's key, signer, members (and, under a join code, certificate) when its signature
    holds for this recipient, else None."""
    o = json.loads(open_box(box, secret))
    joined = "j" in o
    if joined:
        if code is None:
            return None
        inner = b64d(o["j"])
        o = json.loads(_xopen(inner[24:], join_key(code), inner[:24], b"halvorex-join-v1" + recipient_box))
    i, k, signer = b64d(o["i"]), b64d(o["k"]), b64d(o["by"])
    message = grant_message(lid, o["e"], i, k, recipient_sign, recipient_box, o["m"], signer)
    if len(i) != 32 or len(k) != 32 or not ed_verify(signer, message, b64d(o["s"])):
        return None
    return {"e": o["e"], "i": i, "k": k, "by": signer, "m": o["m"], "joined": joined, "c": o.get("c")}


def member_message(lid, epoch, sign, box):
    return "\n".join(["halvorex-member-v2", lid, str(epoch), b64e(sign), b64e(box)]).encode()


def member_cert(lid, epoch, signer_seed, sign, box):
    return b64e(ed_pub(signer_seed) + ed_sign(signer_seed, member_message(lid, epoch, sign, box)))


def cert_signer(cert, lid, epoch, sign, box):
    try:
        raw = b64d(cert or "")
    except ValueError:
        return None
    if len(raw) != 96 or not ed_verify(raw[:32], member_message(lid, epoch, sign, box), raw[32:]):
        return None
    return raw[:32]


def _anchor_mac(slot, lid, creator):
    key = HKDF(hashes.SHA256(), 32, b"halvorex-slot-v1", b"anchor").derive(slot["authSecret"])
    text = "\n".join(["halvorex-member-v1", lid, b64e(slot["authPub"]), b64e(slot["boxPub"])]).encode()
    return hmac.new(key, text + b"\n" + creator,
                    hashlib.sha256).digest()


def slot_anchor(slot, lid, creator):
    return b64e(creator + _anchor_mac(slot, lid, creator))


def anchor_creator(cert, slot, lid):
    raw = b64d(cert or "")
    if len(raw) != 64 or not hmac.compare_digest(raw[32:], _anchor_mac(slot, lid, raw[:32])):
        return None
    return raw[:32]


def blob_message(blob_id, epoch, data):
    return b"halvorex-signed-blob-v1\n" + blob_id.encode() + b"\n" + str(epoch).encode() + b"\n" + \
        hashlib.sha256(data).digest()


def open_signed_blob(sealed, blob_id, keys):
    """(author key, bytes) of a blob whose signature holds."""
    plain = open_blob(sealed, blob_id, keys)
    epoch = struct.unpack(">I", sealed[1:5])[0]
    author, signature, data = plain[:32], plain[32:96], plain[96:]
    if not ed_verify(author, blob_message(blob_id, epoch, data), signature):
        raise ValueError("bad blob signature")
    return author, data


def record_message(rid, epoch, data):
    return b"halvorex-signed-record-v1\n" + rid.encode() + b"\n" + str(epoch).encode() + b"\n" + data


def seal_signed_record(data, rid, epoch, key, author_seed):
    signature = ed_sign(author_seed, record_message(rid, epoch, data))
    return seal_record(ed_pub(author_seed) + signature + data, rid, epoch, key)


def open_signed_record(envelope, rid, keys):
    """(author key, record bytes) of a record whose signature holds."""
    plain = open_record(envelope, rid, keys)
    epoch = struct.unpack(">I", b64d(envelope)[1:5])[0]
    author, signature, data = plain[:32], plain[32:96], plain[96:]
    if not ed_verify(author, record_message(rid, epoch, data), signature):
        raise ValueError("bad record signature")
    return author, data


def _keys(job):
    return {int(e): {"i": b64d(v["i"]), "k": b64d(v["k"])} for e, v in job["keys"].items()}


def run(job):
    op = job["op"]
    if op == "open_record":
        return {"plain": open_record(job["envelope"], job["rid"], _keys(job)).hex()}
    if op == "seal_record":
        return {"envelope": seal_record(bytes.fromhex(job["plain"]), job["rid"], job["epoch"], b64d(job["k"]))}
    if op == "open_blob":
        return {"plain": open_blob(bytes.fromhex(job["blob"]), job["blobId"], _keys(job)).hex()}
    if op == "seal_blob":
        return {"blob": seal_blob(bytes.fromhex(job["plain"]), job["blobId"], job["epoch"], b64d(job["k"])).hex()}
    if op == "open_box":
        return {"plain": open_box(job["box"], b64d(job["secret"])).hex()}
    if op == "seal_box":
        return {"box": seal_box(b64d(job["pub"]), bytes.fromhex(job["plain"]))}
    if op == "unwrap":
        k = unwrap(job["box"], b64d(job["secret"]))
        return {"e": k["e"], "i": b64e(k["i"]), "k": b64e(k["k"])}
    if op == "wrap":
        return {"box": wrap(job["e"], b64d(job["i"]), b64d(job["k"]), b64d(job["pub"]))}
    if op == "cert":
        return {"cert": cert(b64d(job["k"]), b64d(job["signPub"]), b64d(job["boxPub"]))}
    if op == "record_id":
        return {"rid": record_id(b64d(job["i"]), job["collection"], job["uuid"])}
    if op == "recovery":
        s = recovery_secret(job["code"])
        return {"secret": s.hex(), "slot": {n: b64e(v) for n, v in slot_keys(s).items()}}
    if op == "join_code":
        code = new_join_code()
        return {"code": code, "key": b64e(join_key(code))}
    if op == "join_key":
        return {"key": b64e(join_key(job["code"]))}
    if op == "unwrap_grant":
        g = unwrap_grant(job["box"], b64d(job["secret"]), job["lid"], b64d(job["signPub"]), b64d(job["boxPub"]),
                         job.get("code"))
        return {"ok": False} if g is None else {"ok": True, "e": g["e"], "i": b64e(g["i"]), "k": b64e(g["k"]),
                                                "by": b64e(g["by"]), "m": g["m"], "joined": g["joined"],
                                                "c": g["c"]}
    if op == "wrap_join_grant":
        return {"box": wrap_join_grant(job["lid"], job["e"], b64d(job["i"]), b64d(job["k"]), b64d(job["signPub"]),
                                       b64d(job["boxPub"]), job["m"], b64d(job["seed"]), job["cert"], job["code"])}
    if op == "wrap_grant":
        return {"box": wrap_grant(job["lid"], job["e"], b64d(job["i"]), b64d(job["k"]), b64d(job["signPub"]),
                                  b64d(job["boxPub"]), job["m"], b64d(job["seed"]))}
    if op == "cert_signer":
        signer = cert_signer(job["cert"], job["lid"], job["epoch"], b64d(job["signPub"]), b64d(job["boxPub"]))
        return {"signer": b64e(signer) if signer else None}
    if op == "member_cert":
        return {"cert": member_cert(job["lid"], job["epoch"], b64d(job["seed"]), b64d(job["signPub"]),
                                    b64d(job["boxPub"]))}
    if op == "anchor":
        slot = slot_keys(recovery_secret(job["code"]))
        creator = anchor_creator(job["cert"], slot, job["lid"])
        return {"creator": b64e(creator) if creator else None,
                "made": slot_anchor(slot, job["lid"], b64d(job["creator"]))}
    if op == "open_signed_record":
        author, data = open_signed_record(job["envelope"], job["rid"], _keys(job))
        return {"author": b64e(author), "plain": data.hex()}
    if op == "seal_signed_record":
        return {"envelope": seal_signed_record(bytes.fromhex(job["plain"]), job["rid"], job["epoch"], b64d(job["k"]),
                                               b64d(job["seed"]))}
    if op == "verify":
        return {"ok": ed_verify(b64d(job["pub"]), bytes.fromhex(job["message"]), b64d(job["sig"]))}
    raise ValueError("unknown op")


if __name__ == "__main__":
    results = []
    for job in json.load(sys.stdin):
        try:
            results.append(run(job))
        except Exception as error:  # one failing job is a result of its own
            results.append({"error": type(error).__name__})
    print(json.dumps(results))
