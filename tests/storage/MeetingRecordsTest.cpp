/*
 * Checks how the records of the meeting library cross between C++ values and SQLite rows, and what
 * the database operations built on them promise. The earlier tests mostly plant rows as raw SQL,
 * read them through the records and write them back, which pins the stored form as well as what
 * reading tolerates or refuses. The tests under the operations heading drive AppDatabase calls for
 * tracks, participants, tags, invitees and attachments, and compare what the tables hold
 * afterwards, also when a write was refused. Expected storage is read with plain SQL where it
 * matters, so that a codec cannot confirm its own mistake.
 */
#include "Storage/Meetings/MeetingRecords.h"

#include "MeetingFixtures.h"
#include "Storage/Meetings/TranscriptRecords.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTimeZone>
#include <array>
#include <sqlite3.h>
#include <variant>

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

class MeetingRecordsTest : public fixtures::MeetingLibraryTest {
protected:
    // Takes a QString, for statements that are put together at run time with arg.
    void sqlText(const QString& text) {
        write([&](sql::Connection& c) { fixtures::script(c, text); });
    }
    // The rows of `table` matching `where` as the stored values show them, independent of the
    // records' codecs; sorted, so that rewritten rows compare whatever their rowid.
    QStringList dump(const char* table, const char* where) {
        // `where` is pasted into the statement before the expansion, so callers can write ids in
        // the #102 shorthand.
        return read([&](sql::Connection& c) {
            QStringList lines;
            c.query(fixtures::expand(QStringLiteral("SELECT * FROM %1 WHERE %2")
                                         .arg(QLatin1String(table), QLatin1String(where))),
                    {}, [&](const sql::Row& row) {
                        QStringList values;
                        for (int i = 0; i < row.count(); ++i) {
                            const sql::Value v = row.value(i);
                            // The storage class stands in front of the value, so an integer 1 and
                            // the text "1" give different lines. NULL and an empty text are both
                            // described by nothing and differ only in this class.
                            values.append(row.name(i) + QLatin1Char('=') + sql::storageClassName(v) +
                                          QLatin1Char(':') +
                                          std::visit([](const auto& x) { return describe(x); }, v));
                        }
                        lines.append(values.join(QLatin1Char('|')));
                    });
            lines.sort();
            return lines;
        });
    }
    static QString describe(const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // T has to be the decayed type: decltype(v) is a const reference and would match none of
        // these branches. The choice is made at compile time because QString::number does not
        // accept the null, byte and text alternatives.
        if constexpr (std::is_same_v<T, std::monostate>)
            return QString();
        else if constexpr (std::is_same_v<T, QByteArray>)
            return QString::fromLatin1(v.toHex());
        else if constexpr (std::is_same_v<T, QString>)
            return v;
        else
            return QString::number(v);
    }
    // Reads the matching rows through the record, deletes them and inserts the records again;
    // the stored values must come back exactly as another writer left them.
    template <class R> void expectRewrittenUnchanged(const char* where) {
        SCOPED_TRACE(R::databaseTableName);
        const QStringList before = dump(R::databaseTableName, where);
        // With no matching row the comparison at the end would hold without having tested
        // anything.
        ASSERT_FALSE(before.isEmpty());
        write([&](sql::Connection& c) {
            const QString filter = fixtures::expand(QString::fromLatin1(where));
            const QString table = QString::fromLatin1(R::databaseTableName);
            // The records must be in memory before the DELETE below, since afterwards they are the
            // only copy of the rows.
            const QList<R> records =
                sql::fetchAll<R>(c, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, filter));
            c.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, filter));
            for (const R& r : records)
                sql::insert(c, r);
        });
        // Compares stored values and not records, so a column that a record reads but writes in
        // another form, say a number as text, is caught as well.
        EXPECT_EQ(dump(R::databaseTableName, where), before);
    }
    // True only for an error of the decoding kind: the row was found, but a stored value could not
    // be turned into its C++ type. A database error of another kind gives false, so a refused
    // statement does not pass for a refused value.
    bool readFails(const std::function<void()>& body) {
        return failure(body).kind() == sql::DatabaseError::Kind::decoding;
    }
};

// Every column of every meeting table filled with a value that no other column holds.
const char* const filledMeeting = R"(
INSERT INTO meeting (id, title, startedAt, endedAt, status, projectId, areaId, pinnedAt,
    speakersConfirmedAt, summaryDetail, titleGenerated, notes, summaryMarkdown, templateId, languages,
    liveProvider, mirrorPath, audioDeletedAt, deletedAt, summaryEditedAt)
VALUES (#102, ' Kundentermin ', '2025-03-04 09:00:00.000', '2025-03-04 10:00:00.000', 'interrupted',
    #11, #10, '2025-03-06 08:00:00.000', '2025-03-04 11:00:00.000', 'compact', 1, '@Anna Folien',
    '# Ergebnis', #12, '["de","en"]', 'soniox', '/mirror/Kundentermin.md', '2025-04-01 00:00:00.000',
    '2025-05-01 00:00:00.000', '2025-03-05 12:30:00.000');
