#!/usr/bin/env python3
"""A stand-in for an OpenRouter-style chat-completions service on 127.0.0.1, for the AI client's tests.

POST /api/v1/chat/completions checks the request as the service would (bearer key, JSON body with a
model and messages of known roles whose content is a text or a list of text parts) and answers
either from the test's script or, with nothing scripted, with "Echo: " and the last user message.
A request with "stream": true gets server-sent events (chat.completion.chunk objects, a comment line
as OpenRouter sends while it works, the usage in the last chunk, then [DONE]).

Scripted answers (POST /_fake/script {"responses": [...]}, used in turn; then the default again):
  {"content": text, "model": m, "usage": {...} | null}   a completion in the request's mode
  {"status": n, "json": value} / {"status": n, "raw": text} / {"status": n, "base64": bytes}
and on any of them
  "chunkBytes": n      the body goes out in pieces of n bytes (cutting characters and events)
  "splitAt": [i, ...]  ... or cut at these byte offsets
  "hold": "before"     nothing is sent until the test releases it (POST /_fake/release)
  "hold": "between"    every piece after the first waits for a release
  "hold": "each"       every piece after the first waits for a release of its own (a trickle)
GET /api/v1/models answers the public model list (no key needed): POST /_fake/models {"data": [...]}
sets it (a scripted answer still comes first, for garbage and refusals).
A hold ends after 30 seconds in any case. GET /_fake/log lists the requests, GET /_fake/held how
many answers wait. Prints "PORT <n>" once it listens; ends when its standard input closes.
"""
import base64
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROUTE = "/api/v1/chat/completions"
MODELS = "/api/v1/models"
ROLES = {"system", "user", "assistant", "developer", "tool"}

lock = threading.Lock()
state = {"script": [], "log": [], "key": "sk-or-test", "held": 0, "counter": 0, "models": {"data": []}}
release = threading.Event()


def error_body(status, message):
    return {"error": {"message": message, "code": status}}


def check_request(headers, body):
    """None when the request is one the service takes, else (status, message)."""
    if headers.get("authorization") != "Bearer " + state["key"]:
        return 401, "No auth credentials found"
    if not headers.get("content-type", "").startswith("application/json"):
        return 400, "Content-Type must be application/json"
    try:
        request = json.loads(body)
    except ValueError:
        return 400, "Body is not JSON"
    if not isinstance(request, dict):
        return 400, "Body is not a JSON object"
    if not isinstance(request.get("model"), str) or not request["model"]:
        return 400, "model is required"
    messages = request.get("messages")
    if not isinstance(messages, list) or not messages:
        return 400, "messages must be a non-empty array"
    for message in messages:
        if not isinstance(message, dict) or message.get("role") not in ROLES:
            return 400, "every message needs a known role"
        content = message.get("content")
        if isinstance(content, list):
            for part in content:
                if not isinstance(part, dict) or part.get("type") != "text" or not isinstance(part.get("text"), str):
                    return 400, "content parts must be text parts"
        elif not isinstance(content, str):
            return 400, "content must be a string or an array of parts"
    if "stream" in request and not isinstance(request["stream"], bool):
        return 400, "stream must be a boolean"
    return None


def text_of(content):
    return content if isinstance(content, str) else "".join(part["text"] for part in content)


def default_usage(request, content):
    prompt = sum(len(text_of(m["content"])) for m in request["messages"]) // 4 + 1
    completion = len(content) // 4 + 1
    return {"prompt_tokens": prompt, "completion_tokens": completion, "total_tokens": prompt + completion,
            "cost": round(prompt * 1e-7 + completion * 5e-7, 9)}


def completion(request, answer, ident, created):
    content = answer["content"]
    body = {"id": ident, "object": "chat.completion", "created": created,
            "model": answer.get("model", request["model"]), "provider": "Fake",
            "choices": [{"index": 0, "logprobs": None, "finish_reason": "stop",
                         "message": {"role": "assistant", "content": content, "refusal": None}}]}
    usage = answer["usage"] if "usage" in answer else default_usage(request, content)
    if usage is not None:
        body["usage"] = usage
    return json.dumps(body, ensure_ascii=False).encode()


