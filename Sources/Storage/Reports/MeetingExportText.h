#pragma once

// Small text pieces shared by the share forms (MeetingExport.cpp, MeetingShare.cpp). Internal.

#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/Reports/LocaleDates.h"

#include <QString>
#include <QStringList>

namespace storage::exporttext {

// Lines at every line break; CR LF counts as one break.
inline QStringList lines(const QString& text) {
    QStringList result;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        if (c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029) {
            result.append(current);
            current.clear();
        } else {
            current += text[i];
        }
    }
    result.append(current);
    return result;
}

inline QString title(const Meeting& meeting) {
    return meeting.displayTitle();
}

inline QString date(const Meeting& meeting) {
    return LocaleDates::numericDate(meeting.startedAt);
}

// The summary when there is one (also an empty one), else the notes.
inline QString summaryOrNotes(const Meeting& meeting) {
    return meeting.summaryMarkdown ? *meeting.summaryMarkdown : meeting.notes;
}

} // namespace storage::exporttext
