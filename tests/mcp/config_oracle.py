#!/usr/bin/env python3
"""Checks an installed server entry with Python's own readers: json or tomllib.

config_oracle.py json|toml BEFORE AFTER NAME COMMAND
BEFORE may be missing (a file that did not exist). Everything but the entry must read the same
before and after (numbers exactly, strings with every character); the entry must carry COMMAND,
keep its other members (JSON: "args" too, else an empty list; TOML: only its sub-tables). Prints
what differs and exits 1, else prints "ok".
"""
import json
import os
import sys
import tomllib

kind, before_path, after_path, name, command = sys.argv[1:6]


def fail(message):
    print(message)
    sys.exit(1)


def load(path):
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        return {}
    with open(path, "rb") as handle:
        data = handle.read()
    if kind == "json":
        # Integers stay integers of any size; floats compare by value.
        return json.loads(data.decode("utf-8"))
    return tomllib.loads(data.decode("utf-8"))


before, after = load(before_path), load(after_path)
key = "mcpServers" if kind == "json" else "mcp_servers"
servers_before = before.get(key) if isinstance(before.get(key), dict) else {}
servers_after = after.get(key)
if not isinstance(servers_after, dict):
    fail(f"{key} is no table after: {servers_after!r}")
entry = servers_after.get(name)
if not isinstance(entry, dict) or entry.get("command") != command:
    fail(f"entry {entry!r} does not start {command!r}")

old = servers_before.get(name) if isinstance(servers_before.get(name), dict) else {}
if kind == "json":
    expected = dict(old)
    expected["command"] = command
    expected.setdefault("args", [])
else:
    expected = {k: v for k, v in old.items() if isinstance(v, dict)}
    expected["command"] = command
if entry != expected:
    fail(f"entry {entry!r}, expected {expected!r}")

rest_before = dict(before)
rest_after = dict(after)
rest_before[key] = {k: v for k, v in servers_before.items() if k != name}
rest_after[key] = {k: v for k, v in servers_after.items() if k != name}
if not rest_before[key] and key not in before:
    del rest_before[key]
    if not rest_after[key]:
        del rest_after[key]
if rest_before != rest_after:
    fail(f"the rest changed:\n{rest_before!r}\n{rest_after!r}")
print("ok")
