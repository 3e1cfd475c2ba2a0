#include "Storage/Meetings/SummaryItems.h"

#include "LibraryFixtures.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;

namespace {

using fixtures::contact;

QSet<QString> words(std::initializer_list<const char16_t*> list) {
    QSet<QString> set;
    for (const char16_t* word : list)
        set.insert(QString::fromUtf16(word));
    return set;
}

} // namespace

TEST(SummaryItemsResolve, PrefersTheMeetingsPeopleAndNeverPicksAnAmbiguousFirstName) {
    const Contact annaBerg = contact(1, QStringLiteral("Anna Berg"));
    const Contact annaKurz = contact(2, QStringLiteral("Anna Kurz"));
    const Contact annaLang = contact(3, QStringLiteral("Anna Lang"));
    const Contact maxM = contact(4, QStringLiteral("Max Mustermann"));
    const Contact maximilian = contact(5, QStringLiteral("Maximilian Kurz"), {QStringLiteral("Max")});
    const Contact tomKurz = contact(6, QStringLiteral("Tom Kurz"));
    const Contact tom = contact(7, QStringLiteral("Tom"));
    const Contact bob = contact(8, QStringLiteral("Bob Stone"), {QStringLiteral("Robert Stone")});
    const Contact anna = contact(9, QStringLiteral("Anna"));
    const Contact me = contact(10, QStringLiteral("Paula Sommer"), {}, std::nullopt, true);
    const Contact notMe = contact(11, QStringLiteral("Ich"));

    const struct {
        QList<QList<Contact>> groups;
        QString name;
        std::optional<int> expected;
    } cases[] = {
        {{{annaBerg}, {annaKurz}}, QStringLiteral("anna"), 1},
        {{{annaBerg, annaKurz}, {annaLang}}, QStringLiteral("anna"), 3},
        {{{annaBerg, annaKurz}, {}}, QStringLiteral("anna"), std::nullopt},
        // Markdown marks, blanks, case and accents do not matter.
        {{{annaBerg}, {annaKurz}}, QStringLiteral("@Anna Kurz"), 2},
        {{{annaBerg}, {annaKurz}}, QStringLiteral("**Anna Kurz**"), 2},
        {{{annaBerg}, {annaKurz}}, QStringLiteral(u" \tÁNNA BERG\t"), 1},
        // Open and empty names mean nobody.
        {{{annaBerg, anna}}, QStringLiteral("Offen"), std::nullopt},
        {{{annaBerg, anna}}, QStringLiteral("**OFFEN**"), std::nullopt},
        {{{contact(12, QString(), {QString()})}}, QString(), std::nullopt},
        {{{contact(12, QString(), {QString()})}}, QStringLiteral(" @ "), std::nullopt},
        // "ich" is the self contact in any group, and nothing else.
        {{{annaBerg}, {notMe, me}}, QStringLiteral("ICH"), 10},
        {{{notMe}, {annaBerg}}, QStringLiteral("@ich"), std::nullopt},
        // Exact pass before the first-name pass within a group: aliases count there, not after.
        {{{maxM, maximilian}}, QStringLiteral("max"), 5},
        {{{annaBerg, anna}}, QStringLiteral("anna"), 9},
        {{{bob}}, QStringLiteral("Robert"), std::nullopt},
        {{{bob}}, QStringLiteral("robert stone"), 8},
        // A unique first name among the meeting's people beats an exact name elsewhere.
        {{{tomKurz}, {tom}}, QStringLiteral("Tom"), 6},
    };
    for (const auto& c : cases) {
        const std::optional<QUuid> expected = c.expected ? std::optional(id(*c.expected)) : std::nullopt;
        EXPECT_EQ(AppDatabase::resolve(c.name, c.groups), expected) << c.name.toStdString();
    }
}

TEST(SummaryItemsSignificantWords, KeepsFoldedWordsOfMoreThanThreeCharacters) {
    const struct {
        QString text;
        QSet<QString> expected;
    } cases[] = {
        {QStringLiteral("Bericht an Kunden schicken"), words({u"bericht", u"kunden", u"schicken"})},
        {QStringLiteral("Ja, ok: tun!"), {}},
        // Every other character separates; digits are word characters.
        {QStringLiteral(u"ÜBERPRÜFEN, überprüfen; E-Mail 2025 Q3-Zahlen"),
         words({u"uberprufen", u"mail", u"2025", u"zahlen"})},
        // Counted after folding ("ß" becomes "ss") and in user-perceived characters.
        {QStringLiteral(u"Maß Cafe\u0301 Zoe\u0301"), words({u"mass", u"cafe"})},
        {QStringLiteral(u"𝐀𝐁𝐂 𝐀𝐁𝐂𝐃"), words({u"𝐀𝐁𝐂𝐃"})},
        // Spacing vowel signs stay in their word: five characters, not three fragments.
        {QStringLiteral(u"किताबघर"), words({u"किताबघर"})},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDatabase::significantWords(c.text), c.expected) << c.text.toStdString();
}

