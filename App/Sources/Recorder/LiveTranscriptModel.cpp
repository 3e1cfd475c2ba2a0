#include "App/Sources/Recorder/LiveTranscriptModel.h"

namespace app {

int LiveTranscriptModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant LiveTranscriptModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const auto& segment = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return segment.id.toString(QUuid::WithoutBraces);
    case TrackRole:
        return audiocapture::toString(segment.track);
    case StartMsRole:
        return segment.startMs;
    case EndMsRole:
        return segment.endMs;
    case Qt::DisplayRole:
    case TextRole:
        return segment.text;
    case SpeakerRole:
        return segment.speaker.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveTranscriptModel::roleNames() const {
    return {{IdRole, "segmentId"}, {TrackRole, "track"}, {StartMsRole, "startMs"},
            {EndMsRole, "endMs"},  {TextRole, "text"},   {SpeakerRole, "speaker"}};
}

void LiveTranscriptModel::update(const livetranscription::LiveTranscript& transcript, bool finalsChanged) {
    if (finalsChanged) {
        // The common case of a running meeting: one new final after the others and no new echo
        // mark. Adding its row costs nothing of the meeting's length.
        const auto& finals = transcript.finals();
        const bool oneAtTheEnd = finals.size() == finalsSeen_ + 1 &&
                                 std::size_t(transcript.echoIDs().size()) == echoesSeen_ &&
                                 (finalsSeen_ == 0 || finals[finalsSeen_ - 1].id == lastFinalId_);
        if (oneAtTheEnd) {
            const auto& added = finals.back();
            if (!transcript.echoIDs().contains(added.id)) {
                beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows_.size()));
                rows_.push_back(added);
                endInsertRows();
            }
        } else {
            std::vector<livetranscription::TranscriptSegment> rows = transcript.visible();
            const bool extends =
                rows.size() >= rows_.size() && std::equal(rows_.begin(), rows_.end(), rows.begin());
            if (!extends) {
                beginResetModel();
                rows_ = std::move(rows);
                endResetModel();
            } else if (rows.size() > rows_.size()) {
                beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows.size()) - 1);
                rows_ = std::move(rows);
                endInsertRows();
            }
        }
        finalsSeen_ = finals.size();
        echoesSeen_ = std::size_t(transcript.echoIDs().size());
        lastFinalId_ = finals.empty() ? QUuid() : finals.back().id;
    }
    const auto previewText = [&](audiocapture::TrackKind track) {
        const auto it = transcript.previews().find(track);
        return it == transcript.previews().end() ? QString() : it->second.text;
    };
    const QString mic = previewText(audiocapture::TrackKind::mic);
    const QString system = previewText(audiocapture::TrackKind::system);
    if (mic != micPreview_ || system != systemPreview_) {
        micPreview_ = mic;
        systemPreview_ = system;
        emit previewsChanged();
    }
}

} // namespace app
