"""Lists the occurrences of an iCalendar feed in a window with icalendar and
recurring-ical-events, an independent reader of RFC 5545.

Arguments: feed path, window start and end (UTC, ISO). Output: one line per occurrence,
"<start epoch> <end epoch> <summary>", sorted.
"""
import sys
from datetime import datetime, timezone

import icalendar
import recurring_ical_events

with open(sys.argv[1], "rb") as feed:
    calendar = icalendar.Calendar.from_ical(feed.read())
start = datetime.fromisoformat(sys.argv[2]).replace(tzinfo=timezone.utc)
end = datetime.fromisoformat(sys.argv[3]).replace(tzinfo=timezone.utc)
lines = []
for event in recurring_ical_events.of(calendar).between(start, end):
    if str(event.get("STATUS", "")).upper() == "CANCELLED":
        continue
    begin = event["DTSTART"].dt
    finish = event["DTEND"].dt if "DTEND" in event else begin
    if not isinstance(begin, datetime):
        continue
    lines.append(f"{int(begin.timestamp())} {int(finish.timestamp())} {event.get('SUMMARY', '')}")
print("\n".join(sorted(lines)))
