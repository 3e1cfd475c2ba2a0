#include "LiveTexts.h"
#include "LivePageText.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "App/Sources/MainWindow/MeetingSplit.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace livepage::texts {

QString clock(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (seconds < 3600) return QString::asprintf("%02lld:%02lld", m, s);
    return QString::asprintf("%lld:%02lld:%02lld", h, m, s);
}

qint64 elapsedSeconds(const QDateTime& start, const QDateTime& now) {
    if (!start.isValid() || !now.isValid()) return 0;
    return start.msecsTo(now) / 1000; // C++ division truncates toward zero
}

double captureLevel(const std::map<TrackKind, audiocapture::AudioLevel>& levels) {
    float db = -160.0f;
    bool any = false;
    for (const auto& [track, level] : levels) {
        db = any ? std::max(db, float(level.rms)) : float(level.rms);
        any = true;
    }
    constexpr float range = -app::LevelMailbox::floorDB;
    const float x = (db + range) / range;
    return x <= 0.0f ? 0.0 : double(std::min(x, 1.0f));
}

bool levelsLookDifferent(double a, double b) {
    if ((a == 0) != (b == 0)) return true;
    return std::abs(a - b) >= double(app::LevelMailbox::stepDB / -app::LevelMailbox::floorDB);
}

QString languageBadgeLabel(const QString& code) {
    return code == QLatin1String("DE") ? ui("Sprache Deutsch, umschalten auf Englisch")
                                       : ui("Sprache Englisch, umschalten auf Deutsch");
}

QString languageBadgeHelp() {
    return ui("PocketSphinx erkennt eine Sprache: hier zwischen Deutsch und Englisch umschalten");
}

QString switchQuestion(const QString& app) {
    return ui("Neues Meeting in %1. Aktuelles beenden und neues aufnehmen?").arg(app);
}

QString microphoneNoteTitle(const MicrophoneNote& note) {
    switch (note.kind) {
    case MicrophoneNote::Kind::switched:
        return ui("Mikrofon gewechselt");
    case MicrophoneNote::Kind::previousAvailable:
        return ui("Zurück zu %1").arg(note.device);
    case MicrophoneNote::Kind::noSound:
        return ui("Kein Ton");
    }
    return {};
}

QString microphoneNoteHelp(const MicrophoneNote& note) {
    switch (note.kind) {
    case MicrophoneNote::Kind::switched:
        return ui("Aufnahme läuft weiter über „%1“").arg(note.device);
    case MicrophoneNote::Kind::previousAvailable:
        return ui("„%1“ ist wieder da. Klick wechselt das Mikrofon zurück.").arg(note.device);
    case MicrophoneNote::Kind::noSound:
        return ui("Vom Mikrofon kommt nichts an. Sobald es wieder Ton liefert, nimmt veskara_ es weiter "
                  "auf; die Zeit ohne Ton steht als Lücke im Transkript. Der Meeting-Ton läuft weiter.");
    }
    return {};
}

QString day(const QDateTime& date, const QLocale& locale) {
    return app::MeetingFormat::day(date, locale);
}

QString meta(bool recording, const QDateTime& startedAt, const QLocale& locale) {
    if (!recording) return ui("Starte die Aufnahme, wenn das Meeting beginnt.");
    // Hours and minutes in the locale's short time (some locales' short form carries seconds).
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.remove(QRegularExpression(QStringLiteral("[^Hhm]*s+")));
    return day(startedAt, locale) + ui(" · seit ") + locale.toString(startedAt.toLocalTime().time(), time) +
           ui(" Uhr");
}

double transcriptColumnWidth(double stored, double pageWidth) {
    return app::MeetingSplit::columnWidth(stored, pageWidth);
}

QString speakerName(TrackKind track, const std::optional<QString>& label, const QString& selfName) {
    if (track != TrackKind::system) return selfName;
    if (label && !label->isEmpty()) {
        QStringView digits(*label);
        if (digits.startsWith(u'+') || digits.startsWith(u'-')) digits = digits.mid(1);
        const bool allDigits = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        if (allDigits) {
            bool ok = false;
            const qlonglong n = label->toLongLong(&ok);
            if (ok && n >= 1 && n <= 26) return ui("Sprecher %1").arg(QChar(u'A' + int(n - 1)));
        }
    }
    return ui("Gegenseite");
}

QString briefingHideKey(const QString& title, const QDateTime& start) {
    const double seconds = double(start.toMSecsSinceEpoch()) / 1000.0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString number = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!number.contains(u'.') && !number.contains(u'e')) number += QStringLiteral(".0");
    return title + u'|' + number;
}

} // namespace livepage::texts
