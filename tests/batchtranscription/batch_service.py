#!/usr/bin/env python3
"""A stand-in for the speech service's asynchronous file transcription on 127.0.0.1, and for the
maker's relay in front of it, for the batch client's tests.

Requests under /v1/soniox/ are relay requests: their Authorization must be "Token <credential>"
and they must be signed by a device this service registered (POST /device/activate, whose body
signature it checks); the signatures are checked with Python's `cryptography` through the account
service's stand-in (tests/zenthaccess/fake_service.py). Other requests under /v1/ are direct ones
with "Bearer <key>".

The upload (POST .../files) is parsed as multipart form data with Python's own `email` parser;
the log keeps the part's name, file name, type, length and SHA-256, and, when Python's `wave`
module reads the part as a WAV file, its format and the SHA-256 of its sample frames. A job (POST .../transcriptions)
answers its status queries with the configured statuses in turn (the last one for every later
query), then its transcript holds the configured tokens. Deletions are recorded in order.

Control under /_fake/ (JSON): reset, config {key, credential, file_ids, transcription_ids, job},
script {method, route, responses: [{status, json | raw, hold, drip}]} (answers used in turn before the
normal handling; the route is the path after the base, e.g. "files"), forget_devices, release,
held, log, state. Prints "PORT <n>" once it listens; ends when standard input closes.
"""
import hashlib
import io
import json
import os
import sys
import threading
import time
import wave
from email import policy
from email.parser import BytesParser
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zenthaccess"))
from fake_service import check_signature  # noqa: E402

lock = threading.Lock()
release = threading.Event()


def fresh_state():
    return {"config": {}, "script": {}, "log": [], "held": 0, "devices": {}, "files": {}, "jobs": {},
            "deletions": [], "serial": 0}


state = fresh_state()


def next_id(prefix):
    state["serial"] += 1
    return "%s-%d" % (prefix, state["serial"])


def read_wav(payload):
    """The WAV file's format and samples as Python's wave module reads them, or None."""
    try:
        with wave.open(io.BytesIO(payload), "rb") as reader:
            frames = reader.readframes(reader.getnframes())
            return {"channels": reader.getnchannels(), "rate": reader.getframerate(),
                    "width": reader.getsampwidth(), "frames": reader.getnframes(),
                    "frames_sha256": hashlib.sha256(frames).hexdigest()}
    except (wave.Error, EOFError):
        return None


