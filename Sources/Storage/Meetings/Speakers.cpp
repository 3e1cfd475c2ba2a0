/*
 * Keeps a meeting's speakers, their contacts and its participant rows in step, and manages
 * contacts and summary templates. Changes to a speaker's contact go through one write that updates
 * or merges the speaker first and tidies the participants afterwards, because the tidying looks at
 * what the speaker table then holds. The speaker list and the count of unassigned speakers come
 * from the same summaries, so they agree on which speakers are shown. Checks that guard an insert
 * or a delete run in the same write as the change.
 */
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/TextBounds.h"
#include "Support/TextFolding.h"

#include <QCoreApplication>
#include <algorithm>

namespace storage {

namespace {

// Empty when no row has the id; both callers then leave the database as it is.
std::optional<Speaker> fetchSpeaker(sql::Connection& db, const QUuid& id) {
    return sql::fetchOne<Speaker>(db, QStringLiteral("SELECT * FROM speaker WHERE id = ?"), sql::args(id));
}

// Participant rows of source "speaker" follow the assignment: once no speaker of the meeting
// carries the contact, its "speaker" row goes; a "manual" row stays.
void dropSpeakerParticipantIfUnused(sql::Connection& db, const QUuid& meetingId, const QUuid& contactId) {
    // The speaker row must already be updated or deleted when this runs; otherwise its old
    // assignment is found here and the participant stays.
    if (db.exists(QStringLiteral("SELECT 1 FROM speaker WHERE meetingId = ? AND contactId = ?"),
                  sql::args(meetingId, contactId)))
        return;
    db.execute(QStringLiteral("DELETE FROM participant WHERE meetingId = ? AND contactId = ? AND source = ?"),
               sql::args(meetingId, contactId, Participant::Source::speaker));
}

// Runs several statements per meeting, so callers wrap it in one read. The result holds the
// speakers with visible segments, the one with the most first.
QList<AppDatabase::SpeakerSummary> fetchSpeakerSummaries(sql::Connection& db, const QUuid& meetingId) {
    // "system" before "mic", then labels in code-point order (BINARY on UTF-8).
    const QList<Speaker> speakers = sql::fetchAll<Speaker>(
        db, QStringLiteral("SELECT * FROM speaker WHERE meetingId = ? ORDER BY trackKind DESC, label, rowid"),
        sql::args(meetingId));
    QList<AppDatabase::SpeakerSummary> summaries;
    for (const Speaker& speaker : speakers) {
        const qint64 count =
            db.fetchValue<qint64>(
                  QStringLiteral("SELECT COUNT(*) FROM segment WHERE speakerId = ? AND isEcho = 0"),
                  sql::args(speaker.id))
                .value_or(0);
        // A speaker without segments, or with nothing but echo, is left out, and so is missing
        // from the unassigned count too.
        if (count < 1) continue;
        AppDatabase::SpeakerSummary summary{.speaker = speaker, .segmentCount = count};
        if (speaker.contactId)
            summary.contact = sql::fetchOne<Contact>(db, QStringLiteral("SELECT * FROM contact WHERE id = ?"),
                                                     sql::args(*speaker.contactId));
        // Tests the contact that was found, not the id: if the id leads to no contact row, the
        // name falls back to the track and label.
        if (summary.contact) {
            summary.displayName = summary.contact->name;
        } else {
            summary.displayName = AppDatabase::fallbackName(speaker.trackKind, speaker.label, true);
            if (speaker.isUnknown)
                summary.displayName =
                    QCoreApplication::translate("storage", "%1 (unbekannt)").arg(summary.displayName);
        }
        summaries.append(std::move(summary));
    }
    // Stable, so equal counts keep the query's order: A 5, B 9, C 5 becomes B, A, C.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const auto& a, const auto& b) { return a.segmentCount > b.segmentCount; });
    return summaries;
}

// Spaces and tabs only: a query that ends in a line break keeps it.
QString trimSpacesAndTabs(const QString& text) {
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    // In a text of blanks only, start has already reached end, so this loop does not run and the
    // result is empty. In "\t Anna \n" the scan stops at the line break at once, which leaves
    // "Anna \n".
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

void AppDatabase::setSummaryDetail(const QString& detail, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET summaryDetail = ? WHERE id = ?"),
                   sql::args(detail, meetingId));
    });
}

