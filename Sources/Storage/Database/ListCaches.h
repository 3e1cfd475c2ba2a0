#pragma once

#include "Sql/RecordCache.h"
#include "Storage/Meetings/MeetingListItem.h"
#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/Meetings/TranscriptRecords.h"
#include "Storage/People/TaskRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>

namespace storage {

// The decoded rows the long reads keep between their reads, one set per database: the meeting
// list and the task list read every meeting outside the trash and share those records; the task
// list reads every task; a meeting's document keeps the segments of the last one read.
struct ListCaches {
    sql::RecordCache<Meeting> listedMeetings;
    sql::RecordCache<ActionItem> tasks;
    sql::RecordCache<Segment> documentSegments;
    // The meeting list last read: a read that gives an equal list hands out this one instead, so
    // that everyone who follows the list (the window, the shared dictionary) holds one copy.
    std::mutex lastListMutex;
    QList<MeetingListItem> lastList;
};

// The meeting columns the long lists read, for `SELECT <this> FROM meeting`: every column but
// the two long texts, which only a meeting's own page shows. The notes read as empty, the
// summary as empty when there is one and as none when there is none. Both lists read this same
// form, so that they share the cached records.
inline const QString& listedMeetingColumns() {
    static const QString columns = [] {
        QStringList names;
        Meeting probe;
        Meeting::columns(probe, [&names]<class T>(const char* name, T&) {
            const QString column = QString::fromLatin1(name);
            if (column == u"notes")
                names << QStringLiteral("'' AS notes");
            else if (column == u"summaryMarkdown")
                // In the form the list index holds, so that SQLite takes it from there.
                names << QStringLiteral("CASE summaryMarkdown IS NULL WHEN 1 THEN NULL ELSE '' END AS summaryMarkdown");
            else
                names << QLatin1Char('"') + column + QLatin1Char('"');
        });
        return names.join(QStringLiteral(", "));
    }();
    return columns;
}

} // namespace storage
