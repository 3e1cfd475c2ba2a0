#pragma once

#include "AudioCapture/RecordingStore.h"
#include "Storage/Database/AppDatabase.h"

namespace app {

// Meetings in the trash for more than 30 days at `now` go for good, with their files: the track
// files and manifest of their own folder in the recordings store and their mirror file, each
// removed only when it lies inside its root (a path read from the library never reaches outside).
// Returns how many meetings went; a failed read or write removes nothing.
int purgeTrash(storage::AppDatabase& database, const audiocapture::RecordingStore& store,
               const QString& markdownRoot, const QDateTime& now);

} // namespace app
