/*
 * Turns relay state, clients, meetings and dates into the texts and lists of the remote-access
 * block. The functions keep no state: the current time comes in as an argument, so equal input
 * gives equal wording under the same language and time zone. The status line and the client line
 * build on the relative and abbreviated date functions further down.
 */
#include "RemoteAccessTexts.h"

#include <QCoreApplication>
#include <cmath>

namespace app::remotetexts {

namespace {

QString remoteText(const char* text) {
    return QCoreApplication::translate("RemoteMCPSection", text);
}

// One amount with its unit, singular or plural: "1 Stunde", "3 Stunden".
QString amountOf(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(remoteText(n == 1 ? one : many));
}

} // namespace

Status status(bool enabled, const MCPRelay::State& relay, const std::optional<QString>& lastClient,
              const std::optional<QDateTime>& lastRequestAt, const QDateTime& now, const QLocale&) {
    using Kind = MCPRelay::State::Kind;
    const QString off = remoteText("Aus. Von außen ist nichts erreichbar.");
    // Worked out before the switch is looked at, so a relay problem stays flagged even when the
    // text says access is off.
    const bool problem = relay.kind == Kind::problem;
    if (!enabled) return {off, problem};
    switch (relay.kind) {
    case Kind::off: return {off, false};
    case Kind::connecting: return {remoteText("Verbindet …"), false};
    case Kind::problem: return {relay.text, true};
    case Kind::connected:
        if (lastClient && lastRequestAt)
            return {remoteText("Erreichbar · zuletzt ") + *lastClient + QStringLiteral(", ") +
                        relativeDate(*lastRequestAt, now),
                    false};
        return {remoteText("Erreichbar, solange dieser Computer an ist"), false};
    }
    return {off, false};
}

// A client without a creation date starts directly with its use, for example "zuletzt gestern";
// one never used ends in "noch nicht genutzt".
QString clientDetail(const MCPRemoteClient& client, const QDateTime& now, const QLocale& locale) {
    QStringList parts;
    if (client.createdAt) parts << remoteText("verbunden ") + abbreviatedDate(*client.createdAt, locale);
    if (!client.lastUsedAt) parts << remoteText("noch nicht genutzt");
    else parts << remoteText("zuletzt ") + relativeDate(*client.lastUsedAt, now);
    return parts.join(QStringLiteral(" · "));
}

QString displayTitle(const QString& title) {
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? remoteText("Meeting") : trimmed;
}

QList<MeetingEntry> sharedMeetings(const QList<MeetingEntry>& meetings, const QList<QUuid>& sharedIds) {
    // A set keeps each lookup cheap; the order of the result comes from the meetings, not from the
    // shared ids.
    const QSet<QUuid> shared(sharedIds.begin(), sharedIds.end());
    QList<MeetingEntry> result;
    for (const auto& meeting : meetings)
        if (shared.contains(meeting.id)) result << meeting;
    return result;
}

QList<MeetingEntry> menuCandidates(const QList<MeetingEntry>& meetings, const QList<QUuid>& sharedIds) {
    const QSet<QUuid> shared(sharedIds.begin(), sharedIds.end());
    QList<MeetingEntry> result;
    for (const auto& meeting : meetings) {
        // Tested before adding, so shared meetings do not use up places in the limit.
        if (result.size() == menuLimit) break;
        if (!shared.contains(meeting.id)) result << meeting;
    }
    return result;
}

QString relativeDate(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now); // positive: in the past
    const bool past = seconds >= 0;
    // The sign is kept apart in the flag above, so past and future share the same thresholds.
    // Divisions below round down: 119 seconds are "1 Minute".
    const qint64 span = std::llabs(seconds);
    const auto phrase = [past](const QString& amount) {
        return past ? remoteText("vor ") + amount : remoteText("in ") + amount;
    };
    if (span < 1) return remoteText("jetzt");
    if (span < 60) return phrase(amountOf(span, "Sekunde", "Sekunden"));
    if (span < 3600) return phrase(amountOf(span / 60, "Minute", "Minuten"));
    if (span < 86400) return phrase(amountOf(span / 3600, "Stunde", "Stunden"));
    // Counts full spans of 24 hours, not calendar days: 23 hours ago is "vor 23 Stunden" even
    // across midnight, and 47 hours ago is "gestern".
    const qint64 days = span / 86400;
    if (days == 1) return past ? remoteText("gestern") : remoteText("morgen");
    if (days < 7) return phrase(amountOf(days, "Tag", "Tagen"));
    const qint64 weeks = days / 7;
    // Weeks run up to day 29, which gives "vor 4 Wochen"; day 30 is the first to count as a month.
    if (days < 30) {
        if (weeks == 1) return past ? remoteText("letzte Woche") : remoteText("nächste Woche");
        return phrase(amountOf(weeks, "Woche", "Wochen"));
    }
    // A month is taken as 30 days and a year as 365, so 364 days give "vor 12 Monaten" and 365
    // "letztes Jahr".
    const qint64 months = days / 30;
    if (days < 365) {
        if (months == 1) return past ? remoteText("letzten Monat") : remoteText("nächsten Monat");
        return phrase(amountOf(months, "Monat", "Monaten"));
    }
    const qint64 years = days / 365;
    if (years == 1) return past ? remoteText("letztes Jahr") : remoteText("nächstes Jahr");
    return phrase(amountOf(years, "Jahr", "Jahren"));
}

QString abbreviatedDate(const QDateTime& date, const QLocale& locale) {
    // Converted to local time before the day is taken: 23:30 UTC on 18 December is already the
    // 19th one hour further east.
    return locale.toString(date.toLocalTime().date(), QStringLiteral("d. MMM yyyy"));
}

QString abbreviatedDateTime(const QDateTime& date, const QLocale& locale) {
    const QDateTime local = date.toLocalTime();
    return abbreviatedDate(local, locale) + QStringLiteral(", ") + locale.toString(local.time(), QLocale::ShortFormat);
}

QString numericDate(const QDateTime& date, const QLocale& locale) {
    return locale.toString(date.toLocalTime().date(), QStringLiteral("dd.MM.yyyy"));
}

} // namespace app::remotetexts
