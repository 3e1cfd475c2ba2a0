#pragma once

#include "LiveContext.h"
#include "RecorderFollower.h"
#include "Storage/Reports/MeetingBriefing.h"

#include <QLocale>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace support {
class TimerHandle;
}

namespace livepage {

// The briefing row of the live page: while nothing is recorded, the next calendar event's people,
// earlier meetings, open tasks and agreements. Refreshes at once and every 120 s on the live
// context's clock for as long as it exists; the card can be hidden per event.
class BriefingRowState : public RecorderFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString start READ start NOTIFY changed)
    Q_PROPERTY(QStringList people READ people NOTIFY changed)
    // Each {id, title, brief}
    Q_PROPERTY(QVariantList lastMeetings READ lastMeetings NOTIFY changed)
    // Each {text, owner}
    Q_PROPERTY(QVariantList openTasks READ openTasks NOTIFY changed)
    Q_PROPERTY(QStringList agreements READ agreements NOTIFY changed)
    // "mit" and the names as the locale joins a list ("mit Anna, Ben und Cara").
    Q_PROPERTY(QString peopleLine READ peopleLine NOTIFY changed)
    // The digest: offered only with an AI client; its text once written, the writing and the
    // failed state.
    Q_PROPERTY(bool digestOffered READ digestOffered NOTIFY changed)
    Q_PROPERTY(QString points READ points NOTIFY changed)
    Q_PROPERTY(bool writing READ writing NOTIFY changed)
    Q_PROPERTY(bool problem READ problem NOTIFY changed)
public:
    static constexpr int shownTasks = 5;
    static constexpr int shownAgreements = 4;
    static constexpr std::chrono::milliseconds refreshPeriod{120'000};
    static constexpr int window = 1800;
    static constexpr int lastMeetingCount = 3;

    explicit BriefingRowState(QObject* parent = nullptr);
    ~BriefingRowState() override;

    bool shown() const;
    QString title() const;
    QString start() const;
    QStringList people() const;
    QVariantList lastMeetings() const;
    QVariantList openTasks() const;
    QStringList agreements() const;
    QString peopleLine() const;
    bool digestOffered() const { return digestOffered_; }
    QString points() const { return points_.value_or(QString()); }
    bool writing() const { return writing_; }
    bool problem() const { return problem_; }
    // The names joined as the locale's "and" list.
    static QString joinedNames(const QStringList& names, const QLocale& locale = QLocale());
    const std::optional<UpcomingEvent>& event() const { return event_; }
    const std::optional<storage::MeetingBriefing>& briefing() const { return briefing_; }

    // One refresh now (the loop's body).
    void refresh();
    Q_INVOKABLE void close();
    Q_INVOKABLE void open(const QString& meetingId);
    Q_INVOKABLE void writeDigest();

private:
    void scheduleNext();

    void show(std::optional<UpcomingEvent> event, const QDateTime& now);
    std::optional<UpcomingEvent> event_;
    std::optional<storage::MeetingBriefing> briefing_;
    QSet<QString> closed_;
    // The digest belongs to the event it was written for.
    QString digestFor_;
    bool digestOffered_ = false;
    std::optional<QString> points_;
    bool writing_ = false;
    bool problem_ = false;
    std::unique_ptr<support::TimerHandle> timer_;
};

} // namespace livepage
