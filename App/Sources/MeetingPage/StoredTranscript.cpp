/*
 * Presents a meeting's lines as a flat, read-only list model for QML. The owner passes in complete
 * lists and counts; equal values are ignored, others replace the old ones and signal. `data`
 * derives the display values, such as the clock text and the speakers a line could be given
 * instead, from the stored lines on request.
 */
#include "App/Sources/MeetingPage/StoredTranscript.h"

#include <QCoreApplication>
#include <algorithm>

namespace app {

StoredTranscript::StoredTranscript(QObject* parent) : QAbstractListModel(parent) {}

// A change resets the whole model, so views rebuild their rows. `linesChanged` follows the reset
// so that `count` is read from the new list.
void StoredTranscript::setLines(const QList<storage::MeetingDocument::Line>& lines) {
    if (lines_ == lines) return;
    beginResetModel();
    lines_ = lines;
    endResetModel();
    emit linesChanged();
}

void StoredTranscript::setHiddenCount(qint64 count) {
    if (hidden_ == count) return;
    hidden_ = count;
    emit hiddenCountChanged();
}

QString StoredTranscript::hiddenText() const {
    if (hidden_ <= 0) return {};
    if (hidden_ == 1) return QCoreApplication::translate("app", "1 Satz ausgeblendet, gehört nicht zum Meeting");
    return QString::number(hidden_) + QCoreApplication::translate("app", " Sätze ausgeblendet, gehören nicht zum Meeting");
}

// Comparing parsed ids accepts them with or without braces. Returns -1 when no line matches.
int StoredTranscript::rowOf(const QString& segmentId) const {
    const QUuid id(segmentId);
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].id() == id) return i;
    return -1;
}

// Fractions of a second are cut off and negative times count as zero: 65900 gives "01:05", 3599999
// gives "59:59" and 3600000 gives "1:00:00".
QString StoredTranscript::clock(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms / 1000);
    if (s < 3600) return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

QList<std::pair<QUuid, QString>> StoredTranscript::speakers(const QList<storage::MeetingDocument::Line>& lines) {
    QList<std::pair<QUuid, QString>> result;
    for (const auto& line : lines) {
        if (!line.segment.speakerId) continue;
        const QUuid id = *line.segment.speakerId;
        // A later line with the same id but another name adds nothing, so the first name stands.
        if (std::none_of(result.begin(), result.end(), [&](const auto& s) { return s.first == id; }))
            result.append({id, line.displayName});
    }
    return result;
}

// Rows have no children, so a valid parent has none to report.
int StoredTranscript::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }

QVariant StoredTranscript::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const auto& line = lines_[index.row()];
    switch (role) {
    case SegmentIdRole: return line.id().toString(QUuid::WithoutBraces);
    case SpeakerRole: return line.displayName;
    case IsSelfRole: return line.isSelf;
    case TimeRole: return clock(line.segment.startMs);
    case TextRole: return line.segment.text;
    case HasSpeakerRole: return line.segment.speakerId.has_value();
    // Passed as a double, the number type of JavaScript.
    case StartMsRole: return double(line.segment.startMs);
    case SpeakerIdRole:
        return line.segment.speakerId ? line.segment.speakerId->toString(QUuid::WithoutBraces) : QString();
    case LanguageRole: return line.segment.language.value_or(QString());
    case OtherSpeakersRole: {
        QVariantList others;
        // The list is built from all lines on each request. A line without a speaker gets every
        // speaker, because an empty optional differs from each id.
        for (const auto& [id, name] : speakers(lines_))
            if (id != line.segment.speakerId)
                others << QVariantMap{{"id", id.toString(QUuid::WithoutBraces)}, {"name", name}};
        return others;
    }
    default: return {};
    }
}

QHash<int, QByteArray> StoredTranscript::roleNames() const {
    return {{SegmentIdRole, "segmentId"}, {SpeakerRole, "speaker"}, {IsSelfRole, "isSelf"},
            {TimeRole, "time"},           {TextRole, "text"},       {HasSpeakerRole, "hasSpeaker"},
            {StartMsRole, "startMs"},     {LanguageRole, "language"}, {OtherSpeakersRole, "otherSpeakers"},
            {SpeakerIdRole, "speakerId"}};
}

} // namespace app
