#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Storage/Reports/MarkdownMirror.h"
#include "Support/Clock.h"

#include <QHash>
#include <QObject>
#include <QUuid>
#include <chrono>
#include <memory>
#include <optional>

namespace app {

// Keeps the Markdown mirror files in step with the library. Callers say which meeting changed:
// schedule() waits for a quiet time so that a burst of edits costs one write, writeNow() writes
// at once. After each write the file's path is stored in the meeting (mirrorPath), so that the
// next write can remove what a rename or move left behind. Main thread only; the waits run on
// `clock` and the event loop, never blocking it. A released writer drops its waiting writes.
class MirrorWriter : public QObject {
    Q_OBJECT
    // The message of the latest failed write, empty when the latest write succeeded.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    MirrorWriter(std::shared_ptr<storage::AppDatabase> database, storage::MarkdownMirror mirror,
                 support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);

    // Writes the meeting `after` the last call for it (every caller passes 2 s); a new call for
    // the same meeting restarts the wait, other meetings are not affected.
    void schedule(const QUuid& meetingId, std::chrono::milliseconds after);
    // Writes the meeting now, superseding its waiting write. A meeting the library does not hold
    // is skipped quietly. A failure sets lastError ("Markdown-Datei konnte nicht geschrieben
    // werden: " + reason) and is not retried; a success clears it.
    void writeNow(const QUuid& meetingId);
    // Writes every meeting that is waiting; nothing is waiting afterwards.
    void flush();
    // Drops the meeting's waiting write, if any (a meeting going to the trash keeps no file).
    void cancel(const QUuid& meetingId);

    // The mirror it writes with; its root bounds every removal of a mirror file.
    const storage::MarkdownMirror& mirror() const { return mirror_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    QString lastErrorText() const { return lastError_.value_or(QString()); }
    // The meetings with a write waiting, in no particular order.
    QList<QUuid> pending() const { return pending_.keys(); }

signals:
    void lastErrorChanged();
    void pendingChanged();

private:
    void setLastError(const std::optional<QString>& error);
    bool dropPending(const QUuid& meetingId);

    std::shared_ptr<storage::AppDatabase> database_;
    storage::MarkdownMirror mirror_;
    support::Clock& clock_;
    std::optional<QString> lastError_;
    QHash<QUuid, std::shared_ptr<support::TimerHandle>> pending_;
};

} // namespace app