def events(request, answer, ident, created):
    content = answer["content"]
    model = answer.get("model", request["model"])
    pieces = [content[i:i + 3] for i in range(0, len(content), 3)] or [""]
    out = [b": OPENROUTER PROCESSING\n\n"]
    for index, piece in enumerate(pieces):
        delta = {"role": "assistant", "content": piece} if index == 0 else {"content": piece}
        chunk = {"id": ident, "object": "chat.completion.chunk", "created": created, "model": model,
                 "choices": [{"index": 0, "delta": delta, "finish_reason": None, "logprobs": None}]}
        out.append(b"data: " + json.dumps(chunk, ensure_ascii=False).encode() + b"\n\n")
    last = {"id": ident, "object": "chat.completion.chunk", "created": created, "model": model,
            "choices": [{"index": 0, "delta": {}, "finish_reason": "stop", "logprobs": None}]}
    usage = answer["usage"] if "usage" in answer else default_usage(request, content)
    if usage is not None:
        last["usage"] = usage
    out.append(b"data: " + json.dumps(last, ensure_ascii=False).encode() + b"\n\n")
    out.append(b"data: [DONE]\n\n")
    return b"".join(out)


def pieces_of(body, answer):
    if "chunkBytes" in answer:
        size = max(1, answer["chunkBytes"])
        return [body[i:i + size] for i in range(0, len(body), size)] or [b""]
    if "splitAt" in answer:
        cuts = [0] + sorted(answer["splitAt"]) + [len(body)]
        return [body[a:b] for a, b in zip(cuts, cuts[1:])]
    return [body]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def hold(self, event):
        with lock:
            state["held"] += 1
        event.wait(30)
        with lock:
            state["held"] -= 1

    def send_body(self, status, body, content_type, answer, event, chunked=False):
        parts = pieces_of(body, answer)
        try:
            if answer.get("hold") == "before":
                self.hold(event)
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
                self.send_header("Cache-Control", "no-cache")
            else:
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for index, part in enumerate(parts):
                if index and answer.get("hold") == "between":
                    self.hold(event)
                if index and answer.get("hold") == "each":
                    with lock:
                        own = release
                    self.hold(own)
                if chunked:
                    if part:
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                else:
                    self.wfile.write(part)
                self.wfile.flush()
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def json_answer(self, status, value):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def control(self, path, body):
        global release
        with lock:
            if path == "/_fake/reset":
                state.update(script=[], log=[], key="sk-or-test")
                release.set()
                release = threading.Event()
                return self.json_answer(200, {})
            if path == "/_fake/script":
                state["script"].extend(json.loads(body)["responses"])
                return self.json_answer(200, {})
            if path == "/_fake/models":
                state["models"] = json.loads(body)
                return self.json_answer(200, {})
            if path == "/_fake/key":
                state["key"] = json.loads(body)["key"]
                return self.json_answer(200, {})
            if path == "/_fake/log":
                return self.json_answer(200, state["log"])
            if path == "/_fake/held":
                return self.json_answer(200, {"held": state["held"]})
            if path == "/_fake/release":
                release.set()
                release = threading.Event()
                return self.json_answer(200, {})
        return self.json_answer(404, {})

    def handle_any(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        path = self.path.split("?", 1)[0]
        if path.startswith("/_fake/"):
            return self.control(path, body)
        headers = {k.lower(): v for k, v in self.headers.items()}
        with lock:
            refusal = check_request(headers, body) if path == ROUTE and self.command == "POST" else (404, "Not Found")
            try:
                parsed = json.loads(body)
            except ValueError:
                parsed = None
            state["log"].append({"method": self.command, "path": self.path, "headers": headers,
                                 "body": parsed, "raw": body.decode("utf-8", "replace"),
                                 "accepted": refusal is None})
            answer = state["script"].pop(0) if state["script"] else None
            state["counter"] += 1
            ident = "gen-%d" % state["counter"]
            event = release
        if path == MODELS and self.command == "GET" and answer is None:
            return self.json_answer(200, state["models"])
        if refusal is not None and (answer is None or "content" in answer):
            return self.send_body(refusal[0], json.dumps(error_body(*refusal)).encode(), "application/json",
                                  answer or {}, event)
        if answer is None:
            last_user = [m for m in parsed["messages"] if m["role"] == "user"]
            answer = {"content": "Echo: " + (text_of(last_user[-1]["content"]) if last_user else "")}
        created = int(time.time())
        if "content" in answer:
            if parsed.get("stream"):
                return self.send_body(200, events(parsed, answer, ident, created), "text/event-stream", answer,
                                      event, chunked=True)
            return self.send_body(200, completion(parsed, answer, ident, created), "application/json", answer,
                                  event)
        if "json" in answer:
            payload, kind = json.dumps(answer["json"], ensure_ascii=False).encode(), "application/json"
        elif "base64" in answer:
            payload, kind = base64.b64decode(answer["base64"]), "text/html"
        else:
            payload, kind = answer.get("raw", "").encode(), "text/html"
        self.send_body(answer.get("status", 200), payload, kind, answer, event)

    do_GET = do_POST = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT", server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