def parse_multipart(content_type, body):
    """The form's parts as the email package reads them, independent of the client's code."""
    message = BytesParser(policy=policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart():
        return {"error": "not multipart"}
    parts = []
    for part in message.iter_parts():
        payload = part.get_payload(decode=True) or b""
        parts.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "type": part.get_content_type(),
            "length": len(payload),
            "sha256": hashlib.sha256(payload).hexdigest(),
            "wav": read_wav(payload),
        })
    return {"parts": parts, "defects": [str(d) for d in message.defects],
            "boundary": message.get_boundary()}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def send(self, status, payload=None, raw=None):
        if status == 204:
            self.send_response(204)
            self.end_headers()
            return
        data = raw.encode() if raw is not None else json.dumps(payload if payload is not None else {}).encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain" if raw is not None else "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def drip(self, status, data, seconds):
        """The answer a byte at a time, `seconds` apart, until it is whole or the client goes away."""
        try:
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            for index in range(len(data)):
                if index:
                    time.sleep(seconds)
                self.wfile.write(data[index:index + 1])
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def hold(self, event):
        with lock:
            state["held"] += 1
        event.wait(10)
        with lock:
            state["held"] -= 1

    def control(self, path, body):
        global release, state
        data = json.loads(body) if body else {}
        with lock:
            if path == "reset":
                release.set()
                release = threading.Event()
                state = fresh_state()
            elif path == "config":
                state["config"] = data
            elif path == "script":
                state["script"][(data["method"], data["route"])] = list(data["responses"])
            elif path == "forget_devices":
                state["devices"] = {}
            elif path == "release":
                release.set()
                release = threading.Event()
            elif path == "held":
                return self.send(200, {"held": state["held"]})
            elif path == "log":
                return self.send(200, {"log": state["log"]})
            elif path == "state":
                return self.send(200, {"files": sorted(state["files"]), "jobs": sorted(state["jobs"]),
                                       "deletions": state["deletions"], "devices": sorted(state["devices"])})
            else:
                return self.send(404, {"error": "unknown control"})
        return self.send(200, {})

    def register(self, raw_path, headers, body):
        try:
            data = json.loads(body)
            key = data["key"]
            pub = data["device"]["signPub"]
        except (ValueError, KeyError, TypeError):
            return 400, {"error": "bad_request"}
        if check_signature("POST", raw_path, headers, body, pub) != "valid":
            return 401, {"error": "bad_signature"}
        if key != state["config"].get("credential"):
            return 401, {"error": "unauthorized"}
        device = next_id("dev")
        state["devices"][device] = pub
        return 200, {"key": key, "deviceId": device}

    def authorize(self, entry, raw_path, headers):
        """None when the request may pass, else the refusal (status, body)."""
        authorization = headers.get("authorization", "")
        if entry["mode"] == "direct":
            entry["auth"] = authorization == "Bearer " + str(state["config"].get("key"))
            return None if entry["auth"] else (401, {"error_code": 401, "error_message": "Invalid API key."})
        entry["auth"] = authorization == "Token " + str(state["config"].get("credential"))
        if not entry["auth"]:
            return 401, {"error": "unauthorized"}
        key = state["devices"].get(headers.get("x-device"))
        if key is None:
            entry["sig"] = "unknown_device"
            return 401, {"error": "unknown_device"}
        entry["sig"] = check_signature(self.command, raw_path, headers, b"", key)
        return None if entry["sig"] == "valid" else (401, {"error": "bad_signature"})

    def service(self, route, body, headers, entry):
        """The file-transcription service itself: (status, json)."""
        method, parts = self.command, route.split("/")
        job_plan = state["config"].get("job", {})
        if (method, route) == ("POST", "files"):
            form = parse_multipart(headers.get("content-type", ""), body)
            entry["multipart"] = form
            if "error" in form or len(form["parts"]) != 1 or form["parts"][0]["name"] != "file":
                return 400, {"error_message": "expected one part named file"}
            ids = state["config"].get("file_ids") or []
            file_id = ids.pop(0) if ids else next_id("file")
            state["files"][file_id] = form["parts"][0]
            return 201, {"id": file_id, "filename": form["parts"][0]["filename"], "size": form["parts"][0]["length"]}
        if (method, route) == ("POST", "transcriptions"):
            request = json.loads(body)
            entry["json"] = request
            if request.get("file_id") not in state["files"]:
                return 400, {"error_message": "unknown file_id"}
            ids = state["config"].get("transcription_ids") or []
            job_id = ids.pop(0) if ids else next_id("tr")
            state["jobs"][job_id] = {"statuses": list(job_plan.get("statuses", ["completed"])), "file": request["file_id"]}
            return 201, {"id": job_id, "status": "queued", "created_at": "2024-05-01T10:00:00Z"}
        if len(parts) in (2, 3) and parts[0] == "transcriptions":
            job = state["jobs"].get(parts[1])
            if job is None:
                return 404, {"error_message": "no such transcription"}
            if method == "DELETE" and len(parts) == 2:
                del state["jobs"][parts[1]]
                state["deletions"].append("transcriptions/" + parts[1])
                return 204, None
            if method == "GET" and len(parts) == 2:
                status = job["statuses"].pop(0) if len(job["statuses"]) > 1 else job["statuses"][0]
                job["last"] = status
                answer = {"id": parts[1], "status": status, "model": "stt-async-v6", "filename": "meeting.wav"}
                for key in ("audio_duration_ms", "error_type", "error_message"):
                    if key in job_plan and (key == "audio_duration_ms" or status == "error"):
                        answer[key] = job_plan[key]
                return 200, answer
            if method == "GET" and parts[2] == "transcript":
                if job.get("last") != "completed":
                    return 409, {"error_message": "transcription not completed"}
                tokens = job_plan.get("tokens", [])
                return 200, {"id": parts[1], "text": "".join(t["text"] for t in tokens), "tokens": tokens}
        if len(parts) == 2 and parts[0] == "files" and method == "DELETE":
            if parts[1] not in state["files"]:
                return 404, {"error_message": "no such file"}
            del state["files"][parts[1]]
            state["deletions"].append("files/" + parts[1])
            return 204, None
        return 404, {"error_message": "not found"}

    def handle_any(self):
        body = self.read_body()
        raw_path = self.path
        path = raw_path.split("?", 1)[0]
        if path.startswith("/_fake/"):
            return self.control(path[len("/_fake/"):], body)
        headers = {k.lower(): v for k, v in self.headers.items()}
        with lock:
            if (self.command, path) == ("POST", "/device/activate"):
                status, answer = self.register(raw_path, headers, body)
                state["log"].append({"method": self.command, "path": raw_path, "route": "device/activate",
                                     "status": status})
                return self.send(status, answer)
            if path.startswith("/v1/soniox/"):
                mode, route = "relay", path[len("/v1/soniox/"):]
            elif path.startswith("/v1/"):
                mode, route = "direct", path[len("/v1/"):]
            else:
                return self.send(404, {"error_message": "not found"})
            entry = {"method": self.command, "path": raw_path, "route": route, "mode": mode, "headers": headers,
                     "length": len(body)}
            state["log"].append(entry)
            refusal = self.authorize(entry, raw_path, headers)
            scripted = state["script"].get((self.command, route))
            event = release
            if refusal is not None:
                status, answer, response = refusal[0], refusal[1], None
            elif scripted:
                response = scripted.pop(0)
                status, answer = response.get("status", 200), response.get("json")
            else:
                response = None
                status, answer = self.service(route, body, headers, entry)
            entry["status"] = status
        if response is not None and response.get("drip"):
            return self.drip(status, json.dumps(answer).encode(), float(response["drip"]))
        if response is not None and response.get("hold"):
            self.hold(event)
        if response is not None and "raw" in response:
            return self.send(status, raw=response["raw"])
        return self.send(status, answer)

    do_GET = do_POST = do_DELETE = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT", server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
