/*
 * Checks how JSON is written: which characters in strings are escaped, that keys come out sorted,
 * and how the compact and pretty layouts look. The string table goes through the UTF-16, the UTF-8
 * and the compact path, which must give the same bytes.
 */
#include "Support/SortedJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace support;

namespace {

TEST(SortedJson, StringsAreEscapedOnlyWhereJsonMust) {
    struct Case {
        QString text;
        QByteArray written;
    };
    // Only quotes, backslashes and characters below 0x20 are escaped; a slash, 0x7f, U+2028 and
    // U+FEFF are written as they are. The literal with "Grüße" is split because its "e" would
    // otherwise be read as part of the hex escape before it.
    const QList<Case> cases{
        {QString(), R"("")"},
        {QStringLiteral("a\"b\\c/d"), R"("a\"b\\c/d")"},
        {QStringLiteral("\b\f\n\r\t"), R"("\b\f\n\r\t")"},
        {QString::fromUtf8("\x01\x1f\x7f"), "\"\\u0001\\u001f\x7f\""},
        {QStringLiteral("Grüße 🎉 \u2028"), "\"Gr\xc3\xbc\xc3\x9f"
                                           "e \xf0\x9f\x8e\x89 \xe2\x80\xa8\""},
        {QStringLiteral("\ufeffvorne"), "\"\xef\xbb\xbfvorne\""},
        // Long runs with escapes between them, at both ends too.
        {QStringLiteral("\"") + QString(300, u'x') + QStringLiteral("\n") + QString(300, u'y') +
             QStringLiteral("\\"),
         "\"\\\"" + QByteArray(300, 'x') + "\\n" + QByteArray(300, 'y') + "\\\\\""},
    };
    for (const Case& c : cases) {
        // The buffer starts with some text to show that appending keeps what is already there.
        QByteArray out = "vorher:";
        SortedJson::appendString(out, c.text);
        EXPECT_EQ(out, "vorher:" + c.written) << c.written.toStdString();
        EXPECT_EQ(SortedJson::compact(c.text), c.written);
        QByteArray fromUtf8 = "vorher:";
        SortedJson::appendUtf8String(fromUtf8, c.text.toUtf8());
        EXPECT_EQ(fromUtf8, "vorher:" + c.written) << c.written.toStdString();
    }
    // A lone surrogate has no UTF-8: it is written as its escape.
    QByteArray lone;
    // Kept out of the table because its rows also go through toUtf8(), which cannot carry a lone
    // surrogate.
    SortedJson::appendString(lone, QStringView(u"a\xd800z"));
    EXPECT_EQ(lone, R"("a\ud800z")");
}

TEST(SortedJson, PrettyIndentsEachLevelByTwoSpaces) {
    // Keys are given out of order on both levels and must come out sorted. Empty arrays and
    // objects stay on one line even in the pretty layout, and no newline follows the last brace.
    const QJsonObject value{
        {QStringLiteral("b"),
         QJsonArray{1, QJsonObject{{QStringLiteral("y"), true}, {QStringLiteral("x"), QJsonArray{}}}}},
        {QStringLiteral("a"), QJsonObject{}},
        {QStringLiteral("c"), QStringLiteral("t\"")},
    };
    EXPECT_EQ(SortedJson::pretty(value), "{\n"
                                         "  \"a\": {},\n"
                                         "  \"b\": [\n"
                                         "    1,\n"
                                         "    {\n"
                                         "      \"x\": [],\n"
                                         "      \"y\": true\n"
                                         "    }\n"
                                         "  ],\n"
                                         "  \"c\": \"t\\\"\"\n"
                                         "}");
    EXPECT_EQ(SortedJson::compact(value), R"({"a":{},"b":[1,{"x":[],"y":true}],"c":"t\""})");
}

} // namespace
