#!/usr/bin/env python3
"""Ed25519 keys and package signatures for the updater's tests, made with `cryptography`, so that
the check in the program is measured against an independent implementation.

update_keys.py new KEYFILE          -> writes a new private key, prints the public key (base64)
update_keys.py sign KEYFILE FILE    -> prints the signature of FILE (base64)
update_keys.py sign-feed KEYFILE FILE -> appends the appcast signing block of the usual update
                                        tools to FILE: the signature of its bytes and their count"""
import base64
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey

command, keyfile = sys.argv[1], sys.argv[2]
if command == "new":
    key = Ed25519PrivateKey.generate()
    with open(keyfile, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.Raw, serialization.PrivateFormat.Raw,
                                  serialization.NoEncryption()))
    public = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    print(base64.b64encode(public).decode())
elif command == "sign":
    with open(keyfile, "rb") as f:
        key = Ed25519PrivateKey.from_private_bytes(f.read())
    with open(sys.argv[3], "rb") as f:
        print(base64.b64encode(key.sign(f.read())).decode())
elif command == "sign-feed":
    with open(keyfile, "rb") as f:
        key = Ed25519PrivateKey.from_private_bytes(f.read())
    with open(sys.argv[3], "rb") as f:
        content = f.read()
    block = "<!-- sparkle-signatures:\nedSignature: %s\nlength: %d\n-->\n" % (
        base64.b64encode(key.sign(content)).decode(), len(content))
    with open(sys.argv[3], "ab") as f:
        f.write(block.encode())
