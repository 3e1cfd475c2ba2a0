#include "BriefingRowState.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "LiveTexts.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

namespace livepage {

BriefingRowState::BriefingRowState(QObject* parent) : RecorderFollower(parent) {
    // The first refresh runs on the next turn, once the view has placed the row.
    timer_ = LiveContext::shared().waitClock().schedule(std::chrono::milliseconds(0), this, [this] {
        refresh();
        scheduleNext();
    });
}

BriefingRowState::~BriefingRowState() = default;

void BriefingRowState::scheduleNext() {
    timer_ = LiveContext::shared().waitClock().schedule(refreshPeriod, this, [this] {
        refresh();
        scheduleNext();
    });
}

void BriefingRowState::refresh() {
    const LiveContext& context = LiveContext::shared();
    if (isRecording()) {
        event_.reset();
        briefing_.reset();
        emit changed();
        return;
    }
    const QDateTime now = context.waitClock().now();
    if (!context.upcoming) {
        show(std::nullopt, now);
        return;
    }
    QPointer<BriefingRowState> self(this);
    context.upcoming(window, now, [self, now](std::optional<UpcomingEvent> event) {
        if (self) self->show(std::move(event), now);
    });
}

void BriefingRowState::show(std::optional<UpcomingEvent> event, const QDateTime& now) {
    const LiveContext& context = LiveContext::shared();
    // A recording that began while the calendar was asked shows no brief.
    event_ = isRecording() ? std::nullopt : std::move(event);
    briefing_.reset();
    if (event_ && context.database) {
        QList<storage::MeetingBriefing::Invitee> invitees;
        for (const auto& invitee : event_->invitees)
            invitees.append({invitee.name, invitee.email});
        try {
            briefing_ = context.database->briefing(invitees, lastMeetingCount, now);
        } catch (...) {
            briefing_.reset();
        }
    }
    emit changed();
}

bool BriefingRowState::shown() const {
    return !isRecording() && event_ && briefing_ && !briefing_->isEmpty() &&
           !closed_.contains(texts::briefingHideKey(event_->title, event_->start));
}

QString BriefingRowState::title() const {
    if (!event_) return {};
    return event_->title.isEmpty() ? QCoreApplication::translate("LivePage", "Termin") : event_->title;
}

QString BriefingRowState::start() const {
    return event_ ? QLocale().toString(event_->start.toLocalTime().time(), QLocale::ShortFormat) : QString();
}

QStringList BriefingRowState::people() const {
    QStringList names;
    if (briefing_)
        for (const auto& person : briefing_->people)
            names.append(person.name);
    return names;
}

QVariantList BriefingRowState::lastMeetings() const {
    QVariantList list;
    if (briefing_)
        for (const auto& last : briefing_->lastMeetings)
            list.append(QVariantMap{{"id", last.meeting.id.toString(QUuid::WithoutBraces)},
                                    {"title", last.meeting.title},
                                    {"day", texts::day(last.meeting.startedAt)},
                                    {"brief", last.brief.value_or(QString())}});
    return list;
}

QVariantList BriefingRowState::openTasks() const {
    QVariantList list;
    if (briefing_)
        for (const auto& task : briefing_->openTasks)
            list.append(QVariantMap{{"text", task.task.text}, {"owner", task.owner}});
    return list;
}

QStringList BriefingRowState::agreements() const {
    QStringList list;
    if (briefing_)
        for (const auto& agreement : briefing_->agreements)
            list.append(agreement.decision.text);
    return list;
}

void BriefingRowState::close() {
    if (!event_) return;
    closed_.insert(texts::briefingHideKey(event_->title, event_->start));
    emit changed();
}

void BriefingRowState::open(const QString& meetingId) {
    if (LiveContext::shared().library) LiveContext::shared().library->openMeeting(meetingId);
}

} // namespace livepage
