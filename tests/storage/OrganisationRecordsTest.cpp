/*
 * Writes areas, projects, tags and templates through the record helpers and compares what comes
 * back, both as records and as the raw column values SQLite holds. The fixture opens a library
 * file in a temporary directory, and the tests pass lambdas to its write and read, which hand them
 * the connection. Refused writes are caught as DatabaseError, and the tables are read again
 * afterwards to see that nothing stayed behind. Template sections are also checked by Python, and
 * hand-written rows show how JSON from elsewhere is decoded.
 */
#include "Storage/Library/OrganisationRecords.h"

#include "LibraryFixtures.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

using fixtures::id;
using storage::AppDatabase;
using storage::Area;
using storage::Project;
using storage::Tag;
using storage::Template;

namespace {

// googletest builds a new fixture object for each test, so no test sees the rows of another.
class OrganisationRecordsTest : public ::testing::Test {
protected:
    // Both wrappers go through the writer, and everything one lambda does in a write stands or
    // falls together: an error thrown out of it also undoes the statements that had already
    // succeeded.
    template <class F> auto write(F&& body) { return database->writer().write(std::forward<F>(body)); }
    template <class F> auto read(F&& body) { return database->writer().read(std::forward<F>(body)); }
    void script(const char* text) {
        write([&](sql::Connection& c) { fixtures::script(c, QString::fromUtf8(text)); });
    }
    // The first column of the first row of `query` ("#n" ids) as SQLite's quote() shows it.
    QString quoted(const QString& query) {
        // With quote() in the query a NULL column arrives as the text "NULL", which keeps it apart
        // from the "<no row>" of an empty result. A query without quote() gives the bare text,
        // with no SQL quotation marks around it.
        return read([&](sql::Connection& c) {
            return c.fetchValue<QString>(fixtures::expand(query)).value_or(QStringLiteral("<no row>"));
        });
    }
    template <class R> QList<R> all() {
        return read([](sql::Connection& c) { return sql::fetchAllOf<R>(c); });
    }
    // The error a write fails with; a test failure when it succeeds.
    template <class F> sql::DatabaseError failure(F&& body) {
        try {
            write(std::forward<F>(body));
        } catch (const sql::DatabaseError& error) {
            return error;
        }
        // ADD_FAILURE records the failure but does not leave the function, so an error must still
        // be returned; its code 0 cannot equal the constraint codes the callers expect.
        ADD_FAILURE() << "the write succeeded";
        return sql::DatabaseError(sql::DatabaseError::Kind::misuse, 0, QString());
    }

    // Must stay above the database: the initializer below uses it, and members are destroyed in
    // reverse order, so the fixture lets go of the database before the directory.
    testsupport::TempDir dir;
    std::shared_ptr<AppDatabase> database = AppDatabase::open(dir.file(QStringLiteral("veskara.sqlite")));
};

// Single-digit parts and 120 milliseconds show both the zero padding and the fraction in the
// stored "2025-03-04 09:05:07.120".
const QDateTime pinTime(QDate(2025, 3, 4), QTime(9, 5, 7, 120), Qt::UTC);

} // namespace

TEST_F(OrganisationRecordsTest, AnAreaColourIsNullExactlyWhileTheRecordHasNone) {
    Area area{id(1), QStringLiteral("Arbeit"), 2, std::nullopt};
    write([&](sql::Connection& c) { sql::insert(c, area); });

    struct Step {
        std::optional<qint64> colorIndex;
        const char* stored;
    };
    // The way back to NULL is the step that matters: an update that skipped absent values would
    // leave the 5 in the column.
    for (const Step& step : {Step{std::nullopt, "NULL"}, Step{5, "5"}, Step{std::nullopt, "NULL"}}) {
        SCOPED_TRACE(step.stored);
        area.colorIndex = step.colorIndex;
        // A failing ASSERT_TRUE returns from the lambda only; the checks after the write still
        // run.
        write([&](sql::Connection& c) { ASSERT_TRUE(sql::update(c, area)); });
        EXPECT_EQ(quoted(QStringLiteral("SELECT quote(colorIndex) FROM area")), QLatin1String(step.stored));
        EXPECT_EQ(all<Area>(), QList<Area>{area});
    }
}

