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

// The module is opened only by the reader program beside it, a process of its own for each file, so
// that a file that keeps the libraries busy or makes them grow ends with its process, inside a page
// or an image, and never holds the application. It is started as
//   veskara-document-reader pdf|image <pages|pixels> <memory bytes>
// or, for an Office document (read without the module, see Documents/OfficeText.h),
//   veskara-document-reader slides|document <characters> <memory bytes>
// with the open file as its standard input, and writes records to its standard output: one byte of
// kind, the length of the rest (four bytes, host order, at most documentRecordBytes), then as many
// bytes of UTF-8. A break record begins each page or recognised line; text records carry its text in
// pieces. A PDF with more pages than the bound ends in a record of kind documentMoreRecord, without
// text; an Office document's text records carry its line breaks. It exits with 0 when the file was
// read, with documentRefused when the file is no PDF that opens, no image, no such Office document
// or nothing was recognised, with another status when it could not read at all.
inline constexpr const char* documentReaderProgram = "veskara-document-reader";
inline constexpr char documentBreakRecord = 'P';
inline constexpr char documentTextRecord = 'T';
inline constexpr char documentMoreRecord = 'M';
inline constexpr int documentRecordBytes = 64 << 10;
inline constexpr int documentRefused = 2;

} // namespace intelligence
