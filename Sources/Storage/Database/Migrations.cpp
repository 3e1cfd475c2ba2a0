#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/LibraryCollation.h"
#include "Storage/Database/MigrationFixes.h"

// The library schema as the 29 named migrations every library file passes through, in order.
// Each migration runs once, in its own transaction (see sql::Migrator); the SQL is written out
// table by table so that a reader sees the stored schema as SQLite keeps it.

namespace storage {

namespace {

void run(sql::Connection& c, const char* sql) {
    c.executeScript(QString::fromUtf8(sql));
}

// v1_contacts ---------------------------------------------------------------------------------

const char* const contactTable = R"sql(
CREATE TABLE "contact" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "name" TEXT NOT NULL,
    "aliases" TEXT NOT NULL DEFAULT '[]',
    "email" TEXT,
    "company" TEXT,
    "role" TEXT,
    "isSelf" BOOLEAN NOT NULL DEFAULT 0,
    "createdAt" DATETIME NOT NULL
);
)sql";

// Kept as this exact text: it is part of every library file written so far.
const char* const selfContactRules =
    "CREATE UNIQUE INDEX contact_single_self ON contact(isSelf) WHERE isSelf = 1;\n"
    "CREATE TRIGGER contact_self_not_deletable BEFORE DELETE ON contact\n"
    "WHEN OLD.isSelf = 1\n"
    "BEGIN SELECT RAISE(ABORT, 'self contact cannot be deleted'); END;";

// v2_settings ---------------------------------------------------------------------------------

const char* const settingTable = R"sql(
CREATE TABLE "setting" (
    "key" TEXT PRIMARY KEY NOT NULL,
    "value" TEXT NOT NULL
);
)sql";

// v3_meetings ---------------------------------------------------------------------------------

const char* const areaTable = R"sql(
CREATE TABLE "area" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "name" TEXT NOT NULL,
    "sortIndex" INTEGER NOT NULL DEFAULT 0
);
)sql";

const char* const projectTable = R"sql(
CREATE TABLE "project" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "areaId" TEXT NOT NULL REFERENCES "area"("id") ON DELETE CASCADE,
    "name" TEXT NOT NULL,
    "sortIndex" INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX "index_project_on_areaId" ON "project"("areaId");
)sql";

// The collation name is spliced in from LibraryCollation, which every connection registers.
QString tagTable() {
    return QStringLiteral(R"sql(
CREATE TABLE "tag" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "name" TEXT NOT NULL UNIQUE COLLATE %1,
    "colorIndex" INTEGER NOT NULL DEFAULT 0
);
)sql")
        .arg(QString::fromLatin1(LibraryCollation::name));
}

const char* const templateTable = R"sql(
CREATE TABLE "template" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "name" TEXT NOT NULL,
    "purpose" TEXT NOT NULL,
    "sections" TEXT NOT NULL
);
)sql";

const char* const meetingTable = R"sql(
CREATE TABLE "meeting" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "title" TEXT NOT NULL DEFAULT '',
    "startedAt" DATETIME NOT NULL,
    "endedAt" DATETIME,
    "status" TEXT NOT NULL,
    "projectId" TEXT REFERENCES "project"("id") ON DELETE SET NULL,
    "notes" TEXT NOT NULL DEFAULT '',
    "summaryMarkdown" TEXT,
    "templateId" TEXT REFERENCES "template"("id") ON DELETE SET NULL,
    "languages" TEXT NOT NULL DEFAULT '[]',
    "liveProvider" TEXT,
    "mirrorPath" TEXT
);
CREATE INDEX "meeting_on_startedAt" ON "meeting"("startedAt");
CREATE INDEX "index_meeting_on_projectId" ON "meeting"("projectId");
CREATE INDEX "index_meeting_on_templateId" ON "meeting"("templateId");
)sql";

const char* const meetingTagTable = R"sql(
CREATE TABLE "meetingTag" (
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "tagId" TEXT NOT NULL REFERENCES "tag"("id") ON DELETE CASCADE,
    PRIMARY KEY ("meetingId", "tagId")
);
CREATE INDEX "index_meetingTag_on_meetingId" ON "meetingTag"("meetingId");
CREATE INDEX "index_meetingTag_on_tagId" ON "meetingTag"("tagId");
)sql";

const char* const audioTrackTable = R"sql(
CREATE TABLE "audioTrack" (
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "kind" TEXT NOT NULL,
    "filePath" TEXT NOT NULL,
    "durationMs" INTEGER,
    "startOffsetMs" INTEGER,
    PRIMARY KEY ("meetingId", "kind")
);
CREATE INDEX "index_audioTrack_on_meetingId" ON "audioTrack"("meetingId");
)sql";

const char* const speakerTable = R"sql(
CREATE TABLE "speaker" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "trackKind" TEXT NOT NULL,
    "label" TEXT NOT NULL,
    "contactId" TEXT REFERENCES "contact"("id") ON DELETE SET NULL,
    UNIQUE ("meetingId", "trackKind", "label")
);
CREATE INDEX "index_speaker_on_meetingId" ON "speaker"("meetingId");
CREATE INDEX "index_speaker_on_contactId" ON "speaker"("contactId");
)sql";

