#!/usr/bin/env python3
"""A stand-in for the maker's MCP relay on 127.0.0.1: one port, as the real service has one base.

  GET  /mcp/relay (WebSocket)  the Mac's socket; "Authorization: Token <credential>" and the device
                               signature are checked (401 when either is wrong, or the queued refusal)
  GET  /mcp/clients            the connected clients; POST /mcp/pair a new pair code;
  DELETE /mcp/clients/<id>     revokes (404 for an unknown id). All three checked like the socket.
  POST /web/redeem {"code"}    the web AI application's side: a pair code, once, before it expires,
                               at most 5 wrong tries; gives {"token"}
  POST /mcp                    the remote MCP endpoint: "Authorization: Bearer <token>"; the body goes
                               to the Mac as a request frame, the response frame's body comes back

Every response frame is checked byte for byte against json.dumps(sort_keys, compact, no ASCII
escaping) of itself. Commands, one JSON object per line on standard input, each answered by one line:
  key {signPub} | credential {value} | queue {config} | state | send {conn, text} | send_big {conn, size} | send_binary
  {conn, hex} | requests {conn, count} | close {conn, code} | drop {conn} | clients {status, body} |
  pair {units, lifetime} | reset_http
  (clients {name_size} answers one client with a name that long)
Relay configs: {"refuse": status} or {"silent": true} (nothing is ever sent on it).
With a port number as argument it listens there. Prints "PORT <n>" once it listens; ends when standard input closes.
"""
import asyncio
import http as httplib
import base64
import hashlib
import itertools
import json
import secrets
import sys
import time
from urllib.parse import unquote

import websockets
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey

sign_key = [None]
credential = ["cred"]
relay_queue = []
connections = []
sockets = {}
waiting = {}  # request id -> future of the response body
http_log = []
clients = []  # {"id", "name", "createdAt", "token"}
clients_override = [None]  # {"status", "body"} answers GET /mcp/clients instead
pair_config = {"units": "s", "lifetime": 300}
pair_codes = {}
failed_redeems = [0]
ids = itertools.count(1)


def b64url_decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def signature(method, path, headers, body=b""):
    ts, sig = headers.get("x-ts"), headers.get("x-sig")
    if sig is None or sign_key[0] is None:
        return "absent"
    message = "\n".join([method, path, ts or "", b64url(hashlib.sha256(body).digest())]).encode()
    try:
        Ed25519PublicKey.from_public_bytes(b64url_decode(sign_key[0])).verify(b64url_decode(sig), message)
        return "valid"
    except (InvalidSignature, ValueError):
        return "invalid"


def authorized(method, path, headers, body=b""):
    return (headers.get("authorization") == "Token " + credential[0]
            and signature(method, path, headers, body) == "valid")


def http_status(code):
    return httplib.HTTPStatus(code)


def canonical(text):
    return json.dumps(json.loads(text), sort_keys=True, separators=(",", ":"), ensure_ascii=False)


class Relay(websockets.WebSocketServerProtocol):
    async def process_request(self, path, request_headers):
        config = relay_queue.pop(0) if relay_queue else {}
        headers = {k.lower(): v for k, v in request_headers.raw_items()}
        record = {"index": len(connections), "path": path, "headers": headers, "refused": None,
                  "frames": [], "pings": 0, "responses": [], "canonical": True, "close_code": None,
                  "open": False, "binary": 0}
        connections.append(record)
        self.config, self.record = config, record
        status = config.get("refuse") or (None if authorized("GET", path, headers) else 401)
        if status:
            record["refused"] = status
            return http_status(status), [], b"refused"
        return None


async def relay(ws, path=None):
    record = ws.record
    record["open"] = True
    sockets[record["index"]] = ws
    try:
        async for message in ws:
            if isinstance(message, bytes):
                record["binary"] += 1
                continue
            if message == '{"type":"ping"}':
                record["pings"] += 1
                continue
            record["frames"].append(message)
            try:
                frame = json.loads(message)
                if canonical(message) != message:
                    record["canonical"] = False
            except ValueError:
                record["canonical"] = False
                continue
            record["responses"].append(frame)
            future = waiting.pop(json.dumps(frame.get("id")), None)
            if future and not future.done():
                future.set_result(frame.get("body"))
    except websockets.ConnectionClosed:
        pass
    record["close_code"] = ws.close_code
    record["open"] = False


def live_socket():
    for record in reversed(connections):
        if record["open"] and not ws_config(record).get("silent"):
            return sockets[record["index"]]
    return None


def ws_config(record):
    return getattr(sockets.get(record["index"]), "config", {})


def pair_answer():
    code = "".join(secrets.choice("ABCDEFGHJKLMNPQRSTUVWXYZ23456789") for _ in range(8))
    expires = time.time() + pair_config["lifetime"]
    pair_codes[code] = {"expires": expires, "used": False}
    value = expires * 1000 if pair_config["units"] == "ms" else expires
    if pair_config["units"] == "iso":
        value = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(expires))
    return {"code": code, "expiresAt": value}


