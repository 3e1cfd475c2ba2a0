#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QIODevice;

namespace intelligence {

// The readers of attached files that need a large library: PDF (poppler) and images (tesseract
// over leptonica), in the module "veskara-documents", opened with the first such file (see
// AttachmentText). Nothing here throws. Any thread.
class DocumentLibraries {
public:
    virtual ~DocumentLibraries() = default;

    // Each page's text in turn (an empty text for a page that cannot be had), at most `maxPages`,
    // until `page` answers false. False when the file is no PDF that opens or it is locked.
    virtual bool pdfPages(QIODevice& file, int maxPages, const std::function<bool(const QString&)>& page) = 0;
    // The recognised lines of an image file's bytes (German, then English), trimmed, none empty;
    // nothing when the bytes are no image, it has more than `maxPixels` or nothing was recognised.
    virtual std::optional<QStringList> recognize(const QByteArray& bytes, qint64 maxPixels) = 0;
};

// The entry point the module exports.
using DocumentLibrariesEntry = DocumentLibraries* (*)();
inline constexpr const char* documentLibrariesModule = "veskara-documents";
inline constexpr const char* documentLibrariesEntry = "veskara_document_libraries";

} // namespace intelligence
