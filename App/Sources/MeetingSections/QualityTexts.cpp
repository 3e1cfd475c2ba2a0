#include "App/Sources/MeetingSections/QualityTexts.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"

#include <QCoreApplication>
#include <cmath>

namespace app::QualityTexts {

namespace {

QString ui(const char* text) {
    return QCoreApplication::translate("MeetingSections", text);
}
QString n(qint64 value) {
    return QString::number(value);
}
// Fills "%lld" placeholders in order.
QString filled(QString pattern, std::initializer_list<qint64> values) {
    for (qint64 value : values) {
        const qsizetype at = pattern.indexOf(QLatin1String("%lld"));
        if (at < 0) break;
        pattern.replace(at, 4, n(value));
    }
    return pattern;
}
qint64 secondsBetween(const QDateTime& from, const QDateTime& to) {
    return from.msecsTo(to) / 1000; // truncated toward zero
}
const QString notRecorded() {
    return ui("nicht erfasst");
}

} // namespace

QString startText(const storage::MeetingQuality& quality) {
    if (!quality.diagnostics || !quality.diagnostics->startSource) return notRecorded();
    using Source = storage::MeetingDiagnostics::StartSource;
    switch (*quality.diagnostics->startSource) {
    case Source::automatic:
        return ui("automatisch erkannt");
    case Source::hint:
        return ui("erkannt, per Hinweis gestartet");
    case Source::switched:
        return ui("per „Wechseln“");
    case Source::manual:
        return ui("von Hand");
    case Source::resumed:
        return ui("fortgesetzt");
    }
    return notRecorded();
}

QString endText(const storage::MeetingQuality& quality) {
    if (!quality.diagnostics || !quality.diagnostics->endSource) return notRecorded();
    using Source = storage::MeetingDiagnostics::EndSource;
    switch (*quality.diagnostics->endSource) {
    case Source::detected:
        return ui("Meeting-App hat das Mikrofon freigegeben");
    case Source::switched:
        return ui("per „Wechseln“");
    case Source::manual:
        return ui("von Hand");
    }
    return notRecorded();
}

std::optional<qint64> detectToStart(const storage::MeetingQuality& quality,
                                    const std::optional<QDateTime>& startedAt) {
    if (!quality.diagnostics || !quality.diagnostics->detectedAt || !startedAt) return std::nullopt;
    return std::max<qint64>(0, secondsBetween(*quality.diagnostics->detectedAt, *startedAt));
}

QString liveGaps(const storage::MeetingQuality& quality) {
    if (!quality.diagnostics) return notRecorded();
    if (quality.diagnostics->liveGapCount == 0) return ui("keine");
    return filled(ui("%lld, zusammen %lld s"),
                  {quality.diagnostics->liveGapCount, quality.diagnostics->liveGapMs / 1000});
}

std::optional<QString> separation(const storage::MeetingQuality& quality) {
    if (!quality.diagnostics || !quality.diagnostics->separationProvider) return std::nullopt;
    const storage::MeetingDiagnostics& d = *quality.diagnostics;
    QStringList parts{*d.separationProvider};
    if (d.separationHint) parts << *d.separationHint;
    if (d.separationStartedAt && d.separationEndedAt)
        parts << n(secondsBetween(*d.separationStartedAt, *d.separationEndedAt)) + QStringLiteral(" s");
    if (d.separationFailed) parts << ui("fehlgeschlagen");
    return parts.join(QStringLiteral(" · "));
}

qint64 percent(double rate) {
    return std::llround(rate * 100);
}

QList<Section> sections(const storage::MeetingQuality& q, const std::optional<QDateTime>& startedAt) {
    QList<Section> result;

    Section flow{ui("Ablauf"), {{ui("Start"), startText(q)}, {ui("Ende"), endText(q)}}};
    if (const auto delay = detectToStart(q, startedAt))
        flow.rows << Row{ui("Erkannt bis Aufnahme"), n(*delay) + " s"};
    flow.rows << Row{ui("Live-Lücken"), liveGaps(q)};
    if (q.diagnostics && q.diagnostics->liveDropped)
        flow.rows << Row{ui("Letzte Live-Ergebnisse"), ui("zu spät, verworfen")};
    result << flow;

    for (const storage::MeetingQuality::Track& t : q.tracks) {
        Section track{t.kind == QLatin1String("mic") ? ui("Mikrofon") : ui("Meeting-Ton"), {}};
        track.rows << Row{ui("Audio"), MeetingFormat::clock(t.audioSeconds)}
                   << Row{ui("Gesprochen"), n(t.speechSeconds) + " s in " + n(t.segments) +
                                                     (t.segments == 1 ? " Abschnitt" : " Abschnitten")}
                   << Row{ui("Längste Pause"),
                          n(t.longestGapSeconds) + " s (" + n(t.gapsOver30s) + "× über 30 s)"}
                   << Row{ui("Längster Abschnitt"),
                          n(t.longestSegmentSeconds) + " s (" + n(t.segmentsOver30s) + "× über 30 s)"};
        if (t.echoSegments > 0) track.rows << Row{ui("Als Echo erkannt"), n(t.echoSegments)};
        result << track;
    }

    Section speakers{ui("Sprecher"), {}};
    speakers.rows << Row{ui("Stimmen im Meeting-Ton"), n(q.meetingTrackSpeakers)}
                  << Row{ui("Personen eingetragen"),
                         n(q.otherParticipants) + " (Einladung: " + n(q.invitees) + ")"}
                  << Row{ui("Sprecherwechsel"), n(percent(q.speakerChangeRate)) + " % der Abschnitte"}
                  << Row{ui("Mikrofon und Meeting-Ton gleichzeitig"), n(q.overlapSeconds) + " s"}
                  << Row{ui("Noch nicht zugeordnet"), n(q.unassignedSpeakers)};
    if (const auto text = separation(q)) speakers.rows << Row{ui("Trennung"), *text};
    result << speakers;

    Section outcome{ui("Ergebnis"), {}};
    outcome.rows << Row{ui("Zusammenfassung"), q.hasSummary ? ui("vorhanden") : ui("noch keine")};
    if (q.minutesToConfirmation)
        outcome.rows << Row{ui("Sprecher bestätigt nach"), n(*q.minutesToConfirmation) + " min"};
    outcome.rows << Row{ui("Aufgaben"), n(q.tasks) + " (" + n(q.tasksWithPerson) + " mit Person)"}
                 << Row{ui("Entscheidungen"), n(q.decisions)};
    result << outcome;
    return result;
}

QString report(const storage::MeetingQuality& q) {
    QStringList lines;
    lines << "Start: " + startText(q) << "Ende: " + endText(q) << "Live-Lücken: " + liveGaps(q);
    for (const storage::MeetingQuality::Track& t : q.tracks)
        lines << t.kind + ": Audio " + n(t.audioSeconds) + " s, gesprochen " + n(t.speechSeconds) + " s, " +
                     n(t.segments) + " Abschnitte, längste Pause " + n(t.longestGapSeconds) +
                     " s, über 30 s " + n(t.segmentsOver30s) + ", längster " + n(t.longestSegmentSeconds) +
                     " s, Echo " + n(t.echoSegments);
    lines << "Stimmen " + n(q.meetingTrackSpeakers) + ", Personen " + n(q.otherParticipants) +
                 ", Einladung " + n(q.invitees) + ", Wechsel " + n(percent(q.speakerChangeRate)) +
                 " %, Überlappung " + n(q.overlapSeconds) + " s, offen " + n(q.unassignedSpeakers);
    if (const auto text = separation(q)) lines << "Trennung: " + *text;
    lines << QStringLiteral("Zusammenfassung: ") + (q.hasSummary ? "ja" : "nein") + ", Aufgaben " +
                 n(q.tasks) + " (" + n(q.tasksWithPerson) + " mit Person), Entscheidungen " + n(q.decisions);
    return lines.join(u'\n');
}

} // namespace app::QualityTexts
