#include "App/Sources/Startup/TrashPurge.h"

#include "Storage/Reports/SafeFileRemoval.h"

#include <QDir>

namespace app {

int purgeTrash(storage::AppDatabase& database, const audiocapture::RecordingStore& store,
               const QString& markdownRoot, const QDateTime& now) {
    QList<storage::Meeting> gone;
    try {
        gone = database.purgeTrash(false, now);
    } catch (const support::Error&) {
        return 0;
    }
    for (const storage::Meeting& meeting : gone) {
        const QString folder = store.folder(meeting.id);
        for (const QString& name :
             {QStringLiteral("mic.caf"), QStringLiteral("system.caf"), QStringLiteral("session.json")})
            storage::removeFileInside(store.root, QDir(folder).filePath(name));
        QDir().rmdir(folder);
        if (meeting.mirrorPath) storage::removeFileInside(markdownRoot, *meeting.mirrorPath);
    }
    return int(gone.size());
}

} // namespace app
