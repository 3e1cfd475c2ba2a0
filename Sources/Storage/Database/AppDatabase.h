#pragma once

#include "Sql/DatabaseWriter.h"
#include "Sql/Migrator.h"
#include "Storage/People/Contact.h"
#include "Storage/People/ContactScopes.h"
#include "Storage/Meetings/ContentRetention.h"
#include "Storage/Library/History.h"
#include "Storage/Library/Library.h"
#include "Storage/Reports/MeetingBriefing.h"
#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/Meetings/MeetingKind.h"
#include "Storage/Meetings/MeetingListItem.h"
#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/People/PeopleList.h"
#include "Storage/People/PersonHistory.h"
#include "Storage/Database/StorageError.h"
#include "Storage/Meetings/SummaryItems.h"
#include "Storage/People/TaskList.h"
#include "Storage/People/TaskRecords.h"
#include "Storage/Meetings/TranscriptRecords.h"
#include "Storage/Database/Usage.h"
#include "Storage/People/VoiceProfile.h"
#include "Support/Clock.h"

#include <QSet>
#include <optional>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace storage {

class SearchMap;
class LibraryRefused;
class SpeakerTalk;
struct SyncEntry;
struct SyncTable;
struct SyncLinkIndex;
using SyncTick = std::function<QString(const QString& recorded)>;
struct ListCaches;

// The single entry to the library database. Every operation is a synchronous, throwing call
// that runs exactly one read or one write transaction (a failed write leaves nothing behind);
// all of them may be called from any thread. Static builders that take an open
// sql::Connection run inside their caller's transaction.
class AppDatabase {
public:
    // Creates the folder (0700), creates the file 0600 when it is new, checks it before anything
    // is written (a schema version, migration, table or column this version does not know means a
    // newer version wrote it; SQLite's quick check, which reads every page, only when the file may
    // have changed since an orderly close marked it, see OrderlyClose.h; the open takes the mark
    // away), opens it as a pool (write-ahead logging,
    // foreign keys on every connection), runs the pending migrations and tightens the permissions
    // of the file and its "-wal", "-shm" and "-journal" companions to 0600, beside the file a
    // symbolic link points to. Throws support::Error (LibraryRefused for a library that fails the
    // check, untouched; sql::DatabaseError; FileError for the folder).
    static std::shared_ptr<AppDatabase> open(const QString& path);

    // As open(), for a start that shows its window and recorder first: a library that may have
    // changed since its last orderly close (a crash, a kill, another program) and needs no
    // migration is checked after this returns (every page, then the schema), through `runCheck`
    // (by default on a thread of this database, interrupted when it ends); until the check has
    // passed every write waits and fails as under another program's lock, and closing copies
    // nothing into the file. A library the check refuses is left as it is: every write fails,
    // refusal() says why and the pool reports the damage (sql::DatabasePool::onDamaged). A library
    // with migrations pending, or not yet in write-ahead logging, is checked before, as by open().
    using CheckRunner = std::function<void(std::function<void()> check)>;
    static std::shared_ptr<AppDatabase> openCheckingAfter(const QString& path, CheckRunner runCheck = {});
    // Whether writes still wait for that check.
    bool checkPending() const;
    // Why that check refused the library; nothing while it has not (or never ran).
    std::optional<LibraryRefused> refusal() const;

    // Opens an existing file for reading only, without migrating, creating or changing
    // anything; falls back to a single connection when a pool cannot be opened. Every write
    // fails. Throws when the file cannot be opened.
    static std::shared_ptr<AppDatabase> openReadOnly(const QString& path);

    // A new private in-memory database, migrated; each call gives an independent one.
    static std::shared_ptr<AppDatabase> inMemory();

    // <Application Support>/veskara/veskara.sqlite (the data folder is its folder).
    static QString defaultURL();

    // The 30 migrations of the library schema, in order.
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
    // The self contact's id, inside the caller's transaction.
    static std::optional<QUuid> selfContactId(sql::Connection& db);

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
    // The meeting's attachments, oldest `addedAt` first, equal times in insertion order, their names
    // without direction marks (support::shownFileName). One read.
    QList<Attachment> attachments(const QUuid& meetingId);
    // Deletes the attachment and returns it as it was, or nothing when no row had the id (then
    // nothing changes). The caller removes the stored file. One write.
    std::optional<Attachment> deleteAttachment(const QUuid& id);
    // ---- end meeting records ----

    // ---- Dictionary term records ----
    // Writes the term by its id in one write transaction: updates the stored row with the
    // record's columns, or inserts it when no row has that id; then, when the term has no scope,
    // clears the stored scope (the record's own columns leave an absent scope out), so that
    // moving a term to all meetings takes effect. When the term has aliases, the meetings of its
    // scope (every meeting without a scope, the trash included) are corrected in the same
    // transaction: segments (fillers removed too), tasks, decisions, titles and summaries; a
    // changed summary keeps its former text as a version and gets its mentions anew. After the
    // commit DictionaryNotifications::termSaved. Returns the meetings whose title or summary
    // changed, so that their mirrors can be rewritten. Throws sql::DatabaseError; nothing is
    // written and nothing announced then. (DictionaryStore.cpp)
    // `kept`: every text the correction replaces is recorded under termCause(term.id) (table
    // textRevision), so that revertCorrections() can take it back; for terms from outside.
    enum class FormerTexts { dropped, kept };
    QSet<QUuid> save(const DictionaryTerm& term, const support::Clock& clock = support::Clock::system(),
                     FormerTexts former = FormerTexts::dropped);
    // ---- end organisation records ----

    // ---- Dictionary terms and their retroactive correction (DictionaryStore.cpp) ----
    // Every term, by term under the tag collation. One read.
    QList<DictionaryTerm> dictionary();
    // Adds `wrong` to the term of that scope spelled `right` (case and diacritics ignored; new
    // when there is none) and saves it as save() does, even when nothing changed. A blank
    // `right` does nothing. Returns what save() returns.
    QSet<QUuid> addCorrection(const QString& wrong, const QString& right, const std::optional<QUuid>& scopeId,
                              const support::Clock& clock = support::Clock::system());
    // Deletes the term (no row: no error). One write; afterwards DictionaryNotifications::termDeleted.
    void deleteTerm(const QUuid& id);
    // The cause under which a kept correction of a term, or a re-filter for new filler words, is
    // recorded.
    static QString termCause(const QUuid& termId);
    static QString fillerCause(const QStringList& words);
    // The causes that have kept texts. One read.
    QStringList correctionCauses();
    // Takes back what the kept corrections of `cause` replaced: each text that still reads as the
    // correction left it gets its former text again (a text edited since stays as it is), then
    // the records go. Returns the meetings whose title or summary came back. One write.
    QSet<QUuid> revertCorrections(const QString& cause);
    // The vocabulary of a scope chain: the visible terms without unrelated people, scoped ones
    // first, then the names not yet listed (trimmed, case ignored), at most `limit`. One read.
    QStringList dictionaryTerms(const QList<QUuid>& chain, const QStringList& names, int limit);
    // The meetings a scope covers (an area: its own and its projects'; trash included); nothing
    // for no scope, meaning every meeting.
    static std::optional<QSet<QUuid>> meetingIds(const std::optional<QUuid>& inScope, sql::Connection& db);
    // ---- end dictionary terms ----

    // ---- Filler filter over the library (FillerStore.cpp) ----
    // Runs every stored segment (trash and echo included) through FillerFilter::apply without a
    // language and writes only the texts that change. One write. With `keptUnder`, each replaced
    // text is recorded under that cause (see revertCorrections).
    void refilterTranscripts(const std::optional<QString>& keptUnder = std::nullopt,
                             const support::Clock& clock = support::Clock::system());
    // The text of every segment, in the database's order. One read.
    QStringList allSegmentTexts();
    // ---- end filler filter ----

