#pragma once

#include <QCoreApplication>
#include <QString>

namespace app {

// A German text of the after-meeting views, translated when the interface runs in another language.
inline QString afterMeetingText(const char* german) {
    return QCoreApplication::translate("AfterMeeting", german);
}

} // namespace app