const char* const segmentTable = R"sql(
CREATE TABLE "segment" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "trackKind" TEXT NOT NULL,
    "speakerId" TEXT REFERENCES "speaker"("id") ON DELETE SET NULL,
    "startMs" INTEGER NOT NULL,
    "endMs" INTEGER NOT NULL,
    "text" TEXT NOT NULL,
    "source" TEXT NOT NULL,
    "provider" TEXT,
    "language" TEXT,
    "isEcho" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "index_segment_on_meetingId" ON "segment"("meetingId");
CREATE INDEX "index_segment_on_speakerId" ON "segment"("speakerId");
)sql";

const char* const segmentTimeIndex = R"sql(
CREATE INDEX "segment_on_meeting_time" ON "segment"("meetingId", "startMs");
)sql";

const char* const participantTable = R"sql(
CREATE TABLE "participant" (
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "contactId" TEXT NOT NULL REFERENCES "contact"("id") ON DELETE CASCADE,
    "source" TEXT NOT NULL,
    PRIMARY KEY ("meetingId", "contactId")
);
CREATE INDEX "index_participant_on_meetingId" ON "participant"("meetingId");
CREATE INDEX "index_participant_on_contactId" ON "participant"("contactId");
)sql";

const char* const mentionTable = R"sql(
CREATE TABLE "mention" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "contactId" TEXT NOT NULL REFERENCES "contact"("id") ON DELETE CASCADE,
    "target" TEXT NOT NULL,
    "segmentId" TEXT REFERENCES "segment"("id") ON DELETE CASCADE,
    "rangeStart" INTEGER NOT NULL,
    "rangeLength" INTEGER NOT NULL
);
CREATE INDEX "index_mention_on_meetingId" ON "mention"("meetingId");
CREATE INDEX "index_mention_on_contactId" ON "mention"("contactId");
CREATE INDEX "index_mention_on_segmentId" ON "mention"("segmentId");
)sql";

const char* const actionItemTable = R"sql(
CREATE TABLE "actionItem" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "assigneeContactId" TEXT REFERENCES "contact"("id") ON DELETE SET NULL,
    "text" TEXT NOT NULL,
    "dueDate" DATETIME,
    "done" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "index_actionItem_on_meetingId" ON "actionItem"("meetingId");
CREATE INDEX "actionItem_on_assigneeContactId" ON "actionItem"("assigneeContactId");
)sql";

const char* const decisionTable = R"sql(
CREATE TABLE "decision" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "contactId" TEXT REFERENCES "contact"("id") ON DELETE SET NULL,
    "text" TEXT NOT NULL
);
CREATE INDEX "index_decision_on_meetingId" ON "decision"("meetingId");
CREATE INDEX "index_decision_on_contactId" ON "decision"("contactId");
)sql";

const char* const dictionaryTermTable = R"sql(
CREATE TABLE "dictionaryTerm" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "term" TEXT NOT NULL,
    "aliases" TEXT NOT NULL DEFAULT '[]'
);
)sql";

// External-content FTS5 tables: the content stays in the content table, and three triggers keep
// the index in step with it. The rebuild indexes rows the content table already holds.
const char* const meetingSearch = R"sql(
CREATE VIRTUAL TABLE "meetingSearch" USING fts5(
    title, notes, summaryMarkdown,
    tokenize='unicode61', content='meeting', content_rowid='rowid'
);
CREATE TRIGGER "__meetingSearch_ai" AFTER INSERT ON "meeting" BEGIN
    INSERT INTO "meetingSearch"("rowid", "title", "notes", "summaryMarkdown")
    VALUES (new."rowid", new."title", new."notes", new."summaryMarkdown");
END;
CREATE TRIGGER "__meetingSearch_ad" AFTER DELETE ON "meeting" BEGIN
    INSERT INTO "meetingSearch"("meetingSearch", "rowid", "title", "notes", "summaryMarkdown")
    VALUES ('delete', old."rowid", old."title", old."notes", old."summaryMarkdown");
END;
CREATE TRIGGER "__meetingSearch_au" AFTER UPDATE ON "meeting" BEGIN
    INSERT INTO "meetingSearch"("meetingSearch", "rowid", "title", "notes", "summaryMarkdown")
    VALUES ('delete', old."rowid", old."title", old."notes", old."summaryMarkdown");
    INSERT INTO "meetingSearch"("rowid", "title", "notes", "summaryMarkdown")
    VALUES (new."rowid", new."title", new."notes", new."summaryMarkdown");
END;
INSERT INTO "meetingSearch"("meetingSearch") VALUES ('rebuild');
)sql";

const char* const segmentSearch = R"sql(
CREATE VIRTUAL TABLE "segmentSearch" USING fts5(
    text,
    tokenize='unicode61', content='segment', content_rowid='rowid'
);
CREATE TRIGGER "__segmentSearch_ai" AFTER INSERT ON "segment" BEGIN
    INSERT INTO "segmentSearch"("rowid", "text") VALUES (new."rowid", new."text");