    // ---- Usage and cost ledger (Usage.cpp) ----
    using UsageFacts = storage::UsageFacts;
    // Inserts the record; an id that exists fails with the constraint error. One write. A record
    // whose cost is not UsageRecord::isPossibleCost is left out, here and in the list.
    void recordUsage(const UsageRecord& record);
    // Inserts the records in list order; the first failure leaves none of them. One write.
    void recordUsage(const QList<UsageRecord>& records);
    // Every record by date ascending, ties in insertion order. One read.
    QList<UsageRecord> usageRecords();
    bool hasUsageRecords();
    // Per ended meeting (trash included, in insertion order) what a cost estimate needs. One read;
    // once `stop` holds, the read ends and throws (asked during it).
    QList<UsageFacts> usageFacts(const std::function<bool()>& stop = {});
    // Delivers usageRecords() at once and again after every commit that changed `usageRecord`,
    // on `scheduler` (the observer's own thread: sql::Scheduler::on(context)); nothing dropped.
    // A read error ends the observation through `onError`. Destroy the handle to stop.
    std::unique_ptr<sql::Observation> observeUsage(std::function<void(const QList<UsageRecord>&)> onValue,
                                                   sql::Scheduler scheduler,
                                                   std::function<void(std::exception_ptr)> onError = {});
    // ---- end usage ----

    // ---- Content retention (ContentRetention.cpp) ----
    // Days are -1 (keep forever) or positive; any other value throws RetentionError before the
    // database is touched. `general` is the application's setting: nothing (or -1) keeps forever.
    // A stored scope rule that is neither (written by an older or foreign writer) keeps forever.
    // The stored days of the scope's rule (-1 included), or nothing without a rule. One read.
    std::optional<int> scopeRetentionDays(const QUuid& scopeId);
    // Stores the rule (update or insert); with `days` absent deletes it (no error without one).
    // One write.
    void setScopeRetention(std::optional<int> days, const QUuid& scopeId);
    // The meeting's effective days: the first rule along its chain (project, then area), else
    // `general` (also for a meeting that does not exist); nothing means keep forever. One read.
    std::optional<int> retentionDays(const QUuid& meetingId, std::optional<int> general);
    // How many finished meetings outside the trash would lose content at `now` if the scope
    // `scopeId` got the rule `days` (absent: the rule is removed, and what follows it in the
    // chain applies), or, with no scope, if the general setting became `general`. Writes
    // nothing. One read.
    int expiredContentCount(std::optional<int> general, const std::optional<QUuid>& scopeId,
                            std::optional<int> days, const QDateTime& now);
    // Purges every finished meeting outside the trash whose effective period has run out at
    // `now`; returns their ids in candidate order. One read, then one write per meeting, which
    // checks trash, status and period again, so a meeting changed meanwhile is left alone. On an
    // error the meetings purged before it stay purged.
    QList<QUuid> purgeExpiredContent(std::optional<int> general, const QDateTime& now);
    // Replaces the meeting's transcript by one note segment (provider "retention", naming
    // `days`) and removes its summary, summary edit time and summary versions; tasks, decisions,
    // notes, speakers and tracks stay. False, writing nothing, when the meeting does not exist
    // or has no content left. Does not test the meeting's age. One write.
    bool purgeContent(const QUuid& meetingId, int days, const QDateTime& now);
    // ---- end content retention ----

    // ---- Attachment upload bookkeeping (AttachmentSync.cpp) ----
    // Local attachments not yet uploaded (storedPath not empty, uploadedAt NULL), oldest addedAt
    // first. One read.
    QList<Attachment> attachmentsToUpload();
    // Sets uploadedAt to `at` and fills size only where it was NULL; an unknown id changes
    // nothing. One write.
    void markUploaded(const QUuid& attachmentId, qint64 size, const QDateTime& at);
    // Binds the upload marks to the sync space `space` names: when they were made for another
    // space, every attachment with a local file waits to be uploaded again. True then.
    bool bindBlobSpace(const QString& space);
    // Records where the file fetched from another device lies; an unknown id changes nothing.
    // One write.
    void setLocalCopy(const QUuid& attachmentId, const QString& path);
    // The attachment with that id, or nothing. One read.
    std::optional<Attachment> attachment(const QUuid& id);
    // ---- end attachment upload bookkeeping ----

    // ---- Library structure and organisation (Library.cpp) ----
    // Names are trimmed of white space and line breaks; a blank one throws
    // StorageError::emptyName before the database is touched. Ids without a row in renames,
    // deletes, removeTag and the pins change nothing and are no error.
    // The structure with meeting counts, built in one read.
    LibraryStructure libraryStructure();
    // Delivers libraryStructure() at once and again after every commit that changed one of the
    // tables it reads, dropping a value equal to the one delivered before; reads and delivers on
    // `scheduler`. A read error ends it through `onError`. Destroy the handle to stop.
    std::unique_ptr<sql::Observation>
    observeLibraryStructure(std::function<void(const LibraryStructure&)> onValue, sql::Scheduler scheduler,
                            std::function<void(std::exception_ptr)> onError = {});
    // A new area after the last one (highest sortIndex + 1, first 0), without colour. One write.
    Area createArea(const QString& name);
    // A new project last in its area; an area id without a row fails on the foreign key. One write.
    Project createProject(const QString& name, const QUuid& areaId);
    // The tag whose name equals `named` under the tag collation (case-insensitive, so "über"
    // finds "Über"), unchanged; else a new tag coloured tag count modulo tagPaletteSize. One write.
    Tag tag(const QString& named);
    // Set the name column only; renaming a tag to another tag's name fails on the unique index.
    // One write each.
    void renameArea(const QUuid& areaId, const QString& to);
    void renameProject(const QUuid& projectId, const QString& to);
    void renameTag(const QUuid& tagId, const QString& to);
    // Deleting an area deletes its projects; meetings lose the area or project but stay; contact
    // links go; tag links go with their tag. Scope rules keyed by the id stay. One write each.
    void deleteArea(const QUuid& id);
    void deleteProject(const QUuid& id);
    void deleteTag(const QUuid& id);
    // Puts the area before `before` (absent or unknown: last) and renumbers every area 0, 1, …
    // One write.
    void moveArea(const QUuid& id, const std::optional<QUuid>& before);
    // Files the project, and every meeting under it (trash included), in `toArea`, puts it before
    // `before` there (absent or unknown: last) and renumbers that area's projects 0, 1, …; the
    // former area keeps its indexes. One write: applied completely or not at all.
    void moveProject(const QUuid& id, const QUuid& toArea, const std::optional<QUuid>& before);
    // Removes the meeting's link to the tag; none is no error. One write.
    void removeTag(const QUuid& tagId, const QUuid& meetingId);
    // Pinning sets pinnedAt to now (renewed when pinned already); unpinning clears it. One write.
    void setPinnedOfMeeting(bool pinned, const QUuid& meetingId,
                            const support::Clock& clock = support::Clock::system());
    void setPinnedOfProject(bool pinned, const QUuid& projectId,
                            const support::Clock& clock = support::Clock::system());
    // The name trimmed of white space and line breaks; throws StorageError::emptyName when blank.
    static QString validName(const QString& name);
    // ---- end library structure ----

