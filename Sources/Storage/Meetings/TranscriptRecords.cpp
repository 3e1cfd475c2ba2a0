/*
 * Maps the two enumerations of the transcript records to their stored texts and back. Each
 * fromString accepts exactly the texts its toString writes, so a new case must be added on both
 * sides or its rows can't be read again.
 */
#include "Storage/Meetings/TranscriptRecords.h"

namespace storage {

QString toString(Segment::Source source) {
    return source == Segment::Source::live ? QStringLiteral("live") : QStringLiteral("batch");
}

// The unnamed type_identity parameter carries no data; it picks the overload, as both take the
// same text. The comparison is case-sensitive: "Live" gives nothing.
std::optional<Segment::Source> fromString(const QString& text, std::type_identity<Segment::Source>) {
    if (text == QLatin1String("live")) return Segment::Source::live;
    if (text == QLatin1String("batch")) return Segment::Source::batch;
    return std::nullopt;
}

QString toString(Mention::Target target) {
    switch (target) {
    case Mention::Target::segment:
        return QStringLiteral("segment");
    case Mention::Target::notes:
        return QStringLiteral("notes");
    case Mention::Target::summary:
        break;
    }
    return QStringLiteral("summary");
}

std::optional<Mention::Target> fromString(const QString& text, std::type_identity<Mention::Target>) {
    if (text == QLatin1String("segment")) return Mention::Target::segment;
    if (text == QLatin1String("notes")) return Mention::Target::notes;
    if (text == QLatin1String("summary")) return Mention::Target::summary;
    return std::nullopt;
}

} // namespace storage
