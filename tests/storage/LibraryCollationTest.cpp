#include "Storage/Database/LibraryCollation.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using storage::LibraryCollation::compare;

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

// Case never matters, accents do, and German rules order umlauts with their base letter.
TEST(LibraryCollation, ComparesCaseInsensitivelyByGermanRules) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"über", "Über", 0},    {"PROJEKT", "projekt", 0}, {"uber", "über", -1},     {"Äpfel", "Birne", -1},
        {"apfel", "Birne", -1}, {"Zebra", "äsen", 1},      {"Ölsardine", "Opa", -1}, {"a", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sign(compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.expected)
            << c.a << " / " << c.b;
}

// Two programs with different locales must agree, or the unique index of tag names breaks.
TEST(LibraryCollation, DoesNotFollowTheProcessLocale) {
    const int before = compare(QStringLiteral("Zebra"), QStringLiteral("Öl"));
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); // Swedish sorts Ö after Z
    std::setlocale(LC_COLLATE, "sv_SE.UTF-8");
    const int after = compare(QStringLiteral("Zebra"), QStringLiteral("Öl"));
    QLocale::setDefault(saved);
    std::setlocale(LC_COLLATE, "C");
    EXPECT_EQ(sign(before), 1);
    EXPECT_EQ(sign(after), sign(before));
}
