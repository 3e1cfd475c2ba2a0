#pragma once

#include "Sql/DatabaseWriter.h"

#include <QByteArray>
#include <QHash>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace storage {

// What a search that finds thousands of transcript segments needs to know of the library without
// a statement per meeting: which meeting each segment row belongs to, which segment rows are
// echoes, and the meetings outside the trash in the history's order. One per database, shared by
// its connections.
//
// A state is made without the echoes first, which take a read of every echo row (through their
// own index): a search on such a state asks the echo mark of the few rows it needs. The echoes
// are added when a second search would have to ask (SearchMap::withEchoes), so that a process that
// searches once does not pay for them and one that searches often does so once.
//
// A state describes the library at one commit, known by the structure records of the two
// full-text indexes, which every committed change of a `segment` or `meeting` row rewrites (the
// schema's triggers keep the indexes in step). The database's own writes are journalled: the rows
// each commit changed, and the structure records before and after it. A reader whose snapshot is
// ahead of the state follows the journal from the state to its snapshot and re-reads only those
// rows; when there is no unbroken path (another process or connection wrote, the journal was cut)
// the state is built anew from the tables. States are immutable and may be read on any thread.
class SearchMap final : public sql::WriteObserver {
public:
    class State {
    public:
        // The meeting (its number in meetings()) that the segment row belongs to, for rows in
        // ascending order: `cursor` starts at 0 and only moves forward. -1 for a row of no meeting.
        int ownerOf(qint64 segmentRow, std::size_t& cursor) const;
        // Whether the state knows the echoes.
        bool hasEchoes() const { return echoes_.has_value(); }
        // Whether the segment row is an echo (isEcho other than 0), for rows in ascending order.
        // Only on a state that has the echoes.
        bool isEcho(qint64 segmentRow, std::size_t& cursor) const;

        struct Meeting {
            qint64 rowid;
            sql::Value id; // as stored
            bool listed;   // outside the trash
        };
        const std::vector<Meeting>& meetings() const { return meetings_; }
        // The meetings outside the trash, by start (newest first), then rowid (highest first).
        const std::vector<int>& order() const { return order_; }
        // The number of the meeting with the rowid, or -1.
        int meetingOfRow(qint64 rowid) const { return meetingOfRow_.value(rowid, -1); }

    private:
        friend class SearchMap;
        QByteArray stamp_;
        std::vector<Meeting> meetings_;
        std::vector<int> order_;
        QHash<qint64, int> meetingOfRow_;
        // The owner of every segment row as steps: rows from `first` up to the next step's first
        // belong to `owner` (-1: none).
        struct Step {
            qint64 first;
            int owner;
        };
        std::vector<Step> steps_;
        std::optional<std::vector<qint64>> echoes_; // ascending
    };

    // Creates the map of `writer`'s database and has the writer tell it of every write.
    static std::shared_ptr<SearchMap> attach(sql::DatabaseWriter& writer);

    // The state for the snapshot that `db` reads, inside the caller's read: the current one when
    // nothing changed since, caught up along the journal, or built anew when `mayBuild` (nothing
    // otherwise). One state is made at a time: a caller that may build waits for one being made
    // and takes it when it is of its snapshot; one that may not build does not wait. Throws the
    // database's errors.
    std::shared_ptr<const State> stateFor(sql::Connection& db, bool mayBuild);
    // `state` (one stateFor gave for this snapshot) with the echoes, read now when it has none.
    std::shared_ptr<const State> withEchoes(sql::Connection& db, const std::shared_ptr<const State>& state);
    // The state of `db`'s snapshot with the echoes, made now unless it is current: what a
    // window's first searches would otherwise make.
    void prepare(sql::Connection& db);
    // Whether a search has had to ask the echo marks itself before; the next one reads them all.
    bool wantsEchoes() const;
    void searchedWithoutEchoes();

    // How states were made, for tests: built from the tables, caught up along the journal.
    struct Counts {
        int built = 0;
        int caughtUp = 0;
        int echoesRead = 0;
    };
    Counts counts() const;

    void writeBegan(sql::Connection& connection) override;
    void writeCommitted(sql::Connection& connection, const sql::DatabaseChanges& changes) override;

private:
    struct Entry {
        QByteArray before;
        std::optional<QByteArray> after; // unknown when another writer may have come between
        QSet<qint64> segmentRows;
        bool meetingsMoved = false; // meetings added, removed, or their id, start or trash changed
    };

    static QByteArray stamp(sql::Connection& db);
    static std::shared_ptr<State> build(sql::Connection& db, QByteArray stamp);
    static std::shared_ptr<State> catchUp(sql::Connection& db, const State& from, QByteArray stamp,
                                          const QSet<qint64>& segmentRows, bool meetingsMoved);
    static void readMeetings(sql::Connection& db, State& state);

    std::mutex making_; // held while a state is built, caught up or given the echoes
    mutable std::mutex mutex_;
    std::shared_ptr<const State> current_;
    std::deque<Entry> journal_;
    Counts counts_;
    bool active_ = false; // journalling: a state has been made
    int searchesWithoutEchoes_ = 0;

    // The writer's side, touched only by the writing thread (writes are serialised).
    struct Writing {
        bool journalling = false;
        std::optional<QByteArray> before;
        std::optional<qint64> dataVersion;
    } writing_;
    std::optional<QByteArray> lastAfter_; // the structure records after the last journalled write
    std::optional<qint64> lastDataVersion_;
};

} // namespace storage