END;
CREATE TRIGGER "__segmentSearch_ad" AFTER DELETE ON "segment" BEGIN
    INSERT INTO "segmentSearch"("segmentSearch", "rowid", "text") VALUES ('delete', old."rowid", old."text");
END;
CREATE TRIGGER "__segmentSearch_au" AFTER UPDATE ON "segment" BEGIN
    INSERT INTO "segmentSearch"("segmentSearch", "rowid", "text") VALUES ('delete', old."rowid", old."text");
    INSERT INTO "segmentSearch"("rowid", "text") VALUES (new."rowid", new."text");
END;
INSERT INTO "segmentSearch"("segmentSearch") VALUES ('rebuild');
)sql";

// v5_organize ---------------------------------------------------------------------------------

const char* const summaryVersionTable = R"sql(
CREATE TABLE "summaryVersion" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "markdown" TEXT NOT NULL,
    "createdAt" DATETIME NOT NULL,
    "wasEdited" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "index_summaryVersion_on_meetingId" ON "summaryVersion"("meetingId");
)sql";

// v14_usage -----------------------------------------------------------------------------------

// `meetingId` is no reference: a usage row outlives its meeting.
const char* const usageRecordTable = R"sql(
CREATE TABLE "usageRecord" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "date" DATETIME NOT NULL,
    "provider" TEXT NOT NULL,
    "kind" TEXT NOT NULL,
    "quantity" DOUBLE NOT NULL,
    "costUSD" DOUBLE NOT NULL,
    "meetingId" TEXT,
    "estimated" BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX "usageRecord_on_date" ON "usageRecord"("date");
)sql";

// v16_attachments -----------------------------------------------------------------------------

const char* const firstAttachmentTable = R"sql(
CREATE TABLE "attachment" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "fileName" TEXT NOT NULL,
    "storedPath" TEXT NOT NULL,
    "addedAt" DATETIME NOT NULL,
    "text" TEXT
);
CREATE INDEX "index_attachment_on_meetingId" ON "attachment"("meetingId");
)sql";

// v17_invitees to v26_contactScope ------------------------------------------------------------

const char* const inviteeTable = R"sql(
CREATE TABLE "invitee" (
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "name" TEXT NOT NULL,
    "email" TEXT
);
CREATE INDEX "index_invitee_on_meetingId" ON "invitee"("meetingId");
)sql";

const char* const dismissedTaskTable = R"sql(
CREATE TABLE "dismissedTask" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "assigneeContactId" TEXT,
    "text" TEXT NOT NULL,
    "dismissedAt" DATETIME NOT NULL
);
CREATE INDEX "index_dismissedTask_on_meetingId" ON "dismissedTask"("meetingId");
)sql";

const char* const syncShadowTable = R"sql(
CREATE TABLE "syncShadow" (
    "collection" TEXT NOT NULL,
    "uuid" TEXT NOT NULL,
    "field" TEXT NOT NULL,
    "hash" TEXT NOT NULL,
    "stamp" TEXT NOT NULL,
    "pending" BOOLEAN NOT NULL DEFAULT 0,
    PRIMARY KEY ("collection", "uuid", "field")
);
CREATE INDEX "syncShadow_pending" ON "syncShadow"("collection", "pending");
)sql";

// Which sync space (and key epoch) the shadow's sent marks of each collection belong to.
const char* const syncSpaceTable = R"sql(
CREATE TABLE "syncSpace" (
    "collection" TEXT PRIMARY KEY NOT NULL,
    "space" TEXT NOT NULL
);
)sql";

const char* const meetingDiagnosticsTable = R"sql(
CREATE TABLE "meetingDiagnostics" (
    "meetingId" BLOB PRIMARY KEY NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "startSource" TEXT,
    "endSource" TEXT,
    "detectedAt" DATETIME,
    "liveGapCount" INTEGER NOT NULL DEFAULT 0,
    "liveGapMs" INTEGER NOT NULL DEFAULT 0,
    "liveDropped" BOOLEAN NOT NULL DEFAULT 0,
    "separationProvider" TEXT,
    "separationHint" TEXT,
    "separationStartedAt" DATETIME,
    "separationEndedAt" DATETIME,
    "separationFailed" BOOLEAN NOT NULL DEFAULT 0
);
)sql";

const char* const meetingConsentTable = R"sql(
CREATE TABLE "meetingConsent" (
    "meetingId" BLOB PRIMARY KEY NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "notedAt" DATETIME NOT NULL,
    "channel" TEXT NOT NULL,
    "text" TEXT NOT NULL
);
)sql";

const char* const voiceProfileTable = R"sql(
CREATE TABLE "voiceProfile" (
    "contactId" BLOB PRIMARY KEY NOT NULL REFERENCES "contact"("id") ON DELETE CASCADE,
    "embedding" BLOB NOT NULL,
    "meetings" INTEGER NOT NULL DEFAULT 1,
    "model" TEXT NOT NULL,
    "consentAt" DATETIME NOT NULL,
    "updatedAt" DATETIME NOT NULL
);
)sql";

