#pragma once

#include "Sql/DatabaseWriter.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>

namespace storage {

// How much each speaker of a meeting said: the user-perceived characters of its segments that are
// no echo, kept in `speakerTalk` so that an order by talk needs no read of the transcript.
//
// The schema's triggers note every change of a segment's text, speaker, meeting or echo mark in
// `speakerTalkChange` (old text taken away, new text added); SQL has no count of user-perceived
// characters, so the changes are folded into `speakerTalk` here, inside the write that made them,
// just before its commit. A program that writes the file without this fold (a script, the sqlite3
// shell) leaves its changes noted, and readers add them themselves until the next fold.
class SpeakerTalk final : public sql::WriteObserver {
public:
    // Folds the noted changes of every write on `writer` into the counts.
    static std::shared_ptr<SpeakerTalk> attach(sql::DatabaseWriter& writer);

    // Counts the meetings of a library from before the counts (`speakerTalkPending`), a few
    // meetings per write so that the application's own writes are not held up; `stop` is asked
    // before each write. Until then readers take those meetings' transcript. Returns how many
    // meetings were counted.
    static int countPending(sql::DatabaseWriter& writer, const std::function<bool()>& stop = {},
                            int meetingsPerWrite = 50);
    // Inside a write that replaces much of a meeting's transcript: from here on its lines are not
    // noted one by one, and the meeting is to be counted afresh (readers take its transcript until
    // then). `endDeferral` must come before the write ends; `countMeeting` after it has committed.
    static void deferMeeting(sql::Connection& db, const QUuid& meetingId);
    static void endDeferral(sql::Connection& db, const QUuid& meetingId);
    // Counts the meeting in a write of its own if it is still to be counted.
    static void countMeeting(sql::DatabaseWriter& writer, const QUuid& meetingId);
    // Noted changes into the counts, inside the caller's write.
    static void fold(sql::Connection& db);

    // Per meeting, the characters each contact said through the meeting's speakers; from the
    // counts and the changes not yet folded, or from the transcript of a meeting not counted yet
    // (all of them in a library without counts).
    static QHash<QUuid, QHash<QUuid, qint64>> byContact(sql::Connection& db, const QList<QUuid>& meetingIds);

    void writeBegan(sql::Connection&) override {}
    void writeEnding(sql::Connection& connection) override;
    void writeCommitted(sql::Connection&, const sql::DatabaseChanges&) override {}

private:
    // Writes before the migration that made the tables fold nothing; tables are never dropped.
    std::atomic<bool> tablesSeen_ = false;
};

} // namespace storage
