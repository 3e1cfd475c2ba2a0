/*
 * Finds the next calendar event while nothing is recorded and combines it with what the database
 * knows about its invitees. A repeating timer calls refresh(), which asks the calendar; the answer
 * arrives in show(), which fills event_ and briefing_. The getters compute their texts from those
 * two on each call, and changed() tells the views to read them again. A digest is written only on
 * request, and digestFor_ ties it to the event it was asked for.
 */
#include "BriefingRowState.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "LiveTexts.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include <unicode/ulistformatter.h>
#include <unicode/ustring.h>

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
    // The timer is armed again only after refresh() returns, so the period counts from the end of
    // one refresh call to the start of the next.
    timer_ = LiveContext::shared().waitClock().schedule(refreshPeriod, this, [this] {
        refresh();
        scheduleNext();
    });
}

void BriefingRowState::refresh() {
    const LiveContext& context = LiveContext::shared();
    // This path leaves digestFor_ and points_ alone, so a digest already written can reappear
    // after the recording if the same event is still next.
    if (isRecording()) {
        event_.reset();
        briefing_.reset();
        emit changed();
        return;
    }
    // One time value serves both the calendar query and the briefing, so the two agree on the
    // moment even when the calendar answers late.
    const QDateTime now = context.waitClock().now();
    if (!context.upcoming) {
        show(std::nullopt, now);
        return;
    }
    // The answer may come after the row is gone, hence the guarded pointer.
    QPointer<BriefingRowState> self(this);
    context.upcoming(window, now, [self, now](std::optional<UpcomingEvent> event) {
        if (self) self->show(std::move(event), now);
    });
}

void BriefingRowState::show(std::optional<UpcomingEvent> event, const QDateTime& now) {
    const LiveContext& context = LiveContext::shared();
    // A recording that began while the calendar was asked shows no brief.
    event_ = isRecording() ? std::nullopt : std::move(event);
    // Cleared before the query so that a missing database or a thrown error never leaves the
    // previous event's briefing beside the new event.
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
    const QString key = event_ ? texts::briefingHideKey(event_->title, event_->start) : QString();
    // The periodic refresh of an unchanged event yields the same key and keeps its digest. A
    // different key drops the text and the failed state, but not writing_, which belongs to the
    // request still running.
    if (key != digestFor_) {
        digestFor_ = key;
        points_.reset();
        problem_ = false;
    }
    // Two things can be absent: the function that supplies a writer, and the writer it returns.
    digestOffered_ = context.digest && context.digest().has_value();
    emit changed();
}

bool BriefingRowState::shown() const {
    // Hiding works per event: once another event with a different key comes next, the row shows
    // again.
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

QString BriefingRowState::joinedNames(const QStringList& names, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UListFormatter* formatter = ulistfmt_openForType(locale.name().toUtf8().constData(), ULISTFMT_TYPE_AND,
                                                     ULISTFMT_WIDTH_WIDE, &status);
    // Nothing was opened on this path, so there is nothing to close; a plain comma list stands in.
    if (U_FAILURE(status)) return names.join(QStringLiteral(", "));
    QList<const UChar*> items;
    QList<int32_t> lengths;
    for (const QString& name : names) {
        // These pointers borrow the strings' own buffers and stay valid because `names` outlives
        // both format calls. Lengths are in UTF-16 units, as ICU expects.
        items.append(reinterpret_cast<const UChar*>(name.utf16()));
        lengths.append(int32_t(name.size()));
    }
    QString result(256, Qt::Uninitialized);
    int32_t length = ulistfmt_format(formatter, items.data(), lengths.data(), int32_t(items.size()),
                                     reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), &status);
    // On overflow ICU reports the full length needed: a 300-unit result resizes the buffer from
    // 256 to 300 and is formatted again. The status must be reset first, because ICU functions do
    // nothing when handed a failure code.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        result.resize(length);
        length = ulistfmt_format(formatter, items.data(), lengths.data(), int32_t(items.size()),
                                 reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), &status);
    }
    ulistfmt_close(formatter);
    if (U_FAILURE(status)) return names.join(QStringLiteral(", "));
    // Cuts off the uninitialized rest of the buffer; "Anna und Ben" leaves 12 of the 256 units.
    result.resize(length);
    return result;
}

