#include "Storage/People/TaskLineMatching.h"

#include "LibraryFixtures.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;

namespace {

using fixtures::contact;

QString key(int n) {
    return id(n).toString(QUuid::WithoutBraces).toUpper();
}

const Contact erika = contact(1, QStringLiteral("Erika Mustermann"), {QStringLiteral("Eri")});
const Contact max = contact(2, QStringLiteral("Max Mustermann"));

} // namespace

namespace storage {
void PrintTo(const TaskMatch::Split& s, std::ostream* os) {
    *os << "{contact " << (s.contactId ? s.contactId->data1 : 0u) << ", \"" << s.text.toStdString() << "\"}";
}
} // namespace storage

TEST(TaskMatchSplit, ReadsTheAssigneeBeforeTheFirstEnDashAndKeepsTheTaskText) {
    const struct {
        QList<Contact> contacts;
        QString line;
        std::optional<int> contact;
        QString text;
    } cases[] = {
        {{erika, max},
         QStringLiteral(u"- **Erika Mustermann** – Angebot schicken"),
         1,
         QStringLiteral("Angebot schicken")},
        {{erika, max},
         QStringLiteral(u"* @Max Mustermann (Vertrieb) – Zahlen prüfen"),
         2,
         QStringLiteral("Zahlen prüfen")},
        {{erika, max}, QStringLiteral(u"- **eri** – Folien"), 1, QStringLiteral("Folien")},
        {{erika, max}, QStringLiteral(u"- **Max** – Folien"), 2, QStringLiteral("Folien")},
        {{erika, max}, QStringLiteral(u"- **Mustermann** – Folien"), std::nullopt, QStringLiteral("Folien")},
        {{erika, max},
         QStringLiteral(u"- Angebot schicken"),
         std::nullopt,
         QStringLiteral("Angebot schicken")},
        {{erika, max}, QStringLiteral(u"- Erika - Angebot"), std::nullopt, QStringLiteral("Erika - Angebot")},
        // Blanks and tabs around the name, case and diacritics do not matter.
        {{erika, max}, QStringLiteral(u"- ** \tÉRIKA MUSTERMANN ** – Folien"), 1, QStringLiteral("Folien")},
        // The text after the first separator stays as it is, further dashes and blanks included.
        {{erika, max},
         QStringLiteral(u"- **Max** –  Folien – bis Freitag "),
         2,
         QStringLiteral(u" Folien – bis Freitag ")},
        // A line without bullet is read the same way.
        {{erika, max}, QStringLiteral(u"Max Mustermann – Folien"), 2, QStringLiteral("Folien")},
        // An alias anywhere in the list beats the first word of an earlier contact.
        {{max, contact(3, QStringLiteral("Maximilian Kurz"), {QStringLiteral("Max")})},
         QStringLiteral(u"- **Max** – Folien"),
         3,
         QStringLiteral("Folien")},
        // Among equal first words the earlier contact wins.
        {{contact(4, QStringLiteral("Anna Berg")), contact(5, QStringLiteral("Anna Kurz"))},
         QStringLiteral(u"- **Anna** – Folien"),
         4,
         QStringLiteral("Folien")},
        // An empty name matches neither a blank alias nor a name without words.
        {{contact(6, QStringLiteral("Ben"), {QString()}), contact(7, QStringLiteral(" "))},
         QStringLiteral(u"- ** ** – Folien"),
         std::nullopt,
         QStringLiteral("Folien")},
    };
    for (const auto& c : cases) {
        const TaskMatch match{c.contacts};
        const TaskMatch::Split expected{c.contact ? std::optional(id(*c.contact)) : std::nullopt, c.text};
        EXPECT_EQ(match.split(c.line), expected) << c.line.toStdString();
    }
}

TEST(TaskMatchPeople, FindsNamesAliasesAndNameWordsStandingAlone) {
    const Contact jo =
        contact(3, QStringLiteral("Al Bundy"), {QStringLiteral("Al"), QStringLiteral(u"Jo\u0308")});
    const Contact blank = contact(4, QStringLiteral("Q"), {QStringLiteral("   ")});
    const Contact juergen = contact(5, QStringLiteral(u"Jürgen Groß"));
    const QList<Contact> contacts{erika, max, jo, blank, juergen};
    const struct {
        QString text;
        QSet<QString> expected;
    } cases[] = {
        {QStringLiteral("Erika schickt das Angebot"), {key(1)}},
        {QStringLiteral(u"Mustermann klärt das"), {key(1), key(2)}},
        {QStringLiteral("Erikas Angebot"), {}},
        {QStringLiteral(u"Eri prüft"), {key(1)}},
        {QStringLiteral("nachfragen (bei wem, war unklar)"), {QStringLiteral("?")}},
        {QStringLiteral("NAME UNKLAR"), {QStringLiteral("?")}},
        {QStringLiteral("Erika Mustermann und Max"), {key(1), key(2)}},
        // Digits glue like letters, punctuation does not.
        {QStringLiteral("Eri2 und 2Eri"), {}},
        {QStringLiteral("(Eri)"), {key(1)}},
        // Two characters or fewer never count, in user-perceived characters (the decomposed "Jö"
        // is three UTF-16 units); a longer word of the same name does.
        {QStringLiteral(u"Al und Jo\u0308 kommen"), {}},
        {QStringLiteral("Bundy kommt"), {key(3)}},
        // A blank alias is no candidate, also where nothing but blanks surrounds it.
        {QStringLiteral("Termin  verschoben"), {}},
        {QString(), {}},
        // Case and diacritics fold away, "ß" folds to "ss".
        {QStringLiteral(u"JURGEN und Herr Gross"), {key(5)}},
        {QStringLiteral(u"Grossmann"), {}},
    };
    const TaskMatch match{contacts};
    for (const auto& c : cases)
        EXPECT_EQ(match.people(c.text), c.expected) << c.text.toStdString();
}

