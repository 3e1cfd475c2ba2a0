#pragma once

#include "Storage/Database/RecordHash.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <optional>
#include <type_traits>

// The records of what was said in a meeting and by whom. Plain values mapped by column name to
// their tables (see Sql/Record.h), with the same rules as the meeting records: every field is
// written, an absent optional as NULL; a NULL in a required column or an enumeration text that
// names no case fails the read. Times are milliseconds from the start of the meeting's
// recording; text ranges count UTF-16 code units.

namespace storage {

// One stretch of transcript text heard on one track. Table "segment"; key `id`.
struct Segment {
    static constexpr const char* databaseTableName = "segment";

    // Stored as its text: "live" (written while recording, markers included) or "batch"
    // (written by the transcription with speaker separation).
    enum class Source { live, batch };

    // `provider` of the gap and resume markers, which are no speech.
    static constexpr QLatin1String gapProvider{"gap"};
    // The text of a gap marker: "[Mikrofon gewechselt, <n> s]" on "mic", else
    // "[Meeting-Ton unterbrochen, <n> s]". Pure; any thread (MeetingMarkers.cpp).
    static QString gapText(const QString& trackKind, qint64 seconds);
    // The text of a resume marker, "Fortgesetzt um HH:mm" with the local time of `at` in
    // `timeZone` (seconds dropped). Pure; any thread.
    static QString resumeText(const QDateTime& at, const QTimeZone& timeZone);
    // `provider` of the note that a retention purge leaves in place of a transcript.
    static constexpr QLatin1String retentionProvider{"retention"};

    QUuid id{};
    QUuid meetingId{};
    // The text of an audiocapture::TrackKind ("mic", "system"); plain text, not checked.
    QString trackKind{};
    std::optional<QUuid> speakerId{};
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text{};
    Source source = Source::live;
    std::optional<QString> provider{};
    std::optional<QString> language{};
    // A "mic" stretch that repeats speech of the "system" track at the same time.
    bool isEcho = false;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("meetingId", self.meetingId);
        column("trackKind", self.trackKind);
        column("speakerId", self.speakerId);
        column("startMs", self.startMs);
        column("endMs", self.endMs);
        column("text", self.text);
        column("source", self.source);
        column("provider", self.provider);
        column("language", self.language);
        column("isEcho", self.isEcho);
    }
    bool operator==(const Segment&) const = default;
};

QString toString(Segment::Source source);
std::optional<Segment::Source> fromString(const QString& text, std::type_identity<Segment::Source>);

// One voice of one track of one meeting. Table "speaker"; key `id`; at most one row per
// (`meetingId`, `trackKind`, `label`).
struct Speaker {
    static constexpr const char* databaseTableName = "speaker";

    QUuid id{};
    QUuid meetingId{};
    QString trackKind{};
    // The transcription's label of the voice within its track, compared exactly; the live "mic"
    // speaker has the empty label.
    QString label{};
    std::optional<QUuid> contactId{};
    // Marked by the user as an unknown person: no contact, no longer waiting for one.
    bool isUnknown = false;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("meetingId", self.meetingId);
        column("trackKind", self.trackKind);
        column("label", self.label);
        column("contactId", self.contactId);
        column("isUnknown", self.isUnknown);
    }
    bool operator==(const Speaker&) const = default;
};

// One "@" mention of a person in a text of a meeting. Table "mention"; key `id`. Written only by
// the storage module's mention writer; other modules read them.
struct Mention {
    static constexpr const char* databaseTableName = "mention";

    // Stored as its text: "segment", "notes", "summary".
    enum class Target { segment, notes, summary };

    QUuid id{};
    QUuid meetingId{};
    QUuid contactId{};
    Target target = Target::notes;
    // Only for the target `segment`, which no writer produces today.
    std::optional<QUuid> segmentId{};
    qint64 rangeStart = 0;
    qint64 rangeLength = 0;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("meetingId", self.meetingId);
        column("contactId", self.contactId);
        column("target", self.target);
        column("segmentId", self.segmentId);
        column("rangeStart", self.rangeStart);
        column("rangeLength", self.rangeLength);
    }
    bool operator==(const Mention&) const = default;
};

QString toString(Mention::Target target);
std::optional<Mention::Target> fromString(const QString& text, std::type_identity<Mention::Target>);

inline size_t qHash(const Segment& r, size_t seed = 0) {
    return hashRecord(r, seed);
}
inline size_t qHash(const Speaker& r, size_t seed = 0) {
    return hashRecord(r, seed);
}
inline size_t qHash(const Mention& r, size_t seed = 0) {
    return hashRecord(r, seed);
}

} // namespace storage
