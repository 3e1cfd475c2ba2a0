/*
 * Sends pasted text with line breaks, control characters and far too much length through the
 * library's setters, then reads the stored columns back with plain SQL. One-line fields must come
 * out as one short line, long texts must keep their lines up to a bound, and attachment texts must
 * lose their NUL. The first two tests run over tables of lambdas, so a new setter is covered by
 * adding an entry with its query. Attachment names are read through the database's own list
 * instead, since rows written elsewhere count there too.
 */
#include "MeetingFixtures.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <functional>
#include <gtest/gtest.h>

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

// What a paste from a spreadsheet or a mail brings into a one-line field: tabs, both kinds of line
// break, a Unicode line separator, a NUL, and far more text than the field is for.
const QString pastedLine = QStringLiteral("Jour\tfixe\r\nQ3\u2028Plan") + QString(QChar(u'\0')) +
                           QStringLiteral("Ende ") + QString(3000, QLatin1Char('x'));
// Each forbidden character becomes one space: the tab one, CR and LF two, U+2028 one, the NUL one.
// The closing "xxx" shows that the text after the NUL is kept.
const QString storedStart = QStringLiteral("Jour fixe  Q3 Plan Ende xxx");

class PastedTextTest : public fixtures::MeetingLibraryTest {
protected:
    // Stands still, so the setters that take a clock work with the same moment on every run.
    support::ManualClock clock{utc("2025-03-04T09:05:07.120Z")};
};