INSERT INTO meetingTag (meetingId, tagId) VALUES (#102, #21);
INSERT INTO audioTrack (meetingId, kind, filePath, durationMs, startOffsetMs) VALUES
    (#102, 'mic', '/rec/mic.caf', 3600000, 15), (#102, 'system', '/rec/system.caf', NULL, NULL);
INSERT INTO participant (meetingId, contactId, source) VALUES (#102, #2, 'speaker'), (#102, #3, 'manual');
INSERT INTO invitee (meetingId, name, email) VALUES (#102, 'Anna', 'anna@example.org'), (#102, 'Ben', NULL);
INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt, text, size, uploadedAt) VALUES
    (#30, #102, 'Folien.pdf', '/files/Folien.pdf', '2025-03-04 09:30:00.000', 'Agenda', 2048,
     '2025-03-04 09:31:00.000'),
    (#31, #102, 'Notiz.txt', '', '2025-03-04 09:40:00.000', NULL, NULL, NULL);
)";

} // namespace

TEST_F(MeetingRecordsTest, EveryRecordReadsItsRowByColumnNameAndWritesItBackUnchanged) {
    script(filledMeeting);

    // Designated initializers must follow the declaration order of the struct, so a new member has
    // to be added here at its own place. The blanks around the title are part of the stored value
    // and must survive; trimming is left to displayTitle.
    const Meeting meeting{.id = id(102),
                          .title = QStringLiteral(" Kundentermin "),
                          .startedAt = utc(2025, 3, 4, 9),
                          .endedAt = utc(2025, 3, 4, 10),
                          .status = Meeting::Status::interrupted,
                          .projectId = id(11),
                          .areaId = id(10),
                          .pinnedAt = utc(2025, 3, 6, 8),
                          .speakersConfirmedAt = utc(2025, 3, 4, 11),
                          .summaryDetail = QStringLiteral("compact"),
                          .titleGenerated = true,
                          .notes = QStringLiteral("@Anna Folien"),
                          .summaryMarkdown = QStringLiteral("# Ergebnis"),
                          .templateId = id(12),
                          .languages = {QStringLiteral("de"), QStringLiteral("en")},
                          .liveProvider = QStringLiteral("soniox"),
                          .mirrorPath = QStringLiteral("/mirror/Kundentermin.md"),
                          .audioDeletedAt = utc(2025, 4, 1),
                          .deletedAt = utc(2025, 5, 1),
                          .summaryEditedAt = utc(2025, 3, 5, 12, 30)};
    EXPECT_EQ(all<Meeting>("SELECT * FROM meeting WHERE id = #102"), QList<Meeting>{meeting});
    EXPECT_EQ(all<MeetingTag>("SELECT * FROM meetingTag"), (QList<MeetingTag>{{id(102), id(21)}}));
    // The system track holds NULL in both numbers, which must read as nullopt and not as 0, a
    // value that an offset can really have.
    EXPECT_EQ(all<AudioTrackRecord>("SELECT * FROM audioTrack ORDER BY kind"),
              (QList<AudioTrackRecord>{
                  {id(102), QStringLiteral("mic"), QStringLiteral("/rec/mic.caf"), 3600000, 15},
                  {id(102), QStringLiteral("system"), QStringLiteral("/rec/system.caf"), std::nullopt,
                   std::nullopt}}));
    EXPECT_EQ(all<Participant>("SELECT * FROM participant ORDER BY rowid"),
              (QList<Participant>{{id(102), id(2), Participant::Source::speaker},
                                  {id(102), id(3), Participant::Source::manual}}));
    EXPECT_EQ(all<Invitee>("SELECT * FROM invitee ORDER BY rowid"),
              (QList<Invitee>{{id(102), QStringLiteral("Anna"), QStringLiteral("anna@example.org")},
                              {id(102), QStringLiteral("Ben"), std::nullopt}}));
    // An empty stored path is a present text and reads as an empty QString, while NULL in text,
    // size and upload date reads as nullopt.
    EXPECT_EQ(all<Attachment>("SELECT * FROM attachment ORDER BY rowid"),
              (QList<Attachment>{{id(30), id(102), QStringLiteral("Folien.pdf"),
                                  QStringLiteral("/files/Folien.pdf"), utc(2025, 3, 4, 9, 30),
                                  QStringLiteral("Agenda"), 2048, utc(2025, 3, 4, 9, 31)},
                                 {id(31), id(102), QStringLiteral("Notiz.txt"), QString(),
                                  utc(2025, 3, 4, 9, 40), std::nullopt, std::nullopt, std::nullopt}}));

    expectRewrittenUnchanged<MeetingTag>("meetingId = #102");
    expectRewrittenUnchanged<AudioTrackRecord>("meetingId = #102");
    expectRewrittenUnchanged<Participant>("meetingId = #102");
    expectRewrittenUnchanged<Invitee>("meetingId = #102");
    expectRewrittenUnchanged<Attachment>("meetingId = #102");
    // The meeting has to come last. Rewriting it deletes its row, which takes the tag, track,
    // participant, invitee and attachment rows along, and the calls above would then stop at their
    // check for an empty dump.
    expectRewrittenUnchanged<Meeting>("id = #102");
}

TEST_F(MeetingRecordsTest, AWholeRowUpdateClearsWhatTheValueLeavesAbsent) {
    script(filledMeeting);
    // QList::value(0) gives a default constructed record when nothing was read, so a missing row
    // shows up as a failed comparison and not as an access out of range.
    Meeting meeting = all<Meeting>("SELECT * FROM meeting WHERE id = #102").value(0);
    meeting.endedAt.reset();
    meeting.projectId.reset();
    meeting.summaryMarkdown.reset();
    meeting.mirrorPath.reset();
    // The update has to write NULL for the members just reset. If it left absent members out of
    // the statement, the old values would stay in the row.
    write([&](sql::Connection& c) { EXPECT_TRUE(sql::update(c, meeting)); });

    // quote turns NULL into the text "NULL". Joining the bare columns would give NULL as soon as
    // one of them is NULL and could not show that each was cleared.
    EXPECT_EQ(
        value("SELECT quote(endedAt) || quote(projectId) || quote(summaryMarkdown) || quote(mirrorPath) "
              "FROM meeting WHERE id = #102"),
        QStringLiteral("NULLNULLNULLNULL"));
    // The columns that were not reset must have come through the update with their old values.
    EXPECT_EQ(all<Meeting>("SELECT * FROM meeting WHERE id = #102"), QList<Meeting>{meeting});
}

TEST_F(MeetingRecordsTest, UuidsAreSixteenBytesAndReadFromHyphenatedTextInEitherCase) {
    const QUuid known(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    write([&](sql::Connection& c) {
        // The row gets a project so that it can be found by it below; a lookup by id would lean on
        // the very encoding that is being tested.
        sql::insert(c, Meeting{.id = known, .startedAt = utc(2025, 3, 4), .projectId = id(11)});
    });
    // hex shows the bytes in the order of the written form: the first group 3f2504e0 is stored as
    // 3F 25 04 E0, not in the byte order of the machine.
    EXPECT_EQ(value("SELECT typeof(id) || ' ' || hex(id) FROM meeting WHERE projectId = #11"),
              QStringLiteral("blob 3F2504E04F8911D39A0C0305E82C3301"));

    struct Case {
        const char* stored;
        bool readable;
    };
    // Text is read in the hyphenated form only. Braces, missing hyphens and the final g, which is
    // no hex digit, are refused, although QUuid's own string constructor takes the braces. A blob
    // must be exactly 16 bytes long; the last case has 15.
    const Case cases[] = {
        {"X'3F2504E04F8911D39A0C0305E82C3301'", true},    {"'3f2504e0-4f89-11d3-9a0c-0305e82c3301'", true},
        {"'3F2504E0-4F89-11D3-9A0C-0305E82C3301'", true}, {"'{3f2504e0-4f89-11d3-9a0c-0305e82c3301}'", false},
        {"'3f2504e04f8911d39a0c0305e82c3301'", false},    {"'3f2504e0-4f89-11d3-9a0c-0305e82c330g'", false},
        {"X'3F2504E04F8911D39A0C0305E82C33'", false},
    };
    // Each round empties the table before it inserts, because the SELECT below has no filter and
    // must see just the row under test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // `id` is declared TEXT: what another writer put there keeps its own storage class.
        sqlText(QStringLiteral("DELETE FROM meeting; INSERT INTO meeting (id, startedAt, status) "
                               "VALUES (%1, '2025-03-04', 'finished');")
                    .arg(QLatin1String(c.stored)));
        if (c.readable) {
            const QList<Meeting> meetings = all<Meeting>("SELECT * FROM meeting");
            ASSERT_EQ(meetings.size(), 1);
            EXPECT_EQ(meetings[0].id, known);
        } else {
            EXPECT_TRUE(readFails([&] { all<Meeting>("SELECT * FROM meeting"); }));
        }
    }
}

TEST_F(MeetingRecordsTest, DatesAreStoredAsUtcMillisecondTextAndReadFromEveryStoredForm) {
    const QDateTime expected = utc(2025, 3, 4, 9, 5, 7, 120);
    struct Written {
        QDateTime date;
        const char* stored;
    };
    // The first three entries are one instant written in UTC, at +01:00 and in New York time, and
    // must be stored as the same text. Since that text is always UTC and of fixed width, comparing
    // it as text also compares the times.
    const Written written[] = {
        {expected, "2025-03-04 09:05:07.120"},
        {expected.toOffsetFromUtc(3600), "2025-03-04 09:05:07.120"},
        {expected.toTimeZone(QTimeZone(QByteArrayLiteral("America/New_York"))), "2025-03-04 09:05:07.120"},
        {utc(2025, 3, 4), "2025-03-04 00:00:00.000"},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.stored);
        write([&](sql::Connection& c) {
            // The result is dereferenced without a check, so this relies on the fixture having
            // meeting #100.
            Meeting m = *sql::fetchOne<Meeting>(
                c, fixtures::expand(QStringLiteral("SELECT * FROM meeting WHERE id = #100")));
            m.startedAt = w.date;
            sql::update(c, m);
        });
        EXPECT_EQ(value("SELECT startedAt FROM meeting WHERE id = #100"), QLatin1String(w.stored));
    }

    struct Stored {
        const char* stored;
        std::optional<QDateTime> reads;
    };
    // Each entry is pasted in as an SQL literal, so its inner quotes decide between text and
    // number. Text without a zone counts as UTC, and 10:05:07.120+01:00 is 09:05:07.120 UTC.
    // Numbers are seconds since 1970. Fractions go down to the millisecond: .12 is 120 ms, and
    // .1209 is cut to 120, not rounded to 121. Hour 24 is refused and not carried into the next
    // day.
    const Stored stored[] = {
        {"'2025-03-04'", utc(2025, 3, 4)},
        {"'2025-03-04 09:05'", utc(2025, 3, 4, 9, 5)},
        {"'2025-03-04 09:05:07'", utc(2025, 3, 4, 9, 5, 7)},
        {"'2025-03-04 09:05:07.12'", expected},
        {"'2025-03-04 09:05:07.120'", expected},
        {"'2025-03-04 09:05:07.1209'", expected},
        {"'2025-03-04T09:05:07.120'", expected},
        {"'2025-03-04T10:05:07.120+01:00'", expected},
        {"'2025-03-04 09:05:07.120Z'", expected},
        {"CAST('2025-03-04 09:05:07.120' AS BLOB)", expected},
        {"1741079107", utc(2025, 3, 4, 9, 5, 7)},
        {"1741079107.12", expected},
        {"'04.03.2025'", std::nullopt},
        {"'2025-03-04 24:00'", std::nullopt},
        {"''", std::nullopt},
    };
    for (const Stored& s : stored) {
        SCOPED_TRACE(s.stored);
        sqlText(
            QStringLiteral("UPDATE meeting SET startedAt = %1 WHERE id = #100").arg(QLatin1String(s.stored)));
        if (s.reads) {
            const Meeting m = all<Meeting>("SELECT * FROM meeting WHERE id = #100").value(0);
            EXPECT_EQ(m.startedAt, *s.reads);
            // QDateTime compares instants, so the check above would also hold for a local time.
            // The spec is checked on its own to make sure that reading hands out UTC.
            EXPECT_EQ(m.startedAt.timeSpec(), Qt::UTC);
        } else {
            EXPECT_TRUE(readFails([&] { all<Meeting>("SELECT * FROM meeting WHERE id = #100"); }));
        }
    }
}

TEST_F(MeetingRecordsTest, LanguagesAreACanonicalJsonListOfTexts) {
    struct Written {
        QStringList languages;
        const char* stored;
    };
    // The order of the list is part of the value. The slash is written as \/ while ü stays a plain
    // UTF-8 character, and no languages at all are stored as [], not as NULL.
    const Written written[] = {
        {{}, "[]"},
        {{QStringLiteral("de"), QStringLiteral("en")}, R"(["de","en"])"},
        {{QStringLiteral("en"), QStringLiteral("de")}, R"(["en","de"])"},
        {{QStringLiteral("de/CH")}, R"(["de\/CH"])"},
        {{QStringLiteral("Zürich \"x\"")}, R"(["Zürich \"x\""])"},
        {{QString()}, R"([""])"},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.stored);
        write([&](sql::Connection& c) {
            Meeting m = *sql::fetchOne<Meeting>(
                c, fixtures::expand(QStringLiteral("SELECT * FROM meeting WHERE id = #100")));
            m.languages = w.languages;
            sql::update(c, m);
        });
        EXPECT_EQ(value("SELECT languages FROM meeting WHERE id = #100"), QString::fromUtf8(w.stored));
        // A null QString and an empty one compare equal, so the last entry does not tell which of
        // the two comes back.
        EXPECT_EQ(all<Meeting>("SELECT * FROM meeting WHERE id = #100").value(0).languages, w.languages);
    }

    struct Stored {
        const char* stored;
        std::optional<QStringList> reads;
    };
    const Stored stored[] = {
        {R"([ "de" , "en" ])", QStringList{QStringLiteral("de"), QStringLiteral("en")}},
        {R"(["de/CH"])", QStringList{QStringLiteral("de/CH")}},
        {R"(["\u00fc"])", QStringList{QStringLiteral("ü")}},
        {"[1]", std::nullopt},
        {R"(["de", null])", std::nullopt},
        {"{}", std::nullopt},
        {R"("de")", std::nullopt},
        {"de,en", std::nullopt},
        {"", std::nullopt},
    };
    for (const Stored& s : stored) {
        SCOPED_TRACE(s.stored);
        // The text is bound as an argument, so the quotes and braces in it need no escaping in the
        // SQL.
        write([&](sql::Connection& c) {
            c.execute(fixtures::expand(QStringLiteral("UPDATE meeting SET languages = ? WHERE id = #100")),
                      sql::args(QString::fromUtf8(s.stored)));
        });
        if (s.reads)
            EXPECT_EQ(all<Meeting>("SELECT * FROM meeting WHERE id = #100").value(0).languages, *s.reads);
        else
            EXPECT_TRUE(readFails([&] { all<Meeting>("SELECT * FROM meeting WHERE id = #100"); }));
    }
}