// `scopeId` is an area or a project, so it cannot reference either.
const char* const scopeTemplateTable = R"sql(
CREATE TABLE "scopeTemplate" (
    "scopeId" BLOB PRIMARY KEY NOT NULL,
    "templateId" BLOB NOT NULL REFERENCES "template"("id") ON DELETE CASCADE
);
)sql";

const char* const meetingKindTable = R"sql(
CREATE TABLE "meetingKind" (
    "meetingId" BLOB PRIMARY KEY NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "kind" TEXT NOT NULL,
    "manual" BOOLEAN NOT NULL DEFAULT 0
);
)sql";

const char* const scopeRetentionTable = R"sql(
CREATE TABLE "scopeRetention" (
    "scopeId" BLOB PRIMARY KEY NOT NULL,
    "days" INTEGER NOT NULL
);
)sql";

const char* const contactProjectTable = R"sql(
CREATE TABLE "contactProject" (
    "contactId" BLOB NOT NULL REFERENCES "contact"("id") ON DELETE CASCADE,
    "projectId" BLOB NOT NULL REFERENCES "project"("id") ON DELETE CASCADE,
    PRIMARY KEY ("contactId", "projectId")
);
CREATE INDEX "contactProject_project" ON "contactProject"("projectId");
)sql";

const char* const contactAreaTable = R"sql(
CREATE TABLE "contactArea" (
    "contactId" BLOB NOT NULL REFERENCES "contact"("id") ON DELETE CASCADE,
    "areaId" BLOB NOT NULL REFERENCES "area"("id") ON DELETE CASCADE,
    PRIMARY KEY ("contactId", "areaId")
);
CREATE INDEX "contactArea_area" ON "contactArea"("areaId");
)sql";

// v28_attachmentSync --------------------------------------------------------------------------

// The final form of `attachment`. Its index keeps the name it gets before the rename.
const char* const newAttachmentTable = R"sql(
CREATE TABLE "attachment_new" (
    "id" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "fileName" TEXT NOT NULL,
    "storedPath" TEXT NOT NULL DEFAULT '',
    "addedAt" DATETIME NOT NULL,
    "text" TEXT,
    "size" INTEGER,
    "uploadedAt" DATETIME
);
CREATE INDEX "index_attachment_new_on_meetingId" ON "attachment_new"("meetingId");
)sql";

// v29_excludedSegment -------------------------------------------------------------------------

// Neither column is a reference: the exclusion outlives the rows it names.
const char* const excludedSegmentTable = R"sql(
CREATE TABLE "excludedSegment" (
    "segmentId" TEXT PRIMARY KEY NOT NULL,
    "meetingId" TEXT NOT NULL
);
CREATE INDEX "excludedSegment_on_meetingId" ON "excludedSegment"("meetingId");
)sql";

// v30_notesTaskScan ---------------------------------------------------------------------------

// What the notes tasks of a meeting were last derived from (a digest of the notes, the start, the
// time zone and, for notes with "@", the contacts): the start-up back-fill skips meetings whose
// digest still holds. Local to this library, never synchronised.
const char* const notesTaskScanTable = R"sql(
CREATE TABLE "notesTaskScan" (
    "meetingId" TEXT PRIMARY KEY NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "digest" TEXT NOT NULL
);
)sql";

// v31_textRevision ----------------------------------------------------------------------------

// Texts that a correction from outside the application (a term or filler word of the shared
// dictionary) replaced, so that a wrong entry can be taken back: `cause` names the entry, each
// row one column of one row as it was before and as the correction left it. Goes with its
// meeting. Local to this library, never synchronised.
const char* const textRevisionTable = R"sql(
CREATE TABLE "textRevision" (
    "id" INTEGER PRIMARY KEY,
    "cause" TEXT NOT NULL,
    "meetingId" TEXT NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "tableName" TEXT NOT NULL,
    "rowId" TEXT NOT NULL,
    "columnName" TEXT NOT NULL,
    "before" TEXT,
    "after" TEXT,
    "createdAt" DATETIME NOT NULL
);
CREATE INDEX "textRevision_on_cause" ON "textRevision"("cause");
CREATE INDEX "textRevision_on_meetingId" ON "textRevision"("meetingId");
)sql";

// v33_summaryItemScan -------------------------------------------------------------------------

// What the summary items of a meeting without any were last looked for in (a digest of the
// summary, the start and the time zone): the start-up back-fill skips meetings whose digest still
// holds. Local to this library, never synchronised.
const char* const summaryItemScanTable = R"sql(
CREATE TABLE "summaryItemScan" (
    "meetingId" TEXT PRIMARY KEY NOT NULL REFERENCES "meeting"("id") ON DELETE CASCADE,
    "digest" TEXT NOT NULL
);
)sql";

// v34_summaryScanAndEchoes --------------------------------------------------------------------