// Every setter of a one-line field stores the paste as one line within a line's bound.
TEST_F(PastedTextTest, EveryOneLineFieldStoresAPasteAsOneBoundedLine) {
    // One row of the table: store passes the paste to one setter, and the query must then find the
    // row that setter wrote.
    struct Field {
        const char* what;
        std::function<void(const QString&)> store;
        const char* stored; // the query of the stored text
    };
    // All entries run in order against one library. Where a setter makes its own id, the query
    // finds the new row by excluding the known ids. Several entries write the same row, such as
    // contact #2 or template #12, so each result is read before the next entry runs.
    const QList<Field> fields = {
        {"meeting title", [&](const QString& t) { database->updateTitle(t, id(100), false); },
         "SELECT title FROM meeting WHERE id = #100"},
        {"title of a started meeting",
         [&](const QString& t) {
             // Uses an id of its own, #102, so the update of #100 above cannot supply the expected
             // title.
             database->startMeeting(Meeting{.id = id(102), .title = t, .startedAt = utc(2025, 4, 1, 8)}, {}, true);
         },
         "SELECT title FROM meeting WHERE id = #102"},
        {"new area", [&](const QString& t) { database->createArea(t); },
         "SELECT name FROM area WHERE id <> #10"},
        {"renamed area", [&](const QString& t) { database->renameArea(id(10), t); },
         "SELECT name FROM area WHERE id = #10"},
        {"saved area", [&](const QString& t) { database->save(Area{.id = id(10), .name = t, .sortIndex = 0, .colorIndex = std::nullopt}); },
         "SELECT name FROM area WHERE id = #10"},
        {"new project", [&](const QString& t) { database->createProject(t, id(10)); },
         "SELECT name FROM project WHERE id <> #11"},
        {"renamed project", [&](const QString& t) { database->renameProject(id(11), t); },
         "SELECT name FROM project WHERE id = #11"},
        {"new tag", [&](const QString& t) { database->tag(t); },
         "SELECT name FROM tag WHERE id NOT IN (#20, #21, #22)"},
        {"renamed tag", [&](const QString& t) { database->renameTag(id(20), t); },
         "SELECT name FROM tag WHERE id = #20"},
        {"saved tag", [&](const QString& t) { database->save(Tag{.id = id(21), .name = t, .colorIndex = 0}); },
         "SELECT name FROM tag WHERE id = #21"},
        {"own first name", [&](const QString& t) { database->saveSelfContact(t, clock); },
         "SELECT name FROM contact WHERE isSelf = 1"},
        {"contact name",
         [&](const QString& t) {
             database->save(Contact{.id = id(2), .name = t, .createdAt = utc("2025-01-01T00:00:00Z")});
         },
         "SELECT name FROM contact WHERE id = #2"},
        {"contact company",
         [&](const QString& t) {
             // The name goes back to a plain "Anna" here, which leaves the company as the only
             // field with a paste in it.
             database->save(Contact{.id = id(2), .name = QStringLiteral("Anna"), .company = t,
                                    .createdAt = utc("2025-01-01T00:00:00Z")});
         },
         "SELECT company FROM contact WHERE id = #2"},
        {"contact e-mail",
         [&](const QString& t) {
             database->save(Contact{.id = id(2), .name = QStringLiteral("Anna"), .email = t,
                                    .createdAt = utc("2025-01-01T00:00:00Z")});
         },
         "SELECT email FROM contact WHERE id = #2"},
        {"contact alias",
         [&](const QString& t) {
             // The aliases are a JSON array in one column; json_each opens it, so the query
             // returns the alias itself and not the array's text.
             database->save(Contact{.id = id(2), .name = QStringLiteral("Anna"), .aliases = {t},
                                    .createdAt = utc("2025-01-01T00:00:00Z")});
         },
         "SELECT value FROM contact, json_each(contact.aliases) WHERE contact.id = #2"},
        {"new contact",
         [&](const QString& t) {
             database->createContact(Contact{.id = id(4), .name = t, .createdAt = utc("2025-01-01T00:00:00Z")});
         },
         "SELECT name FROM contact WHERE id = #4"},
        {"dictionary term",
         [&](const QString& t) { database->save(DictionaryTerm{id(30), t, {}, std::nullopt}, clock); },
         "SELECT term FROM dictionaryTerm WHERE id = #30"},
        {"dictionary spelling",
         [&](const QString& t) {
             // The term itself is harmless text, and the paste goes into the list of spellings,
             // which is read back through json_each like the contact's aliases.
             database->save(DictionaryTerm{id(31), QStringLiteral("Kubernetes"), {t}, std::nullopt}, clock);
         },
         "SELECT value FROM dictionaryTerm, json_each(dictionaryTerm.aliases) WHERE dictionaryTerm.id = #31"},
        {"corrected term", [&](const QString& t) { database->addCorrection(QStringLiteral("kuber"), t, std::nullopt, clock); },
         "SELECT term FROM dictionaryTerm WHERE id NOT IN (#30, #31)"},
        {"task", [&](const QString& t) { database->addTask(id(100), t, std::nullopt, std::nullopt); },
         "SELECT text FROM actionItem WHERE meetingId = #100"},
        {"edited task",
         [&](const QString& t) {
             // editTask takes the task as it was and as it should be, so the stored one is kept
             // unchanged beside the edited copy.
             const ActionItem added = database->addTask(id(101), QStringLiteral("Angebot"), std::nullopt, std::nullopt);
             ActionItem edited = added;
             edited.text = t;
             database->editTask(added, edited);
         },
         "SELECT text FROM actionItem WHERE meetingId = #101"},
        {"updated task",
         [&](const QString& t) {
             // Meeting #101 already holds the task of the entry above, so this query goes by the
             // mark at the start of the text. Moved above that entry, this task would be a second
             // match for its query by meeting.
             ActionItem task = database->addTask(id(101), QStringLiteral("Folie"), std::nullopt, std::nullopt);
             task.text = t;
             database->updateTask(task);
         },
         "SELECT text FROM actionItem WHERE text LIKE 'updated task%'"},
        {"template name",
         [&](const QString& t) {
             // The paste goes into name and heading alike, but only the name is read here; the
             // next entry reads the heading.
             database->save(Template{.id = id(12), .name = t, .purpose = QString(), .sections = {{t, QString()}}});
         },
         "SELECT name FROM template WHERE id = #12"},
        {"template heading",
         [&](const QString& t) {
             database->save(Template{.id = id(12), .name = QStringLiteral("Standard"), .purpose = QString(),
                                     .sections = {{t, QString()}}});
         },
         "SELECT json_extract(sections, '$[0].title') FROM template WHERE id = #12"},
    };
    for (const Field& field : fields) {
        // Names are unique: each field gets a paste of its own.
        const QString mark = QString::fromUtf8(field.what) + QLatin1Char(' ');
        // The mark stands in front, so cutting the text at its end leaves it whole. The paste
        // alone has 3024 characters, so no field can pass the length check below without being
        // cut.
        field.store(mark + pastedLine);
        const QString stored = value(field.stored);
        EXPECT_TRUE(stored.startsWith(mark + storedStart)) << field.what << ": " << stored.left(40).toStdString();
        EXPECT_LE(stored.size(), 500) << field.what;
        // Other_Control covers tab, CR, LF and NUL. U+2028 belongs to Unicode's line separator
        // category and has to be named separately.
        EXPECT_FALSE(std::any_of(stored.cbegin(), stored.cend(), [](QChar ch) {
            return ch.category() == QChar::Other_Control || ch == QChar(0x2028);
        })) << field.what;
    }
}