TEST_F(MeetingRecordsTest, BooleansAreStoredAsZeroOrOneAndReadNonZeroAsTrue) {
    // Puts one row each into speaker and segment, which lets the lambda below read and the updates
    // change them without a filter.
    script(R"(
INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#200, #100, 'system', '1');
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source)
    VALUES (#300, #100, 'mic', #200, 0, 900, 'Hallo', 'live');
)");
    // Reads one flag from each of the three tables, so every stored value is tried on Meeting,
    // Segment and Speaker in a single comparison.
    const auto flags = [&] {
        return std::array<bool, 3>{
            all<Meeting>("SELECT * FROM meeting WHERE id = #100").value(0).titleGenerated,
            all<Segment>("SELECT * FROM segment").value(0).isEcho,
            all<Speaker>("SELECT * FROM speaker").value(0).isUnknown};
    };
    struct Stored {
        const char* stored;
        bool reads;
    };
    // 0.5 is the telling entry: decoding through an integer would cut it to 0 and read false. 2
    // and -1 rule out a plain comparison with 1.
    for (const Stored& s : {Stored{"0", false}, Stored{"1", true}, Stored{"2", true}, Stored{"-1", true},
                            Stored{"0.0", false}, Stored{"0.5", true}}) {
        SCOPED_TRACE(s.stored);
        // QString::arg replaces every %1 at once, so the one value reaches all three statements.
        sqlText(QStringLiteral("UPDATE meeting SET titleGenerated = %1; UPDATE segment SET isEcho = %1; "
                               "UPDATE speaker SET isUnknown = %1;")
                    .arg(QLatin1String(s.stored)));
        EXPECT_EQ(flags(), (std::array<bool, 3>{s.reads, s.reads, s.reads}));
    }

    // The loop above leaves 0.5 in the three columns, so the 1 expected in the first round can
    // only come from the updates made here.
    for (const bool flag : {true, false}) {
        write([&](sql::Connection& c) {
            Meeting m = sql::fetchAll<Meeting>(c, QStringLiteral("SELECT * FROM meeting")).value(0);
            Segment g = sql::fetchAllOf<Segment>(c).value(0);
            Speaker s = sql::fetchAllOf<Speaker>(c).value(0);
            m.titleGenerated = g.isEcho = s.isUnknown = flag;
            sql::update(c, m);
            sql::update(c, g);
            sql::update(c, s);
        });
        const QString stored = flag ? QStringLiteral("1 1 1") : QStringLiteral("0 0 0");
        // The join gives a single row, since the filter picks one meeting and the other two tables
        // hold one row each. quote would show a text as '1' and a real as 1.0, so the plain 1 also
        // proves that an integer was stored.
        EXPECT_EQ(
            value("SELECT quote(m.titleGenerated) || ' ' || quote(g.isEcho) || ' ' || quote(s.isUnknown) "
                  "FROM meeting m, segment g, speaker s WHERE m.id = #100"),
            stored);
    }
}