// A meeting's summary scan holds only until its summary or its start changes (however the row
// is written: an edit, a sync, a row written anew), so that the start-up back-fill finds the
// meetings due without reading every summary. The digest becomes the form of the scan (the
// extraction's revision and the time zone); the digests of before are dropped and scanned once.
// The echo rows get an index of their own, so that a search learns them without reading every
// transcript line.
const char* const summaryScanAndEchoes = R"sql(
CREATE INDEX "segment_echoes" ON "segment"("isEcho") WHERE ("isEcho" = 0) IS NOT 1;
DELETE FROM "summaryItemScan";
CREATE TRIGGER "summaryItemScan_changed" AFTER UPDATE OF "summaryMarkdown", "startedAt" ON "meeting"
WHEN OLD."summaryMarkdown" IS NOT NEW."summaryMarkdown" OR OLD."startedAt" IS NOT NEW."startedAt" BEGIN
    DELETE FROM "summaryItemScan" WHERE "meetingId" = NEW."id";
END;
CREATE TRIGGER "summaryItemScan_written" AFTER INSERT ON "meeting" BEGIN
    DELETE FROM "summaryItemScan" WHERE "meetingId" = NEW."id";
END;
)sql";

// v35_speakerTalk ----------------------------------------------------------------------------

// How much each speaker said, in user-perceived characters of its segments that are no echo
// (SpeakerTalk keeps it). SQL cannot count those characters, so the triggers note each change of
// a segment in `speakerTalkChange` and the application folds the notes into `speakerTalk` before
// its write commits. Neither goes with a meeting by a reference: deleting a meeting deletes its
// segments, whose notes take their talk away. Local to this library, never synchronised.
const char* const speakerTalkTables = R"sql(
CREATE TABLE "speakerTalk" (
    "meetingId" TEXT NOT NULL,
    "speakerId" TEXT NOT NULL,
    "characters" INTEGER NOT NULL,
    PRIMARY KEY ("meetingId", "speakerId")
);
CREATE TABLE "speakerTalkChange" (
    "id" INTEGER PRIMARY KEY,
    "meetingId" TEXT NOT NULL,
    "speakerId" TEXT NOT NULL,
    "text" TEXT NOT NULL,
    "sign" INTEGER NOT NULL,
    "oldText" TEXT
);
CREATE TRIGGER "speakerTalk_ai" AFTER INSERT ON "segment"
WHEN new."isEcho" = 0 AND new."speakerId" IS NOT NULL BEGIN
    INSERT INTO "speakerTalkChange"("meetingId", "speakerId", "text", "sign")
    VALUES (new."meetingId", new."speakerId", new."text", 1);
END;
CREATE TRIGGER "speakerTalk_ad" AFTER DELETE ON "segment"
WHEN old."isEcho" = 0 AND old."speakerId" IS NOT NULL BEGIN
    INSERT INTO "speakerTalkChange"("meetingId", "speakerId", "text", "sign")
    VALUES (old."meetingId", old."speakerId", old."text", -1);
END;
-- A text edited where it is (a correction of the whole library edits many) is one note with both
-- texts, an unchanged one none; a line that moves or turns echo takes its text out and in.
CREATE TRIGGER "speakerTalk_au_text" AFTER UPDATE OF "meetingId", "speakerId", "text", "isEcho" ON "segment"
WHEN old."isEcho" IS 0 AND new."isEcho" IS 0 AND old."speakerId" IS NOT NULL
    AND old."speakerId" IS new."speakerId" AND old."meetingId" IS new."meetingId" BEGIN
    INSERT INTO "speakerTalkChange"("meetingId", "speakerId", "text", "sign", "oldText")
    SELECT new."meetingId", new."speakerId", new."text", 1, old."text" WHERE old."text" IS NOT new."text";
END;
CREATE TRIGGER "speakerTalk_au" AFTER UPDATE OF "meetingId", "speakerId", "text", "isEcho" ON "segment"
WHEN NOT (old."isEcho" IS 0 AND new."isEcho" IS 0 AND old."speakerId" IS NOT NULL
    AND old."speakerId" IS new."speakerId" AND old."meetingId" IS new."meetingId") BEGIN
    INSERT INTO "speakerTalkChange"("meetingId", "speakerId", "text", "sign")
    SELECT old."meetingId", old."speakerId", old."text", -1 WHERE old."isEcho" = 0 AND old."speakerId" IS NOT NULL;
    INSERT INTO "speakerTalkChange"("meetingId", "speakerId", "text", "sign")
    SELECT new."meetingId", new."speakerId", new."text", 1 WHERE new."isEcho" = 0 AND new."speakerId" IS NOT NULL;
END;
CREATE TABLE "speakerTalkPending" (
    "meetingId" TEXT NOT NULL PRIMARY KEY
);
)sql";

// v36_segmentSearchDeferral -------------------------------------------------------------------

