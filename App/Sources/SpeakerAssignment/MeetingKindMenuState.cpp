#include "MeetingKindMenuState.h"

#include "SpeakerServices.h"

#include <QCoreApplication>

namespace speakerassignment {

using storage::MeetingKind;

MeetingKindMenuState::MeetingKindMenuState(QObject* parent) : QObject(parent) {}

QString MeetingKindMenuState::meetingIdText() const {
    return meetingId_.isNull() ? QString() : meetingId_.toString(QUuid::WithoutBraces);
}

void MeetingKindMenuState::setMeetingIdText(const QString& id) {
    setMeetingId(QUuid::fromString(id));
}

void MeetingKindMenuState::setMeetingId(const QUuid& id) {
    if (id == meetingId_) return;
    meetingId_ = id;
    emit meetingIdChanged();
    load();
}

QString MeetingKindMenuState::selected() const {
    return storage::toString(kind_.value_or(MeetingKind::online));
}

QString MeetingKindMenuState::title() const {
    return title(kind_.value_or(MeetingKind::online));
}

QString MeetingKindMenuState::symbol() const {
    return kind_.value_or(MeetingKind::online) == MeetingKind::online ? QStringLiteral("video")
                                                                      : QStringLiteral("person.3");
}

QVariantList MeetingKindMenuState::options() const {
    QVariantList list;
    for (const MeetingKind kind : storage::allMeetingKinds)
        list << QVariantMap{{QStringLiteral("title"), title(kind)},
                            {QStringLiteral("value"), storage::toString(kind)}};
    return list;
}

QString MeetingKindMenuState::title(MeetingKind kind) {
    switch (kind) {
    case MeetingKind::onSite:
        return QCoreApplication::translate("speakerassignment", "Vor Ort");
    case MeetingKind::hybrid:
        return QCoreApplication::translate("speakerassignment", "Gemischt");
    case MeetingKind::online:
        break;
    }
    return QCoreApplication::translate("speakerassignment", "Online");
}

void MeetingKindMenuState::load() {
    const auto& services = SpeakerServices::installed();
    std::optional<MeetingKind> stored;
    if (services.database && !meetingId_.isNull()) {
        try {
            stored = services.database->meetingKind(meetingId_);
        } catch (...) {
        }
    }
    setKind(stored);
}

void MeetingKindMenuState::choose(const QString& kind) {
    if (const auto parsed = storage::fromString(kind, std::type_identity<MeetingKind>{})) change(*parsed);
}

void MeetingKindMenuState::change(MeetingKind kind) {
    const auto& services = SpeakerServices::installed();
    if (meetingId_.isNull() || !services.database) return;
    const QUuid id = meetingId_;
    try {
        services.database->setMeetingKind(kind, id, true);
    } catch (...) {
        // The label follows the choice all the same, and so do the speakers.
    }
    setKind(kind);
    if (services.speakersChanged) services.speakersChanged(id);
    if (kind == MeetingKind::online) return;

    int micSpeakers = 0;
    try {
        for (const auto& entry : services.database->speakers(id))
            if (entry.speaker.trackKind == u"mic") ++micSpeakers;
    } catch (...) {
        micSpeakers = 0;
    }
    if (micSpeakers < 2) {
        if (services.separation) services.separation->runRoom(id, services.separation->batchProvider());
    } else if (services.voices) {
        services.voices->afterSeparation(id, [] {});
    }
}

void MeetingKindMenuState::setKind(std::optional<MeetingKind> kind) {
    if (kind == kind_) return;
    kind_ = kind;
    emit kindChanged();
}

} // namespace speakerassignment