// Notes keep their lines, but not ten megabytes of them, and no NUL, which would end the text for
// SQLite's own functions (the notes' search among them).
// The summary the user edits is such a long text too.
TEST_F(PastedTextTest, NotesKeepTheirLinesWithinALongTextsBound) {
    // One line is 22 characters with its NUL, so the division gives 476625 repeats and 10485750
    // characters, about ten times the bound checked below.
    const QString line = QStringLiteral("- [ ] Angebot\tprüfen\n") + QString(QChar(u'\0'));
    const QString tenMegabytes = line.repeated(10 * 1024 * 1024 / line.size());
    struct Text {
        const char* what;
        std::function<void()> store;
        const char* column;
    };
    // Two different setters write two columns of the same meeting row, and the same checks run on
    // both.
    const QList<Text> texts = {
        {"notes", [&] { database->updateNotes(tenMegabytes, id(100)); }, "notes"},
        {"edited summary", [&] { database->editSummary(tenMegabytes, id(100), std::nullopt, clock); },
         "summaryMarkdown"},
    };
    for (const Text& text : texts) {
        text.store();
        // A QByteArray, so that + joins the column name into the SQL; the joined text lives until
        // the end of the full expression, long enough for the call that gets its constData.
        const QByteArray column = text.column;
        // length() counts only up to the first NUL, so its result covers the whole text only
        // together with the instr() condition.
        EXPECT_EQ(rows(("SELECT 1 FROM meeting WHERE id = #100 AND length(" + column + ") > 0 AND length(" + column +
                        ") <= 1048576 AND instr(" + column + ", char(0)) = 0")
                           .constData()),
                  1)
            << text.what;
        // The first line is 21 characters including tab and line feed: both stay here, while a
        // one-line field would turn them into spaces.
        EXPECT_EQ(value(("SELECT substr(" + column + ", 1, 21) FROM meeting WHERE id = #100").constData()),
                  QStringLiteral("- [ ] Angebot\tprüfen\n"))
            << text.what;
    }
}

// An attachment's text is stored whole after a NUL, not cut there by SQLite's text functions.
TEST_F(PastedTextTest, AnAttachmentsTextIsStoredWithoutNul) {
    // The NUL stands in the middle, with a whole line after it that a cut would lose.
    database->save(Attachment{.id = id(40),
                              .meetingId = id(100),
                              .fileName = QStringLiteral("Liste.csv"),
                              .storedPath = QString(),
                              .addedAt = utc("2025-03-04T10:00:00Z"),
                              .text = QStringLiteral("Name;Firma") + QChar(u'\0') + QStringLiteral("\nAnna;Kelto"),
                              .size = 23,
                              .uploadedAt = std::nullopt});
    // The NUL is dropped without a space in its place, unlike in the one-line fields.
    EXPECT_EQ(value("SELECT text FROM attachment WHERE id = #40"), QStringLiteral("Name;Firma\nAnna;Kelto"));
    // Looks for the NUL inside SQLite, on the stored text itself and not on the string handed
    // back.
    EXPECT_EQ(rows("SELECT 1 FROM attachment WHERE id = #40 AND instr(text, char(0)) = 0"), 1);
}

// A right-to-left override in a file name would show "Notiz\u202Etxt.pdf" as a text file: the name
// is shown without it, whether saved here or written by another device.
TEST_F(PastedTextTest, AnAttachmentsNameIsShownWithoutDirectionMarks) {
    database->save(Attachment{.id = id(41),
                              .meetingId = id(100),
                              .fileName = QStringLiteral("Notiz\u202Etxt.pdf"),
                              .storedPath = QString(),
                              .addedAt = utc("2025-03-04T10:00:00Z"),
                              .text = std::nullopt,
                              .size = 1,
                              .uploadedAt = std::nullopt});
    // Plain SQL stands for the other device: it goes around save, so the marks U+2067 and U+2069
    // really are in the row and have to be removed when it is read.
    script("INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt) VALUES "
           "(#42, #100, 'Rechnung' || char(0x2067) || 'exe.png' || char(0x2069), '', '2025-03-04 11:00:00.000')");
    QStringList names;
    for (const Attachment& attachment : database->attachments(id(100)))
        names << attachment.fileName;
    // The two rows agree in the order of their ids and of their times, 10:00 before 11:00.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Notiztxt.pdf"), QStringLiteral("Rechnungexe.png")}));
}

} // namespace