    // ---- History and full-text search (History.cpp) ----
    // Meetings in the trash are never listed, counted or found. Texts without search terms
    // (empty, blanks, punctuation) find nothing and read nothing.
    // Marks put around each matched term in a snippet (U+0001 before, U+0002 after).
    static inline const QString snippetMarkStart = QStringLiteral("\x01");
    static inline const QString snippetMarkEnd = QStringLiteral("\x02");
    // One page of the filtered meetings, newest start first (equal starts: last inserted
    // first), as list items. With a search text: the search in one read, then the page in
    // another.
    QList<MeetingListItem> history(const HistoryQuery& query, qint64 limit, qint64 offset);
    // How many meetings the filter keeps; same reads as history().
    qint64 historyCount(const HistoryQuery& query);
    // The months (in `calendar` and `timeZone`) that hold meetings, newest first. One read.
    QList<HistoryMonth> historyMonths(const QCalendar& calendar, const QTimeZone& timeZone);
    // Per found meeting one snippet of at most 14 tokens with marked terms, "…" where cut: from
    // the title, notes or summary when they match, else from the earliest matching segment
    // that is no echo. One read.
    QHash<QUuid, QString> searchSnippets(const QString& text);
    // The same snippets for the listed meetings alone (those the search finds); its cost follows
    // the list, not the number of matches. One read.
    QHash<QUuid, QString> searchSnippets(const QString& text, const QList<QUuid>& meetingIds);
    // Meetings whose title, notes and summary together hold every term as a word prefix, or
    // that have one segment (no echo) that does; each once, newest start first. One read.
    QList<QUuid> searchMeetings(const QString& text);
    // Meetings where any term of `anyOf` occurs as a whole word, at most `limit`, newest first.
    // One read.
    QList<QUuid> searchMeetings(const QStringList& anyOf, qint64 limit);
    // Makes ahead, in one read, what a process's first searches would make (the map of the
    // library, the statements), so that they take no longer than later ones. Writes go on
    // meanwhile; a search that comes while it runs waits for the map instead of making its own.
    void prepareSearches();
    // ---- end history and search ----

    // ---- Meeting kind (MeetingKind.cpp) ----
    // The meeting's stored kind, or nothing when it has none. One read.
    std::optional<MeetingKind> meetingKind(const QUuid& meetingId);
    // Detects the kind from the meeting's non-echo system-track speech and the calendar flags and
    // applies it like setMeetingKind(..., manual = false), even when it is unchanged; a kind the
    // user chose is returned instead and nothing is written. Returns the kind that now applies
    // (for a missing meeting the detected one, with nothing written). One read of the speech, then
    // one write whose manual check and update cannot be split by another write.
    MeetingKind detectMeetingKind(const QUuid& meetingId, bool calendarCallLink, bool calendarPlace);
    // Stores the kind and re-decides which microphone speaker is the user: on site and hybrid take
    // the self contact off every microphone speaker (and its "speaker" participant row when no
    // speaker of the meeting keeps it); online gives it to the unassigned microphone speaker with
    // most segments unless one has it already. Without a self contact only the kind is stored; a
    // missing meeting changes nothing. One write.
    void setMeetingKind(MeetingKind kind, const QUuid& meetingId, bool manual);
    // ---- end meeting kind ----

    // ---- Meeting document and meeting list (MeetingDocument.cpp) ----
    // The meeting with everything a view shows of it, or nothing when no meeting has the id; a
    // meeting in the trash is built all the same. Rows that point at missing rows are skipped.
    // One read.
    std::optional<MeetingDocument> meetingDocument(const QUuid& id);
    // Every meeting not in the trash, latest start first, as list items. One read.
    QList<MeetingListItem> meetingList();
    // Delivers meetingDocument(id) at once and again after every commit that changed a table the
    // build read (any contact counts), leaving out a value equal to the one before; nothing while
    // and once the meeting does not exist. Reads and delivers on the thread of `context` (the main
    // thread for views); nothing is delivered once it is destroyed. A read error ends the
    // observation through `onError`. Destroy the handle to stop.
    std::unique_ptr<sql::Observation>
    observeMeetingDocument(const QUuid& id, QObject* context,
                           std::function<void(const std::optional<MeetingDocument>&)> onValue,
                           std::function<void(std::exception_ptr)> onError = {});
    // The same for meetingList().
    std::unique_ptr<sql::Observation>
    observeMeetingList(QObject* context, std::function<void(const QList<MeetingListItem>&)> onValue,
                       std::function<void(std::exception_ptr)> onError = {});
    // The same, read and delivered as `scheduler` says (a background scheduler reads the list on a
    // worker thread).
    std::unique_ptr<sql::Observation>
    observeMeetingList(sql::Scheduler scheduler, std::function<void(const QList<MeetingListItem>&)> onValue,
                       std::function<void(std::exception_ptr)> onError = {});
    // The start of meetingList(): its first `rows` items and every pinned meeting, in its order,
    // with the count of the meetings not in the trash and of those among them that started at or
    // after `since`. Reads index entries and rows for the items and the meetings since then,
    // whatever the library's size, so a window can show its first screen before the whole list
    // is read. One read.
    struct MeetingListHead {
        QList<MeetingListItem> items;
        // The items are the whole list (it has fewer than `rows` meetings).
        bool whole = false;
        qint64 listed = 0;
        QDateTime since;
        qint64 listedSince = 0;
        bool operator==(const MeetingListHead&) const = default;
    };
    MeetingListHead meetingListHead(int rows, const QDateTime& since);
    static MeetingListHead meetingListHead(sql::Connection& db, int rows, const QDateTime& since);
    // The builders, inside the caller's transaction (a fixed number of queries whatever the size).
    static std::optional<MeetingDocument> document(const QUuid& id, sql::Connection& db);
    // With `caches`, rows stored as at the last read reuse the records decoded then.
    static QList<MeetingListItem> meetingList(sql::Connection& db, ListCaches* caches = nullptr);
    // One item per given meeting, in the given order: project name, area name (the meeting's area,
    // else its project's), tags by name, and the contacts of its participant rows and speakers.
    // Reads project, area, meetingTag, tag, participant and speaker. Without `markSpeakers`
    // hasSpeakers stays false and that read of speaker is left out. Throws the database error.
    static QList<MeetingListItem> listItems(const QList<Meeting>& meetings, sql::Connection& db,
                                            bool markSpeakers = true);
    // ---- end meeting document ----

    // ---- Speaker fallback names (FallbackName.cpp) ----
    // The name of a speaker without a contact. The mark of a label that is a whole decimal 1..26
    // (optional sign, ASCII digits) is the letter A..Z, of any other label the label itself. On
    // the track "mic": "Ich" for the empty label, else "Im Raum <mark>"; on any other track
    // "Gegenseite", else "Sprecher <mark>". `localized` looks the text up in the "storage"
    // translations (the German text is the key). Pure; any thread.
    static QString fallbackName(const QString& trackKind, const QString& label, bool localized);
    // ---- end speaker fallback names ----

