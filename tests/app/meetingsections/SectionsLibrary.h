#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"
#include "ViewsLibrary.h"

#include <QObject>
#include <QStringList>

// The library views' test library with the main window's state over it, installed for the stored
// meeting page and its sections. The Q_INVOKABLEs plant and read what the Qt Quick tests need; ids
// are text, time is the library's manual clock (10 March 2026, 09:00 UTC).
class SectionsLibrary : public QObject {
    Q_OBJECT
public:
    SectionsLibrary();
    ~SectionsLibrary() override;

    testviews::ViewsLibrary views{false};
    app::LibraryModel model{views.database, views.clock};

    Q_INVOKABLE QString addMeeting(const QString& title) { return views.addMeeting(title, 0); }
    Q_INVOKABLE QString addContact(const QString& name, bool isSelf = false) {
        return views.addContact(name, isSelf);
    }
    Q_INVOKABLE QString addTask(const QString& meetingId, const QString& text, const QString& assignee,
                                int dueInDays, bool done, const QString& source) {
        return views.addTask(meetingId, text, assignee, dueInDays, done, source);
    }
    Q_INVOKABLE void participate(const QString& contactId, const QString& meetingId);
    Q_INVOKABLE void setNotes(const QString& meetingId, const QString& notes);
    Q_INVOKABLE QString notes(const QString& meetingId) const;
    // The library file read by the sqlite3 program: `sql`'s output, trimmed.
    Q_INVOKABLE QString sqlite(const QString& sql) const;
    Q_INVOKABLE QStringList taskTexts(const QString& meetingId) const;
    Q_INVOKABLE QStringList participantNames(const QString& meetingId) const;
    Q_INVOKABLE int contactCount() const;
    Q_INVOKABLE QString pageName() const { return model.pageName(); }
    Q_INVOKABLE QString selectedPerson() const;
    Q_INVOKABLE QString undoText() const { return views.undo.undoText(); }
    Q_INVOKABLE void undo() { views.undo.undo(); }
    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE void setClipboardText(const QString& text) const;
    // A diagnostics record for the meeting, so the sheet has every row to show.
    Q_INVOKABLE void addDiagnostics(const QString& meetingId);
};
