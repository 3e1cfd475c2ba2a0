#include "ResplitRowState.h"

#include "SpeakerServices.h"

#include <QCoreApplication>

namespace speakerassignment {

ResplitRowState::ResplitRowState(QObject* parent) : QObject(parent) {}

void ResplitRowState::update(const storage::MeetingDocument& document, int foundOnMeetingTrack) {
    auto* separation = SpeakerServices::installed().separation;
    if (separation != watched_) {
        if (watched_) disconnect(watched_, nullptr, this, nullptr);
        watched_ = separation;
        if (watched_) connect(watched_, &SeparationPort::changed, this, &ResplitRowState::changed);
    }
    meetingId_ = document.meeting.id;
    expected_ = expected(document);
    found_ = foundOnMeetingTrack;
    emit changed();
}

int ResplitRowState::expected(const storage::MeetingDocument& document) {
    const auto others = std::count_if(document.participants.begin(), document.participants.end(),
                                      [](const storage::Contact& c) { return !c.isSelf; });
    return int(std::max<qsizetype>(others, document.invitees.size()));
}

QString ResplitRowState::info() const {
    if (found_ < 1 || found_ >= expected_) return {};
    return QCoreApplication::translate("speakerassignment", "%1 Stimmen erkannt, %2 Personen eingetragen")
        .arg(found_)
        .arg(expected_);
}

bool ResplitRowState::menuEnabled() const {
    const auto* separation = SpeakerServices::installed().separation;
    return separation && !meetingId_.isNull() && !separation->isRunning(meetingId_);
}

bool ResplitRowState::localEnabled() const {
    const auto* separation = SpeakerServices::installed().separation;
    return separation && separation->hasKey(BatchProvider::local);
}

bool ResplitRowState::sonioxEnabled() const {
    const auto* separation = SpeakerServices::installed().separation;
    return separation && separation->hasKey(BatchProvider::soniox);
}

void ResplitRowState::separateAutomatically() {
    if (!menuEnabled() || !localEnabled()) return;
    SpeakerServices::installed().separation->run(meetingId_, BatchProvider::local, std::nullopt, false);
}

void ResplitRowState::separateFor(int count) {
    if (!menuEnabled() || !localEnabled() || count < 2 || count > 8) return;
    SpeakerServices::installed().separation->run(meetingId_, BatchProvider::local,
                                                 BatchOptions::SpeakerHint::exactly(count), false);
}

void ResplitRowState::askForSoniox() {
    if (menuEnabled() && sonioxEnabled()) setAskSoniox(true);
}

void ResplitRowState::sendToSoniox() {
    setAskSoniox(false);
    if (!menuEnabled()) return;
    SpeakerServices::installed().separation->run(meetingId_, BatchProvider::soniox, std::nullopt, true);
}

void ResplitRowState::cancelSoniox() {
    setAskSoniox(false);
}

void ResplitRowState::setAskSoniox(bool ask) {
    if (ask == askSoniox_) return;
    askSoniox_ = ask;
    emit askSonioxChanged();
}

} // namespace speakerassignment
