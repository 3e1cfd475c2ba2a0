#pragma once

#include <QCoreApplication>
#include <QString>

namespace app {

// A German text of the after-meeting views, translated when the interface runs in another language.
inline QString afterMeetingText(const char* german) {
    return QCoreApplication::translate("AfterMeeting", german);
}

// "1 Beitrag", "12 Beiträge".
inline QString contributions(qsizetype count) {
    return count == 1 ? afterMeetingText("1 Beitrag") : QString::number(count) + afterMeetingText(" Beiträge");
}

} // namespace app
