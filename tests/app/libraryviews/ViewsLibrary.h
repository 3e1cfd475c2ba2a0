#pragma once

#include "App/Sources/LibraryViews/Trash.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "AudioCapture/RecordingStore.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>
#include <QUndoStack>
#include <memory>

namespace testviews {

// A real library on a temporary file for the library views, with its data folder (recordings,
// attachments), a mirror root, a manual clock, the undo stack and the trash, all installed in
// LibraryServices. The Q_INVOKABLEs plant and read what the Qt Quick tests need; ids are text.
class ViewsLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString outside READ outside CONSTANT)
    Q_PROPERTY(app::Trash* trash READ trashObject CONSTANT)
public:
    // `withTrash` false leaves the trash (and its purge) out, for tests of the other pages.
    explicit ViewsLibrary(bool withTrash = true, QObject* parent = nullptr);
    ~ViewsLibrary() override;

    std::shared_ptr<storage::AppDatabase> database;
    support::ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC)};
    QUndoStack undo;
    std::unique_ptr<app::MirrorWriter> mirror;
    std::unique_ptr<app::Trash> trash;
    QList<QUuid> deletedForGood;

    app::Trash* trashObject() const { return trash.get(); }
    QString dataFolder() const;
    QString mirrorRoot() const;
    audiocapture::RecordingStore store() const;
    // A folder outside every root of the library, with a file "keep.txt" in it.
    QString outside() const;

    Q_INVOKABLE QString addMeeting(const QString& title, int daysAgo);
    Q_INVOKABLE QString addContact(const QString& name, bool isSelf = false);
    // source: "summary", "notes" or "manual"; dueInDays < -999: no due date.
    Q_INVOKABLE QString addTask(const QString& meetingId, const QString& text, const QString& assignee,
                                int dueInDays, bool done, const QString& source);
    Q_INVOKABLE void setSummary(const QString& meetingId, const QString& markdown);
    Q_INVOKABLE QString summary(const QString& meetingId) const;
    Q_INVOKABLE int taskCount() const;
    // Writes the meeting's mirror file now; returns its path.
    Q_INVOKABLE QString writeMirror(const QString& meetingId);
    Q_INVOKABLE void setMirrorPath(const QString& meetingId, const QString& path);
    // A recording folder (with a manifest and a track file) for the meeting; with `partOf` a
    // continuation part of that meeting under its own id. Returns the folder.
    Q_INVOKABLE QString addRecording(const QString& meetingId, const QString& partOf = {});
    // The meeting's attachment folder with one file in it.
    Q_INVOKABLE QString addAttachments(const QString& meetingId);
    Q_INVOKABLE bool symlink(const QString& target, const QString& link) const;
    Q_INVOKABLE bool exists(const QString& path) const;
    Q_INVOKABLE bool meetingExists(const QString& meetingId) const;
    Q_INVOKABLE void advanceSeconds(double seconds);
    Q_INVOKABLE void advanceDays(double days) { advanceSeconds(days * 86'400); }
    Q_INVOKABLE void undoLast() { undo.undo(); }
    Q_INVOKABLE bool canUndo() const { return undo.canUndo(); }
    Q_INVOKABLE bool canRedo() const { return undo.canRedo(); }
    Q_INVOKABLE QString undoText() const { return undo.undoText(); }
    Q_INVOKABLE int hookCalls() const { return int(deletedForGood.size()); }

private:
    QTemporaryDir dir_;
};

// Lets queued deliveries (list reloads, model signals) arrive.
inline void deliver() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace testviews