TEST_F(OrganisationRecordsTest, AProjectKeepsItsPinToTheMillisecondAndGoesWithItsArea) {
    const Area area{id(1), QStringLiteral("Arbeit"), 0, std::nullopt};
    const Project unpinned{id(2), id(1), QStringLiteral("Messe"), 1, std::nullopt};
    const Project pinned{id(3), id(1), QStringLiteral("Umbau"), 0, pinTime};
    // The area goes in first because both projects refer to its id.
    write([&](sql::Connection& c) {
        sql::insert(c, area);
        sql::insert(c, unpinned);
        sql::insert(c, pinned);
    });

    EXPECT_EQ(quoted(QStringLiteral("SELECT quote(pinnedAt) FROM project WHERE id = #2")), "NULL");
    EXPECT_EQ(quoted(QStringLiteral("SELECT pinnedAt FROM project WHERE id = #3")),
              "2025-03-04 09:05:07.120");
    // The unpinned project comes first although its number is 1 and the pinned one's is 0, so
    // fetchAllOf does not order by that number.
    EXPECT_EQ(all<Project>(), (QList<Project>{unpinned, pinned}));

    // The test deletes the area alone; both projects have to disappear with it.
    write([&](sql::Connection& c) { ASSERT_TRUE(sql::deleteRecord(c, area)); });
    EXPECT_TRUE(all<Project>().isEmpty());
}

TEST_F(OrganisationRecordsTest, AProjectInNoAreaFailsTheWholeWrite) {
    // The area is valid and inserted first, so its absence afterwards proves that the whole write
    // was rolled back and not just the failing insert. No area has id(9).
    const sql::DatabaseError error = failure([](sql::Connection& c) {
        sql::insert(c, Area{id(1), QStringLiteral("Arbeit"), 0, std::nullopt});
        sql::insert(c, Project{id(2), id(9), QStringLiteral("Verwaist"), 0, std::nullopt});
    });
    // This is SQLite's extended code (787), which tells a foreign key failure from the other
    // constraint failures; the primary code would be 19 for all of them.
    EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT_FOREIGNKEY) << error.message().toStdString();
    EXPECT_TRUE(all<Area>().isEmpty());
    EXPECT_TRUE(all<Project>().isEmpty());
}

TEST_F(OrganisationRecordsTest, RowsFromBeforeTheColourAndPinColumnsReadAsAbsent) {
    const QString path = dir.file(QStringLiteral("old.sqlite"));
    {
        // The block ends the old handle before AppDatabase opens the same path and brings the
        // schema up to date.
        auto old = fixtures::libraryUpTo(path, QStringLiteral("v4_audioRetention"));
        old->write([](sql::Connection& c) {
            // Plain SQL, because the record types name columns this schema does not have yet. The
            // project insert gives no sort value either, and 0 is expected back for it.
            fixtures::script(c,
                             QStringLiteral("INSERT INTO area (id, name, sortIndex) VALUES (#1, 'Alt', 3);"
                                            "INSERT INTO project (id, areaId, name) VALUES (#2, #1, 'P');"));
        });
    }
    auto upgraded = AppDatabase::open(path);
    upgraded->writer().read([](sql::Connection& c) {
        EXPECT_EQ(sql::fetchAllOf<Area>(c), (QList<Area>{{id(1), QStringLiteral("Alt"), 3, std::nullopt}}));
        EXPECT_EQ(sql::fetchAllOf<Project>(c),
                  (QList<Project>{{id(2), id(1), QStringLiteral("P"), 0, std::nullopt}}));
    });
}

