#include "SpeakerBarState.h"

#include "Sql/ValueObservation.h"

#include <QCoreApplication>

namespace speakerassignment {

SpeakerBarState::SpeakerBarState(QObject* parent) : QAbstractListModel(parent) {}

SpeakerBarState::~SpeakerBarState() = default;

QString SpeakerBarState::meetingIdText() const {
    return meetingId_.isNull() ? QString() : meetingId_.toString(QUuid::WithoutBraces);
}

void SpeakerBarState::setMeetingIdText(const QString& id) {
    setMeetingId(QUuid::fromString(id));
}

void SpeakerBarState::setMeetingId(const QUuid& id) {
    if (id == meetingId_) return;
    meetingId_ = id;
    observation_.reset();
    kindMenu_.setMeetingId(id);
    emit meetingIdChanged();
    const auto& services = SpeakerServices::installed();
    if (!services.database || id.isNull()) return show({});
    observation_ = services.database->observeMeetingDocument(
        id, this,
        [this](const std::optional<storage::MeetingDocument>& document) {
            show(document.value_or(storage::MeetingDocument{}));
        },
        [this](std::exception_ptr) { show({}); });
}

void SpeakerBarState::show(const storage::MeetingDocument& document) {
    const auto& services = SpeakerServices::installed();
    QList<storage::AppDatabase::SpeakerSummary> speakers;
    if (services.database && !meetingId_.isNull()) {
        try {
            speakers = services.database->speakers(meetingId_);
        } catch (...) {
        }
    }
    if (speakers != speakers_) {
        beginResetModel();
        speakers_ = speakers;
        endResetModel();
    }
    const int systemCount = int(std::count_if(
        speakers_.begin(), speakers_.end(), [](const auto& s) { return s.speaker.trackKind == u"system"; }));
    resplit_.update(document, systemCount);
    voiceRows_.update(meetingId_, speakers_);
    emit speakersChanged();
    // Voice prints are computed once per meeting shown, and only when there are speakers.
    if (!speakers_.isEmpty() && prepared_ != meetingId_ && services.voices) {
        prepared_ = meetingId_;
        services.voices->prepare(meetingId_);
    }
}

int SpeakerBarState::openCount() const {
    return int(std::count_if(speakers_.begin(), speakers_.end(), &SpeakerBarState::isOpen));
}

QString SpeakerBarState::status() const {
    const int open = openCount();
    if (open == 0) return QCoreApplication::translate("speakerassignment", "Alle Sprecher zugeordnet");
    if (open == 1) return QCoreApplication::translate("speakerassignment", "1 Sprecher noch zuordnen");
    return QCoreApplication::translate("speakerassignment", "%1 Sprecher noch zuordnen").arg(open);
}

bool SpeakerBarState::isOpen(const storage::AppDatabase::SpeakerSummary& speaker) {
    return !speaker.contact && !speaker.speaker.isUnknown;
}

bool SpeakerBarState::hasChip(const QString& speakerId) const {
    const QUuid id = QUuid::fromString(speakerId);
    return std::any_of(speakers_.begin(), speakers_.end(), [&](const auto& s) { return s.speaker.id == id; });
}

int SpeakerBarState::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(speakers_.size());
}

QVariant SpeakerBarState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= speakers_.size()) return {};
    const auto& s = speakers_[index.row()];
    switch (role) {
    case SpeakerIdRole:
        return s.speaker.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return s.displayName;
    case CountRole:
        return s.segmentCount;
    case OpenRole:
        return isOpen(s);
    case TrackRole:
        return s.speaker.trackKind;
    default:
        return {};
    }
}

QHash<int, QByteArray> SpeakerBarState::roleNames() const {
    return {{SpeakerIdRole, "speakerId"},
            {NameRole, "name"},
            {CountRole, "count"},
            {OpenRole, "open"},
            {TrackRole, "trackKind"}};
}

} // namespace speakerassignment
