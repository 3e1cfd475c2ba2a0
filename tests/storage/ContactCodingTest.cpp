/*
 * Checks the JSON form of a Contact in both directions and holds its keys against the columns of
 * the contact table. The tests start from one fully filled contact or from short JSON texts,
 * change a detail, and compare whole objects, so a field that changes by accident shows as well.
 * Decoding returns an optional that is empty when a required key is missing or a value has the
 * wrong type.
 */
#include "Storage/Database/AppDatabase.h"
#include "Storage/People/Contact.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using storage::Contact;

namespace {

// Every field the coding writes has a value here, so the encoded object has all the keys. The
// tests change copies and leave this one as it is.
const Contact grace{.id = QUuid::fromString(QStringLiteral("6f1c2a9e-0b7d-4e3a-9c51-2d8e4f6a7b90")),
                    .name = QStringLiteral("Grace Hopper"),
                    .aliases = {QStringLiteral("Grace"), QStringLiteral("G. H.")},
                    .email = QStringLiteral("grace@navy.mil"),
                    .company = QStringLiteral("Navy"),
                    .role = QStringLiteral("Admiral"),
                    .isSelf = true,
                    .createdAt = QDateTime(QDate(2025, 3, 14), QTime(8, 5, 30, 250), Qt::UTC),
                    .systemContactId = QStringLiteral("card-42")};

// A syntax error is recorded as a failure but does not stop the test; the caller then works with
// an empty object.
QJsonObject parsed(const char* json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

TEST(ContactCoding, EncodesEveryFieldUnderItsNameAndReadsItBack) {
    // 2025-03-14 08:05:30.250 UTC is 1741939530250 ms since 1970.
    EXPECT_EQ(grace.toJson(), parsed(R"({
        "id": "6F1C2A9E-0B7D-4E3A-9C51-2D8E4F6A7B90", "name": "Grace Hopper",
        "aliases": ["Grace", "G. H."], "email": "grace@navy.mil", "company": "Navy",
        "role": "Admiral", "isSelf": true, "createdAt": 1741939530250,
        "systemContactId": "card-42"})"));
    EXPECT_EQ(Contact::fromJson(grace.toJson()), grace);

    // Absent optional fields are left out, and an empty text is no absent text.
    Contact bare = grace;
    bare.email.reset();
    // A null QString assigned to the optional still counts as a value, so company is written as an
    // empty text, whereas the fields that were reset lose their keys.
    bare.company = QString();
    bare.role.reset();
    bare.systemContactId.reset();
    bare.aliases.clear();
    bare.isSelf = false;
    EXPECT_EQ(bare.toJson(), parsed(R"({
        "id": "6F1C2A9E-0B7D-4E3A-9C51-2D8E4F6A7B90", "name": "Grace Hopper", "aliases": [],
        "company": "", "isSelf": false, "createdAt": 1741939530250})"));
    EXPECT_EQ(Contact::fromJson(bare.toJson()), bare);
}

// One key per column of the table, so that the coding and the row mapping cannot drift apart.
TEST(ContactCoding, KeysAreTheColumnsOfTheContactTable) {
    auto database = storage::AppDatabase::inMemory();
    QStringList columns = database->writer().read([](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral("SELECT name FROM pragma_table_info('contact')"));
    });
    // QJsonObject returns its keys sorted, so the column names have to be sorted before the two
    // lists can match.
    columns.sort();
    EXPECT_EQ(grace.toJson().keys(), columns);
}

TEST(ContactCoding, DecodingFailsWithoutARequiredKeyOrWithAWrongValue) {
    // Nothing is converted: 1 is no boolean, a date text is no timestamp, and one number among the
    // aliases spoils the whole contact. An optional field may be absent, but if it holds a value
    // of the wrong type, decoding fails too. A UUID in braces is refused although
    // QUuid::fromString would read it.
    const struct {
        const char* key;
        QJsonValue value; // undefined: the key is removed
    } cases[] = {
        {"id", QJsonValue::Undefined},
        {"name", QJsonValue::Undefined},
        {"aliases", QJsonValue::Undefined},
        {"isSelf", QJsonValue::Undefined},
        {"createdAt", QJsonValue::Undefined},
        {"id", QJsonValue::Null},
        {"aliases", QJsonValue::Null},
        {"isSelf", QJsonValue::Null},
        {"createdAt", QJsonValue::Null},
        {"id", QStringLiteral("kein-uuid")},
        {"id", QStringLiteral("{6f1c2a9e-0b7d-4e3a-9c51-2d8e4f6a7b90}")},
        {"id", QStringLiteral("6f1c2a9e0b7d4e3a9c512d8e4f6a7b90")},
        {"name", 7},
        {"aliases", QStringLiteral("Grace")},
        {"aliases", QJsonArray{QStringLiteral("Grace"), 1}},
        {"isSelf", 1},
        {"isSelf", QStringLiteral("true")},
        {"createdAt", QStringLiteral("2025-03-14T08:05:30.250Z")},
        {"email", 5},
        {"company", false},
        {"role", QJsonArray{}},
        {"systemContactId", 42},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh, complete encoding, so exactly one key is wrong and the
        // failure can have no other cause.
        QJsonObject object = grace.toJson();
        const QString key = QLatin1String(c.key);
        if (c.value.isUndefined())
            object.remove(key);
        else
            object.insert(key, c.value);
        EXPECT_EQ(Contact::fromJson(object), std::nullopt)
            << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    }

    // The nil UUID is a UUID; other keys play no part.
    QJsonObject nilAndMore = grace.toJson();
    // QUuid::fromString also returns the nil UUID for text it cannot read, so decoding must tell
    // this valid text from a bad one and cannot simply refuse a nil result.
    nilAndMore.insert(QStringLiteral("id"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    nilAndMore.insert(QStringLiteral("extra"), 1);
    Contact nil = grace;
    nil.id = QUuid();
    EXPECT_EQ(Contact::fromJson(nilAndMore), nil);
    // Lower-case UUID text reads as well.
    EXPECT_EQ(
        Contact::fromJson(parsed(R"({"id": "6f1c2a9e-0b7d-4e3a-9c51-2d8e4f6a7b90", "name": "Grace Hopper",
        "aliases": [], "isSelf": false, "createdAt": 0})"))
            ->id,
        grace.id);
}

TEST(ContactCoding, MissingAndNullOptionalFieldsAreBothAbsent) {
    for (const char* key : {"email", "company", "role", "systemContactId"}) {
        SCOPED_TRACE(key);
        QJsonObject missing = grace.toJson();
        missing.remove(QLatin1String(key));
        QJsonObject null = grace.toJson();
        null.insert(QLatin1String(key), QJsonValue::Null);

        const std::optional<Contact> a = Contact::fromJson(missing);
        const std::optional<Contact> b = Contact::fromJson(null);
        // Stops the test if either decoding failed, because a is dereferenced further down.
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a, b);
        // The contact that all cases start from has each of these four fields set, so losing one
        // must make a difference.
        EXPECT_NE(a, grace);
        // Written again, the key is left out rather than written as null.
        EXPECT_EQ(a->toJson(), missing);
    }
}

TEST(ContactCoding, AliasOrderIsKept) {
    const std::optional<Contact> forward =
        Contact::fromJson(parsed(R"({"id": "6F1C2A9E-0B7D-4E3A-9C51-2D8E4F6A7B90",
        "name": "Grace Hopper", "aliases": ["G", "GH", "G"], "isSelf": false, "createdAt": 0})"));
    // The same three aliases in another order, with the repeated one kept, so only the order can
    // make the two contacts unequal.
    const std::optional<Contact> backward =
        Contact::fromJson(parsed(R"({"id": "6F1C2A9E-0B7D-4E3A-9C51-2D8E4F6A7B90",
        "name": "Grace Hopper", "aliases": ["GH", "G", "G"], "isSelf": false, "createdAt": 0})"));
    ASSERT_TRUE(forward && backward);
    EXPECT_EQ(forward->aliases, (QStringList{"G", "GH", "G"}));
    EXPECT_NE(forward, backward);
    // The repeated alias survives writing as well: the list is neither sorted nor reduced to
    // distinct names.
    EXPECT_EQ(forward->toJson()[QStringLiteral("aliases")], (QJsonArray{"G", "GH", "G"}));
}

} // namespace