QString BriefingRowState::peopleLine() const {
    const QStringList names = people();
    if (names.isEmpty()) return {};
    return QCoreApplication::translate("LivePage", "mit") + QLatin1Char(' ') + joinedNames(names);
}

QVariantList BriefingRowState::lastMeetings() const {
    QVariantList list;
    if (!briefing_) return list;
    const QLocale locale;
    for (const auto& last : briefing_->lastMeetings) {
        // The trimmed title is used for the label only, so a title of blanks reads "Meeting"
        // there, while the "title" entry keeps the stored text.
        const QString title = last.meeting.title.trimmed();
        QString label = locale.toString(last.meeting.startedAt.toLocalTime().date(), QLocale::ShortFormat) +
                        QStringLiteral(" · ") + (title.isEmpty() ? QStringLiteral("Meeting") : title);
        if (last.brief) label += QStringLiteral(": ") + *last.brief;
        list.append(QVariantMap{{"id", last.meeting.id.toString(QUuid::WithoutBraces)}, {"label", label},
                                {"title", last.meeting.title}, {"day", texts::day(last.meeting.startedAt)},
                                {"brief", last.brief.value_or(QString())}});
    }
    return list;
}

QVariantList BriefingRowState::openTasks() const {
    QVariantList list;
    if (!briefing_) return list;
    const QLocale locale;
    // Overdue is measured against local midnight: a task due today at 00:00 or later is not
    // overdue, one due yesterday at 23:59 is.
    const QDateTime startOfToday = LiveContext::shared().waitClock().now().toLocalTime().date().startOfDay();
    for (const auto& task : briefing_->openTasks.mid(0, shownTasks)) {
        QString line = task.owner + QStringLiteral(" – ") + task.task.text;
        const auto due = task.task.dueDate;
        if (due) line += QStringLiteral(" – ") + locale.toString(due->toLocalTime().date(), QStringLiteral("d. MMM"));
        list.append(QVariantMap{{"text", task.task.text}, {"owner", task.owner}, {"line", line},
                                {"overdue", due.has_value() && *due < startOfToday}});
    }
    return list;
}

QStringList BriefingRowState::agreements() const {
    QStringList list;
    if (briefing_)
        for (const auto& agreement : briefing_->agreements.mid(0, shownAgreements))
            list.append(agreement.decision.text);
    return list;
}

void BriefingRowState::writeDigest() {
    const LiveContext& context = LiveContext::shared();
    // One request runs at a time and a finished text is not written again. A failed attempt leaves
    // points_ empty, so it can be repeated.
    if (writing_ || points_ || !briefing_ || !event_ || !context.digest) return;
    const auto writer = context.digest();
    if (!writer) return;
    // Set before the writer is called, so a writer that answers immediately still ends with
    // writing_ false.
    writing_ = true;
    problem_ = false;
    emit changed();
    QPointer<BriefingRowState> self(this);
    const QString key = digestFor_;
    (*writer)(*briefing_, title(), [self, key](std::optional<QString> text) {
        if (!self) return;
        self->writing_ = false;
        // If event B has replaced event A meanwhile, A's answer is dropped without setting text or
        // problem, yet writing_ is already cleared, so a digest for B can be requested.
        if (self->digestFor_ == key) {
            if (text)
                self->points_ = *text;
            else
                self->problem_ = true;
        }
        emit self->changed();
    });
}

void BriefingRowState::close() {
    if (!event_) return;
    // The key is held in memory only, so a hidden event stays hidden for as long as this object
    // lives.
    closed_.insert(texts::briefingHideKey(event_->title, event_->start));
    emit changed();
}

void BriefingRowState::open(const QString& meetingId) {
    if (LiveContext::shared().library) LiveContext::shared().library->openMeeting(meetingId);
}

} // namespace livepage
