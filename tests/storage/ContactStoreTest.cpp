#include "LibraryFixtures.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace storage;

namespace {

using fixtures::utc;

struct ContactStore : ::testing::Test {
    testsupport::TempDir dir;
    std::shared_ptr<AppDatabase> db = AppDatabase::open(dir.file(QStringLiteral("veskara.sqlite")));
    support::ManualClock clock{utc("2025-03-04T09:05:07.120Z")};

    qint64 count(const QString& query) {
        return db->writer().read([&](sql::Connection& c) { return fixtures::count(c, query); });
    }
    sql::Value column(const QString& query) {
        return db->writer().read(
            [&](sql::Connection& c) { return *c.fetchValue<sql::Value>(fixtures::expand(query)); });
    }
    void exec(const QString& text) {
        db->writer().write([&](sql::Connection& c) { fixtures::script(c, text); });
    }
};

Contact someone(int n, const QString& name) {
    return Contact{.id = fixtures::id(n),
                   .name = name,
                   .aliases = {QStringLiteral("Alias")},
                   .isSelf = false,
                   .createdAt = utc("2024-01-02T03:04:05.006Z")};
}

} // namespace

TEST_F(ContactStore, SelfContactIsCreatedTrimmedAndLaterRenamedInPlace) {
    EXPECT_FALSE(db->selfContact());

    const Contact created = db->saveSelfContact(QStringLiteral("  Ada Lovelace\n"), clock);
    EXPECT_EQ(created.name, QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(created.isSelf);
    EXPECT_TRUE(created.aliases.isEmpty());
    EXPECT_FALSE(created.email || created.company || created.role || created.systemContactId);
    EXPECT_EQ(created.createdAt, clock.now());
    EXPECT_EQ(db->selfContact(), created); // what was returned is what is stored
    EXPECT_EQ(std::get<QString>(column(QStringLiteral("SELECT aliases FROM contact"))), QStringLiteral("[]"));

    clock.advance(std::chrono::hours(24));
    const Contact renamed = db->saveSelfContact(QStringLiteral("\tAda King "), clock);
    EXPECT_EQ(renamed.id, created.id);
    EXPECT_EQ(renamed.createdAt, created.createdAt);
    EXPECT_EQ(renamed.name, QStringLiteral("Ada King"));
    EXPECT_EQ(db->selfContact(), renamed);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM contact")), 1);
}

TEST_F(ContactStore, BlankSelfNamesAreRefusedAndChangeNothing) {
    const Contact self = db->saveSelfContact(QStringLiteral("Ada"), clock);
    // The read-only twin proves the refusal comes before any write is attempted.
    auto readOnly = AppDatabase::openReadOnly(dir.file(QStringLiteral("veskara.sqlite")));
    const QString blanks[] = {
        QString(), QStringLiteral("   "), QStringLiteral("\n\r\n\t"),
        QString::fromUtf8("\u00A0\u2028\u3000\u0085"), // no-break, line and ideographic space, NEL
    };
    for (const QString& blank : blanks) {
        for (AppDatabase* target : {db.get(), readOnly.get()}) {
            try {
                target->saveSelfContact(blank, clock);
                ADD_FAILURE() << "accepted " << blank.toStdString();
            } catch (const StorageError& error) {
                EXPECT_EQ(error, StorageError::emptyName());
                EXPECT_EQ(error.description(), QStringLiteral("Der Name darf nicht leer sein."));
            }
        }
    }
    EXPECT_EQ(db->allContacts(), QList<Contact>{self});
}

TEST_F(ContactStore, SavingInsertsOrReplacesEveryColumnAndKeepsTheNameAsGiven) {
    Contact full = someone(1, QStringLiteral("  Grace Hopper "));
    full.email = QStringLiteral("grace@example.org");
    full.company = QStringLiteral("Navy");
    full.role = QString(); // empty is not absent
    full.systemContactId = QStringLiteral("card-1");
    db->save(full);
    EXPECT_EQ(db->allContacts(), QList<Contact>{full});

    Contact cleared = someone(1, QStringLiteral("Grace"));
    cleared.aliases = {QStringLiteral("B"), QStringLiteral("A")};
    db->save(cleared);
    EXPECT_EQ(db->allContacts(), QList<Contact>{cleared});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM contact WHERE email IS NULL AND company IS NULL AND "
                                   "role IS NULL AND systemContactId IS NULL AND aliases = '[\"B\",\"A\"]'")),
              1);
}

TEST_F(ContactStore, ASecondSelfContactIsRefusedByTheSchemaAndNothingIsWritten) {
    db->saveSelfContact(QStringLiteral("Ada"), clock);
    Contact intruder = someone(2, QStringLiteral("Eve"));
    intruder.isSelf = true;
    try {
        db->save(intruder);
        FAIL() << "a second self contact was stored";
    } catch (const sql::DatabaseError& error) {
        EXPECT_EQ(error.primaryResultCode(), 19); // SQLITE_CONSTRAINT
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM contact")), 1);
}

TEST_F(ContactStore, DeletingReportsWhetherARowWentAndNeverRemovesTheSelfContact) {
    const Contact self = db->saveSelfContact(QStringLiteral("Ada"), clock);
    const Contact other = someone(1, QStringLiteral("Grace"));
    EXPECT_FALSE(db->deleteContact(other));
    db->save(other);
    exec(QStringLiteral("INSERT INTO meeting (id, startedAt, status) VALUES (#9, '2025-01-01', 'ended');"
                        "INSERT INTO participant (meetingId, contactId, source) VALUES (#9, #1, 'manual');"));
    EXPECT_TRUE(db->deleteContact(other));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM participant")), 0); // cascaded

    try {
        db->deleteContact(self);
        FAIL() << "the self contact was deleted";
    } catch (const sql::DatabaseError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("self contact cannot be deleted")))
            << error.what();
    }
    EXPECT_EQ(db->selfContact(), self);
}