// A writer that adds many segments at once (a received library) may hold back their full-text
// rows and add them in one statement before it commits: FTS5 writes its pending terms out at the
// end of every statement, so a row at a time leaves thousands of small index segments to merge.
// While "segmentSearchDeferral" holds a row (only inside such a write; it is emptied before the
// commit, so no other connection ever sees it), new segments are noted in "segmentSearchPending"
// instead of indexed; a noted row that changes or goes is not in the index yet, so the index is
// left alone for it. Any other writer (a script, the sqlite3 shell) indexes as before.
const char* const segmentSearchDeferral = R"sql(
CREATE TABLE "segmentSearchDeferral" (
    "id" INTEGER PRIMARY KEY
);
CREATE TABLE "segmentSearchPending" (
    "segmentRowid" INTEGER PRIMARY KEY
);
DROP TRIGGER "__segmentSearch_ai";
DROP TRIGGER "__segmentSearch_ad";
DROP TRIGGER "__segmentSearch_au";
CREATE TRIGGER "__segmentSearch_ai" AFTER INSERT ON "segment"
WHEN NOT EXISTS (SELECT 1 FROM "segmentSearchDeferral") BEGIN
    INSERT INTO "segmentSearch"("rowid", "text") VALUES (new."rowid", new."text");
END;
CREATE TRIGGER "__segmentSearch_ai_deferred" AFTER INSERT ON "segment"
WHEN EXISTS (SELECT 1 FROM "segmentSearchDeferral") BEGIN
    INSERT INTO "segmentSearchPending"("segmentRowid") VALUES (new."rowid");
END;
CREATE TRIGGER "__segmentSearch_ad" AFTER DELETE ON "segment" BEGIN
    INSERT INTO "segmentSearch"("segmentSearch", "rowid", "text") SELECT 'delete', old."rowid", old."text"
    WHERE NOT EXISTS (SELECT 1 FROM "segmentSearchPending" WHERE "segmentRowid" = old."rowid");
    DELETE FROM "segmentSearchPending" WHERE "segmentRowid" = old."rowid";
END;
CREATE TRIGGER "__segmentSearch_au" AFTER UPDATE ON "segment" BEGIN
    INSERT INTO "segmentSearch"("segmentSearch", "rowid", "text") SELECT 'delete', old."rowid", old."text"
    WHERE NOT EXISTS (SELECT 1 FROM "segmentSearchPending" WHERE "segmentRowid" = old."rowid");
    INSERT INTO "segmentSearch"("rowid", "text") SELECT new."rowid", new."text"
    WHERE NOT EXISTS (SELECT 1 FROM "segmentSearchPending" WHERE "segmentRowid" = old."rowid");
    UPDATE "segmentSearchPending" SET "segmentRowid" = new."rowid"
    WHERE "segmentRowid" = old."rowid" AND new."rowid" IS NOT old."rowid";
END;
)sql";

// v37_redundantIndexes ------------------------------------------------------------------------

// Each of these repeats the first column of a longer index on its table (the primary key, a
// unique key or the segments' time order), which serves every lookup and cascade by that column
// as well; keeping both made every write of such a row update two indexes where one serves.
const char* const redundantIndexes = R"sql(
DROP INDEX "index_segment_on_meetingId";
DROP INDEX "index_speaker_on_meetingId";
DROP INDEX "index_participant_on_meetingId";
DROP INDEX "index_meetingTag_on_meetingId";
DROP INDEX "index_audioTrack_on_meetingId";
)sql";

// v38_segmentRowOrder --------------------------------------------------------------------------

// v37 took this one for a repeat of the segments' time order, but an index's entries sort by its
// columns and then by row: only this one gives a meeting's first and last segment row in one step
// each, which the search map reads for every meeting (without it, every segment of the library).
const char* const segmentRowOrder = R"sql(
CREATE INDEX IF NOT EXISTS "index_segment_on_meetingId" ON "segment"("meetingId");
)sql";

// v39_meetingListIndex: the lists the main window reads at the start (meetings, sidebar, tasks)
// need columns that later migrations appended after the notes and the summary, so reading them
// from the rows walks every overflow page of those long texts. This index holds every column
// those lists read but the two long texts, in the lists' filter and order; whether a summary
// exists the rows still say, from their header on the page the row starts on.
const char* const meetingListIndex = R"sql(
CREATE INDEX "meeting_listed" ON "meeting"(
    "deletedAt", "startedAt", "id", "title", "endedAt", "status", "projectId", "areaId", "pinnedAt",
    "speakersConfirmedAt", "summaryDetail", "titleGenerated", "templateId", "languages", "liveProvider",
    "mirrorPath", "audioDeletedAt", "summaryEditedAt");
)sql";

// v40_meetingListSummary: whether a meeting has a summary still came from its row, whose first page
// a list of every meeting then read for each: the list index holds that too, as the expression
// the lists read, so they read the index alone.
const char* const meetingListSummary = R"sql(
DROP INDEX "meeting_listed";
CREATE INDEX "meeting_listed" ON "meeting"(
    "deletedAt", "startedAt", "id", "title", "endedAt", "status", "projectId", "areaId", "pinnedAt",
    "speakersConfirmedAt", "summaryDetail", "titleGenerated", "templateId", "languages", "liveProvider",
    "mirrorPath", "audioDeletedAt", "summaryEditedAt", ("summaryMarkdown" IS NULL));
)sql";

// v41_meetingPinnedIndex: the pinned meetings stand at the top of the sidebar from its first
// screen on, before the whole list is read; without an index they are found by reading every row.
const char* const meetingPinnedIndex = R"sql(
CREATE INDEX "meeting_pinned" ON "meeting"("pinnedAt");
)sql";

