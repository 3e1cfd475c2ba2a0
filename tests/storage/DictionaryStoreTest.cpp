/*
 * Covers saving, deleting and taking back dictionary terms against a seeded library. Saving a term
 * rewrites the texts of the meetings in its scope, returns the meetings whose title or summary
 * changed, and announces the term through a shared notifier. When asked to keep former texts, the
 * save files them in textRevision under a cause built from the term's id, and revertCorrections
 * later undoes that cause. The notifier and the custom filler words are shared by the whole
 * process, so tests disconnect from the one and reset the other.
 */
#include "MeetingFixtures.h"
#include "Storage/Database/FillerFilter.h"
#include "Storage/Library/DictionaryNotifications.h"

#include <QProcess>

namespace {

using fixtures::id;
using storage::DictionaryNotifications;
using storage::DictionaryTerm;

// Area #10 with project #11 and area #30 with project #31. Meetings: #100 in project #11, #101
// directly in area #10, #102 in project #31 but (inconsistently) area #10, #103 nowhere and in
// the trash, #104 in area #30.
// What the notifications announced while it lived.
struct Announcements {
    // The lambdas hold this object's address, so it must stay where it was built. Create it before
    // the call under test, since earlier signals are not collected.
    Announcements() {
        auto& n = DictionaryNotifications::instance();
        connections = {QObject::connect(&n, &DictionaryNotifications::termSaved,
                                        [this](const DictionaryTerm& term) { saved.append(term); }),
                       QObject::connect(&n, &DictionaryNotifications::termDeleted,
                                        [this](const QUuid& id) { deleted.append(id); })};
    }
    // The notifier outlives a test; without the disconnect a later signal would append to lists
    // that are gone.
    ~Announcements() {
        for (const auto& c : connections) QObject::disconnect(c);
    }
    QList<DictionaryTerm> saved;
    QList<QUuid> deleted;
    QList<QMetaObject::Connection> connections;
};

class DictionaryStoreTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        // Custom words outlive a test, so they are cleared here as well as in TearDown; a leftover
        // word would be stripped from the seeded segments on a save.
        storage::FillerFilter::setCustomWords({});
        // The segments vary how the alias appears: #401 has a letter straight after it, #402 opens
        // with a filler, #403 is in capitals and #404 lies in the trash. The summary of #100 has
        // an edit time, which a later test sees as wasEdited in the kept version.
        script(R"(
INSERT INTO area (id, name) VALUES (#30, 'Privat');
INSERT INTO project (id, areaId, name) VALUES (#31, #30, 'Haus');
INSERT INTO meeting (id, title, startedAt, status) VALUES
    (#102, 'kuber netis Runde', '2025-03-06 09:00:00.000', 'finished'),
    (#103, 'Papierkorb', '2025-03-07 09:00:00.000', 'finished'),
    (#104, 'Privat', '2025-03-08 09:00:00.000', 'finished');
UPDATE meeting SET projectId = #11, areaId = #10 WHERE id = #100;
UPDATE meeting SET areaId = #10 WHERE id = #101;
UPDATE meeting SET projectId = #31, areaId = #10 WHERE id = #102;
UPDATE meeting SET deletedAt = '2025-03-09 09:00:00.000' WHERE id = #103;
UPDATE meeting SET areaId = #30 WHERE id = #104;
UPDATE meeting SET summaryMarkdown = '# Stand' || char(10) || 'Kuber Netis mit @Anna', summaryEditedAt = '2025-03-04 10:00:00.000' WHERE id = #100;
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
    (#400, #100, 'mic', 0, 900, 'kuber netis läuft', 'live'),
    (#401, #100, 'mic', 1000, 1900, 'Kuber Netisch, ähm, bleibt', 'live'),
    (#402, #101, 'mic', 0, 900, 'Äh, wir kuber netis', 'live'),
    (#403, #102, 'mic', 0, 900, 'auch KUBER NETIS', 'live'),
    (#404, #103, 'mic', 0, 900, 'kuber netis im Papierkorb', 'live'),
    (#405, #104, 'mic', 0, 900, 'kuber netis privat', 'live');
INSERT INTO actionItem (id, meetingId, text) VALUES (#700, #101, 'Ähm, kuber netis prüfen');
INSERT INTO decision (id, meetingId, text) VALUES (#701, #104, 'kuber netis, äh, bleibt');
)");
    }
    void TearDown() override { storage::FillerFilter::setCustomWords({}); }

    QString text(int segment) {
        return value(QStringLiteral("SELECT text FROM segment WHERE id = #%1").arg(segment).toUtf8().constData());
    }
    // Columns as the sqlite3 program reads them from the committed file.
    QString sqlite(const QString& query) {
        // Output has columns split by "|" and rows by line breaks, and is empty when sqlite3
        // cannot start. The file name is fixed, so this does not follow `database` when a test
        // opens another file.
        QProcess process;
        process.start(QStringLiteral("sqlite3"), {dir.file(QStringLiteral("veskara.sqlite")), query});
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    // The former texts of segment `segment` kept under `term`.
    qint64 keptOf(int segment, const DictionaryTerm& term) {
        return rows(QStringLiteral("SELECT count(*) FROM textRevision WHERE rowId = #%1 AND cause = '%2'")
                        .arg(segment)
                        .arg(storage::AppDatabase::termCause(term.id))
                        .toUtf8()
                        .constData());
    }
    DictionaryTerm kubernetes(std::optional<int> scope) {
        return DictionaryTerm{id(50), QStringLiteral("Kubernetes"), {QStringLiteral("Kuber Netis")},
                              scope ? std::optional(id(*scope)) : std::nullopt};
    }
    support::ManualClock clock;
};

TEST_F(DictionaryStoreTest, ScopeDecidesWhichMeetingsAreCorrected) {
    const QString k = QStringLiteral("Kubernetes");
    // Meeting #102 lies in project #31 but has area #10 of its own, so segment 403 is reached by
    // either scope. Segment 402 hangs directly on area #10 and has no project, so the project
    // cases miss it.
    const struct {
        const char* name;
        std::optional<int> scope;
        QSet<int> corrected; // segments whose alias became the term
    } cases[] = {
        {"project", 11, {400}},
        {"area: its own meetings and its projects'", 10, {400, 402, 403}},
        {"other project", 31, {403}},
        {"everywhere, the trash included", std::nullopt, {400, 402, 403, 404, 405}},
    };
    // The file name takes the first five characters of the case name, "proje", "area:", "other"
    // and "every", so a new case needs a start of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh library per case.
        database = storage::AppDatabase::open(dir.file(QString::fromLatin1(c.name).left(5) + ".sqlite"));
        // The test framework has run SetUp once already, for the first library; this second call
        // seeds the one just opened.
        SetUp();
        database->save(kubernetes(c.scope), clock);
        for (int segment : {400, 402, 403, 404, 405})
            EXPECT_EQ(text(segment).contains(k), c.corrected.contains(segment)) << segment << text(segment).toStdString();
        // A letter after the alias keeps the word.
        EXPECT_TRUE(text(401).startsWith(QStringLiteral("Kuber Netisch")));
    }
}

TEST_F(DictionaryStoreTest, SavingCorrectsEveryKindOfTextAndKeepsTheFormerSummary) {
    Announcements announced;
    // Segments and tasks do not count as changes here: meeting #101 gets both corrected and is
    // still absent from the returned set.
    const QSet<QUuid> changed = database->save(kubernetes(10), clock);

    // Segments lose their fillers too, even without the alias; tasks and decisions keep theirs.
    EXPECT_EQ(sqlite(QStringLiteral("SELECT text FROM segment ORDER BY hex(id)")),
              QStringLiteral("Kubernetes läuft\nKuber Netisch, bleibt\nWir Kubernetes\nauch Kubernetes\n"
                             "kuber netis im Papierkorb\nkuber netis privat"));
    EXPECT_EQ(value("SELECT text FROM actionItem"), QStringLiteral("Ähm, Kubernetes prüfen"));
    // Meeting #104 is in area #30, outside the term's scope #10, so its decision keeps the alias
    // as well.
    EXPECT_EQ(value("SELECT text FROM decision"), QStringLiteral("kuber netis, äh, bleibt"));

    // #100: summary changed (version kept, edited, mentions anew); #102: title only.
    EXPECT_EQ(changed, (QSet<QUuid>{id(100), id(102)}));
    // The kept version holds the text from before the save, stamped with the test clock. hex()
    // prints capitals, hence toUpper on the id's 16 bytes.
    EXPECT_EQ(sqlite(QStringLiteral("SELECT markdown, wasEdited, createdAt, hex(meetingId) = '%1' FROM summaryVersion")
                         .arg(QString::fromLatin1(id(100).toRfc4122().toHex().toUpper()))),
              QStringLiteral("# Stand\nKuber Netis mit @Anna|1|%1|1").arg(clock.now().toUTC().toString("yyyy-MM-dd HH:mm:ss.zzz")));
    EXPECT_EQ(value("SELECT summaryMarkdown FROM meeting WHERE id = #100"), QStringLiteral("# Stand\nKubernetes mit @Anna"));
    EXPECT_EQ(rows("SELECT count(*) FROM mention WHERE meetingId = #100 AND target = 'summary' AND contactId = #2"), 1);
    EXPECT_EQ(value("SELECT title FROM meeting WHERE id = #102"), QStringLiteral("Kubernetes Runde"));
    // quote() turns a missing summary into the word NULL, which an empty string would not give; a
    // title change must not create a summary.
    EXPECT_EQ(value("SELECT quote(summaryMarkdown) FROM meeting WHERE id = #102"), QStringLiteral("NULL"));
    EXPECT_EQ(rows("SELECT count(*) FROM summaryVersion"), 1);

    ASSERT_EQ(announced.saved.size(), 1);
    EXPECT_EQ(announced.saved.at(0), kubernetes(10));
}

TEST_F(DictionaryStoreTest, ATermWithoutAliasesTouchesNoText) {
    // The fillers in segments #401 and #402 are part of this snapshot, so it also shows that a
    // save without aliases does not filter them.
    const QString before = sqlite(QStringLiteral("SELECT text FROM segment UNION ALL SELECT title FROM meeting"));
    EXPECT_TRUE(database->save(DictionaryTerm{id(50), QStringLiteral("Kubernetes"), {}, std::nullopt}, clock).isEmpty());
    EXPECT_EQ(sqlite(QStringLiteral("SELECT text FROM segment UNION ALL SELECT title FROM meeting")), before);
}

TEST_F(DictionaryStoreTest, AliasesAndTermsAreLiteral) {
    script(R"(
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
    (#410, #104, 'system', 0, 900, 'S.A.P. und SxAxPx', 'live'),
    (#411, #104, 'system', 1000, 1900, 'ein (a|b) hier', 'live');
)");
    // Read as a pattern, "S.A.P." would also hit "SxAxPx", and in a replacement "$1" or "\0" could
    // pull in matched text. Neither may happen.
    database->save(DictionaryTerm{id(51), QStringLiteral("$1 \\0 SAP"), {QStringLiteral("S.A.P.")}, std::nullopt}, clock);
    database->save(DictionaryTerm{id(52), QStringLiteral("AB"), {QStringLiteral("(a|b)")}, std::nullopt}, clock);
    EXPECT_EQ(text(410), QStringLiteral("$1 \\0 SAP und SxAxPx"));
    EXPECT_EQ(text(411), QStringLiteral("ein AB hier"));
}

TEST_F(DictionaryStoreTest, AFailedSaveLeavesNothingAndAnnouncesNothing) {
    Announcements announced;
    // The trigger fires at the title of #102, which contains the alias. ABORT undoes just the
    // failing statement, so the unchanged segment and the zero counts below depend on the save
    // rolling back everything it did.
    script(R"(CREATE TRIGGER refuse BEFORE UPDATE OF title ON meeting BEGIN SELECT RAISE(ABORT, 'refused'); END;)");
    EXPECT_THROW(database->save(kubernetes(std::nullopt), clock), sql::DatabaseError);
    EXPECT_EQ(text(400), QStringLiteral("kuber netis läuft"));
    EXPECT_EQ(rows("SELECT count(*) FROM dictionaryTerm"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM summaryVersion"), 0);
    EXPECT_EQ(announced.saved.size(), 0);
}

TEST_F(DictionaryStoreTest, AddCorrectionFindsOrMakesTheTermOfItsScope) {
    database->save(DictionaryTerm{id(50), QStringLiteral("Kubernetes"), {QStringLiteral("Cube")}, std::nullopt}, clock);
    Announcements announced;

    database->addCorrection(QStringLiteral("  "), QStringLiteral(" \n "), std::nullopt, clock);
    EXPECT_EQ(announced.saved.size(), 0);

    // The alias is trimmed, and "kubernetes" finds the existing term without changing its
    // spelling.
    database->addCorrection(QStringLiteral(" kuber netis "), QStringLiteral("kubernetes"), std::nullopt, clock);
    // Same spelling up to case, or an alias already: the term stays as it is but is saved again.
    database->addCorrection(QStringLiteral("KUBERNETES"), QStringLiteral("Kubernetes"), std::nullopt, clock);
    // "cube" is already there as "Cube", and "Kubérnetes" leads to the same term, so neither an
    // alias nor a second term is added.
    database->addCorrection(QStringLiteral("cube"), QStringLiteral("Kubérnetes"), std::nullopt, clock);
    EXPECT_EQ(announced.saved.size(), 3);
    EXPECT_EQ(database->dictionary(),
              (QList<DictionaryTerm>{{id(50), "Kubernetes", {"Cube", "kuber netis"}, std::nullopt}}));
    // A correction goes through the same rewriting as a save: the new alias is applied to existing
    // segments at once.
    EXPECT_EQ(text(405), QStringLiteral("Kubernetes privat"));

    // Another scope makes a second term; diacritics make a wrong spelling.
    database->addCorrection(QStringLiteral("Muller"), QStringLiteral("Müller"), id(11), clock);
    const QList<DictionaryTerm> terms = database->dictionary();
    ASSERT_EQ(terms.size(), 2);
    EXPECT_EQ(terms[1].term, QStringLiteral("Müller"));
    EXPECT_EQ(terms[1].aliases, QStringList{QStringLiteral("Muller")});
    EXPECT_EQ(terms[1].scopeId, id(11));
}

TEST_F(DictionaryStoreTest, DeletingAnnouncesEvenAMissingTerm) {
    database->save(kubernetes(std::nullopt), clock);
    Announcements announced;
    database->deleteTerm(id(50));
    database->deleteTerm(id(99));
    EXPECT_EQ(rows("SELECT count(*) FROM dictionaryTerm"), 0);
    ASSERT_EQ(announced.deleted.size(), 2);
    EXPECT_EQ(announced.deleted.at(1), id(99));
    // Deleting a term leaves the texts it corrected as they are.
    EXPECT_EQ(text(400), QStringLiteral("Kubernetes läuft"));
}

TEST_F(DictionaryStoreTest, VocabularyIsScopedTermsThenGlobalThenNewNamesUpToTheLimit) {
    for (const auto& [n, term, scope] : {std::tuple{60, "Atlas", std::optional<int>()},
                                         std::tuple{61, "Kubernetes", std::optional<int>()},
                                         std::tuple{62, "Messestand", std::optional<int>(11)},
                                         std::tuple{63, "Urlaub", std::optional<int>(30)}})
        database->save(DictionaryTerm{id(n), QString::fromUtf8(term), {},
                                      scope ? std::optional(id(*scope)) : std::nullopt});
    // Names are trimmed, blank ones dropped, and "atlas" is left out because the term Atlas
    // already covers it whatever the case.
    const QStringList names{" Anna ", "atlas", "Ben", "", "Clara"};
    const struct {
        QList<QUuid> chain;
        int limit;
        QStringList expected;
    } cases[] = {
        {{}, 3, {"Atlas", "Kubernetes", "Anna"}},
        {{}, 0, {}},
        {{}, 500, {"Atlas", "Kubernetes", "Anna", "Ben", "Clara"}},
        {{id(11), id(10)}, 4, {"Messestand", "Atlas", "Kubernetes", "Anna"}},
    };
    // With limit 3 and no chain, Atlas and Kubernetes leave one place, which goes to Anna. Urlaub
    // belongs to area #30, which is in none of these chains, so it does not show.
    for (const auto& c : cases) EXPECT_EQ(database->dictionaryTerms(c.chain, names, c.limit), c.expected);
}

} // namespace

namespace {

// A correction kept under its cause (a term from outside) is taken back whole: segments with
// their fillers, tasks, decisions, titles and summaries get their former text again, except a
// text someone edited since; the records go, and a second take-back changes nothing.
TEST_F(DictionaryStoreTest, AKeptCorrectionIsTakenBackWhereNobodyEditedSince) {
    // Sorting by the text itself makes the snapshot independent of row order. ifnull is needed
    // because joining a NULL summary would make the whole line NULL, and group_concat skips NULLs.
    const QString before = sqlite(QStringLiteral(
        "SELECT group_concat(t, '|') FROM (SELECT text AS t FROM segment UNION ALL SELECT text FROM actionItem "
        "UNION ALL SELECT text FROM decision UNION ALL SELECT title || '/' || ifnull(summaryMarkdown, '') FROM meeting "
        "ORDER BY 1)"));
    const QSet<QUuid> changed =
        database->save(kubernetes(std::nullopt), clock, storage::AppDatabase::FormerTexts::kept);
    EXPECT_EQ(text(400), QStringLiteral("Kubernetes läuft"));
    // Once "Äh, " is gone, the first remaining letter becomes a capital: "Äh, wir kuber netis"
    // ends as "Wir Kubernetes".
    EXPECT_EQ(text(402), QStringLiteral("Wir Kubernetes"));
    EXPECT_EQ(changed, (QSet<QUuid>{id(100), id(102)}));
    database->editSegmentText(id(405), QStringLiteral("Kubernetes privat, von Hand"));

    const QString cause = storage::AppDatabase::termCause(id(50));
    EXPECT_EQ(database->correctionCauses(), QStringList{cause});
    EXPECT_EQ(database->revertCorrections(cause), (QSet<QUuid>{id(100), id(102)}));
    EXPECT_EQ(text(405), QStringLiteral("Kubernetes privat, von Hand"));
    // Puts the seeded text back by hand, as the take-back skipped this line; otherwise the
    // snapshots could not match.
    database->editSegmentText(id(405), QStringLiteral("kuber netis privat"));
    EXPECT_EQ(sqlite(QStringLiteral(
                  "SELECT group_concat(t, '|') FROM (SELECT text AS t FROM segment UNION ALL SELECT text FROM actionItem "
                  "UNION ALL SELECT text FROM decision UNION ALL SELECT title || '/' || ifnull(summaryMarkdown, '') "
                  "FROM meeting ORDER BY 1)")),
              before);
    EXPECT_EQ(rows("SELECT count(*) FROM mention WHERE meetingId = #100 AND target = 'summary' AND contactId = #2"), 1);
    // The search index has to follow the take-back: a hit here would mean that it still holds
    // corrected text.
    EXPECT_EQ(sqlite(QStringLiteral("SELECT count(*) FROM segmentSearch WHERE segmentSearch MATCH 'Kubernetes'")),
              QStringLiteral("0"));
    EXPECT_TRUE(database->correctionCauses().isEmpty());
    EXPECT_TRUE(database->revertCorrections(cause).isEmpty());
    // A typed correction keeps nothing.
    database->save(kubernetes(std::nullopt), clock);
    EXPECT_TRUE(database->correctionCauses().isEmpty());
}

// Two terms from outside that undo each other, pulled in turn (two devices that disagree): each
// line keeps one former text per term, not one per pull, and taking the terms back still steps
// back pull by pull.
TEST_F(DictionaryStoreTest, TermsPulledBackAndForthKeepOneFormerTextPerLineAndTerm) {
    const DictionaryTerm there = kubernetes(std::nullopt);
    const DictionaryTerm back{id(51), QStringLiteral("Kuber Netis"), {QStringLiteral("Kubernetes")}, std::nullopt};
    QStringList texts{text(400)};
    // Even pulls apply `there`, odd ones `back`. Segment #400 starts as "kuber netis läuft" and
    // then swaps between "Kubernetes läuft" and "Kuber Netis läuft"; texts[0] is the seed and
    // texts[n] the state after n pulls.
    for (int pull = 0; pull < 6; ++pull) {
        database->save(pull % 2 ? back : there, clock, storage::AppDatabase::FormerTexts::kept);
        texts << text(400);
    }
    ASSERT_NE(texts[5], texts[6]);
    // Six pulls, two terms, two records: a later pull of the same term replaces its earlier
    // record.
    EXPECT_EQ(rows("SELECT count(*) FROM textRevision WHERE rowId = #400"), 2);
    EXPECT_EQ(keptOf(400, back), 1);
    // Every line keeps at most one former text per term.
    EXPECT_EQ(rows("SELECT count(*) FROM (SELECT 1 FROM textRevision GROUP BY cause, tableName, rowId, columnName "
                   "HAVING count(*) > 1)"),
              0);
    // The last pull is undone first. That leaves the line as `there` had written it, which its own
    // take-back needs; the result is texts[4], "Kuber Netis läuft", not the lower-case seed.
    database->revertCorrections(storage::AppDatabase::termCause(back.id));
    EXPECT_EQ(text(400), texts[5]);
    database->revertCorrections(storage::AppDatabase::termCause(there.id));
    EXPECT_EQ(text(400), texts[4]);
}

// A former text that its line no longer reads after an edit, and that no other kept text could
// bring back, goes with the next correction of the line; the other lines keep theirs.
TEST_F(DictionaryStoreTest, AFormerTextAnEditMadeUnreachableGoesWithTheNextCorrection) {
    database->save(kubernetes(std::nullopt), clock, storage::AppDatabase::FormerTexts::kept);
    const qint64 kept = rows("SELECT count(*) FROM textRevision");
    ASSERT_EQ(rows("SELECT count(*) FROM textRevision WHERE rowId = #400"), 1);
    database->editSegmentText(id(400), QStringLiteral("Kubernetes, von Hand"));
    const DictionaryTerm other{id(52), QStringLiteral("K8s"), {QStringLiteral("Kubernetes")}, std::nullopt};
    database->save(other, clock, storage::AppDatabase::FormerTexts::kept);
    EXPECT_EQ(text(400), QStringLiteral("K8s, von Hand"));
    EXPECT_EQ(keptOf(400, kubernetes(std::nullopt)), 0);
    EXPECT_EQ(keptOf(400, other), 1);
    // #402 still reads as the first correction left it before the second: both stay.
    EXPECT_EQ(rows("SELECT count(*) FROM textRevision WHERE rowId = #402"), 2);
    EXPECT_GE(rows("SELECT count(*) FROM textRevision"), kept);
    // The record kept for `other` holds the hand-edited text, so undoing that term brings back the
    // edit and not the seed.
    database->revertCorrections(storage::AppDatabase::termCause(other.id));
    EXPECT_EQ(text(400), QStringLiteral("Kubernetes, von Hand"));
}

// A re-filter for filler words from outside keeps what it removed in the same way.
TEST_F(DictionaryStoreTest, AKeptRefilterIsTakenBack) {
    const QString before = sqlite(QStringLiteral("SELECT group_concat(text, '|') FROM segment"));
    storage::FillerFilter::setCustomWords({QStringLiteral("wir")});
    const QString cause = storage::AppDatabase::fillerCause({QStringLiteral("wir")});
    database->refilterTranscripts(cause, clock);
    // "Äh, wir kuber netis" loses the built-in filler and the custom "wir", then starts with a
    // capital.
    EXPECT_EQ(text(402), QStringLiteral("Kuber netis"));
    storage::FillerFilter::setCustomWords({});
    database->revertCorrections(cause);
    EXPECT_EQ(sqlite(QStringLiteral("SELECT group_concat(text, '|') FROM segment")), before);
}

} // namespace