    // ---- Speakers, contacts and templates (Speakers.cpp) ----
    // A speaker with what the speaker views show of it.
    struct SpeakerSummary {
        Speaker speaker{};
        std::optional<Contact> contact{}; // absent without a contact or when its row is missing
        qint64 segmentCount = 0;          // non-echo segments, at least 1
        QString displayName{};
        bool operator==(const SpeakerSummary&) const = default;
    };
    // Sets the meeting's summary detail level; a missing meeting changes nothing. One write.
    void setSummaryDetail(const QString& detail, const QUuid& meetingId);
    // Records when the user confirmed the speakers; a missing meeting changes nothing. One write.
    void confirmSpeakers(const QUuid& meetingId, const QDateTime& at);
    // Marks the speaker as an unknown person: its contact goes (with the contact's "speaker"
    // participant row when no other speaker of the meeting has it). A missing speaker changes
    // nothing. One write.
    void markSpeakerUnknown(const QUuid& speakerId);
    // Whether the meeting has a microphone speaker with a label (a voice found in the room).
    // One read.
    bool hasRoomSpeakers(const QUuid& meetingId);
    // The provider of some batch segment of the meeting, or nothing. One read.
    std::optional<QString> batchProvider(const QUuid& meetingId);
    // Links the speaker to `contactId` (nothing unlinks) and clears its unknown mark. A speaker of
    // the same meeting and track that has the contact already absorbs its segments and the speaker
    // goes. The contact gets a "speaker" participant row (a manual one becomes "speaker"); the old
    // contact loses its "speaker" row when no speaker of the meeting keeps it. A missing speaker
    // changes nothing; a contact id without its row fails the write. One write.
    void assignSpeaker(const QUuid& speakerId, const std::optional<QUuid>& contactId);
    // The meeting's speakers that have non-echo segments, most segments first, then "system"
    // before "mic" and by label. One read.
    QList<SpeakerSummary> speakers(const QUuid& meetingId);
    // How many of speakers(meetingId) have neither a contact nor the unknown mark. One read.
    qint64 unassignedSpeakerCount(const QUuid& meetingId);
    // Contacts whose name or an alias contains the query, folded case- and diacritic-insensitively
    // (blank query: all); the self contact first, then by name in code-point order. One read.
    QList<Contact> searchContacts(const QString& query);
    // Inserts the contact and re-derives the notes tasks of every meeting not in the trash whose
    // notes hold an "@", so mentions of the new person resolve. A contact with the same
    // systemContactId is returned instead and nothing is written. One write.
    Contact createContact(const Contact& contact);
    // Inserts the template only when there is no template at all. One write.
    void ensureTemplate(const Template& summaryTemplate);
    // Every template by name in code-point order. One read.
    QList<Template> templates();
    // Updates the template's row (every column) or inserts it. One write.
    void save(const Template& summaryTemplate);
    // Deletes the template (an unknown id deletes nothing); meetings that used it keep no
    // template. Throws StorageError::lastTemplate, changing nothing, while fewer than two
    // templates exist. One write.
    void deleteTemplate(const QUuid& id);
    // ---- end speakers ----

    // ---- Meeting lifecycle (MeetingRepository.cpp) ----
    // Refusal of a merge whose two ids name the same meeting; thrown before anything is read.
    class MergeError : public support::Error {
    public:
        QString description() const override;
    };
    // Inserts the meeting and its tracks as given and the microphone speaker (track "mic", empty
    // label), linked to the self contact when `micIsSelf` and one exists. Without `micIsSelf` the
    // meeting's kind is stored as onSite, not manual. An existing id or two tracks of one kind fail
    // and nothing is created. One write.
    void startMeeting(const Meeting& meeting, const QList<AudioTrackRecord>& tracks, bool micIsSelf);
    // The speaker of the meeting's track with that label (on "mic" always the empty label), found
    // unchanged or created: unassigned, except a new "mic" speaker with `assumeSelf` gets the self
    // contact when one exists. Lookup and insert share one write.
    Speaker speaker(const QUuid& meetingId, const QString& trackKind, const QString& label, bool assumeSelf);
    // Inserts the segment with its text corrected by the meeting's dictionary terms (fillers
    // removed). One write; the terms are read anew every time.
    void insert(const Segment& segment);
    // Marks the segments as echoes; unknown ids are ignored. Empty: no transaction. One write.
    void markEcho(const QList<QUuid>& segmentIds);
    // What a recording heard in one moment: inserts the segments as insert(segment) does (each
    // meeting's terms read once) and then marks the echoes as markEcho does. All or nothing; one
    // write, none when both lists are empty.
    void insert(const QList<Segment>& segments, const QList<QUuid>& echoIds);
    // Stores the notes and rewrites their mentions and the tasks taken from them; an id without
    // a row changes nothing. One write.
    void updateNotes(const QString& notes, const QUuid& meetingId);
    // The latest ended meeting outside the trash when it ended at most `within` seconds before
    // `now` (or after it); otherwise nothing, even if an earlier one would qualify. One read.
    std::optional<Meeting> meetingEnded(double within, const QDateTime& now);
    // Moves everything of meeting `meetingId` into `into` (segments shifted by the difference of
    // the starts, speakers relabelled with "·2", links, tasks, decisions, versions, usage rows and
    // segment exclusions), keeps its summary as a version of the target, joins the notes, extends
    // the end, fills an empty title, clears speakersConfirmedAt, rewrites notes mentions and notes
    // tasks, then deletes it. Returns its former mirrorPath; nothing (and no change) when either
    // meeting does not exist. Equal ids throw MergeError. All or nothing; one write. A relabelled
    // speaker that clashes with one of the target (a second merge into it) fails the whole merge.
    std::optional<QString> merge(const QUuid& meetingId, const QUuid& into,
                                 const support::Clock& clock = support::Clock::system());
    // The four updates below change nothing for an id without a row, and report nothing. One
    // write each.
    // A generated title sets titleGenerated; a manual one clears it unless it equals the stored
    // title.
    void updateTitle(const QString& title, const QUuid& meetingId, bool generated);
    // Where the Markdown mirror wrote the meeting's file; absent clears it.
    void setMirrorPath(const std::optional<QString>& path, const QUuid& meetingId);
    // Back to recording: endedAt and speakersConfirmedAt cleared.
    void resumeMeeting(const QUuid& id);
    // When the audio-retention purge removed the meeting's audio files.
    void markAudioDeleted(const QUuid& meetingId, const QDateTime& at);
    // Stores end and status (nothing at all for a missing meeting) and upserts the tracks by
    // kind; tracks not listed stay. One write.
    void endMeeting(const QUuid& id, const QDateTime& endedAt, Meeting::Status status,
                    const QList<AudioTrackRecord>& tracks);
    // One read by primary key.
    std::optional<Meeting> meeting(const QUuid& id);
    // Which of `among` the library holds (in the trash too), and which of them still record: one
    // read for the recorder's look at the sessions on disk at the start.
    struct MeetingIds {
        QSet<QUuid> all;
        QSet<QUuid> recording;
    };
    MeetingIds meetingIds(const QList<QUuid>& among);
    // ---- end meeting lifecycle ----

    // ---- Track transcript replacement (TrackReplacement.cpp) ----
    // One labelled turn of a speaker-separated transcription; times from the meeting start.
    struct SpeakerTurn {
        QString speaker;
        qint64 startMs = 0;
        qint64 endMs = 0;
        QString text; // before dictionary correction
        std::optional<QString> language;
        bool operator==(const SpeakerTurn&) const = default;
    };
    // Swaps the transcript of one track for `turns` (source batch, text corrected with fillers
    // removed; turns left without a letter or number are dropped). Gap markers always stay.
    // Whole track (`fromMs` absent): all speakers of the track are replaced, one per label, each
    // carrying the contact of the old speaker with that label; on the "mic" track of a meeting
    // whose microphone is the user's, the label with most turns gets the self contact unless a
    // label carries it already; every carried contact is written as a "speaker" participant.
    // Tail (`fromMs` set): only segments from `fromMs` on are replaced; speakers still heard
    // before stay as they are, new labels are renumbered past theirs and get no contact; no
    // participants. One write: on any error the track keeps its old transcript.
    void replaceMeetingTrack(const QUuid& meetingId, const QString& provider, const QList<SpeakerTurn>& turns,
                             const QString& trackKind, std::optional<qint64> fromMs);
    // ---- end track transcript replacement ----