TEST(SummaryItemsOverlap, SharedWordsOverTheSmallerSet) {
    const auto of = [](const char16_t* a, const char16_t* b) {
        return AppDatabase::overlap(AppDatabase::significantWords(QString::fromUtf16(a)),
                                    AppDatabase::significantWords(QString::fromUtf16(b)));
    };
    EXPECT_EQ(of(u"Kunden Bericht schicken", u"Bericht an Kunden schicken"), 1.0);
    EXPECT_EQ(of(u"Angebot an Kunde Meier schicken", u"Angebot Kunde Meier schicken"), 1.0);
    EXPECT_EQ(of(u"Angebot Kunde Meier schicken", u"Angebot an Kunde Müller schicken"), 0.75);
    EXPECT_EQ(of(u"Angebot an Kunde Müller schicken", u"Angebot Kunde Meier schicken"), 0.75);
    // A short task inside a longer one scores 1; no shared word scores 0.
    EXPECT_EQ(of(u"Folien", u"Folien für den Kunden bauen"), 1.0);
    EXPECT_EQ(of(u"Folien bauen", u"Bericht schicken"), 0.0);
    EXPECT_EQ(AppDatabase::overlap({}, words({u"bericht"})), 0.0);
    EXPECT_EQ(AppDatabase::overlap(words({u"bericht"}), {}), 0.0);
    EXPECT_EQ(AppDatabase::overlap({}, {}), 0.0);
}

TEST(SummaryItemsKeys, TaskKeyIgnoresCaseAccentsAndOuterBlanksOnly) {
    const QUuid anna = id(1);
    const QString key = SummaryItems::taskKey(QStringLiteral("Angebot schicken"), anna);
    EXPECT_EQ(key, QStringLiteral("angebot schicken|") + anna.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(SummaryItems::taskKey(QStringLiteral(u" \tANGÉBOT Schicken\u00A0"), anna), key);
    EXPECT_NE(SummaryItems::taskKey(QStringLiteral("Angebot schicken!"), anna), key);
    EXPECT_NE(SummaryItems::taskKey(QStringLiteral("Angebot  schicken"), anna), key);
    EXPECT_NE(SummaryItems::taskKey(QStringLiteral("Angebot schicken\n"), anna), key);
    EXPECT_NE(SummaryItems::taskKey(QStringLiteral("Angebot schicken"), id(2)), key);
    EXPECT_EQ(SummaryItems::taskKey(QStringLiteral("Angebot schicken"), std::nullopt),
              QStringLiteral("angebot schicken|"));
}

// 23:30 UTC on the 10th and 00:30 UTC on the 11th of January are both the 11th in Berlin.
TEST(SummaryItemsKeys, DueDayKeyIsEqualExactlyForTheSameCalendarDayInTheZone) {
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    const QDateTime late(QDate(2025, 1, 10), QTime(23, 30), Qt::UTC);
    const QDateTime early(QDate(2025, 1, 11), QTime(0, 30), Qt::UTC);
    const QDateTime evening(QDate(2025, 1, 11), QTime(22, 59), Qt::UTC);
    const QDateTime night(QDate(2025, 1, 11), QTime(23, 0), Qt::UTC);
    const QUuid anna = id(1);
    EXPECT_EQ(SummaryItems::dueDayKey(anna, late, berlin), SummaryItems::dueDayKey(anna, early, berlin));
    EXPECT_EQ(SummaryItems::dueDayKey(anna, early, berlin), SummaryItems::dueDayKey(anna, evening, berlin));
    EXPECT_NE(SummaryItems::dueDayKey(anna, evening, berlin), SummaryItems::dueDayKey(anna, night, berlin));
    EXPECT_NE(SummaryItems::dueDayKey(anna, late, QTimeZone::utc()),
              SummaryItems::dueDayKey(anna, early, QTimeZone::utc()));
    EXPECT_NE(SummaryItems::dueDayKey(anna, late, berlin), SummaryItems::dueDayKey(id(2), late, berlin));
    EXPECT_TRUE(SummaryItems::dueDayKey(anna, late, berlin)
                    .startsWith(anna.toString(QUuid::WithoutBraces).toUpper() + u'|'));
}
