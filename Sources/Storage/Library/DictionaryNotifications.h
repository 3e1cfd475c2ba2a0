#pragma once

#include "Storage/People/TaskRecords.h"

#include <QObject>
#include <QUuid>

namespace storage {

// Announces committed dictionary changes within the process. Emitted synchronously on the thread
// that wrote, right after the commit; listeners on another thread get queued calls.
class DictionaryNotifications : public QObject {
    Q_OBJECT
public:
    static DictionaryNotifications& instance();

signals:
    // The term as it was passed to the save.
    void termSaved(const storage::DictionaryTerm& term);
    // Also when no row had the id.
    void termDeleted(const QUuid& id);
};

} // namespace storage

Q_DECLARE_METATYPE(storage::DictionaryTerm)
