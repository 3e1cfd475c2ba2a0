/*
 * Keeps the consent card's view of the current meeting in step with the recorder and the database.
 * Recorder changes arrive in sourcesChanged(), which reloads the per-meeting fields when the
 * meeting id differs. The user's marks go to the database before noted_ changes, and state() and
 * the two times are derived from noted_ on each read. closedFor_ holds a meeting id instead of a
 * flag, so closing the card for one meeting doesn't hide it for the next.
 */
#include "ConsentCardState.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "LiveContext.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"
#include "KeltoUI/Shell/ConsentAnnouncement.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QSettings>

namespace livepage {

ConsentCardState::ConsentCardState(QObject* parent) : RecorderFollower(parent) {
    load();
}

ConsentCardState::~ConsentCardState() = default;

std::optional<QUuid> ConsentCardState::meeting() const {
    return recorder() ? recorder()->currentMeetingID() : std::nullopt;
}

bool ConsentCardState::shown() const {
    const bool on = keltoui::ConsentAnnouncement::isEnabled(*LiveContext::shared().openSettings());
    const auto m = meeting();
    return on && isRecording() && m && closedFor_ != m;
}

// noted_ can still hold an earlier meeting's record, since load() returns before replacing it when
// there is no meeting. Comparing the ids makes such a record count as "open".
QString ConsentCardState::state() const {
    if (!noted_ || noted_->meetingId != meeting()) return QStringLiteral("open");
    return noted_->agreedAt ? QStringLiteral("agreed") : QStringLiteral("informed");
}

QString ConsentCardState::notedTime() const {
    // Any state but "open" means that noted_ is set, which the dereference below relies on.
    if (state() == QLatin1String("open")) return {};
    return QLocale().toString(noted_->notedAt.toLocalTime().time(), QLocale::ShortFormat);
}

QString ConsentCardState::agreedTime() const {
    if (state() != QLatin1String("agreed")) return {};
    return QLocale().toString(noted_->agreedAt->toLocalTime().time(), QLocale::ShortFormat);
}

void ConsentCardState::setLanguage(const QString& language) {
    if (language_ == language || (language != QLatin1String("de") && language != QLatin1String("en"))) return;
    language_ = language;
    emit changed();
}

QString ConsentCardState::text() const {
    using keltoui::ConsentAnnouncement;
    return ConsentAnnouncement::text(ConsentAnnouncement::fromCode(language_).value_or(ConsentAnnouncement::Language::en),
                                     *LiveContext::shared().openSettings());
}

void ConsentCardState::toggleReading() {
    reading_ = !reading_;
    emit changed();
}

void ConsentCardState::copy() {
    keltoui::ConsentAnnouncement::copyText(text());
    copied_ = true;
    emit changed();
}

void ConsentCardState::fail(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const support::Error& e) {
        error_ = e.description();
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
    }
}

void ConsentCardState::markInformed() {
    const auto m = meeting();
    auto database = LiveContext::shared().database;
    if (!m || !database) return;
    // text() is taken at this moment, so the record keeps the wording and language the card
    // offered when the user marked it.
    storage::MeetingConsent record{*m, LiveContext::shared().waitClock().now(),
                                   copied_ ? storage::MeetingConsent::Channel::chat
                                           : storage::MeetingConsent::Channel::spoken,
                                   text(), std::nullopt};
    // A legal record: the card says "informed" only once the record is stored; a failed store
    // shows why and leaves the choice open.
    try {
        database->noteConsent(record);
    } catch (...) {
        fail(std::current_exception());
        emit changed();
        return;
    }
    error_.clear();
    noted_ = record;
    emit changed();
}

void ConsentCardState::markAgreed() {
    const auto m = meeting();
    auto database = LiveContext::shared().database;
    if (!m || !database) return;
    // The same for the agreement: only a stored agreement closes the card.
    try {
        database->noteAgreement(*m, LiveContext::shared().waitClock().now());
        // Read back because noteAgreement() gets only the id and the time, while state() needs a
        // record with agreedAt to become "agreed".
        noted_ = database->consent(*m);
    } catch (...) {
        fail(std::current_exception());
        emit changed();
        return;
    }
    error_.clear();
    emit changed();
    // The card stays up for another 4000 ms, showing "agreed". The meeting may change in that
    // time, so the callback closes the card only if m is still current.
    closeTimer_ = LiveContext::shared().waitClock().schedule(closeDelay, this, [this, m] {
        if (meeting() == m) {
            closedFor_ = m;
            emit changed();
        }
    });
}

void ConsentCardState::close() {
    if (const auto m = meeting()) {
        closedFor_ = m;
        emit changed();
    }
}

// The signal goes out even for the same meeting, as shown() also depends on whether recording
// runs. Reloading then would wipe copied_, reading_ and the chosen language in mid-meeting.
void ConsentCardState::sourcesChanged() {
    if (meeting() != loadedFor_) load();
    emit changed();
}

void ConsentCardState::load() {
    loadedFor_ = meeting();
    // What the card knows of the last meeting is no part of the next: a copy there is no chat
    // message here.
    copied_ = false;
    reading_ = false;
    language_ = keltoui::ConsentAnnouncement::code(keltoui::ConsentAnnouncement::preferredLanguage());
    closeTimer_.reset();
    if (!loadedFor_) return;
    auto database = LiveContext::shared().database;
    error_.clear();
    try {
        noted_ = database ? database->consent(*loadedFor_) : std::nullopt;
    } catch (...) {
        // A failed read counts as no record: the card shows "open" and no error.
        noted_.reset();
    }
    // An agreement already stored keeps the card closed, for instance when a new ConsentCardState
    // is created while that meeting is still recorded.
    if (noted_ && noted_->agreedAt) closedFor_ = loadedFor_;
}

} // namespace livepage