TEST_F(OrganisationRecordsTest, TagsKeepAnyColourIndexAndRefuseANameTakenInOtherLetterCase) {
    // The indexes are not limited to a palette: 0, a negative number and 2^40 = 1099511627776,
    // which a 32-bit integer on the way would cut to 0.
    const QList<Tag> tags{{id(1), QStringLiteral("Kunde"), 0},
                          {id(2), QStringLiteral("Über"), -1},
                          {id(3), QStringLiteral("Intern"), qint64(1) << 40}};
    write([&](sql::Connection& c) {
        for (const Tag& tag : tags)
            sql::insert(c, tag);
    });
    EXPECT_EQ(all<Tag>(), tags);

    // "KUNDE" differs from its tag in ASCII letters only, but "über" needs Unicode folding:
    // SQLite's own NOCASE folds just A to Z and would let it in beside "Über".
    for (const char* name : {"KUNDE", "über"}) {
        SCOPED_TRACE(name);
        const sql::DatabaseError error = failure([&](sql::Connection& c) {
            sql::insert(c, Tag{id(4), QString::fromUtf8(name), 0});
        });
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT_UNIQUE) << error.message().toStdString();
    }
    EXPECT_EQ(all<Tag>(), tags);
}

TEST_F(OrganisationRecordsTest, DeletingATagRemovesItsLinksButNotTheMeetings) {
    script(R"(
INSERT INTO tag (id, name) VALUES (#1, 'Kunde'), (#2, 'Intern');
INSERT INTO meeting (id, startedAt, status) VALUES (#3, '2025-03-04 09:00:00.000', 'done');
INSERT INTO meetingTag (meetingId, tagId) VALUES (#3, #1), (#3, #2);
)");
    // The record passed in has an empty name while the row says 'Kunde', and the delete still
    // succeeds: the id alone picks the row.
    write([](sql::Connection& c) { ASSERT_TRUE(sql::deleteRecord(c, Tag{id(1), QString(), 0})); });
    // A second link left over would show as another id after a comma. The comparison also fixes
    // the storage form: the 16 bytes of the UUID, not its text.
    EXPECT_EQ(quoted(QStringLiteral("SELECT group_concat(hex(tagId)) FROM meetingTag")),
              QString::fromLatin1(id(2).toRfc4122().toHex().toUpper()));
    EXPECT_EQ(quoted(QStringLiteral("SELECT quote(count(*)) FROM meeting")), "1");
}

// Python's json module is the independent reader and writer of the canonical form: it must
// read back every text, and its own sorted, compact output (with "/" escaped) must be the
// stored text byte for byte.
TEST_F(OrganisationRecordsTest, SectionsAreStoredAsCanonicalJsonThatAnotherParserReadsBack) {
    // No section, then every kind of character that needs care (quotes, slash, backslash, line
    // breaks, control characters, an emoji, U+2028), then a section of empty strings.
    const QList<QList<Template::Section>> cases{
        {},
        {{QStringLiteral("Ziele \"Q3\" / Risiken"), QStringLiteral("Was\\wer\nbis wann\r\n\t- Punkte")},
         {QStringLiteral("Über 🙂"), QStringLiteral("Steuerzeichen \x01, DEL \x7f, Trenner \u2028.")}},
        {{QString(), QString()}},
    };
    // The stored text arrives on stdin as bytes, so Python's newline handling cannot alter it;
    // titles and descriptions alternate as arguments after "-c". Sorting puts "description" before
    // "title", and two empty strings must give [{"description":"","title":""}]. Replacing every
    // "/" afterwards is correct because JSON has none outside its strings.
    const QString checker = QStringLiteral(R"(
import json, sys
stored = sys.stdin.buffer.read().decode("utf-8")
texts = sys.argv[1:]
expected = [{"title": t, "description": d} for t, d in zip(texts[0::2], texts[1::2])]
value = json.loads(stored)
assert value == expected, (value, expected)
canonical = json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
assert stored == canonical.replace("/", "\\/"), (stored, canonical)
)");
    int n = 0;
    for (const QList<Template::Section>& sections : cases) {
        SCOPED_TRACE(n);
        // The trace above took n before this increment, so a failure marked 0 belongs to the
        // template with id(1).
        const Template value{id(++n), QStringLiteral("T"), QStringLiteral("Zweck"), sections};
        write([&](sql::Connection& c) { sql::insert(c, value); });
        const QString stored = read([&](sql::Connection& c) {
            // The dereference relies on the insert just above: the row with this id exists.
            return *c.fetchValue<QString>(QStringLiteral("SELECT sections FROM template WHERE id = ?"),
                                          sql::args(value.id));
        });
        // An empty list has a text of its own; it is stored neither as NULL nor as an empty
        // string.
        if (sections.isEmpty()) {
            EXPECT_EQ(stored, "[]");
        }

        QStringList arguments{QStringLiteral("-c"), checker};
        for (const Template::Section& section : sections)
            arguments << section.title << section.description;
        testsupport::run(testsupport::python(), arguments, stored.toUtf8());

        EXPECT_EQ(read([&](sql::Connection& c) {
                      return sql::fetchOne<Template>(c, QStringLiteral("SELECT * FROM template WHERE id = ?"),
                                                     sql::args(value.id));
                  }),
                  value);
    }
}

TEST_F(OrganisationRecordsTest, SectionsWrittenElsewhereAreReadInArrayOrderOrNotAtAll) {
    struct Case {
        const char* stored;
        std::optional<QList<Template::Section>> read; // absent: the fetch fails
    };
    using S = Template::Section;
    // The accepted text has blanks, an unknown key, swapped keys and an escaped slash. The refused
    // ones have a missing key, a null, a number for a title, an object instead of the array, an
    // element that is no object, an unclosed array and no text at all.
    const Case cases[] = {
        {"[]", QList<S>{}},
        {R"( [ {"title": "B", "extra": [1], "description": "b"},
               {"description": "a\/1", "title": "A"} ] )",
         QList<S>{{QStringLiteral("B"), QStringLiteral("b")}, {QStringLiteral("A"), QStringLiteral("a/1")}}},
        {R"([{"title": "A"}])", std::nullopt},
        {R"([{"title": "A", "description": null}])", std::nullopt},
        {R"([{"title": 1, "description": "a"}])", std::nullopt},
        {R"({"title": "A", "description": "a"})", std::nullopt},
        {R"(["A"])", std::nullopt},
        {R"([{"title": "A", "description": "a"})", std::nullopt},
        {"", std::nullopt},
    };
    // A readable row that stays throughout, so a refused case shows that it is not returned
    // either.
    const Template good{id(1), QStringLiteral("Gut"), QStringLiteral("Zweck"), {{QStringLiteral("T"), {}}}};
    write([&](sql::Connection& c) { sql::insert(c, good); });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        // Raw SQL bypasses the encoder. REPLACE on the fixed id(2) swaps out the previous case's
        // row, so the table holds the good template and one foreign row each time.
        write([&](sql::Connection& c) {
            c.execute(QStringLiteral("INSERT OR REPLACE INTO template (id, name, purpose, sections) "
                                     "VALUES (?, 'Fremd', 'Zweck', ?)"),
                      sql::args(id(2), QString::fromUtf8(k.stored)));
        });
        if (k.read) {
            EXPECT_EQ(
                all<Template>(),
                (QList<Template>{good, {id(2), QStringLiteral("Fremd"), QStringLiteral("Zweck"), *k.read}}));
        } else {
            // One unreadable row fails the whole fetch; no partial list comes back.
            try {
                all<Template>();
                ADD_FAILURE() << "read";
            } catch (const sql::DatabaseError& error) {
                // The kind tells a value that could not be decoded from a statement SQLite
                // refused.
                EXPECT_EQ(error.kind(), sql::DatabaseError::Kind::decoding);
            }
        }
    }
}

TEST_F(OrganisationRecordsTest, TemplatesDifferingOnlyInSectionOrderAreDifferentValues) {
    const Template::Section first{QStringLiteral("Ziele"), QStringLiteral("Was erreicht werden soll")};
    const Template::Section second{QStringLiteral("Aufgaben"), QStringLiteral("Wer macht was")};
    const Template a{id(1), QStringLiteral("T"), QStringLiteral("Zweck"), {first, second}};
    const Template b{id(1), QStringLiteral("T"), QStringLiteral("Zweck"), {second, first}};
    const Template aCopy = a;

    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; for these two fixed values the check shows that
    // section order enters into it.
    EXPECT_NE(qHash(a), qHash(b));
    EXPECT_EQ(a, aCopy);
    EXPECT_EQ(qHash(a), qHash(aCopy));
    // Three values go in, a and aCopy collapse into one, b stays: size 2.
    EXPECT_EQ((QSet<Template>{a, b, aCopy}).size(), 2);
}
