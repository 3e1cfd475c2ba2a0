#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/TextBounds.h"

namespace storage {

void AppDatabase::upsert(sql::Connection& db, const AudioTrackRecord& track) {
    sql::upsert(db, track);
}

void AppDatabase::upsert(sql::Connection& db, const Participant& participant) {
    sql::upsert(db, participant);
}

void AppDatabase::addTag(const QUuid& tagId, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        // The conflict target leaves foreign-key and NOT NULL failures to be thrown.
        db.execute(QStringLiteral("INSERT INTO meetingTag (meetingId, tagId) VALUES (?, ?) "
                                  "ON CONFLICT (meetingId, tagId) DO NOTHING"),
                   sql::args(meetingId, tagId));
    });
}

void AppDatabase::setTags(const QList<QUuid>& tagIds, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("DELETE FROM meetingTag WHERE meetingId = ?"), sql::args(meetingId));
        for (const QUuid& tagId : tagIds)
            sql::insert(db, MeetingTag{.meetingId = meetingId, .tagId = tagId});
    });
}

void AppDatabase::addParticipant(const QUuid& contactId, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("INSERT INTO participant (meetingId, contactId, source) VALUES (?, ?, ?) "
                                  "ON CONFLICT (meetingId, contactId) DO NOTHING"),
                   sql::args(meetingId, contactId, Participant::Source::manual));
    });
}

void AppDatabase::removeParticipant(const QUuid& contactId, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        db.execute(
            QStringLiteral("DELETE FROM participant WHERE meetingId = ? AND contactId = ? AND source = ?"),
            sql::args(meetingId, contactId, Participant::Source::manual));
    });
}

void AppDatabase::setInvitees(const QList<Invitee>& invitees, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("DELETE FROM invitee WHERE meetingId = ?"), sql::args(meetingId));
        for (const Invitee& invitee : invitees)
            sql::insert(db, invitee);
    });
}

QList<Invitee> AppDatabase::invitees(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) {
        // rowid keeps equal names in the order of the list they were set from.
        return sql::fetchAll<Invitee>(
            db, QStringLiteral("SELECT * FROM invitee WHERE meetingId = ? ORDER BY name, rowid"),
            sql::args(meetingId));
    });
}

void AppDatabase::save(const Attachment& entered) {
    // The name is what the meeting shows: a direction mark in it would show another type
    // ("Notiz<RLO>txt.pdf" reads "Notizfdp.txt"); the copy keeps its own path. Whatever reader made
    // the text, SQLite's text functions would end it at a NUL.
    Attachment attachment = entered;
    attachment.fileName = support::shownFileName(attachment.fileName);
    if (attachment.text) attachment.text = support::longText(*attachment.text, attachment.text->size());
    writer().write([&](sql::Connection& db) { sql::save(db, attachment); });
}

QList<Attachment> AppDatabase::attachments(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) {
        QList<Attachment> found = sql::fetchAll<Attachment>(
            db, QStringLiteral("SELECT * FROM attachment WHERE meetingId = ? ORDER BY addedAt, rowid"),
            sql::args(meetingId));
        // Names another device sent are shown as safely as the ones saved here.
        for (Attachment& attachment : found)
            attachment.fileName = support::shownFileName(attachment.fileName);
        return found;
    });
}

std::optional<Attachment> AppDatabase::deleteAttachment(const QUuid& id) {
    return writer().write([&](sql::Connection& db) {
        const std::optional<Attachment> attachment = sql::fetchOne<Attachment>(
            db, QStringLiteral("SELECT * FROM attachment WHERE id = ?"), sql::args(id));
        if (attachment) sql::deleteRecord(db, *attachment);
        return attachment;
    });
}

} // namespace storage
