#include "ImportReason.h"
#include "AudioCaptureError.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cerrno>

extern "C" {
#include <libavutil/error.h> // the error codes only
}

Q_LOGGING_CATEGORY(lcImport, "veskara.import")

namespace audiocapture {

QString importReason(int code, const QString& detail) {
    qCWarning(lcImport, "import: the file cannot be read (%d %s)", code, qPrintable(detail));
    switch (code) {
    case AVERROR(ENOENT):
        return audioCaptureText("Die Datei wurde nicht gefunden.");
    case AVERROR(EACCES):
    case AVERROR(EPERM):
        return audioCaptureText("Die Berechtigung zum Lesen fehlt.");
    case AVERROR(ENOMEM):
        return audioCaptureText("Der Arbeitsspeicher reicht nicht aus.");
    case AVERROR(EIO):
        return audioCaptureText("Beim Lesen ist ein Fehler aufgetreten.");
    case AVERROR_INVALIDDATA:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR(EINVAL):
        return audioCaptureText("Das Format wird nicht erkannt, oder die Datei ist beschädigt.");
    case AVERROR_DECODER_NOT_FOUND:
        return audioCaptureText("Die Tonspur hat ein Format, das nicht unterstützt wird.");
    case AVERROR_EOF:
        return audioCaptureText("Die Datei endet vorzeitig.");
    default:
        return audioCaptureText("Die Tonspur lässt sich nicht entpacken.");
    }
}

} // namespace audiocapture
