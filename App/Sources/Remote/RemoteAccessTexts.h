#pragma once

#include "App/Sources/Remote/MCPRelay.h"
#include "App/Sources/Remote/MCPRemoteClients.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace app::remotetexts {

// What the remote-access block needs of one meeting.
struct MeetingEntry {
    QUuid id;
    QString title;
    QDateTime startedAt;
    bool operator==(const MeetingEntry&) const = default;
};

// The status line beside the switch; `problem` tells it is drawn orange.
struct Status {
    QString text;
    bool problem = false;
    bool operator==(const Status&) const = default;
};
Status status(bool enabled, const MCPRelay::State& relay, const std::optional<QString>& lastClient,
              const std::optional<QDateTime>& lastRequestAt, const QDateTime& now,
              const QLocale& locale = QLocale());

// "verbunden <date> · zuletzt <relative>" or "… noch nicht genutzt".
QString clientDetail(const MCPRemoteClient& client, const QDateTime& now, const QLocale& locale = QLocale());

// The title without surrounding white space, "Meeting" when nothing is left.
QString displayTitle(const QString& title);

// The entries that are shared, in the order of `meetings`; shared ids without an entry show nothing.
QList<MeetingEntry> sharedMeetings(const QList<MeetingEntry>& meetings, const QList<QUuid>& sharedIds);
// What the "Meeting freigeben" menu offers: the unshared entries in order, at most `menuLimit`.
QList<MeetingEntry> menuCandidates(const QList<MeetingEntry>& meetings, const QList<QUuid>& sharedIds);
constexpr int menuLimit = 20;

// "vor 1 Stunde", "gestern", "in 5 Minuten": how far `date` lies from `now`, in words.
QString relativeDate(const QDateTime& date, const QDateTime& now);
// "18. Dez. 2026", "18. Dez. 2026, 14:05", "18.12.2026".
QString abbreviatedDate(const QDateTime& date, const QLocale& locale = QLocale());
QString abbreviatedDateTime(const QDateTime& date, const QLocale& locale = QLocale());
QString numericDate(const QDateTime& date, const QLocale& locale = QLocale());

} // namespace app::remotetexts