async def http(method, target, headers, body):
    path = target.split("?")[0]
    entry = {"method": method, "path": target, "authorized": None}
    http_log.append(entry)
    if path.startswith("/mcp/clients") or path == "/mcp/pair":
        entry["authorized"] = authorized(method, target, headers, body)
        if not entry["authorized"]:
            return 401, {"error": "unauthorized"}
    if method == "GET" and path == "/mcp/clients":
        if clients_override[0]:
            return clients_override[0]["status"], clients_override[0]["body"]
        return 200, {"clients": [{k: v for k, v in c.items() if k != "token"} for c in clients]}
    if method == "POST" and path == "/mcp/pair":
        return 200, pair_answer()
    if method == "DELETE" and path.startswith("/mcp/clients/"):
        rest = path[len("/mcp/clients/"):]
        if "/" in rest:
            return 400, {"error": "path"}
        client_id = unquote(rest)
        entry["id"] = client_id
        before = len(clients)
        clients[:] = [c for c in clients if c["id"] != client_id]
        return (204, None) if len(clients) < before else (404, {"error": "unknown"})
    if method == "POST" and path == "/web/redeem":
        code = json.loads(body or b"{}").get("code")
        if failed_redeems[0] >= 5:
            return 429, {"error": "too many attempts"}
        entry_code = pair_codes.get(code)
        if not entry_code or entry_code["used"] or entry_code["expires"] < time.time():
            failed_redeems[0] += 1
            return 400, {"error": "invalid code"}
        entry_code["used"] = True
        token = secrets.token_hex(16)
        clients.append({"id": "c%d" % next(ids), "name": json.loads(body).get("name", "Web-KI"),
                        "createdAt": int(time.time()), "token": token})
        return 200, {"token": token}
    if path == "/mcp":
        if method != "POST":
            return 405, None
        token = (headers.get("authorization") or "").removeprefix("Bearer ")
        client = next((c for c in clients if c["token"] == token), None)
        if not client:
            return 401, {"error": "unauthorized"}
        ws = live_socket()
        if ws is None:
            return 503, {"error": "not connected"}
        request_id = next(ids)
        future = asyncio.get_running_loop().create_future()
        waiting[json.dumps(request_id)] = future
        await ws.send(json.dumps({"type": "request", "id": request_id, "client": {"name": client["name"]},
                                  "body": json.loads(body)}))
        answer = await asyncio.wait_for(future, 30)
        return (202, None) if answer is None else (200, answer)
    return 404, {"error": "not found"}


async def front(reader, writer, relay_port):
    try:
        head = await reader.readuntil(b"\r\n\r\n")
    except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
        writer.close()
        return
    lines = head.decode("latin-1").split("\r\n")
    method, target, _ = lines[0].split(" ", 2)
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            headers[name.strip().lower()] = value.strip()
    if headers.get("upgrade", "").lower() == "websocket":
        # Handed to the WebSocket server as it came.
        up_reader, up_writer = await asyncio.open_connection("127.0.0.1", relay_port)
        up_writer.write(head)

        async def pipe(source, sink):
            try:
                while data := await source.read(65536):
                    sink.write(data)
                    await sink.drain()
            except ConnectionError:
                pass
            finally:
                try:
                    sink.close()
                except Exception:
                    pass

        await asyncio.gather(pipe(reader, up_writer), pipe(up_reader, writer))
        return
    body = b""
    if "content-length" in headers:
        body = await reader.readexactly(int(headers["content-length"]))
    try:
        status, answer = await http(method, target, headers, body)
    except Exception as error:  # the stand-in answers whatever happens
        status, answer = 500, {"error": repr(error)}
    data = b"" if answer is None else (answer if isinstance(answer, bytes) else json.dumps(answer).encode())
    extra = "Content-Type: application/json\r\n" if data else ""
    writer.write(("HTTP/1.1 %d X\r\nContent-Length: %d\r\n%sConnection: close\r\n\r\n" % (status, len(data), extra))
                 .encode() + data)
    await writer.drain()
    writer.close()


async def command(line):
    request = json.loads(line)
    cmd = request["cmd"]
    ws = sockets.get(request.get("conn"))
    if cmd == "key":
        sign_key[0] = request["signPub"]
    elif cmd == "credential":
        credential[0] = request["value"]
    elif cmd == "queue":
        relay_queue.append(request["config"])
    elif cmd == "state":
        return {"connections": connections, "http": http_log, "clients": clients,
                "codes": list(pair_codes), "failed_redeems": failed_redeems[0]}
    elif cmd == "clients":
        clients_override[0] = request if "status" in request else None
        if "name_size" in request:  # one client whose name alone is that long
            clients_override[0] = {"status": 200, "body": {"clients": [{"id": "a", "name": "x" * request["name_size"]}]}}
    elif cmd == "pair":
        pair_config.update({k: request[k] for k in ("units", "lifetime") if k in request})
    elif cmd == "reset_http":
        http_log.clear()
    elif ws is None:
        return {"error": "no such connection"}
    elif cmd == "send":
        await ws.send(request["text"])
    elif cmd == "send_big":
        asyncio.get_running_loop().create_task(ws.send("x" * request["size"]))
    elif cmd == "send_binary":
        await ws.send(bytes.fromhex(request["hex"]))
    elif cmd == "requests":
        # Many requests at once; the answers must come once each and in order.
        for n in range(request["count"]):
            await ws.send(json.dumps({"type": "request", "id": 1000 + n, "client": {"name": "Last"},
                                      "body": {"jsonrpc": "2.0", "id": n, "method": "ping"}}))
    elif cmd == "close":
        # Not awaited: the closing handshake needs the Mac to read, which it may do only later.
        asyncio.get_running_loop().create_task(ws.close(request.get("code", 1000)))
    elif cmd == "drop":
        ws.transport.abort()
    return {"ok": True}


async def main():
    inner = await websockets.serve(relay, "127.0.0.1", 0, create_protocol=Relay, max_size=None,
                                   ping_interval=None, max_queue=None)
    relay_port = inner.sockets[0].getsockname()[1]
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    outer = await asyncio.start_server(lambda r, w: front(r, w, relay_port), "127.0.0.1", port,
                                       reuse_address=True)
    print("PORT", outer.sockets[0].getsockname()[1], flush=True)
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
    outer.close()
    inner.close()


asyncio.run(main())
