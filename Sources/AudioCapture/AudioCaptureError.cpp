#include "AudioCaptureError.h"

#include <QCoreApplication>
#include <QLocale>

namespace audiocapture {

namespace {
QString text(const char* source) {
    return QCoreApplication::translate("audiocapture", source);
}
} // namespace

QString AudioCaptureError::description() const {
    switch (kind) {
    case Kind::serverUnavailable:
        return text("Der Audio-Server (PulseAudio oder PipeWire) ist nicht erreichbar.");
    case Kind::noMicrophone:
        return text("Kein Mikrofon gefunden.");
    case Kind::noOutputDevice:
        return text("Kein Ausgabegerät gefunden, dessen Ton aufgenommen werden kann.");
    case Kind::permissionDenied:
        return text("Der Zugriff auf das Mikrofon ist nicht erlaubt.");
    case Kind::streamFailed:
        return text("Die Aufnahme ließ sich nicht starten: %1").arg(detail);
    case Kind::trackFile:
        return text("Die Tonspur lässt sich nicht schreiben: %1").arg(detail);
    case Kind::noTrackRecords:
        return text(
            "Die Aufnahme konnte nicht starten: Weder Mikrofon noch Meeting-Ton lassen sich aufnehmen.");
    case Kind::manifestMissing:
        return text("Die Aufnahme-Infos fehlen: %1").arg(detail);
    case Kind::manifestUnreadable:
        return text("Die Aufnahme-Infos lassen sich nicht lesen: %1").arg(detail);
    case Kind::storeFailed:
        return text("Die Aufnahme-Infos lassen sich nicht speichern: %1").arg(detail);
    case Kind::unreadable:
        return text("Die Datei lässt sich nicht lesen: %1").arg(detail);
    case Kind::noAudio:
        return text("Die Datei enthält keine Tonspur.");
    case Kind::notRegularFile:
        return text("Das ist keine gewöhnliche Datei (sondern etwa eine Pipe oder ein Gerät).");
    case Kind::notMedia:
        return text("Die Datei ist keine Audio- oder Videodatei.");
    case Kind::tooLong:
        return text("Die Aufnahme ist länger als %1 Stunden.").arg(QLocale(QLocale::German).toString(detail.toDouble()));
    case Kind::implausible:
        return text("Die Datei gibt eine Tonspur vor, die für ihre Größe unmöglich lang ist.");
    case Kind::cancelled:
        return text("Der Import wurde abgebrochen.");
    }
    return {};
}

} // namespace audiocapture
