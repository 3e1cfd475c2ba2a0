#!/usr/bin/env python3
"""The Microsoft identity platform and Graph, faked over HTTPS on 127.0.0.1 for the calendar tests.

Arguments: certificate file, key file. Identity: /common/oauth2/v2.0/authorize answers 302 to the
redirect URI with a code and the state (or with ?error=... in consent mode); /common/oauth2/v2.0/token
redeems the code only when SHA-256 of the code_verifier, base64url without padding, equals the
challenge given to authorize (checked here with hashlib), and renews refresh tokens. Graph:
/v1.0/me and /v1.0/me/calendarView (six pages of one event each, or what the mode says), both only
with the current access token. /_fake/mode?m=<mode> sets a mode, /_fake/log answers every request
as JSON (path and whether it carried an Authorization header), /_fake/expires?s=<json number> sets
the "expires_in" of later tokens, /_fake/revoke ends the current access token before its time. Prints "PORT <n>" once it listens;
ends when standard input closes.
"""
import base64
import hashlib
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler

from tls_server import TLSServer
from urllib.parse import parse_qs, urlencode, urlsplit

cert, key = sys.argv[1:3]
lock = threading.Lock()
state = {"mode": "normal", "log": [], "grants": {}, "access": None, "refresh": None, "issued": 0,
         "expires_in": 3600}


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def event(n):
    return {"subject": f"Termin {n}", "start": {"dateTime": f"2024-03-05T0{n}:00:00.0000000", "timeZone": "UTC"},
            "end": {"dateTime": f"2024-03-05T0{n}:30:00.0000000", "timeZone": "UTC"},
            "organizer": {"emailAddress": {"name": "Ana Lima", "address": "ana@contoso.example"}},
            "attendees": [{"type": "required", "emailAddress": {"name": "Ich", "address": "Me@Contoso.example"}}]}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, headers=()):
        data = json.dumps(body).encode() if not isinstance(body, bytes) else body
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def note(self):
        with lock:
            state["log"].append({"path": self.path, "host": self.headers.get("Host", ""),
                                 "authorized": "Authorization" in self.headers})

    def bearer_ok(self):
        return self.headers.get("Authorization") == f"Bearer {state['access']}" and state["access"]

    def issue(self):
        state["issued"] += 1
        state["access"] = f"at-{state['issued']}"
        state["refresh"] = f"rt-{state['issued']}"
        return {"token_type": "Bearer", "access_token": state["access"], "refresh_token": state["refresh"],
                "expires_in": state["expires_in"]}

    def do_GET(self):
        self.note()
        url = urlsplit(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        if url.path == "/_fake/mode":
            state["mode"] = query["m"]
            return self.send(200, {})
        if url.path == "/_fake/expires":
            state["expires_in"] = json.loads(query["s"])
            return self.send(200, {})
        if url.path == "/_fake/revoke":
            state["access"] = "revoked"
            return self.send(200, {})
        if url.path == "/_fake/log":
            return self.send(200, state["log"])
        if url.path == "/common/oauth2/v2.0/authorize":
            if query.get("code_challenge_method") != "S256" or len(query.get("code_challenge", "")) != 43:
                return self.send(400, {"error": "invalid_request"})
            redirect = query["redirect_uri"]
            if state["mode"] == "consent":
                answer = {"error": "consent_required",
                          "error_description": "AADSTS65001: The user or administrator has not consented.",
                          "state": query["state"]}
            else:
                code = f"code-{len(state['grants']) + 1}"
                state["grants"][code] = (query["code_challenge"], redirect)
                answer = {"code": code, "state": query["state"]}
            return self.send(302, b"", [("Location", redirect + "?" + urlencode(answer))])
        if url.path == "/v1.0/me":
            if not self.bearer_ok():
                return self.send(401, {"error": {"code": "InvalidAuthenticationToken", "message": "no"}})
            if state["mode"] == "me_error":
                return self.send(500, {"error": {"code": "generalException", "message": "busy"}})
            return self.send(200, {"mail": None, "userPrincipalName": "me@contoso.example"})
        if url.path == "/v1.0/me/calendarView":
            if not self.bearer_ok():
                return self.send(401, {"error": {"code": "InvalidAuthenticationToken", "message": "expired"}})
            page = int(query.get("page", "1"))
            origin = f"https://{self.headers['Host']}"
            body = {"value": [event(page)]}
            if state["mode"] == "broken_page" and page == 3:
                return self.send(200, b"{\"value\": [")
            if state["mode"] == "foreign_next":
                port = self.headers["Host"].rsplit(":", 1)[1]
                body["@odata.nextLink"] = f"https://localhost:{port}/v1.0/me/calendarView?page=2"
            elif page < 6:
                body["@odata.nextLink"] = f"{origin}/v1.0/me/calendarView?page={page + 1}"
            return self.send(200, body)
        self.send(404, {})

    def do_POST(self):
        self.note()
        length = int(self.headers.get("Content-Length", "0"))
        form = {k: v[0] for k, v in parse_qs(self.rfile.read(length).decode(), keep_blank_values=True).items()}
        if urlsplit(self.path).path != "/common/oauth2/v2.0/token":
            return self.send(404, {})
        if form.get("scope") != "Calendars.Read User.Read offline_access":
            return self.send(400, {"error": "invalid_scope"})
        if form.get("grant_type") == "authorization_code":
            grant = state["grants"].pop(form.get("code"), None)
            if grant is None or grant[1] != form.get("redirect_uri"):
                return self.send(400, {"error": "invalid_grant", "error_description": "AADSTS70008: bad code"})
            if b64url(hashlib.sha256(form.get("code_verifier", "").encode()).digest()) != grant[0]:
                return self.send(400, {"error": "invalid_grant", "error_description": "AADSTS501481: verifier"})
            return self.send(200, self.issue())
        if form.get("grant_type") == "refresh_token":
            if state["mode"] == "refuse_refresh" or form.get("refresh_token") != state["refresh"]:
                return self.send(400, {"error": "invalid_grant", "error_description": "AADSTS700082: expired"})
            return self.send(200, self.issue())
        self.send(400, {"error": "unsupported_grant_type"})


server = TLSServer(("127.0.0.1", 0), Handler, cert, key)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(f"PORT {server.server_address[1]}", flush=True)
sys.stdin.read()
server.shutdown()