// Once the time is set, SpeakerReminder::isWaiting() returns false for the meeting.
void AppDatabase::confirmSpeakers(const QUuid& meetingId, const QDateTime& at) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET speakersConfirmedAt = ? WHERE id = ?"),
                   sql::args(at, meetingId));
    });
}

void AppDatabase::markSpeakerUnknown(const QUuid& speakerId) {
    // Opens a write of its own; code already inside a write, such as excludeSpeaker(), calls the
    // overload that takes the connection.
    writer().write([&](sql::Connection& db) { markSpeakerUnknown(speakerId, db); });
}

void AppDatabase::markSpeakerUnknown(const QUuid& speakerId, sql::Connection& db) {
    std::optional<Speaker> speaker = fetchSpeaker(db, speakerId);
    if (!speaker) return;
    // Remembered before the reset, since the participant clean-up needs the old contact after the
    // row has changed.
    const std::optional<QUuid> previous = speaker->contactId;
    speaker->contactId.reset();
    speaker->isUnknown = true;
    sql::update(db, *speaker);
    if (previous) dropSpeakerParticipantIfUnused(db, speaker->meetingId, *previous);
}

bool AppDatabase::hasRoomSpeakers(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) {
        return db.exists(
            QStringLiteral("SELECT 1 FROM speaker WHERE meetingId = ? AND trackKind = 'mic' AND label <> ''"),
            sql::args(meetingId));
    });
}

std::optional<QString> AppDatabase::batchProvider(const QUuid& meetingId) {
    return writer()
        .read([&](sql::Connection& db) {
            // Two layers of optional: the outer is empty when the meeting has no batch segment,
            // the inner when the provider is NULL. Callers get nullopt for both.
            return db.fetchValue<std::optional<QString>>(
                QStringLiteral(
                    "SELECT provider FROM segment WHERE meetingId = ? AND source = 'batch' LIMIT 1"),
                sql::args(meetingId));
        })
        .value_or(std::nullopt);
}

// An empty contactId clears the assignment and the unknown mark alike, which makes the speaker
// count as unassigned again.
void AppDatabase::assignSpeaker(const QUuid& speakerId, const std::optional<QUuid>& contactId) {
    writer().write([&](sql::Connection& db) {
        std::optional<Speaker> speaker = fetchSpeaker(db, speakerId);
        if (!speaker) return;
        const std::optional<QUuid> previous = speaker->contactId;
        speaker->contactId = contactId;
        speaker->isUnknown = false;

        std::optional<Speaker> sameVoice;
        // Looks for another speaker on the same track only; the same contact on the other track
        // stays a separate speaker. Without a contact there is nothing to merge.
        if (contactId)
            sameVoice = sql::fetchOne<Speaker>(
                db,
                QStringLiteral("SELECT * FROM speaker WHERE meetingId = ? AND "
                               "trackKind = ? AND contactId = ? AND id <> ? "
                               "ORDER BY rowid LIMIT 1"),
                sql::args(speaker->meetingId, speaker->trackKind, *contactId, speakerId));
        if (sameVoice) {
            // One person on one track is one voice: the speaker that has the person already takes
            // over the lines, and this speaker (with its label) goes.
            db.execute(QStringLiteral("UPDATE segment SET speakerId = ? WHERE speakerId = ?"),
                       sql::args(sameVoice->id, speakerId));
            // Deleted only after its segments have moved, so none still refers to it. The copy in
            // memory still supplies the meeting id below.
            sql::deleteRecord(db, *speaker);
        } else {
            sql::update(db, *speaker);
        }
        if (contactId)
            upsert(db, Participant{.meetingId = speaker->meetingId,
                                   .contactId = *contactId,
                                   .source = Participant::Source::speaker});
        // By now the row no longer carries the previous contact, whether updated or deleted. Going
        // from contact A to B drops A's "speaker" participant unless another speaker of the
        // meeting has A; assigning A again skips this.
        if (previous && previous != contactId)
            dropSpeakerParticipantIfUnused(db, speaker->meetingId, *previous);
    });
}

QList<AppDatabase::SpeakerSummary> AppDatabase::speakers(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) { return fetchSpeakerSummaries(db, meetingId); });
}