TEST_F(MeetingRecordsTest, EnumerationsReadOnlyTheirExactTexts) {
    script(R"(
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'manual');
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source)
    VALUES (#300, #100, 'mic', 0, 900, 'Hallo', 'live');
INSERT INTO mention (id, meetingId, contactId, target, rangeStart, rangeLength)
    VALUES (#400, #100, #2, 'notes', 0, 5);
)");
    using Case = std::variant<Meeting::Status, Participant::Source, Segment::Source, Mention::Target>;
    // Pairs the statement that plants a text with the read that decodes it. The variant lets
    // enumerations of different types share the one table of cases below.
    struct Column {
        const char* update;
        std::function<Case()> read;
    };
    // The read lambdas run the query on each call, not here, so they see whatever text was written
    // last.
    const Column status{
        "UPDATE meeting SET status = ? WHERE id = #100",
        [&] { return Case(all<Meeting>("SELECT * FROM meeting WHERE id = #100").value(0).status); }};
    const Column participant{"UPDATE participant SET source = ?", [&] {
                                 return Case(all<Participant>("SELECT * FROM participant").value(0).source);
                             }};
    const Column segment{"UPDATE segment SET source = ?",
                         [&] { return Case(all<Segment>("SELECT * FROM segment").value(0).source); }};
    const Column mention{"UPDATE mention SET target = ?",
                         [&] { return Case(all<Mention>("SELECT * FROM mention").value(0).target); }};
    // Holds a reference, so the Column objects above have to outlive the table.
    struct Row {
        const Column& column;
        const char* text;
        std::optional<Case> reads;
    };
    // Capital letters, a leading blank, a near word such as "note" and an empty text are all
    // refused; an unknown text never falls back to some default case.
    const Row table[] = {
        {status, "recording", Meeting::Status::recording},
        {status, "finished", Meeting::Status::finished},
        {status, "interrupted", Meeting::Status::interrupted},
        {status, "Finished", std::nullopt},
        {status, "done", std::nullopt},
        {status, "", std::nullopt},
        {status, " finished", std::nullopt},
        {participant, "speaker", Participant::Source::speaker},
        {participant, "manual", Participant::Source::manual},
        {participant, "Manual", std::nullopt},
        {segment, "live", Segment::Source::live},
        {segment, "batch", Segment::Source::batch},
        {segment, "Live", std::nullopt},
        {segment, "", std::nullopt},
        {mention, "segment", Mention::Target::segment},
        {mention, "notes", Mention::Target::notes},
        {mention, "summary", Mention::Target::summary},
        {mention, "note", std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.text);
        // The tables themselves accept a wrong text, so this write succeeds either way and the
        // error is expected from the read.
        write([&](sql::Connection& c) {
            c.execute(fixtures::expand(QString::fromLatin1(row.column.update)),
                      sql::args(QString::fromUtf8(row.text)));
        });
        if (row.reads) {
            // Comparing variants checks the enumeration's type as well as its value, so
            // Participant::Source::manual cannot be mistaken for a case of another enumeration.
            EXPECT_EQ(row.column.read(), *row.reads);
            // The case is written as the same text.
            const sql::Value encoded = std::visit([](auto e) { return sql::encode(e); }, *row.reads);
            EXPECT_EQ(encoded, sql::Value(QString::fromUtf8(row.text)));
        } else {
            EXPECT_TRUE(readFails([&] { row.column.read(); }));
        }
    }
}

