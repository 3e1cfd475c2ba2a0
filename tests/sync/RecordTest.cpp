/*
 * Checks how records merge field by field, when a deletion outweighs the fields, how JSON is read
 * and written, and how ids and problem values compare. Small builders turn literals into records,
 * so a test states its input and its outcome side by side. The merge cases sit in a table that
 * names both the surviving fields and the values that lost. The id test also starts a Python
 * process and matches its output by position. The tests share no state and need no order.
 */
#include "Sync/LWWRecord.h"
#include "Sync/StableUUID.h"
#include "Sync/SyncProblem.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace syncing;

namespace {

JSONValue str(const char* s) {
    return JSONValue::fromString(QString::fromUtf8(s));
}

// Each tuple is name, value, stamp and goes through set(). Stamps are read as UTF-8 because one
// merge case uses accented ones; names are plain Latin-1.
LWWRecord recordOf(std::initializer_list<std::tuple<const char*, JSONValue, const char*>> fields,
                   std::optional<QString> deleted = {}) {
    LWWRecord r;
    for (const auto& [name, value, stamp] : fields)
        r.set(QString::fromLatin1(name), value, QString::fromUtf8(stamp));
    r.deleted = std::move(deleted);
    return r;
}

// Qt gives an empty object for text that does not parse, so a typo in a literal shows up as a
// record without fields, not as a parse error.
LWWRecord readRecord(const char* json) {
    return LWWRecord::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

} // namespace

TEST(RecordMerge, FieldByField) {
    struct Case {
        const char* what;
        LWWRecord own, other;
        std::map<QString, LWWRecord::Field> expected;
        // Values the merge dropped, with their old stamps. A field appears here only if the stamps
        // differ and the values differ too.
        std::map<QString, LWWRecord::Field> losers;
    };
    const JSONValue a = str("a"), b = str("b");
    // Example: own a at "4" against b at "5" gives b at "5", and a at "4" is the loser. In the
    // last case the stamps are e plus a combining accent and the single character for the same
    // letter. Compared by code units the second would be greater and the remote would win; they
    // have to count as equal, so the receiver keeps its value.
    const std::vector<Case> cases = {
        {"only own", recordOf({{"x", a, "2"}}), {}, {{"x", {a, "2"}}}, {}},
        {"only other", {}, recordOf({{"x", a, "2"}}), {{"x", {a, "2"}}}, {}},
        {"same stamp, different values: receiver stays, no loser", recordOf({{"x", a, "5"}}), recordOf({{"x", b, "5"}}),
         {{"x", {a, "5"}}}, {}},
        {"newer remote wins, own loses", recordOf({{"x", a, "4"}}), recordOf({{"x", b, "5"}}), {{"x", {b, "5"}}},
         {{"x", {a, "4"}}}},
        {"newer own wins, remote loses", recordOf({{"x", a, "6"}}), recordOf({{"x", b, "5"}}), {{"x", {a, "6"}}},
         {{"x", {b, "5"}}}},
        {"newer remote with the same value: stamp taken, no loser", recordOf({{"x", a, "4"}}), recordOf({{"x", a, "5"}}),
         {{"x", {a, "5"}}}, {}},
        {"empty stamp loses", recordOf({{"x", a, ""}}), recordOf({{"x", b, "1"}}), {{"x", {b, "1"}}}, {{"x", {a, ""}}}},
        {"canonically equal stamps: receiver stays", recordOf({{"x", a, "e\xcc\x81"}}), recordOf({{"x", b, "\xc3\xa9"}}),
         {{"x", {a, "e\xcc\x81"}}}, {}},
    };
    for (const Case& c : cases) {
        // The side matters: on equal stamps the record the method is called on keeps its value.
        const LWWRecord::Merge m = c.own.mergedKeepingLosers(c.other);
        EXPECT_EQ(m.merged.fields, c.expected) << c.what;
        EXPECT_EQ(m.losers, c.losers) << c.what;
    }
}

TEST(RecordMerge, MembersBesideTheFields) {
    LWWRecord own = recordOf({{"x", str("a"), "3"}}, QStringLiteral("5"));
    own.collection = QStringLiteral("meeting");
    own.schema = 1;
    own.extra = {{QStringLiteral("_k"), str("own")}, {QStringLiteral("_o"), str("own")}};
    LWWRecord other = recordOf({}, QStringLiteral("4"));
    other.uuid = QStringLiteral("U");
    other.collection = QStringLiteral("other");
    other.schema = 2;
    other.extra = {{QStringLiteral("_k"), str("other")}};
    // The later deletion "5" beats "4", own's collection stays, and the uuid comes from other
    // because own has none. In extra, other wins the shared key, while a key only own has
    // survives.
    const LWWRecord m = own.merged(other);
    EXPECT_EQ(m.deleted, QStringLiteral("5"));
    EXPECT_EQ(m.collection, QStringLiteral("meeting"));
    EXPECT_EQ(m.uuid, QStringLiteral("U"));
    EXPECT_EQ(m.schema, 2);
    EXPECT_EQ(m.extra.at(QStringLiteral("_k")), str("other"));
    EXPECT_EQ(m.extra.at(QStringLiteral("_o")), str("own"));
    EXPECT_TRUE(m.isDeleted());

    // Merging a record with itself must change nothing, or repeated syncs would keep producing new
    // versions.
    const auto self = own.mergedKeepingLosers(own);
    EXPECT_EQ(self.merged, own);
    EXPECT_TRUE(self.losers.empty());
}

TEST(RecordDeletion, TombstoneAgainstFields) {
    LWWRecord r = recordOf({{"x", str("a"), "3"}}, QStringLiteral("5"));
    EXPECT_TRUE(r.isDeleted());
    EXPECT_FALSE(r.values());
    r.set(QStringLiteral("y"), str("b"), QStringLiteral("5")); // written at the deletion: back
    EXPECT_FALSE(r.isDeleted());
    // The older x at "3" is back as well: one field at or after the deletion stamp revives the
    // whole record, not just itself.
    EXPECT_EQ(r.values()->size(), 2u);
    EXPECT_TRUE(recordOf({}, QStringLiteral("1")).isDeleted());
    EXPECT_FALSE(recordOf({{"x", str("a"), "3"}}).isDeleted());
}

TEST(RecordJson, RoundTripAndLenientReading) {
    LWWRecord r = recordOf({{"n", JSONValue::fromNumber(2.5), "1"},
                            {"o", JSONValue::fromObject({{QStringLiteral("b64"), str("AAE=")}}), "2"},
                            {"a", JSONValue::fromArray({JSONValue(), JSONValue::fromBool(true)}), "3"}});
    r.extra = {{QStringLiteral("_future"), JSONValue::fromNumber(7)}};
    const QJsonObject plain = r.toJson();
    // QJsonObject lists its keys sorted, and the underscore comes before the lower-case letters.
    EXPECT_EQ(plain.keys(), QStringList({"_future", "a", "n", "o"})) << "nothing absent is written";
    EXPECT_EQ(LWWRecord::fromJson(plain), r);
    r.deleted = QStringLiteral("9");
    r.collection = QStringLiteral("c");
    r.uuid = QStringLiteral("u");
    r.schema = 4;
    // This round trip goes through JSON text, the one above only through the object in memory.
    EXPECT_EQ(LWWRecord::fromJson(QJsonDocument::fromJson(QJsonDocument(r.toJson()).toJson()).object()), r);

    // 3.9 is cut to 3 and a numeric _c counts as absent. Unknown members with a leading underscore
    // go to extra; "plain", "g" (stamp not a string) and "h" (no value) are skipped without
    // spoiling the rest.
    const LWWRecord lenient = readRecord(
        R"({"_s":3.9,"_c":5,"_x":{"k":1},"plain":"text","f":{"v":1,"t":"7","more":0},"g":{"v":1,"t":2},"h":{"t":"1"}})");
    EXPECT_EQ(lenient.schema, 3);
    EXPECT_FALSE(lenient.collection);
    EXPECT_EQ(lenient.extra.size(), 1u);
    EXPECT_TRUE(lenient.extra.count(QStringLiteral("_x")));
    ASSERT_EQ(lenient.fields.size(), 1u);
    EXPECT_EQ(lenient.fields.at(QStringLiteral("f")), (LWWRecord::Field{JSONValue::fromNumber(1), QStringLiteral("7")}));

    // Fractions are cut towards zero, so -2.7 gives -2, not -3. Numbers out of range and strings
    // leave the schema unset.
    for (const char* json : {R"({"_s":-2.7})", R"({"_s":1e400})", R"({"_s":1e300})", R"({"_s":"3"})"}) {
        const LWWRecord s = readRecord(json);
        if (QByteArray(json).contains("-2.7"))
            EXPECT_EQ(s.schema, -2);
        else
            EXPECT_FALSE(s.schema) << json;
    }

    // Read on its own, a field without a string stamp throws, though a record skips the same
    // shape. An explicit null is a valid value.
    EXPECT_THROW(LWWRecord::fromJson(QJsonValue(3)), RecordDecodingError);
    EXPECT_THROW(LWWRecord::Field::fromJson(QJsonDocument::fromJson(R"({"v":1})").object()), RecordDecodingError);
    EXPECT_THROW(LWWRecord::Field::fromJson(QJsonDocument::fromJson(R"({"v":1,"t":1})").object()), RecordDecodingError);
    EXPECT_NO_THROW(LWWRecord::Field::fromJson(QJsonDocument::fromJson(R"({"v":null,"t":"1"})").object()));
}

TEST(JSONValueTest, Equality) {
    EXPECT_FALSE(JSONValue::fromNumber(std::nan("")) == JSONValue::fromNumber(std::nan("")));
    EXPECT_FALSE(JSONValue::fromNumber(1) == JSONValue::fromBool(true));
    EXPECT_TRUE(JSONValue::fromObject({{QStringLiteral("a"), JSONValue()}}) ==
                JSONValue::fromObject({{QStringLiteral("a"), JSONValue()}}));
    // A key holding null is not the same as a missing key.
    EXPECT_FALSE(JSONValue::fromObject({{QStringLiteral("a"), JSONValue()}}) == JSONValue::fromObject({}));
    EXPECT_FALSE(JSONValue::fromArray({str("a"), str("b")}) == JSONValue::fromArray({str("b"), str("a")}));
}

// Python's uuid module is the oracle for the name-based ids.
TEST(StableUUIDTest, MatchesPythonUuid5) {
    // The first two lists would give the same name if joined without a separator. The empty parts
    // check that trailing separators are kept.
    QList<QStringList> parts = {{"a", "bc"}, {"ab", "c"}, {"self", "lic-123"}, {"meetingTag", "", ""},
                                {QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e"), "\xf0\x9f\x98\x80"}};
    // The fixed seed gives the same lists on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 20; ++i) {
        QStringList p;
        // The bound is drawn anew on each pass. k = 0 is always below it and k = 4 never is, so a
        // list has one to four parts.
        for (int k = 0; k < 1 + int(random.bounded(4)); ++k)
            p << QString::number(random.generate64(), 36);
        parts << p;
    }
    // Hex keeps one name to a line: Python's split() counts the 0x1f separator as white space and
    // would tear the names apart.
    QByteArray input;
    for (const QStringList& p : parts)
        input += p.join(QChar(0x1f)).toUtf8().toHex() + '\n';
    const auto result = testsupport::run(
        testsupport::python(),
        {"-c", "import sys, uuid\nfor line in sys.stdin.read().split():\n"
               "    print(uuid.uuid5(uuid.NAMESPACE_URL, bytes.fromhex(line).decode('utf-8')))\n"
               "print(uuid.uuid5(uuid.NAMESPACE_URL, ''))"},
        input);
    const QStringList expected = QString::fromLatin1(result.out).split('\n', Qt::SkipEmptyParts);
    // The script prints one more id, for the empty name. The size has to match before the loop
    // indexes into the answers.
    ASSERT_EQ(expected.size(), parts.size() + 1);
    for (int i = 0; i < parts.size(); ++i)
        EXPECT_EQ(StableUUID::make(parts[i]).toString(QUuid::WithoutBraces), expected[i]) << parts[i].join('|').toStdString();
    EXPECT_NE(StableUUID::make({"a", "bc"}), StableUUID::make({"ab", "c"}));
    EXPECT_EQ(StableUUID::make({"x"}).version(), QUuid::Sha1);
    EXPECT_EQ(StableUUID::make({"x"}).variant(), QUuid::DCE);
}

TEST(SyncProblemTest, Equality) {
    EXPECT_EQ(SyncProblem::server(404, "not_uploaded"), SyncProblem::server(404, "not_uploaded"));
    EXPECT_FALSE(SyncProblem::server(404, "not_uploaded") == SyncProblem::server(404, ""));
    EXPECT_FALSE(SyncProblem::server(404, "not_uploaded") == SyncProblem::server(409, "not_uploaded"));
    EXPECT_FALSE(SyncProblem::offline() == SyncProblem::unreachable());
    // Status 0 with no text is still a server problem; the kind takes part in the comparison.
    EXPECT_FALSE(SyncProblem::server(0, "") == SyncProblem::offline());
}
