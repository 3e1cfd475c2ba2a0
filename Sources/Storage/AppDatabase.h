#pragma once

#include "Sql/DatabaseWriter.h"
#include "Sql/Migrator.h"
#include "Storage/Contact.h"
#include "Storage/MeetingRecords.h"
#include "Storage/StorageError.h"
#include "Storage/TaskRecords.h"
#include "Storage/Usage.h"
#include "Support/Clock.h"

#include <QString>
#include <memory>

namespace storage {

// The single entry to the library database. Every operation is a synchronous, throwing call
// that runs exactly one read or one write transaction (a failed write leaves nothing behind);
// all of them may be called from any thread. Static builders that take an open
// sql::Connection run inside their caller's transaction.
class AppDatabase {
public:
    // Creates the folder (0700), creates the file 0600 when it is new, opens it as a pool
    // (write-ahead logging, foreign keys on every connection), runs the pending migrations and
    // tightens the permissions of the file and its "-wal"/"-shm" companions to 0600.
    // Throws support::Error (sql::DatabaseError, or FileError for the folder).
    static std::shared_ptr<AppDatabase> open(const QString& path);

    // Opens an existing file for reading only, without migrating, creating or changing
    // anything; falls back to a single connection when a pool cannot be opened. Every write
    // fails. Throws when the file cannot be opened.
    static std::shared_ptr<AppDatabase> openReadOnly(const QString& path);

    // A new private in-memory database, migrated; each call gives an independent one.
    static std::shared_ptr<AppDatabase> inMemory();

    // <Application Support>/veskara/veskara.sqlite (the data folder is its folder).
    static QString defaultURL();

    // The 29 migrations of the library schema, in order.
    static const sql::Migrator& migrator();

    // The configuration every connection to the library needs (collation, functions).
    static sql::Configuration configuration(bool readOnly = false);

    // ---- Self contact, contacts and settings (ContactStore.cpp) ----
    // The self contact (the one contact with isSelf), or nothing. One read.
    std::optional<Contact> selfContact();
    // Creates the self contact (new id, createdAt from `clock`) or renames it, and returns it as
    // stored. The name is trimmed; a blank one throws StorageError::emptyName before the database
    // is touched. One write.
    Contact saveSelfContact(const QString& name, const support::Clock& clock = support::Clock::system());
    // Updates the row with the contact's id (every column) or inserts it; the name is stored as
    // given. A second self contact fails on the unique index. One write.
    void save(const Contact& contact);
    // Deletes the row with the contact's id; false when there was none. Deleting the self contact
    // throws the schema's "self contact cannot be deleted". One write.
    bool deleteContact(const Contact& contact);
    // Every contact by name in byte order (case-sensitive), ties in insertion order. One read.
    QList<Contact> allContacts();
    // When the user acknowledged the recording-consent notice (whole seconds, UTC); nothing when
    // never, or when the stored value is not an ISO 8601 date and time. One read.
    std::optional<QDateTime> consentAcknowledgedAt();
    // Stores `at` (cut to the whole second) as the acknowledgement. One write.
    void acknowledgeConsent(const QDateTime& at);
    // Consent acknowledged and a self contact exists. Two separate reads; the self contact is
    // not read without an acknowledgement.
    bool isOnboardingComplete();
    // ---- end contacts ----

    // ---- Meeting and transcript records (MeetingRecordStore.cpp) ----
    // Record writes with the conflict rules of the meeting tables, inside the caller's write
    // transaction; every other constraint failure (foreign key, NOT NULL) is thrown.
    // Inserts the track, or overwrites every column of the row with its meeting and kind, in
    // place (no delete, same rowid).
    static void upsert(sql::Connection& db, const AudioTrackRecord& track);
    // Inserts the participant, or overwrites the source of the row with its meeting and contact
    // (how a "manual" row becomes "speaker"). Updated in place like the track.
    static void upsert(sql::Connection& db, const Participant& participant);