TEST_F(MeetingRecordsTest, RowsFromBeforeTheFlagColumnsReadFalse) {
    const QString path = dir.file(QStringLiteral("old.sqlite"));
    {
        // Builds a library whose schema goes no further than the named migration and fills it
        // there. The pool lives only in this block, so it is destroyed before AppDatabase opens
        // the same file.
        auto pool = fixtures::libraryUpTo(path, QStringLiteral("v8_speakersConfirmed"));
        pool->write([](sql::Connection& c) {
            fixtures::script(c, QStringLiteral(R"(
INSERT INTO meeting (id, title, startedAt, status) VALUES (#100, 'Alt', '2024-01-01 09:00:00.000', 'finished');
INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#200, #100, 'system', '1');
)"));
        });
    }
    // The rows were written without either flag. Opened as a current library, they must read as
    // false and not fail for lack of a value.
    auto old = AppDatabase::open(path);
    // Both lists leave the block by value, so nothing checked below depends on the connection.
    const auto [meetings, speakers] = old->writer().read([](sql::Connection& c) {
        return std::pair(sql::fetchAllOf<Meeting>(c), sql::fetchAllOf<Speaker>(c));
    });
    ASSERT_EQ(meetings.size(), 1);
    ASSERT_EQ(speakers.size(), 1);
    EXPECT_FALSE(meetings[0].titleGenerated);
    EXPECT_FALSE(speakers[0].isUnknown);
}

TEST(MeetingDisplayTitle, IsTheTrimmedTitleOrMeeting) {
    struct Case {
        QString title;
        QString display;
    };
    // Blanks in the Unicode sense are trimmed too: the last title loses a no-break space and a
    // line separator in front and an em space behind. A line break inside a title stays, and a
    // title made of blanks alone counts as empty and gets the fallback.
    const Case cases[] = {
        {QString(), QStringLiteral("Meeting")},
        {QStringLiteral(" \t\r\n  "), QStringLiteral("Meeting")},
        {QStringLiteral("\n  Weekly Sync \t\n"), QStringLiteral("Weekly Sync")},
        {QStringLiteral("Planung"), QStringLiteral("Planung")},
        {QStringLiteral("Jour\nfixe"), QStringLiteral("Jour\nfixe")},
        {QStringLiteral("\u00a0\u2028Review\u2003"), QStringLiteral("Review")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        Meeting meeting{.title = c.title};
        EXPECT_EQ(meeting.displayTitle(), c.display);
        // displayTitle only derives a text; the title that will be stored must keep its blanks.
        EXPECT_EQ(meeting.title, c.title);
    }
}

TEST(AttachmentIsLocal, WhileAFileOrFolderExistsAtItsStoredPath) {
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("Folien.pdf"));
    // Existence is all that counts, so the file is created and left empty.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Ordner")));

    Attachment attachment{.storedPath = file};
    // The answer is taken from the disk on each call and not remembered: the same object turns
    // from true to false once the file is removed.
    EXPECT_TRUE(attachment.isLocal());
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(attachment.isLocal());

    EXPECT_TRUE((Attachment{.storedPath = dir.file(QStringLiteral("Ordner"))}).isLocal());
    // An empty path is not resolved against the current folder.
    EXPECT_FALSE(Attachment{}.isLocal());
}

TEST_F(MeetingRecordsTest, ValuesReadBackEqualAndHashAlikeTheValuesWritten) {
    // The start is handed over at an offset of one hour, as 11:05:07.120, and comes back as
    // 10:05:07.120 UTC. Equality must therefore go by the instant, or a value would differ from
    // its own stored copy.
    const Meeting meeting{.id = id(102),
                          .title = QStringLiteral("Kundentermin"),
                          .startedAt = utc(2025, 3, 4, 10, 5, 7, 120).toOffsetFromUtc(3600),
                          .status = Meeting::Status::finished,
                          .languages = {QStringLiteral("de"), QStringLiteral("en")}};
    const Attachment attachment{.id = id(30),
                                .meetingId = id(102),
                                .fileName = QStringLiteral("a.pdf"),
                                .addedAt = utc(2025, 3, 4, 9).toOffsetFromUtc(-7200),
                                .size = 1};
    write([&](sql::Connection& c) {
        sql::insert(c, meeting);
        sql::insert(c, attachment);
    });
    const Meeting readMeeting = all<Meeting>("SELECT * FROM meeting WHERE id = #102").value(0);
    const Attachment readAttachment = all<Attachment>("SELECT * FROM attachment").value(0);
    EXPECT_EQ(readMeeting, meeting);
    // Equal values have to hash alike, or a QSet would keep both. Here the two dates differ in
    // their offset, so the hash must not depend on it either.
    EXPECT_EQ(qHash(readMeeting), qHash(meeting));
    EXPECT_EQ(readAttachment, attachment);
    // The same must hold for a seed other than the default, since Qt's hash containers pass a seed
    // of their own.
    EXPECT_EQ(qHash(readAttachment, 7), qHash(attachment, 7));

    Meeting reordered = meeting;
    reordered.languages = {QStringLiteral("en"), QStringLiteral("de")};
    EXPECT_NE(reordered, meeting);
    Meeting absentMirror = meeting;
    // A null QString still fills the optional, so this is a present, empty path and not nullopt.
    absentMirror.mirrorPath = QString();
    EXPECT_NE(absentMirror, meeting) << "an empty text is not absent";
    const QSet<Meeting> set{meeting, readMeeting, reordered, absentMirror};
    // meeting and readMeeting fall together, while the reordered and the empty path variants stay
    // separate.
    EXPECT_EQ(set.size(), 3);
}

TEST_F(MeetingRecordsTest, DeletingAMeetingTakesItsRowsAlongAndDeletingItsFilingClearsIt) {
    script(filledMeeting);
    // The zero counts at the end only mean something if each table held a row of meeting #102
    // before. filledMeeting covers five of them; speaker, segment and mention are added here. The
    // two rows of meeting #100 are there to show that the deletion goes no further.
    script(R"(
INSERT INTO meetingTag (meetingId, tagId) VALUES (#100, #20);
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'manual');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#200, #102, 'system', '1', #2);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source)
    VALUES (#300, #102, 'system', #200, 0, 900, 'Hallo', 'batch');
INSERT INTO mention (id, meetingId, contactId, target, rangeStart, rangeLength)
    VALUES (#400, #102, #2, 'notes', 0, 5);
)");

    // Filing targets removed: the meeting stays, unfiled. The area goes last, with its project.
    script("DELETE FROM template WHERE id = #12; DELETE FROM area WHERE id = #10;");
    // The project goes with its area, so one statement has to clear both links. The title check
    // below also guards against the meeting having been deleted along, as a default record would
    // have no such title.
    const Meeting unfiled = all<Meeting>("SELECT * FROM meeting WHERE id = #102").value(0);
    EXPECT_EQ(unfiled.templateId, std::nullopt);
    EXPECT_EQ(unfiled.projectId, std::nullopt);
    EXPECT_EQ(unfiled.areaId, std::nullopt);
    EXPECT_EQ(unfiled.title, QStringLiteral(" Kundentermin "));

    // A contact removed takes its participations along.
    script("DELETE FROM contact WHERE id = #3");
    // Contacts #2 and #3 took part; only the row of #3 goes.
    EXPECT_EQ(rows("SELECT count(*) FROM participant WHERE meetingId = #102"), 1);

    write([&](sql::Connection& c) { EXPECT_TRUE(sql::deleteRecord(c, unfiled)); });
    for (const char* table : {"meetingTag", "audioTrack", "participant", "invitee", "attachment", "speaker",
                              "segment", "mention"}) {
        SCOPED_TRACE(table);
        const QString count =
            QStringLiteral("SELECT count(*) FROM %1 WHERE meetingId = #102").arg(QLatin1String(table));
        // The bytes live in a temporary that lasts until the end of the full expression, which
        // covers the call to rows.
        EXPECT_EQ(rows(count.toUtf8().constData()), 0);
    }
    // The other meeting's rows are untouched.
    EXPECT_EQ(rows("SELECT count(*) FROM meetingTag WHERE meetingId = #100"), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM participant WHERE meetingId = #100"), 1);
}

// ---- operations ----------------------------------------------------------------------------

TEST_F(MeetingRecordsTest, ATrackUpsertOverwritesItsRowInPlaceWhereAPlainInsertFails) {
    const AudioTrackRecord started{id(100), QStringLiteral("mic"), QStringLiteral("/rec/mic.caf"),
                                   std::nullopt, std::nullopt};
    const AudioTrackRecord system{id(100), QStringLiteral("system"), QStringLiteral("/rec/system.caf"), 1000,
                                  0};
    write([&](sql::Connection& c) {
        sql::insert(c, started);
        sql::insert(c, system);
    });
    // The rowid is kept for comparison because a replacement that deletes the row and inserts it
    // anew would show the same columns under a new rowid.
    const QString rowidBefore = value("SELECT quote(rowid) FROM audioTrack WHERE kind = 'mic'");

    // The clash happens in a write of its own, apart from the two inserts that have to stay.
    const sql::DatabaseError duplicate =
        failure([&] { write([&](sql::Connection& c) { sql::insert(c, started); }); });
    // The key is meeting and kind together: a second "mic" in meeting 100 clashes, while `other`
    // below is a "mic" track of meeting 101 and is simply added.
    EXPECT_EQ(duplicate.resultCode(), SQLITE_CONSTRAINT_PRIMARYKEY);

    const AudioTrackRecord ended{id(100), QStringLiteral("mic"), QStringLiteral("/rec/mic-2.caf"), 5000, 120};
    const AudioTrackRecord other{id(101), QStringLiteral("mic"), QStringLiteral("/rec/b.caf"), 10,
                                 std::nullopt};
    write([&](sql::Connection& c) {
        AppDatabase::upsert(c, ended);
        AppDatabase::upsert(c, other);
    });
    // In rowid order `ended` stands first, in the place where `started` was, and the track of the
    // other meeting comes last.
    EXPECT_EQ(all<AudioTrackRecord>("SELECT * FROM audioTrack ORDER BY rowid"),
              (QList<AudioTrackRecord>{ended, system, other}));
    EXPECT_EQ(value("SELECT quote(rowid) FROM audioTrack WHERE meetingId = #100 AND kind = 'mic'"),
              rowidBefore);

    // An absent duration overwrites a known one; a track of no meeting is refused.
    write([&](sql::Connection& c) { AppDatabase::upsert(c, started); });
    EXPECT_EQ(
        value("SELECT quote(durationMs) || quote(startOffsetMs) FROM audioTrack WHERE meetingId = #100 AND "
              "kind = 'mic'"),
        QStringLiteral("NULLNULL"));
    const sql::DatabaseError orphan = failure([&] {
        write([&](sql::Connection& c) {
            AppDatabase::upsert(c,
                                AudioTrackRecord{id(999), QStringLiteral("mic"), QStringLiteral("/x"), 1, 1});
        });
    });
    EXPECT_EQ(orphan.resultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
}

TEST_F(MeetingRecordsTest, ParticipantsByHandAndBySpeakerFollowTheirOwnRules) {
    // Lists the participants as source and contact in row order. data1 is the first group of the
    // UUID and is enough to tell the test's contacts apart, so id(2) appears as 2.
    const auto sources = [&] {
        QStringList result;
        for (const Participant& p :
             all<Participant>("SELECT * FROM participant WHERE meetingId = #100 ORDER BY rowid"))
            result.append(toString(p.source) + QLatin1Char(':') + QString::number(p.contactId.data1));
        return result;
    };

    // A speaker participant added again by hand keeps its source; removal by hand leaves it.
    write([&](sql::Connection& c) {
        AppDatabase::upsert(c, Participant{id(100), id(2), Participant::Source::speaker});
    });
    database->addParticipant(id(2), id(100));
    // Removal by hand applies to manual rows only. On a speaker row it does nothing and raises no
    // error.
    database->removeParticipant(id(2), id(100));
    EXPECT_EQ(sources(), QStringList{QStringLiteral("speaker:2")});

    // Added by hand twice: one row; a speaker assignment turns it into "speaker" for good.
    database->addParticipant(id(3), id(100));
    database->addParticipant(id(3), id(100));
    EXPECT_EQ(sources(), (QStringList{QStringLiteral("speaker:2"), QStringLiteral("manual:3")}));
    // The source moves one way in these calls: an upsert with "speaker" replaces "manual", but
    // addParticipant does not turn a speaker row back.
    write([&](sql::Connection& c) {
        AppDatabase::upsert(c, Participant{id(100), id(3), Participant::Source::speaker});
    });
    // The row was added by hand at first, but it now counts as a speaker's, so removal by hand no
    // longer touches it.
    database->removeParticipant(id(3), id(100));
    EXPECT_EQ(sources(), (QStringList{QStringLiteral("speaker:2"), QStringLiteral("speaker:3")}));

    // Added and removed by hand; unknown people or meetings are refused, not ignored.
    database->addParticipant(id(1), id(100));
    database->removeParticipant(id(1), id(100));
    EXPECT_EQ(sources().size(), 2);
    // Passing over a repeated participant must not swallow these errors as well. SQLite's conflict
    // clauses do not cover foreign keys, so the two can be told apart.
    EXPECT_EQ(failure([&] { database->addParticipant(id(9), id(100)); }).resultCode(),
              SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(failure([&] { database->addParticipant(id(2), id(999)); }).resultCode(),
              SQLITE_CONSTRAINT_FOREIGNKEY);
}

TEST_F(MeetingRecordsTest, TagsAreAddedOnceAndReplacedAllOrNothing) {
    // The argument is a complete query, not the id of a meeting.
    const auto tags = [&](const char* meeting) {
        QList<QUuid> ids;
        for (const MeetingTag& t : all<MeetingTag>(meeting))
            ids.append(t.tagId);
        return ids;
    };
    // Ordering by rowid makes the order of insertion visible, which the checks on setTags rely on.
    const char* const ofMeeting = "SELECT * FROM meetingTag WHERE meetingId = #100 ORDER BY rowid";
    database->addTag(id(20), id(100));
    database->addTag(id(20), id(100));
    database->addTag(id(22), id(101));
    EXPECT_EQ(tags(ofMeeting), QList<QUuid>{id(20)});

    // The new list is deliberately not in id order, and it lacks tag 20: the tags must be stored
    // in the order given, and the old one must be gone.
    database->setTags({id(22), id(21)}, id(100));
    EXPECT_EQ(tags(ofMeeting), (QList<QUuid>{id(22), id(21)}));

    // A tag listed twice or unknown fails the whole replacement.
    EXPECT_EQ(failure([&] {
                  // The first tag of this list is valid and the failure comes with the second,
                  // when part of the replacement may already be done. The same goes for the
                  // unknown tag in the next call. The check further down shows that the former two
                  // tags are still there in their old order.
                  database->setTags({id(20), id(20)}, id(100));
              }).resultCode(),
              SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(failure([&] {
                  database->setTags({id(20), id(99)}, id(100));
              }).resultCode(),
              SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(failure([&] { database->addTag(id(99), id(100)); }).resultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(tags(ofMeeting), (QList<QUuid>{id(22), id(21)}));

    database->setTags({}, id(100));
    EXPECT_TRUE(tags(ofMeeting).isEmpty());
    // Clearing the tags of meeting 100 must leave the other meeting's tag alone.
    EXPECT_EQ(tags("SELECT * FROM meetingTag WHERE meetingId = #101"), QList<QUuid>{id(22)});
}

TEST_F(MeetingRecordsTest, InviteesAreReplacedAsAWholeAndReadByName) {
    const Invitee zoe{id(100), QStringLiteral("Zoe"), std::nullopt};
    const Invitee anna{id(100), QStringLiteral("anna"), QStringLiteral("anna@example.org")};
    const Invitee bert1{id(100), QStringLiteral("Bert"), QStringLiteral("b1@example.org")};
    const Invitee bert2{id(100), QStringLiteral("Bert"), QStringLiteral("b2@example.org")};
    const Invitee elsewhere{id(101), QStringLiteral("Carl"), std::nullopt};
    database->setInvitees({elsewhere}, id(101));

    // Byte order: upper case first; equal names keep the order of the list.
    database->setInvitees({anna, bert2, zoe, bert1}, id(100));
    // The repeated call must replace the list and not add to it; otherwise the meeting would have
    // eight invitees.
    database->setInvitees({anna, bert2, zoe, bert1}, id(100));
    // "anna" comes after "Zoe" because a small a has a higher byte value than a capital Z. bert2
    // was listed before bert1 and stays first, although its address would sort later.
    EXPECT_EQ(database->invitees(id(100)), (QList<Invitee>{bert2, bert1, zoe, anna}));

    // The same person twice is two rows.
    database->setInvitees({zoe, zoe}, id(100));
    // Unlike tags, invitees have no key that forbids a repeat, so both rows are kept.
    EXPECT_EQ(database->invitees(id(100)), (QList<Invitee>{zoe, zoe}));

    database->setInvitees({}, id(100));
    EXPECT_TRUE(database->invitees(id(100)).isEmpty());
    EXPECT_EQ(database->invitees(id(101)), QList<Invitee>{elsewhere});
    // An unknown meeting reads as an empty list; only writing to one is an error.
    EXPECT_TRUE(database->invitees(id(999)).isEmpty());
}

TEST_F(MeetingRecordsTest, AFailedInviteeReplacementRestoresTheOldList) {
    const Invitee anna{id(100), QStringLiteral("Anna"), std::nullopt};
    database->setInvitees({anna}, id(100));

    // The row's meeting is taken from the Invitee and not from the second argument: this one
    // points to 999 and breaks the foreign key, although the call is for meeting 100.
    const Invitee orphan{id(999), QStringLiteral("Niemand"), std::nullopt};
    EXPECT_EQ(failure([&] {
                  database->setInvitees({anna, orphan}, id(100));
              }).resultCode(),
              SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(database->invitees(id(100)), QList<Invitee>{anna});
    // Anna is in both the old and the new list, so the comparison above could not tell a kept row
    // from a rewritten one. The count over the whole table shows that nothing was left twice or
    // under another meeting.
    EXPECT_EQ(rows("SELECT count(*) FROM invitee"), 1);
}

TEST_F(MeetingRecordsTest, AttachmentsAreSavedListedOldestFirstAndDeletedOnce) {
    const Attachment late{id(30),
                          id(100),
                          QStringLiteral("b.pdf"),
                          QStringLiteral("/f/b.pdf"),
                          utc(2025, 3, 4, 10),
                          std::nullopt,
                          10,
                          std::nullopt};
    const Attachment early{id(31),
                           id(100),
                           QStringLiteral("a.pdf"),
                           QStringLiteral("/f/a.pdf"),
                           utc(2025, 3, 4, 9),
                           QStringLiteral("Text"),
                           20,
                           std::nullopt};
    const Attachment sameTime{
        id(32),       id(100),     QStringLiteral("c.pdf"), QString(), utc(2025, 3, 4, 10), std::nullopt,
        std::nullopt, std::nullopt};
    for (const Attachment& a : {late, early, sameTime})
        database->save(a);
    // `early` was saved second but comes first by its 9 o'clock date. `late` and `sameTime` share
    // 10 o'clock and keep the order in which they were saved.
    EXPECT_EQ(database->attachments(id(100)), (QList<Attachment>{early, late, sameTime}));
    EXPECT_TRUE(database->attachments(id(101)).isEmpty());

    // Saving an existing id overwrites every column, an absent text included.
    Attachment uploaded = early;
    uploaded.text.reset();
    uploaded.uploadedAt = utc(2025, 3, 5);
    database->save(uploaded);
    // `uploaded` keeps its place at the front, since the upload date plays no part in the order.
    EXPECT_EQ(database->attachments(id(100)), (QList<Attachment>{uploaded, late, sameTime}));
    EXPECT_EQ(value("SELECT quote(text) FROM attachment WHERE id = #31"), QStringLiteral("NULL"));

    // The deleted record is handed back, so a caller still knows the stored path once the row is
    // gone. A second deletion finds nothing and answers with nullopt, not with an error.
    EXPECT_EQ(database->deleteAttachment(id(30)), late);
    EXPECT_EQ(database->deleteAttachment(id(30)), std::nullopt);
    EXPECT_EQ(database->attachments(id(100)), (QList<Attachment>{uploaded, sameTime}));

    // Reuses id 30, which is free again after the deletion, so the missing meeting is the only
    // thing wrong with this record.
    Attachment orphan = late;
    orphan.meetingId = id(999);
    EXPECT_EQ(failure([&] { database->save(orphan); }).resultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
    // Counts over the whole table, so a row written under meeting 999 would be noticed too.
    EXPECT_EQ(rows("SELECT count(*) FROM attachment"), 2);
}
