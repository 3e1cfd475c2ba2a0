#include "Storage/Library/TermSelection.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace storage;

namespace {

DictionaryTerm term(const QString& text, const QStringList& aliases = {}, std::optional<QUuid> scope = {}) {
    return DictionaryTerm{.id = QUuid::createUuid(), .term = text, .aliases = aliases, .scopeId = scope};
}

QStringList texts(const QList<DictionaryTerm>& terms) {
    QStringList result;
    for (const auto& t : terms) result.append(t.term);
    return result;
}

QDateTime at(int day) { return QDateTime(QDate(2026, 3, day), QTime(9, 0), Qt::UTC); }

} // namespace

TEST(TermScopes, FoldsVariantsOnceAndHashesToAStampedUuid) {
    EXPECT_EQ(TermScopes::canonical(QStringLiteral("COM.APPLE.MobileMail")), QStringLiteral("com.apple.mail"));
    EXPECT_EQ(TermScopes::canonical(QStringLiteral("Org.Example.Editor")), QStringLiteral("org.example.editor"));
    EXPECT_EQ(TermScopes::canonical(QStringLiteral("com.apple.mail")), QStringLiteral("com.apple.mail"));
    EXPECT_EQ(TermScopes::canonical(QStringLiteral("com.microsoft.teams")), QStringLiteral("com.microsoft.teams2"));

    // Expected values from Python's hashlib over "tarnello.app:" + identifier, stamped by hand.
    const QUuid mail(QStringLiteral("2dbce89b-5d52-5bae-a1cb-6e29b7616d8c"));
    for (const char* id : {"com.apple.mobilemail", "com.apple.Mail", "COM.APPLE.MAIL"})
        EXPECT_EQ(TermScopes::app(QString::fromLatin1(id)), mail) << id;
    EXPECT_EQ(TermScopes::app(QStringLiteral("com.microsoft.skype.teams")),
              QUuid(QStringLiteral("425ce3c0-208f-58e0-9514-958e25be9506")));
    EXPECT_EQ(mail.version(), QUuid::Sha1);
    EXPECT_EQ(mail.variant(), QUuid::DCE);
}

TEST(TermScopes, ChainIsModeThenAppThenShared) {
    const QUuid mode = QUuid::createUuid(), shared1 = QUuid::createUuid(), shared2 = QUuid::createUuid();
    EXPECT_TRUE(TermScopes::chain({}, {}, {}).isEmpty());
    EXPECT_EQ(TermScopes::chain(mode, {}, {shared1}), (QList<QUuid>{mode, shared1}));
    EXPECT_EQ(TermScopes::chain(mode, QStringLiteral("com.apple.mail"), {shared1, shared2, shared1}),
              (QList<QUuid>{mode, TermScopes::app(QStringLiteral("com.apple.mail")), shared1, shared2, shared1}));
    EXPECT_EQ(TermScopes::chain({}, {}, {shared2, shared1}), (QList<QUuid>{shared2, shared1}));
}

TEST(TermSelectionPick, ScopedFirstThenRecencyThenCorrectionsThenInputOrder) {
    const QUuid scope = QUuid::createUuid();
    const QList<DictionaryTerm> terms{term("A"), term("B"), term("C", {}, scope), term("D"), term("E"),
                                      term("F", {}, scope)};
    QHash<QUuid, TermUsage> usage;
    // B: older but much used and corrected; D: newest; E: same date as B, fewer corrections.
    usage.insert(terms[1].id, {terms[1].id, at(1), 900, 50});
    usage.insert(terms[3].id, {terms[3].id, at(5), 1, 0});
    usage.insert(terms[4].id, {terms[4].id, at(1), 1, 3});
    // F: scoped with a usage date; C scoped without one.
    usage.insert(terms[5].id, {terms[5].id, at(2), 0, 0});

    const struct {
        int limit;
        QStringList expected;
    } cases[] = {
        {100, {"F", "C", "D", "B", "E", "A"}},
        {3, {"F", "C", "D"}},
        {0, {}},
        {-4, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts(TermSelection::pick(terms, usage, c.limit)), c.expected) << c.limit;
    // Without usage: scoped in input order, then global in input order.
    EXPECT_EQ(texts(TermSelection::pick(terms, {}, TermSelection::limit)),
              (QStringList{"C", "F", "A", "B", "D", "E"}));
}

TEST(TermUsageObserved, TellsUsedAndCorrectedByWholeWords) {
    const DictionaryTerm bahn = term("Bahn", {"Baan"});
    const DictionaryTerm blank = term("  ", {"Kaffe"});
    const DictionaryTerm regexy = term("C++", {"c plus plus"});
    using O = TermUsage::Observation;
    const struct {
        QString raw, final;
        QList<DictionaryTerm> terms;
        QList<O> expected;
    } cases[] = {
        {"am Bahnhof", "am Bahnhof", {bahn}, {}},
        {"die bahn", "die bahn", {bahn}, {{bahn.id, true, false}}},
        {"die Baan und die Bahn", "die Bahn und die Bahn", {bahn}, {{bahn.id, true, false}}},
        {"die baan", "die nichts", {bahn}, {{bahn.id, true, true}}},
        // Only the exact case of the term in the raw text counts as recognised.
        {"die bahn und baan", "die Bahn und Bahn", {bahn}, {{bahn.id, true, true}}},
        {"Kaffe", "Kaffee", {blank}, {{blank.id, true, true}}},
        {"nur  Text", "nur  Text", {blank}, {}},
        {"in C++ geschrieben", "in C++ geschrieben", {regexy, bahn}, {{regexy.id, true, false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(TermUsage::observed(c.raw, c.final, c.terms), c.expected) << c.raw.toStdString();
}