// Byte order of the UTF-8 text, with Python's sort of the encoded names as the oracle: capitals
// before small letters, and a character beyond the BMP after a high BMP one (UTF-16 order
// would put it first).
TEST_F(ContactStore, AllContactsAreOrderedByTheBytesOfTheirNames) {
    const QStringList names = {QStringLiteral("anna"),
                               QStringLiteral("Zoe"),
                               QString::fromUtf8("Ärger"),
                               QString::fromUtf8("\U0001F600 Smiley"),
                               QString::fromUtf8("\uFF21 Wide"),
                               QStringLiteral("Bob"),
                               QStringLiteral("Zoe")};
    for (int i = 0; i < names.size(); ++i)
        db->save(someone(i + 1, names[i]));

    const QByteArray input = QJsonDocument(QJsonArray::fromStringList(names)).toJson();
    const char* script = "import json,sys\n"
                         "print(json.dumps(sorted(json.load(sys.stdin), key=lambda s: s.encode('utf-8'))))\n";
    const auto result =
        testsupport::run(testsupport::python(), {QStringLiteral("-c"), QString::fromLatin1(script)}, input);
    QStringList expected;
    for (const QJsonValue& name : QJsonDocument::fromJson(result.out).array())
        expected.append(name.toString());
    ASSERT_EQ(expected.size(), names.size());

    const QList<Contact> all = db->allContacts();
    QStringList listed;
    for (const Contact& c : all)
        listed.append(c.name);
    EXPECT_EQ(listed, expected);
    // Equal names keep the order they were stored in.
    QList<QUuid> zoes;
    for (const Contact& c : all)
        if (c.name == QStringLiteral("Zoe")) zoes.append(c.id);
    EXPECT_EQ(zoes, (QList<QUuid>{fixtures::id(2), fixtures::id(7)}));
}

TEST_F(ContactStore, ContactsCompareByEveryFieldAndFailToDecodeWithoutAliases) {
    Contact a = someone(1, QStringLiteral("Grace"));
    a.aliases = {QStringLiteral("G"), QStringLiteral("GH")};
    db->save(a);
    EXPECT_EQ(db->allContacts().first(), db->allContacts().first());
    EXPECT_EQ(qHash(db->allContacts().first()), qHash(a));

    Contact reordered = a;
    reordered.aliases = {QStringLiteral("GH"), QStringLiteral("G")};
    Contact linked = a;
    linked.systemContactId = QString();
    EXPECT_NE(reordered, a);
    EXPECT_NE(linked, a);

    EXPECT_THROW(db->writer().read([](sql::Connection& c) {
        return sql::fetchAll<Contact>(c, QStringLiteral("SELECT id, name, isSelf, createdAt FROM contact"));
    }),
                 sql::DatabaseError);
}

TEST_F(ContactStore, ConsentIsStoredAsIsoTextInWholeUtcSeconds) {
    struct Case {
        QDateTime at;
        const char* stored;
    };
    const Case cases[] = {
        {utc("2025-03-04T09:05:07.999Z"), "2025-03-04T09:05:07Z"},
        {QDateTime::fromString(QStringLiteral("2025-07-01T00:30:00.250+02:00"), Qt::ISODateWithMs),
         "2025-06-30T22:30:00Z"},
        {utc("1969-12-31T23:59:59.500Z"), "1969-12-31T23:59:59Z"}, // cut toward the past
    };
    EXPECT_FALSE(db->consentAcknowledgedAt());
    for (const Case& c : cases) {
        db->acknowledgeConsent(c.at);
        EXPECT_EQ(std::get<QString>(column(
                      QStringLiteral("SELECT value FROM setting WHERE key = 'consentNoticeAcknowledgedAt'"))),
                  QString::fromLatin1(c.stored));
        EXPECT_EQ(db->consentAcknowledgedAt(), utc(c.stored));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM setting")), 1);
}

TEST_F(ContactStore, StoredConsentThatIsNoIsoDateTimeReadsAsNeverAcknowledged) {
    struct Case {
        const char* value; // SQL literal
        std::optional<QDateTime> read;
    };
    const Case cases[] = {
        {"'gestern'", std::nullopt},
        {"''", std::nullopt},
        {"'2025-03-04'", std::nullopt},
        {"'2025-03-04 09:05:07'", std::nullopt},
        {"'2025-03-04T09:05:07'", std::nullopt}, // no zone: not a point in time
        {"'2025-03-04T09:05:07.120Z'", std::nullopt},
        {"'2025-02-30T09:05:07Z'", std::nullopt},
        {"1741079107", std::nullopt},
        {"X'32303235'", std::nullopt},
        {"'2025-03-04T10:05:07+01:00'", utc("2025-03-04T09:05:07Z")},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("INSERT OR REPLACE INTO setting (key, value) VALUES "
                            "('consentNoticeAcknowledgedAt', %1)")
                 .arg(QLatin1String(c.value)));
        EXPECT_EQ(db->consentAcknowledgedAt(), c.read) << c.value;
    }
}

TEST_F(ContactStore, OnboardingNeedsBothConsentAndASelfContact) {
    struct Case {
        bool self;
        bool consent;
        bool complete;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                         Case{true, true, true}}) {
        testsupport::TempDir fresh;
        auto library = AppDatabase::open(fresh.file(QStringLiteral("veskara.sqlite")));
        if (c.self) library->saveSelfContact(QStringLiteral("Ada"), clock);
        if (c.consent) library->acknowledgeConsent(clock.now());
        EXPECT_EQ(library->isOnboardingComplete(), c.complete) << c.self << c.consent;
    }
}
