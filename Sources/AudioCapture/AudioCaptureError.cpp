/*
 * Turns the failure kinds of audio capture and import into German user text, passed through Qt's
 * translation lookup. The German sentence is itself the lookup key, and Qt hands it back unchanged
 * when no translation is installed. Where a sentence has a %1, the detail stored in the error is
 * filled in after the lookup, so a translation has to keep that placeholder.
 */
#include "AudioCaptureError.h"

#include <QCoreApplication>
#include <QLocale>
#include <cerrno>

namespace audiocapture {

QString audioCaptureText(const char* german) {
    return QCoreApplication::translate("audiocapture", german);
}

// The default systemError of 0 matches neither code, so errors that were built without an errno
// count as not full.
bool AudioCaptureError::diskFull() const {
    return systemError == ENOSPC || systemError == EDQUOT;
}

QString AudioCaptureError::description() const {
    switch (kind) {
    case Kind::serverUnavailable:
        return audioCaptureText("Der Audio-Server (PulseAudio oder PipeWire) ist nicht erreichbar.");
    case Kind::noMicrophone:
        return audioCaptureText("Kein Mikrofon gefunden.");
    case Kind::noOutputDevice:
        return audioCaptureText("Kein Ausgabegerät gefunden, dessen Ton aufgenommen werden kann.");
    case Kind::permissionDenied:
        return audioCaptureText("Der Zugriff auf das Mikrofon ist nicht erlaubt.");
    case Kind::streamFailed:
        return audioCaptureText("Die Aufnahme ließ sich nicht starten: %1").arg(detail);
    case Kind::trackFile:
        return audioCaptureText("Die Tonspur lässt sich nicht schreiben: %1").arg(detail);
    case Kind::noTrackRecords:
        return audioCaptureText(
            "Die Aufnahme konnte nicht starten: Weder Mikrofon noch Meeting-Ton lassen sich aufnehmen.");
    case Kind::manifestMissing:
        return audioCaptureText("Die Aufnahme-Infos fehlen: %1").arg(detail);
    case Kind::manifestUnreadable:
        return audioCaptureText("Die Aufnahme-Infos lassen sich nicht lesen: %1").arg(detail);
    case Kind::storeFailed:
        return audioCaptureText("Die Aufnahme-Infos lassen sich nicht speichern: %1").arg(detail);
    case Kind::unreadable:
        return audioCaptureText("Die Datei lässt sich nicht lesen: %1").arg(detail);
    case Kind::noAudio:
        return audioCaptureText("Die Datei enthält keine Tonspur.");
    case Kind::notRegularFile:
        return audioCaptureText("Das ist keine gewöhnliche Datei (sondern etwa eine Pipe oder ein Gerät).");
    case Kind::notMedia:
        return audioCaptureText("Die Datei ist keine Audio- oder Videodatei.");
    case Kind::tooLong:
        // The detail is a plain number of hours here, parsed back so that it can be shown with a
        // German decimal comma: a limit of 5400 s is stored as "1.5" and shown as "1,5".
        return audioCaptureText("Die Aufnahme ist länger als %1 Stunden.").arg(QLocale(QLocale::German).toString(detail.toDouble()));
    case Kind::implausible:
        return audioCaptureText("Die Datei gibt eine Tonspur vor, die für ihre Größe unmöglich lang ist.");
    case Kind::cancelled:
        return audioCaptureText("Der Import wurde abgebrochen.");
    case Kind::decoderMissing:
        return audioCaptureText("Audio- und Videodateien lassen sich nicht importieren: %1").arg(detail);
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new kind has no text.
    return {};
}

} // namespace audiocapture