    // ---- Mentions, notes tasks and dictionary scope (MentionScanner.cpp, NotesTasks.cpp,
    //      DictionaryScope.cpp) ----
    // Builders inside the caller's transaction; they throw the database's errors.
    // Replaces the meeting's mention rows of `target` by the mentions of all contacts in `text`
    // (ranges in UTF-16 units of `text`); other targets and meetings are untouched.
    static void replaceMentions(const QUuid& meetingId, Mention::Target target, const QString& text,
                                sql::Connection& db);
    // The same with the contacts already read, for many meetings in one transaction.
    static void replaceMentions(const QUuid& meetingId, Mention::Target target, const QString& text,
                                const QList<Contact>& contacts, sql::Connection& db);
    // Replaces the meeting's notes tasks by the tasks scanned from `notes` (due dates relative to
    // the meeting's start); a task ticked before stays ticked while its text (up to case and
    // diacritics) and assignee stay. Other sources are untouched. A missing meeting: no change.
    static void syncNotesTasks(const QUuid& meetingId, const QString& notes, sql::Connection& db);
    // The meeting's scope chain: its project, then its own area or else its project's area;
    // empty for no id or a missing meeting.
    static QList<QUuid> chain(const std::optional<QUuid>& meetingId, sql::Connection& db);
    // The dictionary terms that apply to the meeting (DictionaryScope::visible over its chain),
    // ordered by term under the tag collation; without a meeting the unscoped terms.
    static QList<DictionaryTerm> dictionary(const std::optional<QUuid>& forMeeting, sql::Connection& db);
    // The dictionary scope chain of a filing: the project, then the area (without one, the project's
    // area as stored); missing ones left out. One read.
    QList<QUuid> dictionaryChain(const std::optional<QUuid>& projectId, const std::optional<QUuid>& areaId);
    // The same for a stored meeting's project and area; empty for a missing meeting. One read.
    QList<QUuid> dictionaryChain(const QUuid& meetingId);
    // dictionary(forMeeting, db) in one read.
    QList<DictionaryTerm> dictionary(const std::optional<QUuid>& forMeeting);
    // The `term` of each term that applies to the meeting, in order, without the unscoped names
    // of people unrelated to it (PersonTerms::filter over the meeting's chain). One read.
    QStringList dictionaryTerms(const std::optional<QUuid>& meetingId);
    // A known misrecognition: `wrong` is an alias of the term written `right`.
    struct DictionaryPair {
        QString wrong;
        QString right;
        bool operator==(const DictionaryPair&) const = default;
    };
    // For each term that applies to the meeting, in order, one pair per alias in stored order;
    // nothing trimmed or left out. One read.
    QList<DictionaryPair> dictionaryCorrections(const std::optional<QUuid>& meetingId);
    // ---- end mentions, notes tasks and dictionary scope ----

    // ---- Summary items and name resolution (SummaryItems.cpp) ----
    // Pure; never fail; any thread. Names and texts are compared folded: spaces and tabs trimmed
    // at both ends, case and diacritics folded without a locale.
    // The contact a person name of a summary means, or nothing. "@" and "*" are ignored; an empty
    // name and "offen" mean nobody; "ich" means the first self contact of the groups, nothing
    // else. Otherwise group by group (the meeting's people first): the first contact whose name or
    // alias equals the name, else the one contact whose name's first word does (several: none of
    // this group).
    static std::optional<QUuid> resolve(const QString& name, const QList<QList<Contact>>& among);
    // The folded text's runs of letters and digits (marks belong to their letter) that are longer
    // than three user-perceived characters.
    static QSet<QString> significantWords(const QString& text);
    // Shared words over the size of the smaller set, 0 when either is empty: a short task wholly
    // inside a longer one scores 1.
    static double overlap(const QSet<QString>& a, const QSet<QString>& b);
    // ---- end summary items and name resolution ----

    // ---- Person history (PersonHistory.cpp) ----
    // The contact's history, or nothing when no contact has the id. One read.
    std::optional<PersonHistory> personHistory(const QUuid& contactId);
    // Delivers personHistory(contactId) at once and again after every commit that changed a
    // table the last read touched, dropping a value equal to the one before (two absent values
    // are equal); a deleted contact gives an absent value and the observation goes on. Reads and
    // delivers on `scheduler`. A read error ends it through `onError`. Destroy the handle to stop.
    std::unique_ptr<sql::Observation>
    observePersonHistory(const QUuid& contactId,
                         std::function<void(const std::optional<PersonHistory>&)> onValue,
                         sql::Scheduler scheduler, std::function<void(std::exception_ptr)> onError = {});
    // The builder of both, inside the caller's transaction: the contact, its meetings outside
    // the trash (participant, assigned speaker, mention or assigned task), their tasks assigned
    // to the person and all their decisions. No further query runs for an unknown contact.
    static std::optional<PersonHistory> personHistory(const QUuid& contactId, sql::Connection& db);
    // ---- end person history ----

    // ---- Task list (TaskList.cpp) ----
    // Every task of a meeting outside the trash with its meeting and assignee: open tasks first
    // (earliest due date first, none last, then older meeting first), then done tasks (newer
    // meeting first); ties in storage order. One read.
    QList<TaskListItem> allTasks();
    // Delivers allTasks() at once and again after every commit that changed `meeting`, `contact`
    // or `actionItem`, dropping a list equal to the one before. Reads and delivers on
    // `scheduler`. A read error ends it through `onError`. Destroy the handle to stop.
    std::unique_ptr<sql::Observation> observeTasks(std::function<void(const QList<TaskListItem>&)> onValue,
                                                   sql::Scheduler scheduler,
                                                   std::function<void(std::exception_ptr)> onError = {});
    // Sets only the task's done flag; an unknown id changes nothing and is no error. One write.
    void setTaskDone(const QUuid& id, bool done);
    // The meeting's tasks (any source, also in the trash) and decisions, in storage order.
    // One read each.
    QList<ActionItem> tasks(const QUuid& meetingId);
    QList<Decision> decisions(const QUuid& meetingId);
    // The builder of allTasks() and observeTasks() in three reads, inside the caller's
    // transaction; the only place the list and its order are made. With `caches`, rows stored
    // as at the last read reuse the records decoded then.
    static QList<TaskListItem> tasks(sql::Connection& db, ListCaches* caches = nullptr);
    // ---- end task list ----

    // ---- Contact scopes and people list (ContactScopes.cpp, PeopleList.cpp) ----
    // The areas and projects the person is linked to directly; empty for an id without links or
    // without a row. One read.
    ContactScopes scopes(const QUuid& contactId);
    // Links the person to the project or area (an existing link stays, no error) or unlinks it
    // (a missing link is no error). A contact, project or area without its row fails on the
    // foreign key and nothing is written. One write.
    void setContactInProject(const QUuid& contactId, const QUuid& inProject, bool member);
    void setContactInArea(const QUuid& contactId, const QUuid& inArea, bool member);
    // The people of a project, or of an area (linked to the area or to one of its projects), each
    // once, by name under NOCASE (ASCII letters folded only). One read.
    QList<Contact> people(const QUuid& inScope);
    // Every contact (the self contact too) with its counts: non-self first, then latest meeting
    // first (none last), then by name in code-point order of the NFC form; ties in rowid order.
    // One read.
    QList<PersonListItem> peopleList();
    // Delivers peopleList() at once and again after every commit that changed a table it reads,
    // dropping a list equal to the one before; reads and delivers on `scheduler`. A read error
    // ends it through `onError`. Destroy the handle to stop.
    std::unique_ptr<sql::Observation> observePeople(std::function<void(const QList<PersonListItem>&)> onValue,
                                                    sql::Scheduler scheduler,
                                                    std::function<void(std::exception_ptr)> onError = {});
    // The people list, inside the caller's transaction.
    static QList<PersonListItem> people(sql::Connection& db);
    // The person's meetings: participant, speaker, mention or task assignee, minus the trash. Does
    // not check that the contact exists. Inside the caller's transaction.
    static QSet<QUuid> meetingIDs(const QUuid& contactId, sql::Connection& db);
    // ---- end contact scopes and people list ----

