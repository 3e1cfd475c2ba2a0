#!/usr/bin/env python3
"""Adds one event to a calendar of Evolution Data Server on the session bus, as a calendar
application would (libecal through GObject introspection).

Arguments: the calendar's source uid, the VEVENT text.
"""
import sys

import gi

gi.require_version("EDataServer", "1.2")
gi.require_version("ECal", "2.0")
gi.require_version("ICalGLib", "3.0")
from gi.repository import ECal, EDataServer, ICalGLib  # noqa: E402

registry = EDataServer.SourceRegistry.new_sync(None)
source = registry.ref_source(sys.argv[1])
if source is None:
    sys.exit("no calendar " + sys.argv[1])
client = ECal.Client.connect_sync(source, ECal.ClientSourceType.EVENTS, 10, None)
client.create_object_sync(ICalGLib.Component.new_from_string(sys.argv[2]), ECal.OperationFlags.NONE, None)
