/*
 * Gives records their display title, checks whether an attachment's copy is on disk, and
 * translates enumerations to and from their stored text. Each toString and its fromString have to
 * stay inverse, since rows written with one are read back with the other.
 */
#include "Storage/Meetings/MeetingRecords.h"

#include <QFileInfo>

namespace storage {

QString Meeting::displayTitle() const {
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Meeting") : trimmed;
}

bool Attachment::isLocal() const {
    if (storedPath.isEmpty()) return false;
    return QFileInfo::exists(storedPath);
}

QString toString(Meeting::Status status) {
    switch (status) {
    case Meeting::Status::recording:
        return QStringLiteral("recording");
    case Meeting::Status::finished:
        return QStringLiteral("finished");
    case Meeting::Status::interrupted:
        // Leaves the switch for the return below, which also gives every path a result. With no
        // default label, compilers can warn about a case added later.
        break;
    }
    return QStringLiteral("interrupted");
}

std::optional<Meeting::Status> fromString(const QString& text, std::type_identity<Meeting::Status>) {
    if (text == QLatin1String("recording")) return Meeting::Status::recording;
    if (text == QLatin1String("finished")) return Meeting::Status::finished;
    if (text == QLatin1String("interrupted")) return Meeting::Status::interrupted;
    return std::nullopt;
}

QString toString(Participant::Source source) {
    // Whatever is not `speaker` is written as "manual", so a third source would need its own
    // branch here and in fromString.
    return source == Participant::Source::speaker ? QStringLiteral("speaker") : QStringLiteral("manual");
}

std::optional<Participant::Source> fromString(const QString& text, std::type_identity<Participant::Source>) {
    if (text == QLatin1String("speaker")) return Participant::Source::speaker;
    if (text == QLatin1String("manual")) return Participant::Source::manual;
    return std::nullopt;
}

} // namespace storage
