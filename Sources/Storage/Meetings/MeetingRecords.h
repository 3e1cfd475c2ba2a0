#pragma once

#include "Storage/Database/RecordHash.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <type_traits>

// The records of one meeting and of what hangs directly off it. Each is a plain value mapped by
// column name to its table (see Sql/Record.h); writing a record writes every field, an absent
// optional as NULL. Reading fails on a NULL in a required column, a `languages` that is no JSON
// list of texts, or an enumeration text that names no case. Built with designated initializers
// in field order; nothing here makes an id or a date of its own.

namespace storage {

// One recorded or imported meeting. Table "meeting"; key `id`.
struct Meeting {
    static constexpr const char* databaseTableName = "meeting";

    // Stored as its text: "recording", "finished", "interrupted".
    enum class Status { recording, finished, interrupted };

    QUuid id{};
    QString title{};
    QDateTime startedAt{};
    std::optional<QDateTime> endedAt{};
    Status status = Status::recording;
    std::optional<QUuid> projectId{};
    std::optional<QUuid> areaId{};
    std::optional<QDateTime> pinnedAt{};
    std::optional<QDateTime> speakersConfirmedAt{};
    // The summary's detail level as the summary service names it; plain text, not checked.
    std::optional<QString> summaryDetail{};
    // Only the title update sets it; a newly built meeting has false.
    bool titleGenerated = false;
    QString notes{};
    std::optional<QString> summaryMarkdown{};
    std::optional<QUuid> templateId{};
    QStringList languages{};
    std::optional<QString> liveProvider{};
    std::optional<QString> mirrorPath{};
    std::optional<QDateTime> audioDeletedAt{};
    std::optional<QDateTime> deletedAt{};
    std::optional<QDateTime> summaryEditedAt{};

    // The title without white space and line breaks at both ends; "Meeting" when that is empty.
    QString displayTitle() const;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("title", self.title);
        column("startedAt", self.startedAt);
        column("endedAt", self.endedAt);
        column("status", self.status);
        column("projectId", self.projectId);
        column("areaId", self.areaId);
        column("pinnedAt", self.pinnedAt);
        column("speakersConfirmedAt", self.speakersConfirmedAt);
        column("summaryDetail", self.summaryDetail);
        column("titleGenerated", self.titleGenerated);
        column("notes", self.notes);
        column("summaryMarkdown", self.summaryMarkdown);
        column("templateId", self.templateId);
        column("languages", self.languages);
        column("liveProvider", self.liveProvider);
        column("mirrorPath", self.mirrorPath);
        column("audioDeletedAt", self.audioDeletedAt);
        column("deletedAt", self.deletedAt);
        column("summaryEditedAt", self.summaryEditedAt);
    }
    bool operator==(const Meeting&) const = default;
};

QString toString(Meeting::Status status);
std::optional<Meeting::Status> fromString(const QString& text, std::type_identity<Meeting::Status>);

// One tag on one meeting. Table "meetingTag"; key (`meetingId`, `tagId`).
struct MeetingTag {
    static constexpr const char* databaseTableName = "meetingTag";

    QUuid meetingId{};
    QUuid tagId{};

    static void columns(auto& self, auto&& column) {
        column("meetingId", self.meetingId);
        column("tagId", self.tagId);
    }
    bool operator==(const MeetingTag&) const = default;
};

// One recorded audio track of one meeting. Table "audioTrack"; key (`meetingId`, `kind`).
struct AudioTrackRecord {
    static constexpr const char* databaseTableName = "audioTrack";

    QUuid meetingId{};
    // The text of an audiocapture::TrackKind ("mic", "system"); plain text, not checked.
    QString kind{};
    QString filePath{};
    std::optional<qint64> durationMs{};
    std::optional<qint64> startOffsetMs{};

    static void columns(auto& self, auto&& column) {
        column("meetingId", self.meetingId);
        column("kind", self.kind);
        column("filePath", self.filePath);
        column("durationMs", self.durationMs);
        column("startOffsetMs", self.startOffsetMs);
    }
    bool operator==(const AudioTrackRecord&) const = default;
};

// One person who took part in one meeting. Table "participant"; key (`meetingId`, `contactId`).
struct Participant {
    static constexpr const char* databaseTableName = "participant";

    // Stored as its text: "speaker" (follows the speaker assignment) or "manual" (added by hand).
    enum class Source { speaker, manual };

    QUuid meetingId{};
    QUuid contactId{};
    Source source = Source::manual;

    static void columns(auto& self, auto&& column) {
        column("meetingId", self.meetingId);
        column("contactId", self.contactId);
        column("source", self.source);
    }
    bool operator==(const Participant&) const = default;
};

QString toString(Participant::Source source);
std::optional<Participant::Source> fromString(const QString& text, std::type_identity<Participant::Source>);

// One person invited by the meeting's calendar event. Table "invitee", which has no key: rows
// are only ever replaced and read as a meeting's whole list.
struct Invitee {
    static constexpr const char* databaseTableName = "invitee";

    QUuid meetingId{};
    QString name{};
    std::optional<QString> email{};

    static void columns(auto& self, auto&& column) {
        column("meetingId", self.meetingId);
        column("name", self.name);
        column("email", self.email);
    }
    bool operator==(const Invitee&) const = default;
};

// One file attached to a meeting. Table "attachment"; key `id`.
struct Attachment {
    static constexpr const char* databaseTableName = "attachment";

    QUuid id{};
    QUuid meetingId{};
    QString fileName{};
    // Full path of the copy on this machine; empty when the file is known only through sync.
    QString storedPath{};
    QDateTime addedAt{};
    std::optional<QString> text{};
    std::optional<qint64> size{};
    std::optional<QDateTime> uploadedAt{};

    // False for an empty path without touching the file system; otherwise whether a file or
    // folder exists there now (a path that cannot be checked is not local). Any thread.
    bool isLocal() const;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("meetingId", self.meetingId);
        column("fileName", self.fileName);
        column("storedPath", self.storedPath);
        column("addedAt", self.addedAt);
        column("text", self.text);
        column("size", self.size);
        column("uploadedAt", self.uploadedAt);
    }
    bool operator==(const Attachment&) const = default;
};

inline size_t qHash(const Meeting& r, size_t seed = 0) {
    return hashRecord(r, seed);
}
inline size_t qHash(const MeetingTag& r, size_t seed = 0) {
    return hashRecord(r, seed);
}
inline size_t qHash(const AudioTrackRecord& r, size_t seed = 0) {
    return hashRecord(r, seed);
}
inline size_t qHash(const Participant& r, size_t seed = 0) {
    return hashRecord(r, seed);
}
inline size_t qHash(const Invitee& r, size_t seed = 0) {
    return hashRecord(r, seed);
}
inline size_t qHash(const Attachment& r, size_t seed = 0) {
    return hashRecord(r, seed);
}

} // namespace storage
