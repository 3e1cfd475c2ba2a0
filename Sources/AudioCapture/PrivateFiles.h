#pragma once

#include <QByteArray>
#include <QString>

// Files with personal data: folders 0700 and files 0600 from the moment they exist.
namespace audiocapture::privatefiles {

// Creates the folder and any missing parent, each new one 0700; an existing folder keeps its mode.
// Throws AudioCaptureError(storeFailed).
void makeFolder(const QString& path);

// Replaces `path` with `data` in one step (a 0600 temporary file beside it, synced, then
// renamed, and the folder synced).
// Temporary files of this name that killed writes left beside it are removed first.
// Throws AudioCaptureError(storeFailed).
void writeAtomically(const QString& path, const QByteArray& data);

// The system's text for errno.
QString errorText(int error);

} // namespace audiocapture::privatefiles
