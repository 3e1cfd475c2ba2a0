#include "App/Sources/LibraryViews/TranscriptViewModel.h"
#include "LibraryViewsText.h"

#include "App/Sources/LibraryViews/LibraryServices.h"
#include "App/Sources/Recorder/RecorderController.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <algorithm>

namespace app {

TranscriptViewModel::TranscriptViewModel(QObject* parent) : QAbstractListModel(parent) {
    hint_ = ui("Während der Aufnahme steht hier mit, was gesagt wird.");
    follow(LibraryServices::shared().recorder());
}

int TranscriptViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TranscriptViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
    const Row& row = rows_.at(size_t(index.row()));
    switch (role) {
    case IdRole:
        return row.id.toString(QUuid::WithoutBraces);
    case MarkerRole:
        return row.marker;
    case StartMsRole:
        return row.startMs;
    case SpeakerRole:
        return row.speaker;
    case IsSelfRole:
        return row.isSelf;
    case TextRole:
        return row.text;
    case ProvisionalRole:
        return row.provisional;
    case LanguageRole:
        return row.language.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptViewModel::roleNames() const {
    return {{IdRole, "segmentId"},
            {MarkerRole, "marker"},
            {StartMsRole, "startMs"},
            {SpeakerRole, "speakerName"},
            {IsSelfRole, "isSelf"},
            {TextRole, "text"},
            {ProvisionalRole, "provisional"},
            {LanguageRole, "language"}};
}

void TranscriptViewModel::setSelfName(const QString& name) {
    if (selfName_ == name) return;
    selfName_ = name;
    emit selfNameChanged();
    reread();
}

void TranscriptViewModel::follow(RecorderController* recorder) {
    if (recorder_) disconnect(recorder_, nullptr, this, nullptr);
    recorder_ = recorder;
    if (recorder_) {
        // The recorder says "the transcript changed" through its list model and "a part started
        // or ended" through its phase; the earlier lines and the marker change only with the latter.
        LiveTranscriptModel* live = recorder_->transcriptModel();
        connect(live, &QAbstractItemModel::modelReset, this, &TranscriptViewModel::reread);
        connect(live, &QAbstractItemModel::rowsInserted, this, &TranscriptViewModel::reread);
        connect(live, &QAbstractItemModel::rowsRemoved, this, &TranscriptViewModel::reread);
        connect(live, &QAbstractItemModel::dataChanged, this, &TranscriptViewModel::reread);
        connect(live, &LiveTranscriptModel::previewsChanged, this, &TranscriptViewModel::reread);
        connect(recorder_, &RecorderController::phaseChanged, this, &TranscriptViewModel::reread);
    }
    reread();
}

void TranscriptViewModel::reread() {
    if (!recorder_) {
        update({}, std::nullopt, livetranscription::LiveTranscript(), false);
        return;
    }
    update(recorder_->previousLines(), recorder_->continuedAt(), recorder_->transcript(),
           recorder_->phaseKind() == RecorderController::PhaseKind::recording);
}

QString TranscriptViewModel::speakerName(const livetranscription::TranscriptSegment& segment,
                                         const QString& selfName) {
    if (segment.track != audiocapture::TrackKind::system) return selfName;
    if (segment.speaker) {
        QString label = *segment.speaker;
        qsizetype digits = label.startsWith(QLatin1Char('+')) || label.startsWith(QLatin1Char('-')) ? 1 : 0;
        bool whole = label.size() > digits;
        for (qsizetype i = digits; i < label.size() && whole; ++i)
            whole = label.at(i) >= QLatin1Char('0') && label.at(i) <= QLatin1Char('9');
        if (whole) {
            bool ok = false;
            const qlonglong n = label.toLongLong(&ok);
            if (ok && n >= 1 && n <= 26) return ui("Sprecher ") + QChar(char16_t(u'A' + (n - 1)));
        }
    }
    return ui("Gegenseite");
}

std::vector<livetranscription::TranscriptSegment>
TranscriptViewModel::volatileSegments(const livetranscription::LiveTranscript& transcript) {
    std::vector<livetranscription::TranscriptSegment> out;
    for (audiocapture::TrackKind track : {audiocapture::TrackKind::mic, audiocapture::TrackKind::system}) {
        const auto it = transcript.previews().find(track);
        if (it != transcript.previews().end()) out.push_back(it->second);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.startMs < b.startMs; });
    return out;
}

void TranscriptViewModel::update(const QList<storage::MeetingDocument::Line>& previousLines,
                                 const std::optional<QDateTime>& continuedAt,
                                 const livetranscription::LiveTranscript& transcript, bool recording) {
    std::vector<Row> rows;
    const std::vector<livetranscription::TranscriptSegment> visible = transcript.visible();
    const std::vector<livetranscription::TranscriptSegment> previews = volatileSegments(transcript);
    rows.reserve(size_t(previousLines.size()) + visible.size() + previews.size() + 1);
    for (const storage::MeetingDocument::Line& line : previousLines)
        rows.push_back(Row{.id = line.segment.id,
                           .startMs = line.segment.startMs,
                           .speaker = line.displayName,
                           .isSelf = line.isSelf,
                           .text = line.segment.text,
                           .language = line.segment.language});
    if (continuedAt)
        rows.push_back(Row{.marker = true,
                           .text = storage::Segment::resumeText(*continuedAt, QTimeZone::systemTimeZone())});
    for (const auto& segment : visible)
        rows.push_back(Row{.id = segment.id,
                           .startMs = segment.startMs,
                           .speaker = speakerName(segment, selfName_),
                           .isSelf = segment.track == audiocapture::TrackKind::mic,
                           .text = segment.text});
    qsizetype volatileLength = 0;
    for (const auto& segment : previews) {
        volatileLength += segment.text.size();
        rows.push_back(Row{.id = segment.id,
                           .startMs = segment.startMs,
                           .speaker = speakerName(segment, selfName_),
                           .isSelf = segment.track == audiocapture::TrackKind::mic,
                           .text = segment.text,
                           .provisional = true});
    }
    apply(std::move(rows));

    const int key = int(visible.size()) * 10000 + int(volatileLength);
    const int count = int(visible.size());
    const QString hint = !visible.empty() || !previews.empty() || !previousLines.isEmpty() ? QString()
                         : recording ? ui("Das Transkript erscheint hier, sobald jemand spricht.")
                                     : ui("Während der Aufnahme steht hier mit, was gesagt wird.");
    if (key != scrollKey_ || count != lineCount_ || hint != hint_) {
        scrollKey_ = key;
        lineCount_ = count;
        hint_ = hint;
        emit contentChanged();
    }
}

void TranscriptViewModel::apply(std::vector<Row> rows) {
    // Rows before the first difference stay; the tail after it is replaced in place where the
    // counts allow, else removed and inserted.
    size_t same = 0;
    const size_t common = std::min(rows.size(), rows_.size());
    while (same < common && rows[same] == rows_[same])
        ++same;
    if (same == rows.size() && same == rows_.size()) return;
    const size_t oldTail = rows_.size() - same, newTail = rows.size() - same;
    if (oldTail == newTail) {
        rows_ = std::move(rows);
        emit dataChanged(index(int(same)), index(int(rows_.size()) - 1));
        return;
    }
    if (oldTail > 0) {
        beginRemoveRows({}, int(same), int(rows_.size()) - 1);
        rows_.resize(same);
        endRemoveRows();
    }
    if (newTail > 0) {
        beginInsertRows({}, int(same), int(rows.size()) - 1);
        rows_ = std::move(rows);
        endInsertRows();
    }
}

} // namespace app
