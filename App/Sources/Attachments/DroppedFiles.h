#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>
#include <optional>

namespace attachments {

// The files of a drop: local files named in "text/uri-list" (else in KDE's or GNOME's list, else as
// absolute paths in plain text) as they are, or else the data of one
// other type as a file the dragging program hands over (an image from a browser, a mail
// attachment), written into a drop folder "veskara-drop-<UUID>" of the private temporary folder.
// Text selections and web links yield nothing. Main thread.
struct DroppedFiles {
    DroppedFiles() = delete;

    // Data over this size is not written.
    static constexpr qint64 maxDataBytes = 100'000'000;
    // Where the dragging program puts the name of what it hands over.
    static inline const QString suggestedNameType = QStringLiteral("application/x-kde-suggestedfilename");

    static inline const QString kdeUriListType = QStringLiteral("application/x-kde-urilist");
    static inline const QString gnomeCopiedFilesType = QStringLiteral("x-special/gnome-copied-files");

    // The local files and folders of the drop, in order.
    static QStringList localFiles(const QMimeData* data);
    // The type whose data is a file: a known MIME type that is no link, no type of Qt's own, and no
    // text unless the drop names it (a named text file rather than a selection).
    static std::optional<QString> promisedType(const QMimeData* data);
    // The suggested name cut to its last path component; empty when there is none.
    static QString suggestedName(const QMimeData* data);
    // Whether the drop yields a file.
    static bool accepts(const QMimeData* data);
    // The drop's files: the local ones, or else the handed-over file written into a new drop
    // folder inside `temporaryFolder`. Never fails: what cannot be had is left out.
    static QStringList urls(const QMimeData* data, const QString& temporaryFolder);
    // The name the handed-over data gets: the suggested name with the type's suffix appended, or
    // "Anhang" with it.
    static QString promisedName(const QString& suggested, const QString& type);
};

} // namespace attachments
