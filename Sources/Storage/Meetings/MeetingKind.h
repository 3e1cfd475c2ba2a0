#pragma once

#include "Storage/Database/RecordHash.h"

#include <QString>
#include <QUuid>
#include <array>
#include <optional>
#include <type_traits>

namespace sql {
class Connection;
}

namespace storage {

// How a meeting took place, which decides who speaks on the microphone track: in an online
// meeting the user is alone at the microphone; on site everybody speaks into it; hybrid is both.
// Stored as its text ("online", "onSite", "hybrid"); any other text fails the read.
enum class MeetingKind { online, onSite, hybrid };

QString toString(MeetingKind kind);
// Exact, case-sensitive; nothing for any other text.
std::optional<MeetingKind> fromString(const QString& text, std::type_identity<MeetingKind>);

// The cases in menu order.
inline constexpr std::array<MeetingKind, 3> allMeetingKinds{MeetingKind::online, MeetingKind::onSite,
                                                            MeetingKind::hybrid};

// System-track speech (ms) from which a remote party counts as present.
inline constexpr qint64 remoteSpeechMs = 20000;

// Whether the microphone track carries the user alone: only online.
constexpr bool micIsSelf(MeetingKind kind) {
    return kind == MeetingKind::online;
}

// The kind a meeting most likely had. With a call link: hybrid when there is also a place and at
// least remoteSpeechMs of system speech, else online. Without: on site below remoteSpeechMs,
// else hybrid with a place and online without. Pure.
MeetingKind detectMeetingKind(qint64 systemSpeechMs, bool calendarCallLink, bool calendarPlace);

// A meeting's stored kind. Table "meetingKind"; key `meetingId` (at most one row per meeting,
// deleted with the meeting). Detection never replaces a kind the user chose (`manual`).
struct MeetingKindRecord {
    static constexpr const char* databaseTableName = "meetingKind";

    QUuid meetingId{};
    MeetingKind kind = MeetingKind::online;
    bool manual = false;

    static void columns(auto& self, auto&& column) {
        column("meetingId", self.meetingId);
        column("kind", self.kind);
        column("manual", self.manual);
    }
    bool operator==(const MeetingKindRecord&) const = default;

    // The meeting's row, or nothing. Inside the caller's transaction; throws the database error
    // (also for a stored kind that names no case).
    static std::optional<MeetingKindRecord> fetch(sql::Connection& db, const QUuid& meetingId);
};

inline size_t qHash(const MeetingKindRecord& r, size_t seed = 0) {
    return hashRecord(r, seed);
}

// Whether the microphone track of the meeting belongs to the user: the meeting has no stored kind
// or its kind is online. Inside the caller's transaction; reads only the "meetingKind" row.
bool micBelongsToUser(sql::Connection& db, const QUuid& meetingId);

} // namespace storage