qint64 AppDatabase::unassignedSpeakerCount(const QUuid& meetingId) {
    const QList<SpeakerSummary> summaries =
        writer().read([&](sql::Connection& db) { return fetchSpeakerSummaries(db, meetingId); });
    // A speaker marked unknown counts as settled. One whose contact id finds no contact row counts
    // as unassigned.
    return std::count_if(summaries.cbegin(), summaries.cend(),
                         [](const SpeakerSummary& s) { return !s.contact && !s.speaker.isUnknown; });
}

QList<Contact> AppDatabase::searchContacts(const QString& query) {
    // Query and names are folded the same way before comparing. An empty or blank query matches
    // every contact.
    const QString folded = support::fold(trimSpacesAndTabs(query));
    QList<Contact> matches;
    for (const Contact& contact : allContacts()) {
        bool found = folded.isEmpty() || support::fold(contact.name).contains(folded);
        // Aliases are tried only when the name did not match, and the first hit ends the loop.
        for (qsizetype i = 0; !found && i < contact.aliases.size(); ++i)
            found = support::fold(contact.aliases[i]).contains(folded);
        if (found) matches.append(contact);
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Contact& a, const Contact& b) {
        if (a.isSelf != b.isSelf) return a.isSelf;
        // Compares unfolded UTF-8 bytes, so "Zoe" comes before "anna".
        return a.name.toUtf8() < b.name.toUtf8();
    });
    return matches;
}

Contact AppDatabase::createContact(const Contact& entered) {
    // The adjusted copy is what gets stored and returned, so callers should go on with the result
    // rather than with what they passed in.
    const Contact contact = withOneLineFields(entered);
    return writer().write([&](sql::Connection& db) {
        if (contact.systemContactId) {
            const std::optional<Contact> existing = sql::fetchOne<Contact>(
                db, QStringLiteral("SELECT * FROM contact WHERE systemContactId = ? ORDER BY rowid LIMIT 1"),
                sql::args(*contact.systemContactId));
            // A known system contact is returned as stored: the entered fields are dropped and no
            // notes are synced.
            if (existing) return *existing;
        }
        sql::insert(db, contact);
        struct NotesOwner {
            QUuid id;
            QString notes;
        };
        // Collected first, so the query over meeting has finished before syncNotesTasks() works on
        // the same connection. The new contact is already inserted by then.
        QList<NotesOwner> owners;
        db.query(
            QStringLiteral("SELECT id, notes FROM meeting WHERE deletedAt IS NULL AND instr(notes, '@') > 0 "
                           "ORDER BY rowid"),
            {}, [&owners](const sql::Row& row) {
                owners.append({row.get<QUuid>(0), row.get<QString>(1)});
            });
        for (const NotesOwner& owner : owners)
            syncNotesTasks(owner.id, owner.notes, db);
        return contact;
    });
}

void AppDatabase::ensureTemplate(const Template& summaryTemplate) {
    writer().write([&](sql::Connection& db) {
        // Inserts only into an empty table; a single template of any name is enough to skip it.
        if (!db.exists(QStringLiteral("SELECT 1 FROM template"))) sql::insert(db, summaryTemplate);
    });
}

QList<Template> AppDatabase::templates() {
    return writer().read([](sql::Connection& db) {
        return sql::fetchAll<Template>(db, QStringLiteral("SELECT * FROM template ORDER BY name, rowid"));
    });
}

void AppDatabase::save(const Template& entered) {
    // Its name and headings are lines; purpose and descriptions are long texts.
    Template summaryTemplate = entered;
    // Works on a copy, so the caller's template keeps its text as entered and may differ from what
    // is stored.
    summaryTemplate.name = support::oneLine(summaryTemplate.name);
    summaryTemplate.purpose = support::longText(summaryTemplate.purpose);
    for (Template::Section& section : summaryTemplate.sections) {
        section.title = support::oneLine(section.title);
        section.description = support::longText(section.description);
    }
    writer().write([&](sql::Connection& db) { sql::save(db, summaryTemplate); });
}

void AppDatabase::deleteTemplate(const QUuid& id) {
    writer().write([&](sql::Connection& db) {
        const qint64 count =
            db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM template")).value_or(0);
        // Counted in the same write as the delete, so two deletions cannot both see two templates
        // and remove both. The count comes before the id: with one template left, even an unknown
        // id throws, while with more it deletes nothing.
        if (count < 2) throw StorageError::lastTemplate();
        db.execute(QStringLiteral("DELETE FROM template WHERE id = ?"), sql::args(id));
    });
}

} // namespace storage