// v42_speakerTalkDeferral: a writer that replaces most of a meeting's transcript at once (a
// separated track of many thousand turns) notes the meeting in "speakerTalkDeferral" while it
// writes: the triggers then note no line of that meeting, and the writer marks the meeting to be
// counted afresh ("speakerTalkPending") instead. A copy of every line's text, read again before
// the commit, made such a write hold the library for a good part of a second. The deferral is
// emptied before the commit, so no other connection ever sees it.
const char* const speakerTalkDeferral = R"sql(
CREATE TABLE "speakerTalkDeferral" (
    "meetingId" TEXT NOT NULL PRIMARY KEY
);
DROP TRIGGER "speakerTalk_ai";
DROP TRIGGER "speakerTalk_ad";
CREATE TRIGGER "speakerTalk_ai" AFTER INSERT ON "segment"
WHEN new."isEcho" = 0 AND new."speakerId" IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM "speakerTalkDeferral" WHERE "meetingId" = new."meetingId") BEGIN
    INSERT INTO "speakerTalkChange"("meetingId", "speakerId", "text", "sign")
    VALUES (new."meetingId", new."speakerId", new."text", 1);
END;
CREATE TRIGGER "speakerTalk_ad" AFTER DELETE ON "segment"
WHEN old."isEcho" = 0 AND old."speakerId" IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM "speakerTalkDeferral" WHERE "meetingId" = old."meetingId") BEGIN
    INSERT INTO "speakerTalkChange"("meetingId", "speakerId", "text", "sign")
    VALUES (old."meetingId", old."speakerId", old."text", -1);
END;
)sql";

// Data fixes ----------------------------------------------------------------------------------

// v6_meetingArea: a meeting filed under a project is filed under that project's area too.
const char* const meetingAreaFromProject =
    "UPDATE meeting SET areaId = (SELECT areaId FROM project WHERE project.id = meeting.projectId) "
    "WHERE projectId IS NOT NULL";

// v8_speakersConfirmed: meetings summarised before speakers could be confirmed count as confirmed.
const char* const speakersConfirmedWhereSummarised =
    "UPDATE meeting SET speakersConfirmedAt = startedAt WHERE summaryMarkdown IS NOT NULL";

// v28_attachmentSync: SQLite cannot change a column's default in place, so the table is rebuilt.
void rebuildAttachment(sql::Connection& c) {
    run(c, newAttachmentTable);
    run(c, "INSERT INTO attachment_new (id, meetingId, fileName, storedPath, addedAt, text)\n"
           "SELECT id, meetingId, fileName, storedPath, addedAt, text FROM attachment");
    run(c, R"sql(DROP TABLE "attachment")sql");
    run(c, R"sql(ALTER TABLE "attachment_new" RENAME TO "attachment")sql");
}

} // namespace

