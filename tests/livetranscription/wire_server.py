#!/usr/bin/env python3
"""A scriptable stand-in for the streaming speech service (and the maker's relay in front of it) on
127.0.0.1, speaking WebSocket through the Python `websockets` package.

Each new connection takes the next queued configuration (else the default one):
  refuse          {"status": n, "headers": {...}}: refuse the handshake with this HTTP answer
  opening         the exact text the first text frame must be (recorded as opening_ok)
  confirm         after every binary frame, confirm all audio so far with "final_audio_proc_ms"
  finish          "reply" (default): answer the end-of-audio frame with "finished" and close;
                  "ignore": say nothing
  stall           stop reading from the connection once it is open
  drop_after      abort the connection once this many samples have arrived
It records per connection the request path and headers, the signature check, the opening frame,
later text frames, keep-alives, the end-of-audio frame and the audio: binary frames are read as
16-bit little-endian samples and kept as runs of values rising by one (mod 65536), so test audio
whose values count their own position shows exactly what was sent in which order.

Commands, one JSON object per line on standard input, each answered by one line on standard output:
  queue {config} | default {config} | state | send {conn, text} | send_binary {conn, hex}
  drop {conn} | close {conn, code} | stall {conn} | resume {conn} | key {signPub}
With a certificate and a key file as arguments it serves TLS (wss).
Prints "PORT <n>" once it listens; ends when standard input closes.
"""
import asyncio
import base64
import hashlib
import http
import json
import sys

import websockets
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey

queue = []
default = {}
connections = []
sign_key = [None]


def b64url_decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def check_signature(path, headers):
    ts, sig = headers.get("x-ts"), headers.get("x-sig")
    if ts is None and sig is None:
        return "absent"
    if sign_key[0] is None:
        return "nokey"
    digest = b64url(hashlib.sha256(b"").digest())
    message = "\n".join(["GET", path, ts or "", digest]).encode()
    try:
        Ed25519PublicKey.from_public_bytes(b64url_decode(sign_key[0])).verify(b64url_decode(sig or ""), message)
        return "valid"
    except (InvalidSignature, ValueError):
        return "invalid"


class Protocol(websockets.WebSocketServerProtocol):
    async def process_request(self, path, request_headers):
        config = queue.pop(0) if queue else dict(default)
        headers = {k.lower(): v for k, v in request_headers.raw_items()}
        record = {
            "index": len(connections), "path": path, "headers": headers,
            "sig": check_signature(path, headers), "refused": None, "opening": None, "opening_ok": None,
            "texts": [], "keepalives": 0, "end_of_audio": False, "runs": [], "samples": 0, "frames": 0,
            "max_frame": 0, "open": False,
        }
        connections.append(record)
        self.config, self.record = config, record
        refuse = config.get("refuse")
        if refuse:
            record["refused"] = refuse["status"]
            body = json.dumps({"error": refuse.get("error", "refused")}).encode()
            return http.HTTPStatus(refuse["status"]), list(refuse.get("headers", {}).items()), body
        return None


def add_samples(record, data):
    runs = record["runs"]
    count = len(data) // 2
    for i in range(count):
        value = data[2 * i] | (data[2 * i + 1] << 8)
        if runs and (runs[-1][0] + runs[-1][1]) & 0xFFFF == value:
            runs[-1][1] += 1
        else:
            runs.append([value, 1])
    record["samples"] += count
    record["frames"] += 1
    record["max_frame"] = max(record["max_frame"], len(data))


async def handler(ws, path=None):
    config, record = ws.config, ws.record
    record["open"] = True
    if config.get("stall"):
        ws.transport.pause_reading()
    try:
        async for message in ws:
            if isinstance(message, str):
                if record["opening"] is None:
                    record["opening"] = message
                    if "opening" in config:
                        record["opening_ok"] = message == config["opening"]
                elif message == "":
                    record["end_of_audio"] = True
                    if config.get("finish", "reply") == "reply":
                        await ws.send(json.dumps({"tokens": [], "finished": True}))
                        await ws.close()
                        break
                elif message == '{"type":"keepalive"}':
                    record["keepalives"] += 1
                else:
                    record["texts"].append(message)
            else:
                add_samples(record, message)
                if config.get("confirm"):
                    await ws.send(json.dumps({"tokens": [], "final_audio_proc_ms": record["samples"] // 16}))
                limit = config.get("drop_after")
                if limit is not None and record["samples"] >= limit:
                    ws.transport.abort()
                    break
    except websockets.ConnectionClosed:
        pass
    record["open"] = False


sockets = {}


async def command(line):
    request = json.loads(line)
    cmd = request["cmd"]
    ws = sockets.get(request.get("conn"))
    if cmd == "queue":
        queue.append(request["config"])
    elif cmd == "default":
        default.clear()
        default.update(request["config"])
    elif cmd == "key":
        sign_key[0] = request["signPub"]
    elif cmd == "state":
        return {"connections": connections}
    elif ws is None:
        return {"error": "no such connection"}
    elif cmd == "send":
        await ws.send(request["text"])
    elif cmd == "send_binary":
        await ws.send(bytes.fromhex(request["hex"]))
    elif cmd == "drop":
        ws.transport.abort()
    elif cmd == "close":
        await ws.close(request.get("code", 1000))
    elif cmd == "stall":
        ws.transport.pause_reading()
    elif cmd == "resume":
        ws.transport.resume_reading()
    return {"ok": True}


async def main():
    def track(ws, path=None):
        sockets[ws.record["index"]] = ws
        return handler(ws, path)

    tls = None
    if len(sys.argv) == 3:  # certificate and key files: serve wss
        import ssl
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(sys.argv[1], sys.argv[2])
    server = await websockets.serve(track, "127.0.0.1", 0, create_protocol=Protocol, max_size=None,
                                    ping_interval=None, max_queue=None, ssl=tls)
    port = server.sockets[0].getsockname()[1]
    print("PORT", port, flush=True)
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            break
        try:
            reply = await command(line)
        except Exception as error:  # a failing command must not end the server
            reply = {"error": repr(error)}
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()
    server.close()


asyncio.run(main())