    // Files the meeting under the tag; a link that exists already stays and is no error. One write.
    void addTag(const QUuid& tagId, const QUuid& meetingId);
    // Replaces the meeting's tags with `tagIds`, inserted in order. A tag listed twice, or an id
    // without its row, fails the write and the old tags remain. One write.
    void setTags(const QList<QUuid>& tagIds, const QUuid& meetingId);
    // Adds the person by hand (source "manual"); a person who is a participant already keeps the
    // row and its source, without error. One write.
    void addParticipant(const QUuid& contactId, const QUuid& meetingId);
    // Removes the person only when added by hand; a "speaker" row stays. One write.
    void removeParticipant(const QUuid& contactId, const QUuid& meetingId);
    // Deletes the meeting's invitees and inserts `invitees` in order, each with its own meetingId.
    // A failing insert restores the old list. One write.
    void setInvitees(const QList<Invitee>& invitees, const QUuid& meetingId);
    // The meeting's invitees by name in byte order, equal names in the order they were set.
    // One read.
    QList<Invitee> invitees(const QUuid& meetingId);
    // Updates every column of the row with the attachment's id, or inserts it. One write.
    void save(const Attachment& attachment);
    // The meeting's attachments, oldest `addedAt` first, equal times in insertion order. One read.
    QList<Attachment> attachments(const QUuid& meetingId);
    // Deletes the attachment and returns it as it was, or nothing when no row had the id (then
    // nothing changes). The caller removes the stored file. One write.
    std::optional<Attachment> deleteAttachment(const QUuid& id);
    // ---- end meeting records ----

    // ---- Organisation, task, summary and dictionary records (OrganisationStore.cpp) ----
    // Writes the term by its id in one write transaction: updates the stored row with the
    // record's columns, or inserts it when no row has that id; then, when the term has no scope,
    // clears the stored scope (the record's own columns leave an absent scope out), so that
    // moving a term to all meetings takes effect. Throws sql::DatabaseError; nothing is written
    // then.
    void save(const DictionaryTerm& term);
    // ---- end organisation records ----

    // ---- Usage and cost ledger (Usage.cpp) ----
    using UsageFacts = storage::UsageFacts;
    // Inserts the record; an id that exists fails with the constraint error. One write.
    void recordUsage(const UsageRecord& record);
    // Inserts the records in list order; the first failure leaves none of them. One write.
    void recordUsage(const QList<UsageRecord>& records);
    // Every record by date ascending, ties in insertion order. One read.
    QList<UsageRecord> usageRecords();
    bool hasUsageRecords();
    // Per ended meeting (trash included, in insertion order) what a cost estimate needs. One read.
    QList<UsageFacts> usageFacts();
    // Delivers usageRecords() at once and again after every commit that changed `usageRecord`,
    // on `scheduler` (the observer's own thread: sql::Scheduler::on(context)); nothing dropped.
    // A read error ends the observation through `onError`. Destroy the handle to stop.
    std::unique_ptr<sql::Observation> observeUsage(std::function<void(const QList<UsageRecord>&)> onValue,
                                                   sql::Scheduler scheduler,
                                                   std::function<void(std::exception_ptr)> onError = {});
    // ---- end usage ----

    sql::DatabaseWriter& writer() const { return *writer_; }
    const std::shared_ptr<sql::DatabaseWriter>& sharedWriter() const { return writer_; }

    explicit AppDatabase(std::shared_ptr<sql::DatabaseWriter> writer) : writer_(std::move(writer)) {}

private:
    std::shared_ptr<sql::DatabaseWriter> writer_;
};

// A file-system failure while preparing the data folder.
class FileError : public support::Error {
public:
    FileError(QString path, int errorNumber) : path_(std::move(path)), errno_(errorNumber) {}
    QString description() const override;
    const QString& path() const { return path_; }
    int errorNumber() const { return errno_; }

private:
    QString path_;
    int errno_;
};

} // namespace storage