const sql::Migrator& AppDatabase::migrator() {
    static const sql::Migrator migrator = [] {
        sql::Migrator m;
        const auto add = [&m](const char* identifier, std::function<void(sql::Connection&)> migrate,
                              sql::Migrator::ForeignKeys keys = sql::Migrator::ForeignKeys::offThenChecked) {
            m.registerMigration(QString::fromLatin1(identifier), std::move(migrate), keys);
        };

        add("v1_contacts", [](sql::Connection& c) {
            run(c, contactTable);
            run(c, selfContactRules);
        });
        add("v2_settings", [](sql::Connection& c) { run(c, settingTable); });
        add("v3_meetings", [](sql::Connection& c) {
            run(c, R"sql(ALTER TABLE "contact" ADD COLUMN "systemContactId" TEXT)sql");
            run(c, areaTable);
            run(c, projectTable);
            c.executeScript(tagTable());
            run(c, templateTable);
            run(c, meetingTable);
            run(c, meetingTagTable);
            run(c, audioTrackTable);
            run(c, speakerTable);
            run(c, segmentTable);
            run(c, segmentTimeIndex);
            run(c, participantTable);
            run(c, mentionTable);
            run(c, actionItemTable);
            run(c, decisionTable);
            run(c, dictionaryTermTable);
            run(c, meetingSearch);
            run(c, segmentSearch);
        });
        add("v4_audioRetention", [](sql::Connection& c) {
            run(c, R"sql(ALTER TABLE "meeting" ADD COLUMN "audioDeletedAt" DATETIME)sql");
        });
        add("v5_organize", [](sql::Connection& c) {
            run(c, R"sql(
ALTER TABLE "area" ADD COLUMN "colorIndex" INTEGER;
ALTER TABLE "meeting" ADD COLUMN "deletedAt" DATETIME;
ALTER TABLE "meeting" ADD COLUMN "summaryEditedAt" DATETIME;
ALTER TABLE "actionItem" ADD COLUMN "source" TEXT NOT NULL DEFAULT 'summary';
)sql");
            run(c, summaryVersionTable);
        });
        add("v6_meetingArea", [](sql::Connection& c) {
            run(c,
                R"sql(ALTER TABLE "meeting" ADD COLUMN "areaId" TEXT REFERENCES "area"("id") ON DELETE SET NULL)sql");
            run(c, meetingAreaFromProject);
        });
        add("v7_pins", [](sql::Connection& c) {
            run(c, R"sql(
ALTER TABLE "meeting" ADD COLUMN "pinnedAt" DATETIME;
ALTER TABLE "project" ADD COLUMN "pinnedAt" DATETIME;
)sql");
        });
        add("v8_speakersConfirmed", [](sql::Connection& c) {
            run(c, R"sql(ALTER TABLE "meeting" ADD COLUMN "speakersConfirmedAt" DATETIME)sql");
            run(c, speakersConfirmedWhereSummarised);
        });
        add("v9_unknownSpeaker", [](sql::Connection& c) {
            run(c, R"sql(ALTER TABLE "speaker" ADD COLUMN "isUnknown" BOOLEAN NOT NULL DEFAULT 0)sql");
        });
        add("v10_summaryDetail", [](sql::Connection& c) {
            run(c, R"sql(ALTER TABLE "meeting" ADD COLUMN "summaryDetail" TEXT)sql");
        });
        add("v11_fillerWords", migrationfixes::removeFillerWords);
        add("v12_mergeSameSpeakers", migrationfixes::mergeSameSpeakers);
        add("v13_titleGenerated", [](sql::Connection& c) {
            run(c, R"sql(ALTER TABLE "meeting" ADD COLUMN "titleGenerated" BOOLEAN NOT NULL DEFAULT 0)sql");
        });
        add("v14_usage", [](sql::Connection& c) { run(c, usageRecordTable); });
        add("v15_dictionaryScope", [](sql::Connection& c) {
            run(c, R"sql(ALTER TABLE "dictionaryTerm" ADD COLUMN "scopeId" TEXT)sql");
        });
        add("v16_attachments", [](sql::Connection& c) { run(c, firstAttachmentTable); });
        add("v17_invitees", [](sql::Connection& c) { run(c, inviteeTable); });
        add("v18_dismissedTasks", [](sql::Connection& c) { run(c, dismissedTaskTable); });
        add("v19_syncShadow", [](sql::Connection& c) { run(c, syncShadowTable); });
        add("v20_meetingDiagnostics", [](sql::Connection& c) { run(c, meetingDiagnosticsTable); });
        add("v21_meetingConsent", [](sql::Connection& c) { run(c, meetingConsentTable); });
        add("v22_voiceProfile", [](sql::Connection& c) { run(c, voiceProfileTable); });
        add("v23_scopeTemplate", [](sql::Connection& c) { run(c, scopeTemplateTable); });
        add("v24_meetingKind", [](sql::Connection& c) { run(c, meetingKindTable); });
        add("v25_scopeRetention", [](sql::Connection& c) { run(c, scopeRetentionTable); });
        add("v26_contactScope", [](sql::Connection& c) {
            run(c, contactProjectTable);
            run(c, contactAreaTable);
        });
        add("v27_consentAgreed", [](sql::Connection& c) {
            run(c, R"sql(ALTER TABLE "meetingConsent" ADD COLUMN "agreedAt" DATETIME)sql");
        });
        add("v28_attachmentSync", rebuildAttachment);
        add("v29_excludedSegment", [](sql::Connection& c) { run(c, excludedSegmentTable); });
        add("v30_notesTaskScan", [](sql::Connection& c) { run(c, notesTaskScanTable); });
        add("v31_textRevision", [](sql::Connection& c) { run(c, textRevisionTable); });
        add("v32_syncSpace", [](sql::Connection& c) { run(c, syncSpaceTable); });
        add("v33_summaryItemScan", [](sql::Connection& c) { run(c, summaryItemScanTable); });
        add("v34_summaryScanAndEchoes", [](sql::Connection& c) { run(c, summaryScanAndEchoes); },
            sql::Migrator::ForeignKeys::enforced);
        add("v35_speakerTalk", [](sql::Connection& c) {
            run(c, speakerTalkTables);
            // Counting every line here would keep a large library's first window waiting: the
            // meetings there are now are counted later, and read from their transcript until then.
            c.execute(QStringLiteral("INSERT INTO speakerTalkPending (meetingId) SELECT id FROM meeting"));
        }, sql::Migrator::ForeignKeys::enforced);
        add("v36_segmentSearchDeferral", [](sql::Connection& c) { run(c, segmentSearchDeferral); },
            sql::Migrator::ForeignKeys::enforced);
        add("v37_redundantIndexes", [](sql::Connection& c) { run(c, redundantIndexes); });
        add("v38_segmentRowOrder", [](sql::Connection& c) { run(c, segmentRowOrder); });
        add("v39_meetingListIndex", [](sql::Connection& c) { run(c, meetingListIndex); });
        add("v40_meetingListSummary", [](sql::Connection& c) { run(c, meetingListSummary); });
        add("v41_meetingPinnedIndex", [](sql::Connection& c) { run(c, meetingPinnedIndex); });
        add("v42_speakerTalkDeferral", [](sql::Connection& c) { run(c, speakerTalkDeferral); });
        return m;
    }();
    return migrator;
}

} // namespace storage
