#pragma once

#include "CalendarSources/MeetingWindowTitle.h"

#include <QList>

namespace app {

// The titles of the top-level windows of running meeting applications and browsers, read from the
// X server's window list (EWMH: _NET_CLIENT_LIST, _NET_WM_PID, _NET_WM_NAME). On a Wayland session
// windows of other programs cannot be read: the list is empty there.
namespace MeetingWindows {

constexpr int maxWindowsPerApplication = 20;
// Longer titles are cut; no meeting title needs more.
constexpr int maxTitleLength = 1024;

// Whether this session lets us read other programs' window titles at all.
bool available();
QList<calendarsources::MeetingWindow> titles();
// A title as read: control characters become spaces, the length is capped.
QString cleanedTitle(const QByteArray& utf8);
// The same for the legacy WM_NAME of type STRING, which X defines as Latin-1.
QString cleanedLatin1Title(const QByteArray& latin1);

} // namespace MeetingWindows

} // namespace app
