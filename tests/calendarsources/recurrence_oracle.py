"""Expands RRULE values with python-dateutil, an independent reading of RFC 5545.

Input (stdin): JSON list of {"rule", "start" (local wall time, ISO), "zone", "limit" (UTC, ISO)}.
Output (stdout): JSON list of lists of UTC epoch seconds, one list per case.
"""
import json
import sys
from datetime import datetime, timezone
from zoneinfo import ZoneInfo

from dateutil.rrule import rrulestr

results = []
for case in json.load(sys.stdin):
    zone = ZoneInfo(case["zone"])
    start = datetime.fromisoformat(case["start"]).replace(tzinfo=zone)
    limit = datetime.fromisoformat(case["limit"]).replace(tzinfo=timezone.utc)
    out = []
    for occurrence in rrulestr(case["rule"], dtstart=start):
        if occurrence > limit or len(out) > 5000:
            break
        out.append(int(occurrence.timestamp()))
    results.append(out)
json.dump(results, sys.stdout)