    // ---- Summary items store (SummaryItemsStore.cpp) ----
    // Replaces the meeting's summary tasks and all its decisions by `items`, names resolved among
    // nameCandidates(meetingId). A summary task extracted again keeps its done mark (same folded
    // text and assignee). A task is left out when it repeats a notes or manual task (same key,
    // same assignee and due day, or same assignee and words overlapping at least 0.6), a
    // dismissed task (same assignee and people named, overlap at least 0.6) or a task before it
    // (same assignee, overlap at least 0.6).
    // Decisions are stored as given. One write; on error nothing changes.
    void replaceSummaryItems(const SummaryItems& items, const QUuid& meetingId);
    // The same inside the caller's write transaction; throws the database's errors.
    static void replaceSummaryItems(const SummaryItems& items, const QUuid& meetingId, sql::Connection& db);
    // The two candidate groups of name resolution, in rowid order: the meeting's people
    // (participants and assigned speakers), then every other contact.
    static QList<QList<Contact>> nameCandidates(const QUuid& meetingId, sql::Connection& db);
    // ---- end summary items store ----

    // ---- Meeting briefing (MeetingBriefing.cpp) ----
    // The briefing for a meeting with these invitees; nothing when no invitee is a known person.
    // Meetings count up to and including `now`; a negative `lastMeetings` counts as 0.
    std::optional<MeetingBriefing> briefing(const QList<MeetingBriefing::Invitee>& invitees, int lastMeetings,
                                            const QDateTime& now);
    // ---- end meeting briefing ----

    // ---- Meeting repository: list items, summary filing, attachments and invitees, markers,
    //      resume window, scope templates, segment exclusion, speaker reminder, transcript edits ----
    // Summary and filing (SummaryFiling.cpp). One write each; a failure leaves nothing behind.
    // Stores a newly written summary: the text it replaces (when there is one and it differs)
    // becomes a version (createdAt from `clock`, wasEdited from summaryEditedAt), the meeting takes
    // the text and `templateId` (absent clears the link) and loses its edit mark, the summary's
    // mentions are rewritten and, with `items`, its summary tasks and decisions. Throws
    // StorageError::meetingNotFound, writing nothing, when no meeting has the id.
    void saveSummary(const QString& markdown, const std::optional<QUuid>& templateId, const QUuid& meetingId,
                     const std::optional<SummaryItems>& items,
                     const support::Clock& clock = support::Clock::system());
    // A summary the AI wrote, stored whole in one write: what saveSummary stores (with the items),
    // the detail level and, when `title` is given and the stored title was generated or is blank
    // (trimmed of white space and line breaks), that title marked generated; a title the user
    // typed stays. Any failure stores none of it. Throws StorageError::meetingNotFound, writing
    // nothing, when no meeting has the id.
    void saveGeneratedSummary(const QString& markdown, const std::optional<QUuid>& templateId,
                              const QUuid& meetingId, const SummaryItems& items, const QString& detail,
                              const std::optional<QString>& title,
                              const support::Clock& clock = support::Clock::system());
    // Files the meeting under the project and its area as it is now; absent unfiles it. A project
    // id without its row fails on the foreign key. A missing meeting changes nothing.
    void assignToProject(const QUuid& meetingId, const std::optional<QUuid>& toProject);
    // Files the meeting directly in the area (no project); an id without its area row fails on the
    // foreign key. A missing meeting changes nothing.
    void assignToArea(const QUuid& meetingId, const QUuid& toArea);
    // Update every column of the row with the record's id, or insert it. No name checks: the
    // table's constraints decide (a duplicate tag name fails).
    void save(const Area& area);
    void save(const Project& project);
    void save(const Tag& tag);

    // Gap and resume markers (MeetingMarkers.cpp): transcript lines of provider "gap", one write
    // each; a missing meeting fails on the foreign key.
    // A gap of `lengthMs` on the track from `atMs`, its length in whole seconds (halves away from
    // zero, at least 1) in the text. One that begins where the track's last gap line ends
    // (within 2 ms) lengthens that line instead.
    void insertGap(const QUuid& meetingId, const QString& trackKind, qint64 atMs, qint64 lengthMs);
    // A zero-length line on the "system" track with the local time (in `timeZone`) of `at`.
    void insertResumeMarker(const QUuid& meetingId, qint64 atMs, const QDateTime& at,
                            const QTimeZone& timeZone);

    // Scope templates and scope lookups (ScopeTemplate.cpp). One transaction each.
    // The preset template of the area or project, or nothing. One read.
    std::optional<QUuid> scopeTemplateId(const QUuid& scopeId);
    // Sets the scope's preset, or with no template removes it (none is no error). A template id
    // without its row fails on the foreign key. One write.
    void setScopeTemplate(const std::optional<QUuid>& templateId, const QUuid& scopeId);
    // The template a summary of the meeting uses: its own, else the first preset along its chain
    // (project, then area); nothing for a missing meeting. One read.
    std::optional<QUuid> templateId(const QUuid& forMeeting);
    // The meetings outside the trash where the person is a participant or an assigned speaker,
    // newest start first, each once. One read.
    QList<QUuid> meetingIdsWithContact(const QUuid& contactId);
    // The meetings filed in the scope: its own meetings and, for an area, those of its projects;
    // the trash included. One read.
    QSet<QUuid> meetingIdsInScope(const QUuid& scopeId);
    // An area's name, or "<area> › <project>" for a project (its name alone when the area row is
    // missing); nothing for an id that names neither. One read.
    std::optional<QString> scopeTitle(const QUuid& scopeId);
    // The builder of meetingIdsInScope, inside the caller's transaction: nothing (no restriction)
    // without an id.
    static std::optional<QSet<QUuid>> meetingIdsInScope(const std::optional<QUuid>& scopeId,
                                                        sql::Connection& db);

    // Segment exclusion (SegmentExclusion.cpp): segments the user hid are marked echo and
    // remembered per meeting, so they can be counted and restored together.
    // Hides the meeting's listed segments that are not echo yet; other ids are ignored. One write;
    // none for an empty list.
    void excludeSegments(const QList<QUuid>& segmentIds, const QUuid& meetingId);
    // Hides every segment of the speaker that is not echo yet and marks the speaker unknown (its
    // contact and that contact's "speaker" participant row go as with markSpeakerUnknown). One
    // write: both happen or neither. A missing speaker changes nothing.
    void excludeSpeaker(const QUuid& speakerId);
    // How many of the meeting's segments the user hid and are still hidden. One read.
    qint64 excludedSegmentCount(const QUuid& meetingId);
    // Shows the meeting's hidden segments again and forgets them; echo marks the user did not set
    // stay. One write.
    void includeExcludedSegments(const QUuid& meetingId);
    // markSpeakerUnknown inside the caller's write transaction.
    static void markSpeakerUnknown(const QUuid& speakerId, sql::Connection& db);

    // Transcript edits (TranscriptEdits.cpp). Unknown ids change nothing and are no error.
    // Stores the text trimmed of white space and line breaks; a blank text is ignored without
    // touching the database. One write.
    void editSegmentText(const QUuid& segmentId, const QString& to);
    // Gives the segment to the speaker when that speaker belongs to the segment's meeting (either
    // track); otherwise nothing changes. One write.
    void moveSegment(const QUuid& segmentId, const QUuid& toSpeaker);
    // ---- end meeting repository second share ----

