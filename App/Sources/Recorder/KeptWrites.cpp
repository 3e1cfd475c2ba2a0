/*
 * Turns library writes into JSON records and back into functions that run on the database, and
 * keeps unstored records in a writes.json in the session's folder. keepWritesOnDisk() appends owed
 * records to that file, applyKeptWrites() hands them to writeLibrary(), and keptWriteStored()
 * removes each one once it is stored. A process killed between the commit and the rewrite leaves a
 * stored record in the file, so several kinds look for their rows before inserting. The keys
 * written by the builders must match those read in writeOf().
 */
#include "App/Sources/Recorder/KeptWrites.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "AudioCapture/PrivateFiles.h"
#include "Sql/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcLibraryWrites)

namespace app {

namespace keptwrites {

namespace {

QString keptUuid(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

// A missing key, a value that is no string and malformed text all give a null id, which the
// callers test for.
QUuid keptUuidOf(const QJsonValue& value) {
    return QUuid::fromString(value.toString());
}

// Keeps an absent text apart from an empty one: a missing key gives nullopt, while "" comes back
// as an empty string.
std::optional<QString> keptText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

// speakerLabels runs parallel to rows and may be shorter: with three rows and two labels the third
// row gets an empty label. A row's optional values are left out when unset, so that reading them
// back gives unset again.
QJsonObject segments(const QList<storage::Segment>& rows, const QStringList& speakerLabels,
                     const QList<QUuid>& echoIds) {
    QJsonArray list;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const storage::Segment& row = rows[i];
        // JSON numbers are doubles, which hold whole milliseconds exactly up to 2^53; writeOf()
        // casts them back to qint64.
        QJsonObject item{{"id", keptUuid(row.id)},
                         {"meetingId", keptUuid(row.meetingId)},
                         {"trackKind", row.trackKind},
                         {"startMs", double(row.startMs)},
                         {"endMs", double(row.endMs)},
                         {"text", row.text},
                         {"isEcho", row.isEcho},
                         {"speakerLabel", i < speakerLabels.size() ? speakerLabels[i] : QString()}};
        if (row.speakerId) item.insert("speakerId", keptUuid(*row.speakerId));
        if (row.provider) item.insert("provider", *row.provider);
        if (row.language) item.insert("language", *row.language);
        list.append(item);
    }
    QJsonArray echo;
    for (const QUuid& id : echoIds) echo.append(keptUuid(id));
    return {{"kind", "segments"}, {"rows", list}, {"echoIds", echo}};
}

QJsonObject gap(const QUuid& meetingId, const QString& trackKind, qint64 atMs, qint64 lengthMs) {
    return {{"kind", "gap"},
            {"meetingId", keptUuid(meetingId)},
            {"trackKind", trackKind},
            {"atMs", double(atMs)},
            {"lengthMs", double(lengthMs)}};
}

// The counts are increments, not totals: a record with addedGapCount 1 applied to a meeting with 2
// gaps gives 3. Without an endSource the key is left out and the stored value stays.
QJsonObject diagnostics(const QUuid& meetingId, qint64 addedGapCount, qint64 addedGapMs,
                        std::optional<storage::MeetingDiagnostics::EndSource> endSource, bool liveDropped) {
    QJsonObject record{{"kind", "diagnostics"},
                       {"meetingId", keptUuid(meetingId)},
                       {"addedGapCount", double(addedGapCount)},
                       {"addedGapMs", double(addedGapMs)},
                       {"liveDropped", liveDropped}};
    if (endSource) record.insert("endSource", storage::toString(*endSource));
    return record;
}

// The usage's own kind goes under "usageKind", because "kind" already tells writeOf() which type
// of record this is.
QJsonObject usage(const storage::UsageRecord& record) {
    QJsonObject object{{"kind", "usage"},
                       {"id", keptUuid(record.id)},
                       {"date", record.date.toUTC().toString(Qt::ISODateWithMs)},
                       {"provider", record.provider},
                       {"usageKind", storage::toString(record.kind)},
                       {"quantity", record.quantity},
                       {"costUSD", record.costUSD},
                       {"estimated", record.estimated}};
    if (record.meetingId) object.insert("meetingId", keptUuid(*record.meetingId));
    return object;
}

// Project, area and detection time are left out when unset, while tagIds is written even when
// empty. Times are converted to UTC, so the text does not depend on the computer's zone.
QJsonObject started(const QUuid& meetingId, storage::MeetingDiagnostics::StartSource source,
                    const std::optional<QDateTime>& detectedAt, const std::optional<QUuid>& projectId,
                    const std::optional<QUuid>& areaId, const QList<QUuid>& tagIds) {
    QJsonObject record{{"kind", "started"}, {"meetingId", keptUuid(meetingId)}, {"startSource", storage::toString(source)}};
    if (detectedAt) record.insert("detectedAt", detectedAt->toUTC().toString(Qt::ISODateWithMs));
    if (projectId) record.insert("projectId", keptUuid(*projectId));
    if (areaId) record.insert("areaId", keptUuid(*areaId));
    QJsonArray tags;
    for (const QUuid& tag : tagIds) tags.append(keptUuid(tag));
    record.insert("tagIds", tags);
    return record;
}

// The zone travels as its id beside the UTC instant, since the instant alone would not tell in
// which zone the meeting was resumed.
QJsonObject resumed(const QUuid& meetingId, qint64 atMs, const QDateTime& at, const QTimeZone& timeZone) {
    return {{"kind", "resumed"},
            {"meetingId", keptUuid(meetingId)},
            {"atMs", double(atMs)},
            {"at", at.toUTC().toString(Qt::ISODateWithMs)},
            {"timeZone", QString::fromUtf8(timeZone.id())}};
}

// An unset invitee list and an empty one differ: the first leaves the key out and the stored
// invitees alone, the second writes an empty array that is later passed to setInvitees().
QJsonObject calendar(const QUuid& meetingId, const std::optional<QString>& title, bool generated,
                     const std::optional<QList<storage::Invitee>>& invitees) {
    QJsonObject record{{"kind", "calendar"}, {"meetingId", keptUuid(meetingId)}, {"generated", generated}};
    if (title) record.insert("title", *title);
    if (invitees) {
        QJsonArray list;
        for (const storage::Invitee& invitee : *invitees) {
            QJsonObject item{{"name", invitee.name}};
            if (invitee.email) item.insert("email", *invitee.email);
            list.append(item);
        }
        record.insert("invitees", list);
    }
    return record;
}

// Parses the whole record now and returns a function that holds copies of the values, so the
// record need not outlive the call. An empty function means that the kind is unknown or that a
// value it cannot do without is missing; applyKeptWrites() then discards the record.
LibraryWrites::Write writeOf(const QJsonObject& record) {
    const QString kind = record.value("kind").toString();
    if (kind == u"segments") {
        QList<std::pair<storage::Segment, QString>> rows;
        for (const QJsonValue& value : record.value("rows").toArray()) {
            const QJsonObject item = value.toObject();
            storage::Segment row;
            row.id = keptUuidOf(item.value("id"));
            row.meetingId = keptUuidOf(item.value("meetingId"));
            // A row without its own id or its meeting's id is left out, and the other rows are
            // still stored.
            if (row.id.isNull() || row.meetingId.isNull()) continue;
            row.trackKind = item.value("trackKind").toString();
            row.startMs = qint64(item.value("startMs").toDouble());
            row.endMs = qint64(item.value("endMs").toDouble());
            row.text = item.value("text").toString();
            // The record carries no source, so every row read back is marked live.
            row.source = storage::Segment::Source::live;
            row.isEcho = item.value("isEcho").toBool();
            if (const QUuid speaker = keptUuidOf(item.value("speakerId")); !speaker.isNull()) row.speakerId = speaker;
            row.provider = keptText(item, "provider");
            row.language = keptText(item, "language");
            rows.append({row, item.value("speakerLabel").toString()});
        }
        QList<QUuid> echoIds;
        for (const QJsonValue& value : record.value("echoIds").toArray())
            if (const QUuid id = keptUuidOf(value); !id.isNull()) echoIds.append(id);
        return [rows, echoIds](storage::AppDatabase& db) {
            // Ids already in the library, by meeting. Each meeting's document is read once, at its
            // first row, so a hundred rows of one meeting cost one read.
            QHash<QUuid, QSet<QUuid>> stored;
            QList<storage::Segment> fresh;
            for (const auto& [row, label] : rows) {
                if (!stored.contains(row.meetingId)) {
                    QSet<QUuid>& ids = stored[row.meetingId];
                    if (const auto document = db.meetingDocument(row.meetingId))
                        for (const auto& line : document->lines) ids.insert(line.segment.id);
                }
                // Skipped before the speaker lookup, so a row that is already stored does not
                // touch the speakers.
                if (stored[row.meetingId].contains(row.id)) continue;
                storage::Segment kept = row;
                // A row kept without a speaker id gets its speaker only now, by meeting, track and
                // label, because that needs the database.
                if (!kept.speakerId) kept.speakerId = db.speaker(row.meetingId, row.trackKind, label, true).id;
                fresh.append(kept);
            }
            // echoIds goes along even when no row is fresh.
            db.insert(fresh, echoIds);
        };
    }
    if (kind == u"gap") {
        const QUuid meetingId = keptUuidOf(record.value("meetingId"));
        const QString track = record.value("trackKind").toString();
        const auto at = qint64(record.value("atMs").toDouble());
        const auto length = qint64(record.value("lengthMs").toDouble());
        if (meetingId.isNull()) return {};
        // Only rows longer than zero are compared, because zero-length rows with the same provider
        // are what the "resumed" branch looks for as its markers.
        return [=](storage::AppDatabase& db) {
            // A track's gaps never overlap: a gap row that already covers this one is this one,
            // stored by a start killed before it could say so.
            if (const auto document = db.meetingDocument(meetingId))
                for (const auto& line : document->lines)
                    if (line.segment.provider == storage::Segment::gapProvider &&
                        line.segment.trackKind == track && line.segment.endMs > line.segment.startMs &&
                        line.segment.startMs <= at && line.segment.endMs >= at + length)
                        return;
            // Reached when no stored row covers the whole gap. For a gap at 5000 with length 2000,
            // a row from 4000 to 8000 covers it and ends the function above; a row from 5000 to
            // 6000 does not.
            db.insertGap(meetingId, track, at, length);
        };
    }
    if (kind == u"diagnostics") {
        const QUuid meetingId = keptUuidOf(record.value("meetingId"));
        if (meetingId.isNull()) return {};
        const auto gaps = qint64(record.value("addedGapCount").toDouble());
        const auto gapMs = qint64(record.value("addedGapMs").toDouble());
        const bool dropped = record.value("liveDropped").toBool();
        const std::optional<storage::MeetingDiagnostics::EndSource> endSource =
            storage::fromString(record.value("endSource").toString(),
                                std::type_identity<storage::MeetingDiagnostics::EndSource>());
        // Adds to the counts in the row, can set liveDropped but not clear it, and replaces
        // endSource only when the record names one.
        return [=](storage::AppDatabase& db) {
            db.updateDiagnostics(meetingId, [&](storage::MeetingDiagnostics& row) {
                row.liveGapCount += gaps;
                row.liveGapMs += gapMs;
                if (dropped) row.liveDropped = true;
                if (endSource) row.endSource = endSource;
            });
        };
    }
    if (kind == u"started") {
        const QUuid meetingId = keptUuidOf(record.value("meetingId"));
        if (meetingId.isNull()) return {};
        // An unreadable start source does not reject the record; the detection time, the
        // assignment and the tags still apply.
        const auto source = storage::fromString(record.value("startSource").toString(),
                                                std::type_identity<storage::MeetingDiagnostics::StartSource>());
        std::optional<QDateTime> detectedAt;
        if (const QDateTime at = QDateTime::fromString(record.value("detectedAt").toString(), Qt::ISODateWithMs);
            at.isValid())
            detectedAt = at;
        std::optional<QUuid> projectId;
        if (const QUuid id = keptUuidOf(record.value("projectId")); !id.isNull()) projectId = id;
        const QUuid areaId = keptUuidOf(record.value("areaId"));
        QList<QUuid> tagIds;
        for (const QJsonValue& value : record.value("tagIds").toArray())
            if (const QUuid id = keptUuidOf(value); !id.isNull()) tagIds.append(id);
        return [=](storage::AppDatabase& db) {
            // Fills only what is still unset. The "resumed" branch follows the same rule for
            // startSource, so whichever of the two is stored first decides it.
            db.updateDiagnostics(meetingId, [&](storage::MeetingDiagnostics& row) {
                if (source && !row.startSource) row.startSource = source;
                if (detectedAt && !row.detectedAt) row.detectedAt = detectedAt;
            });
            // The project takes precedence: when a record holds both, the area is not assigned.
            if (projectId)
                db.assignToProject(meetingId, projectId);
            else if (!areaId.isNull())
                db.assignToArea(meetingId, areaId);
            for (const QUuid& tag : tagIds) db.addTag(tag, meetingId);
        };
    }
    if (kind == u"resumed") {
        const QUuid meetingId = keptUuidOf(record.value("meetingId"));
        const auto atMs = qint64(record.value("atMs").toDouble());
        const QDateTime at = QDateTime::fromString(record.value("at").toString(), Qt::ISODateWithMs);
        // A zone id that this computer does not know falls back to the system's zone. Without a
        // valid instant the record is rejected below, since the marker needs its time.
        QTimeZone zone(record.value("timeZone").toString().toUtf8());
        if (!zone.isValid()) zone = QTimeZone::systemTimeZone();
        if (meetingId.isNull() || !at.isValid()) return {};
        return [=](storage::AppDatabase& db) {
            // A meeting deleted since has nothing to continue.
            if (!db.meeting(meetingId)) return;
            // A resumed meeting gets new speech, so its earlier speaker confirmation is withdrawn.
            db.writer().write([&](sql::Connection& c) {
                c.execute(QStringLiteral("UPDATE meeting SET speakersConfirmedAt = NULL WHERE id = ?"),
                          sql::args(meetingId));
            });
            db.updateDiagnostics(meetingId, [](storage::MeetingDiagnostics& row) {
                if (!row.startSource) row.startSource = storage::MeetingDiagnostics::StartSource::resumed;
            });
            // Once, should a start killed before it could say so have stored it already.
            bool stored = false;
            // The marker is recognised as a gap row on the system track that starts and ends
            // exactly at atMs. A real gap beginning at the same moment ends later and does not
            // match.
            if (const auto document = db.meetingDocument(meetingId))
                for (const auto& line : document->lines)
                    stored = stored || (line.segment.provider == storage::Segment::gapProvider &&
                                        line.segment.trackKind == u"system" && line.segment.startMs == atMs &&
                                        line.segment.endMs == atMs);
            if (!stored) db.insertResumeMarker(meetingId, atMs, at, zone);
        };
    }
    if (kind == u"calendar") {
        const QUuid meetingId = keptUuidOf(record.value("meetingId"));
        if (meetingId.isNull()) return {};
        const std::optional<QString> title = keptText(record, "title");
        const bool generated = record.value("generated").toBool();
        // Stays unset when the record has no array, which leaves the stored invitees untouched; an
        // empty array still replaces them.
        std::optional<QList<storage::Invitee>> invitees;
        if (record.value("invitees").isArray()) {
            invitees.emplace();
            for (const QJsonValue& value : record.value("invitees").toArray()) {
                const QJsonObject item = value.toObject();
                // The meeting id comes from the record, as the builder does not repeat it for each
                // invitee.
                invitees->append({meetingId, item.value("name").toString(), keptText(item, "email")});
            }
        }
        // generated matters only together with a title; without one it is ignored.
        return [=](storage::AppDatabase& db) {
            if (title) db.updateTitle(*title, meetingId, generated);
            if (invitees) db.setInvitees(*invitees, meetingId);
        };
    }
    if (kind == u"usage") {
        storage::UsageRecord usage;
        usage.id = keptUuidOf(record.value("id"));
        usage.date = QDateTime::fromString(record.value("date").toString(), Qt::ISODateWithMs);
        usage.provider = record.value("provider").toString();
        const auto usageKind = storage::fromString(record.value("usageKind").toString(),
                                                   std::type_identity<storage::UsageRecord::Kind>());
        // Id, date and kind are all required; a missing meeting id is accepted and leaves the
        // usage without a meeting.
        if (usage.id.isNull() || !usage.date.isValid() || !usageKind) return {};
        usage.kind = *usageKind;
        usage.quantity = record.value("quantity").toDouble();
        usage.costUSD = record.value("costUSD").toDouble();
        usage.estimated = record.value("estimated").toBool();
        if (const QUuid meeting = keptUuidOf(record.value("meetingId")); !meeting.isNull()) usage.meetingId = meeting;
        // The id comes from the record and is not made anew, so a repeated run passes the same id
        // again.
        return [usage](storage::AppDatabase& db) { db.recordUsage(usage); };
    }
    return {};
}

} // namespace keptwrites

namespace {

QString keptWritesFileOf(const RecordingStore& store, const QUuid& sessionId) {
    return store.folder(sessionId) + QStringLiteral("/writes.json");
}

// What the file holds; nothing when it is missing, a link or not ours to read.
QList<QJsonObject> readKeptWrites(const QString& path) {
    QList<QJsonObject> records;
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink() || !info.isFile()) return records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return records;
    // Reads at most 256 MiB (256 << 20 = 268,435,456 bytes). Text that is no JSON array gives no
    // records, and elements that are not objects are skipped.
    for (const QJsonValue& value : QJsonDocument::fromJson(file.read(256 << 20)).array())
        if (value.isObject()) records.append(value.toObject());
    return records;
}

// Writes `records` as the session's file, or removes it when there are none. False when it could
// not be written.
bool writeKeptWrites(const RecordingStore& store, const QUuid& sessionId, const QList<QJsonObject>& records) {
    const QString path = keptWritesFileOf(store, sessionId);
    // A file that is already missing counts as success, because the wanted state is that there is
    // none.
    if (records.isEmpty()) return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
    QJsonArray list;
    for (const QJsonObject& record : records) list.append(record);
    // The folder has to exist before the file can be written into it. Only support::Error becomes
    // false here; other exceptions pass through to the caller.
    try {
        store.createFolder(sessionId);
        audiocapture::privatefiles::writeAtomically(path, QJsonDocument(list).toJson(QJsonDocument::Compact));
        return true;
    } catch (const support::Error&) {
        return false;
    }
}

} // namespace

// Groups the records by session so that each file is read and rewritten once: five records from
// two sessions mean two rewrites. Within a session they keep the order in which they were owed.
void RecorderController::keepWritesOnDisk(std::vector<LibraryWrites::Kept> owed) {
    std::map<QUuid, QList<QJsonObject>> bySession;
    for (LibraryWrites::Kept& kept : owed) bySession[kept.sessionId].append(std::move(kept.record));
    for (auto& [sessionId, records] : bySession) {
        // After what an earlier run kept there and this one has not stored yet.
        QList<QJsonObject> all = readKeptWrites(keptWritesFileOf(store_, sessionId));
        // Older records stay in front, because applyKeptWrites() hands them over in file order.
        all.append(records);
        if (!writeKeptWrites(store_, sessionId, all))
            qCWarning(lcLibraryWrites, "%d library writes dropped: the library stayed locked and the disk took "
                                       "none of them", int(records.size()));
    }
}

// Goes through the session folders in name order and queues each folder's records in file order.
// The records stay in the file until their write reports success.
void RecorderController::applyKeptWrites() {
    const QStringList names = QDir(store_.root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QPointer<RecorderController> self(this);
    for (const QString& name : names) {
        const QUuid sessionId = QUuid::fromString(name);
        // The name must be spelled exactly as uuidText() writes it. fromString() also accepts
        // other spellings, such as one in braces, but the path below is built from the id and
        // would then point to another folder.
        if (sessionId.isNull() || audiocapture::uuidText(sessionId) != name) continue;
        const QList<QJsonObject> records = readKeptWrites(keptWritesFileOf(store_, sessionId));
        if (records.isEmpty()) continue;
        // Must be in place before the first record is handled, because keptWriteStored() returns
        // without doing anything for a session it does not find here.
        keptWrites_[sessionId] = records;
        // Loops over the local list and not the one in keptWrites_, since keptWriteStored()
        // shrinks that one and finally erases it.
        for (const QJsonObject& record : records) {
            LibraryWrites::Write write = keptwrites::writeOf(record);
            // One this version cannot read is given up.
            if (!write) {
                keptWriteStored(sessionId, record);
                continue;
            }
            // One that fails for another reason than the lock (its meeting not yet in the
            // library) stays on disk for the next start.
            writeLibrary(
                std::move(write),
                [kind = record.value("kind").toString()](const QString& failure) {
                    qCWarning(lcLibraryWrites, "a kept library write (%s) waits for the next start: %s",
                              qPrintable(kind), qPrintable(failure));
                },
                [self, sessionId, record] {
                    // The controller may be gone by the time the write reports back; the record
                    // then stays in the file.
                    if (self) self->keptWriteStored(sessionId, record);
                },
                // Still in the file until it commits: a lock that outlasts this run drops nothing.
                QJsonObject());
        }
    }
}

// Reads the file and not keptWrites_, so the answer also holds before applyKeptWrites() has run
// and includes records kept since.
bool RecorderController::keepsResumeOf(const QUuid& sessionId, const QUuid& meetingId) const {
    const QList<QJsonObject> records = readKeptWrites(keptWritesFileOf(store_, sessionId));
    return std::any_of(records.begin(), records.end(), [&](const QJsonObject& record) {
        return record.value("kind").toString() == u"resumed" &&
               keptwrites::keptUuidOf(record.value("meetingId")) == meetingId;
    });
}

void RecorderController::keptWriteStored(const QUuid& sessionId, const QJsonObject& record) {
    const auto found = keptWrites_.find(sessionId);
    if (found == keptWrites_.end()) return;
    // Removes one equal record per call, so two identical records need two stored writes before
    // both are gone.
    found->second.removeOne(record);
    // Rewritten at once: a start killed later does not store it twice.
    writeKeptWrites(store_, sessionId, found->second);
    // Erased only after the rewrite, which still uses this list; an empty list makes it delete the
    // file.
    if (found->second.isEmpty()) keptWrites_.erase(found);
}

} // namespace app