// Folding and the letter-or-digit boundary checked against Python's unicodedata: NFD with the
// non-spacing marks dropped, then casefold(); boundaries by general category L* and N*.
TEST(TaskMatchPeople, AgreesWithPythonOnFoldingAndWordBoundaries) {
    const QList<Contact> contacts{
        contact(1, QStringLiteral(u"Fiona Çelik")),
        contact(2, QStringLiteral(u"İpek Straße")),
        contact(3, QStringLiteral(u"Søren Ωmega")),
        contact(4, QStringLiteral(u"Zoë"), {QStringLiteral(u"Zoe\u0301y")}),
        contact(5, QStringLiteral(u"Nikolaos Σίσυφος")),
    };
    const QStringList texts{
        QStringLiteral(u"ﬁona übernimmt"), // the ligature case-folds to "fi"
        QStringLiteral(u"CELIK und ipek"),
        QStringLiteral(u"STRASSE 5"),
        QStringLiteral(u"Soren fragt"),          // "ø" has no decomposition: no match
        QStringLiteral(u"ωMEGA²"),               // "²" is a number (No): glued
        QStringLiteral(u"zoë́y"),                 // an extra mark folds away
        QStringLiteral(u"x\u0301Zoe"),           // a dropped mark leaves "x" glued to the name
        QStringLiteral(u"\u0301Zoe!"),           // a mark alone before it is dropped: free
        QStringLiteral(u"ΣΊΣΥΦΟΣ kommt"),        // final sigma and capital sigma fold alike
        QStringLiteral(u"𝐀Nikolaos, Nikolaos𝟎"), // letters and digits beyond the BMP glue
        QStringLiteral(u"Nikolaos🙂"),
    };

    QJsonArray people;
    for (const Contact& c : contacts)
        people.append(QJsonObject{{QStringLiteral("id"), c.id.toString(QUuid::WithoutBraces).toUpper()},
                                  {QStringLiteral("name"), c.name},
                                  {QStringLiteral("aliases"), QJsonArray::fromStringList(c.aliases)}});
    const QByteArray input =
        QJsonDocument(QJsonObject{{QStringLiteral("contacts"), people},
                                  {QStringLiteral("texts"), QJsonArray::fromStringList(texts)}})
            .toJson();
    const char* script = R"(
import json, sys, unicodedata
data = json.load(sys.stdin)
def blank(c): return c == '\t' or unicodedata.category(c) == 'Zs'
def fold(s):
    s = s.strip(''.join(c for c in set(s) if blank(c)))
    s = ''.join(c for c in unicodedata.normalize('NFD', s) if unicodedata.category(c) != 'Mn')
    return s.casefold()
def glue(c): return unicodedata.category(c)[0] in 'LN'
def alone(needle, hay):
    i = hay.find(needle)
    while i >= 0:
        j = i + len(needle)
        if (i == 0 or not glue(hay[i - 1])) and (j == len(hay) or not glue(hay[j])): return True
        i = hay.find(needle, i + 1)
    return False
out = []
for text in data['texts']:
    hay, found = fold(text), []
    for c in data['contacts']:
        words = [w for w in c['name'].split(' ') if w]
        cands = [c['name']] + c['aliases'] + ([words[0], words[-1]] if len(words) >= 2 else [])
        if any(len(x) > 2 and fold(x) and alone(fold(x), hay) for x in cands): found.append(c['id'])
    out.append(sorted(found))
print(json.dumps(out))
)";
    const auto result =
        testsupport::run(testsupport::python(), {QStringLiteral("-c"), QString::fromUtf8(script)}, input);
    const QJsonArray expected = QJsonDocument::fromJson(result.out).array();
    ASSERT_EQ(expected.size(), texts.size()) << result.err.toStdString();

    const TaskMatch match{contacts};
    int matched = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QSet<QString> wanted;
        for (const QJsonValue& v : expected.at(i).toArray())
            wanted.insert(v.toString());
        matched += !wanted.isEmpty();
        EXPECT_EQ(match.people(texts.at(i)), wanted) << texts.at(i).toStdString();
    }
    // The oracle must see both outcomes, or the comparison proves little.
    EXPECT_GT(matched, 3);
    EXPECT_LT(matched, texts.size());
}