    // ---- Due dates, tasks from notes, task lines in summaries, task editing and undo ----
    //      (DueDateParser.cpp, NotesTasks.cpp, TaskLines.cpp, TaskEditing.cpp)
    // syncNotesTasks with the user's time zone for the due dates given (the overload without it
    // takes the system's). Inside the caller's write transaction.
    static void syncNotesTasks(const QUuid& meetingId, const QString& notes, sql::Connection& db,
                               const QTimeZone& zone);
    // Re-derives the notes tasks of every meeting outside the trash whose notes are not empty
    // (a meeting with empty notes keeps the notes tasks it has). One write: all meetings or none.
    void resyncNotesTasks(const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The start-up back-fill of notes tasks: re-derives, as resyncNotesTasks does, only the
    // meetings outside the trash with notes whose notes, start, time zone or (for notes with "@")
    // contacts changed since the back-fill last derived them, or that it never derived. One read
    // finds them; the writes go a few meetings at a time (each meeting whole). `stop` is asked
    // during the read and before each write, so a stop or a killed process leaves the rest for the
    // next run. Returns how many meetings were derived.
    int backfillNotesTasks(const std::function<bool()>& stop = {},
                           const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The task whose line is sought in a summary.
    struct TaskTarget {
        QString text;
        std::optional<QUuid> assignee;
        bool operator==(const TaskTarget&) const = default;
    };
    // `from` without the task lines (lines under a heading that names "aufgabe", "action item" or
    // "to-do", neither blank nor indented) that some target matches: same assignee (as TaskMatch
    // reads the line with `contacts`), same people named, significant words overlapping at least
    // 0.8. Then an empty first task section is dropped. Lines are split at "\n" only and the
    // remaining ones come back byte for byte. No targets: `from` unchanged. Pure; never fails.
    static QString removeTaskLines(const QList<TaskTarget>& matching, const QString& from,
                                   const QList<Contact>& contacts);
    // The lines without the first task section when it holds nothing but blank and "---" lines:
    // the head loses its trailing blank and "---" lines, and "", "---", "" stand between head and
    // the next heading when both are left. Later task sections are never dropped. Pure.
    static QStringList droppingEmptyTaskSection(const QStringList& lines);
    // The meeting's dismissed tasks in table order. One read.
    QList<DismissedTask> dismissedTasks(const QUuid& meetingId);
    // `text` without the lines of the meeting's dismissed tasks (contacts by name); unchanged, and
    // no contacts read, when it has none. Two separate reads.
    QString withoutDismissedTasks(const QString& text, const QUuid& meetingId);

    // A manual, open task with the text trimmed of white space and line breaks; a blank text
    // throws StorageError::emptyName before the database is touched. Returns the row as inserted.
    // One write.
    ActionItem addTask(const QUuid& meetingId, const QString& text,
                       const std::optional<QUuid>& assigneeContactId,
                       const std::optional<QDateTime>& dueDate);
    // Writes every column of the task as given. A summary task whose text (exactly), assignee or
    // due date differs from its stored row becomes a manual task; ticking it keeps it a summary
    // task. No row with the id: StorageError::recordNotFound and nothing changes. One write.
    void updateTask(ActionItem task);
    // Writes only the columns in which `edited` differs from `original` (text, assignee, due date,
    // done), so that a change another writer made to any other column since `original` was read
    // stays. A stored summary task whose text, assignee or due date this changes becomes a manual
    // task. Nothing differs: nothing is written. No row with the id: StorageError::recordNotFound
    // and nothing changes. One write.
    void editTask(const ActionItem& original, const ActionItem& edited);
    // Deletes the task and returns what restoreTask needs; nothing when no task has the id. A
    // summary or manual task is recorded as dismissed (at `clock`'s now) and its line leaves the
    // meeting's summary (mentions rewritten, no version, edit mark untouched); the old summary is
    // returned only when that changed it. A notes task touches nothing else. One write.
    std::optional<DeletedTask> deleteTask(const QUuid& id,
                                          const support::Clock& clock = support::Clock::system());
    // Takes a deletion back: the task row again (an existing row with its id stays as it is), its
    // assignee's dismissed rows of that meeting and text removed, and the old summary back when
    // the current summary is exactly the one the deletion left (so a summary written since
    // stays). Restore several deletions last-deleted first. One write.
    void restoreTask(const DeletedTask& deleted);
    // The meeting's tasks, open before done, earlier due date first (none last), ties in storage
    // order: at once and after every commit that changed `actionItem`, dropping a list equal to
    // the one before. Reads and delivers on `scheduler`; a read error ends it through `onError`.
    std::unique_ptr<sql::Observation> observeTasks(const QUuid& meetingId,
                                                   std::function<void(const QList<ActionItem>&)> onValue,
                                                   sql::Scheduler scheduler,
                                                   std::function<void(std::exception_ptr)> onError = {});
    // The meeting's tasks in that order, inside the caller's transaction.
    static QList<ActionItem> orderedTasks(const QUuid& meetingId, sql::Connection& db);
    // Meetings outside the trash with a summary (also an empty one) but neither summary tasks nor
    // decisions, in storage order, leaving out those whose summary was scanned in that form (text,
    // start, time zone) already (markSummaryScanned). One read; only the meetings due are kept.
    QList<Meeting> summariesWithoutTasks(const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Replaces the meeting's summary items by `items` (as replaceSummaryItems) and notes that its
    // summary in this form has been scanned, so that summariesWithoutTasks leaves it out until the
    // summary, the start or the zone changes. One write; nothing when the stored summary is no
    // longer the one `meeting` holds.
    void replaceScannedSummaryItems(const SummaryItems& items, const Meeting& meeting, const QTimeZone& zone);
    // ---- end task editing ----

    // ---- Summary versions, trash, manual participants and colours, voice profiles, person terms ----
    // Summary versions (SummaryVersions.cpp).
    // Stores the user's edited text as the meeting's summary, marked edited at clock.now(). The
    // replaced text, when there was one and it differs, becomes a version (wasEdited: whether it
    // had been edited). The summary mentions are rewritten and, with `items`, the summary tasks and
    // decisions replaced; without, they stay even when their lines are gone. An id without a
    // meeting throws StorageError::meetingNotFound and writes nothing. One write.
    void editSummary(const QString& markdown, const QUuid& meetingId, const std::optional<SummaryItems>& items,
                     const support::Clock& clock = support::Clock::system());
    // Inside the caller's write: the meeting's current summary, when it differs from `markdown`,
    // becomes a version with its edited mark. A missing meeting throws StorageError::meetingNotFound.
    static void keepReplacedSummary(const QString& markdown, const QUuid& meetingId, const QDateTime& now,
                                    sql::Connection& db);
    // The meeting's earlier summary texts, newest first (equal times in no fixed order). One read.
    QList<SummaryVersion> summaryVersions(const QUuid& meetingId);

    // Trash (Trash.cpp). A meeting is in the trash while deletedAt is set; nothing else changes
    // until its final deletion, which takes all its rows with it (files are the caller's).
    static constexpr int trashRetentionDays = 30;
    // Sets deletedAt (again: the 30 days restart); an unknown id changes nothing. One write.
    void moveToTrash(const QUuid& meetingId, const QDateTime& at);
    // Clears deletedAt; an unknown id changes nothing. One write.
    void restoreFromTrash(const QUuid& meetingId);
    // The meetings in the trash, deleted last first. One read.
    QList<Meeting> trashedMeetings();
    // Delivers trashedMeetings() at once and again after every commit that changed `meeting`,
    // dropping a list equal to the one before; reads and delivers on `scheduler`. A read error
    // ends it through `onError`. Destroy the handle to stop.
    std::unique_ptr<sql::Observation> observeTrash(std::function<void(const QList<Meeting>&)> onValue,
                                                   sql::Scheduler scheduler,
                                                   std::function<void(std::exception_ptr)> onError = {});
    // Deletes for good every meeting in the trash (`everything`) or those deleted more than
    // trashRetentionDays * 86 400 s before `now` (exactly that long: kept), and returns them as
    // they were, so the caller can remove their files. All or nothing; one write.
    QList<Meeting> purgeTrash(bool everything, const QDateTime& now);
    // Deletes the meeting for good, in the trash or not, and returns it as it was; nothing for an
    // unknown id. One write.
    std::optional<Meeting> deletePermanently(const QUuid& meetingId);

    // Colours (ManualParticipants.cpp; the manual participants are addParticipant and
    // removeParticipant above). Indexes are stored unchecked; an unknown id changes nothing.
    // One write each.
    void setColorOfTag(const QUuid& tagId, qint64 colorIndex);
    // Absent clears the area's own colour.
    void setColorOfArea(const QUuid& areaId, std::optional<qint64> colorIndex);

    // Voice profiles (VoiceProfileStore.cpp).
    // Every profile, in the database's order. One read.
    QList<VoiceProfile> voiceProfiles();
    // The person's profile, or nothing. One read.
    std::optional<VoiceProfile> voiceProfile(const QUuid& contactId);
    // Creates the person's profile from `vector` (meetings 1, consentAt as given) or, when one of
    // VoicePrint::model exists, merges `vector` into it (meetings + 1, consentAt kept); a profile of
    // another model is replaced whole. updatedAt is `now`. A contact id without its row writes
    // nothing and is no error. One write.
    void learnVoice(const QUuid& contactId, const QList<float>& vector, const QDateTime& consentAt,
                    const QDateTime& now);
    // Deletes the person's profile; none is no error. One write.
    void deleteVoiceProfile(const QUuid& contactId);
    // Deletes every profile. One write.
    void deleteAllVoiceProfiles();
    // Where the person's voice was heard: a speaker on the "system" track with a non-echo segment.
    struct VoiceSample {
        QUuid meetingId;
        QUuid speakerId;
        QDateTime startedAt; // of the meeting
        bool operator==(const VoiceSample&) const = default;
    };
    // The person's voice samples in meetings outside the trash, newest meeting first, at most
    // `limit`. One read.
    QList<VoiceSample> voiceSamples(const QUuid& contactId, qint64 limit);
    // When a speaker talked; milliseconds from the meeting start.
    struct SpeakerSpan {
        QUuid speakerId;
        qint64 startMs = 0;
        qint64 endMs = 0;
        bool operator==(const SpeakerSpan&) const = default;
    };
    // The non-echo segments with a speaker of one track ("mic" or "system") by start (equal
    // starts in no fixed order). One read.
    QList<SpeakerSpan> speakerTurns(const QUuid& meetingId, const QString& trackKind);
    // Person terms: see PersonTerms.h.
    // ---- end summary versions and people ----

    // ---- Markdown mirror, export and reports ----
    // (MeetingConsent.cpp, MeetingDiagnostics.cpp; include Storage/MeetingConsent.h and
    // Storage/MeetingDiagnostics.h for the records.) A meeting id without its meeting row makes
    // the writes do nothing, without error.
    // The meeting's consent note, or nothing. One read.
    std::optional<struct MeetingConsent> consent(const QUuid& meetingId);
    // Stores the note (update by key, else insert); a note without agreedAt keeps the stored
    // agreement. One write.
    void noteConsent(const struct MeetingConsent& consent);
    // Sets agreedAt when the meeting has a note that has none yet; the first agreement wins.
    // One write.
    void noteAgreement(const QUuid& meetingId, const QDateTime& at);
    // The meeting's diagnostics row, or nothing. One read; fails on a stored source text that
    // names no case.
    std::optional<struct MeetingDiagnostics> diagnostics(const QUuid& meetingId);
    // Reads the row (or starts from the defaults), lets `change` edit it and saves it, all in one
    // write, so concurrent increments add up. `change` runs inside the transaction: quick, no
    // database access.
    void updateDiagnostics(const QUuid& meetingId, const std::function<void(struct MeetingDiagnostics&)>& change);
    // The row, inside the caller's transaction.
    static std::optional<struct MeetingDiagnostics> diagnostics(const QUuid& meetingId, sql::Connection& db);
    // ---- end markdown mirror ----

    // ---- Library sync binding (Sync/SyncDatabase.cpp; see Sync/SyncShadow.h) ----
    // The changes of one synchronised table that wait to be sent. One write.
    // With `space`, the table's sent marks are bound to that space first (SyncShadow::bindSpace),
    // in the same write.
    std::map<QString, struct SyncEntry> syncPending(const struct SyncTable& table, const SyncTick& tick,
                                                    const std::optional<QString>& space = std::nullopt);
    // Clears the pending marks of those rows. One write.
    void syncMarkSent(const QString& collection, const QStringList& uuids);
    // The row with the stamps the shadow knows, or nothing. One read.
    std::optional<struct SyncEntry> syncLocal(const struct SyncTable& table, const QString& uuid);
    // A link row through `index` (SyncShadow::localLink). One read.
    std::optional<struct SyncEntry> syncLocalLink(const struct SyncTable& table, const QString& uuid,
                                                  SyncLinkIndex& index);
    // Writes a merged entry (see SyncShadow::apply). One write.
    bool syncApply(const struct SyncTable& table, const QString& uuid, const struct SyncEntry& entry, bool isDeleted,
                   const SyncTick& tick);
    // The greatest stamp the shadow holds: the sync clock starts above it. One read.
    std::optional<QString> syncHighestStamp();
    // Calls `handler` on the writer's thread after every commit that changed one of the
    // synchronised tables, never for others (the shadow itself is not observed). The calls
    // stop when the returned token is released.
    std::shared_ptr<void> observeSyncedChanges(std::function<void()> handler);
    // Gives the own contact the account-wide id and every reference to it the same. Nothing
    // without an own contact or when it has that id already; the shadow is not touched. One
    // write; throws when a statement or the deferred foreign-key check fails.
    void adoptSelfContactId(const QUuid& id);
    static void adoptSelfContactId(const QUuid& id, sql::Connection& db);
    // Appends the losing notes (trimmed) after a separator unless the notes hold them already;
    // a blank text or a missing meeting changes nothing. One write.
    void appendLosingNotes(const QString& text, const QUuid& meetingId);
    static void appendLosingNotes(const QString& text, const QUuid& meetingId, sql::Connection& db);
    // Stores a non-empty losing summary as one more version of the meeting's summary (not edited,
    // created now). A missing meeting fails on the foreign key. One write.
    void keepLosingSummary(const QString& markdown, const QUuid& meetingId,
                           const support::Clock& clock = support::Clock::system());
    static void keepLosingSummary(const QString& markdown, const QUuid& meetingId, const QDateTime& now,
                                  sql::Connection& db);
    // ---- end sync binding ----

    sql::DatabaseWriter& writer() const { return *writer_; }
    const std::shared_ptr<sql::DatabaseWriter>& sharedWriter() const { return writer_; }

    explicit AppDatabase(std::shared_ptr<sql::DatabaseWriter> writer);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // How often the searches' map of the library was built from the tables, caught up along the
    // journal of this database's writes, and given the echoes (for tests).
    struct SearchMapCounts {
        int built = 0;
        int caughtUp = 0;
        int echoesRead = 0;
    };
    SearchMapCounts searchMapCounts() const;

private:
    std::shared_ptr<sql::DatabaseWriter> writer_;
    std::shared_ptr<SearchMap> searchMap_; // told of the writer's writes
    std::shared_ptr<SpeakerTalk> speakerTalk_; // folds the talk of changed segments before each commit
    std::shared_ptr<ListCaches> listCaches_;
    struct LaterCheck;
    std::shared_ptr<LaterCheck> laterCheck_; // the check openCheckingAfter() left for later
};

// A library that open() leaves as it is: it fails SQLite's check, or a newer version of the
// application wrote it, whose tables this version could misread and would overwrite.
class LibraryRefused : public support::Error {
public:
    enum class Reason { damaged, newer };
    LibraryRefused(Reason reason, QString detail) : reason_(reason), detail_(std::move(detail)) {}
    Reason reason() const { return reason_; }
    QString description() const override;
    // What the check found, for logs.
    const char* what() const noexcept override;

private:
    Reason reason_;
    QString detail_;
    mutable std::string whatCache_;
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
