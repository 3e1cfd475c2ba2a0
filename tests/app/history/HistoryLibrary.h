#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"
#include "ViewsLibrary.h"

#include <QObject>
#include <QStringList>

// A real library on a temporary file with the main window's state over it, installed for the
// history page and the pickers (the views' clock is the library's manual clock, 10 March 2026,
// 09:00 UTC). The Q_INVOKABLEs plant and read what the Qt Quick tests need; ids are text.
class HistoryLibrary : public QObject {
    Q_OBJECT
public:
    HistoryLibrary();
    ~HistoryLibrary() override;

    testviews::ViewsLibrary views{false};
    app::LibraryModel model{views.database, views.clock};

    // `count` meetings named "<title> <n>", one a day going back from `daysAgo`.
    Q_INVOKABLE QStringList addMeetings(int count, const QString& title, int daysAgo = 0);
    // A meeting started at `start` (ISO 8601 with offset), ended `seconds` later (none when < 0).
    Q_INVOKABLE QString addMeetingAt(const QString& title, const QString& start, double seconds = 1800);
    // Lets the main window's state take in what was planted (its lists arrive through the event loop).
    Q_INVOKABLE void settle();
    Q_INVOKABLE void setNotes(const QString& meetingId, const QString& notes);
    Q_INVOKABLE void rename(const QString& meetingId, const QString& title);
    Q_INVOKABLE QString addArea(const QString& name);
    Q_INVOKABLE QString addProject(const QString& name, const QString& areaId);
    Q_INVOKABLE QString addTag(const QString& name);
    Q_INVOKABLE void tag(const QString& meetingId, const QString& tagId);
    Q_INVOKABLE void file(const QString& meetingId, const QString& areaId, const QString& projectId);
    Q_INVOKABLE void setSearchText(const QString& text) { model.setSearchText(text); }
    Q_INVOKABLE QString searchText() const { return model.searchText(); }
    // The sidebar's way in: a preset with the search text and the area (empty: none).
    Q_INVOKABLE void presetHistory(const QString& search, const QString& areaId);
    Q_INVOKABLE bool hasPreset() const { return model.historyPreset().has_value(); }
    // "area:<id>", "project:<id>", "tag:<id>" or empty.
    Q_INVOKABLE QString historyScope() const;
    Q_INVOKABLE QString pageName() const { return model.pageName(); }
    Q_INVOKABLE QString selectedMeeting() const { return model.selectedMeetingText(); }
    // The library file read by the sqlite3 program: `sql`'s output, trimmed.
    Q_INVOKABLE QString sqlite(const QString& sql) const;
    // Makes every read of the meeting list fail from now on.
    Q_INVOKABLE void breakMeetingTable();
    QString databasePath() const;
};
