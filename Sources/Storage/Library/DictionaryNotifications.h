#pragma once

#include "Storage/People/TaskRecords.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QUuid>

namespace storage {

// Announces committed dictionary changes within the process. Emitted synchronously on the thread
// that wrote, right after the commit; listeners on another thread get queued calls.
class DictionaryNotifications : public QObject {
    Q_OBJECT
public:
    static DictionaryNotifications& instance();

    // What came from outside and was not taken (a refused shared file, a row of it left out):
    // German reports, each once, in their order. Any thread.
    void reportOutside(const QString& problem);
    QStringList outsideProblems() const;

signals:
    void outsideProblemsChanged();
    // The term as it was passed to the save.
    void termSaved(const storage::DictionaryTerm& term);
    // Also when no row had the id.
    void termDeleted(const QUuid& id);

private:
    mutable QMutex mutex_;
    QStringList outside_;
};

} // namespace storage

Q_DECLARE_METATYPE(storage::DictionaryTerm)
