// The filler filter and the word-boundary correction skip texts in which nothing can match. These
// tests hold them against the plain way, every pattern run over every text (kept here as the
// oracle), on many generated lines full of near misses: sounds inside words, umlauts, case,
// ligatures, combining marks, characters beyond Latin-1, punctuation and regex characters.
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"
#include "Storage/Library/DictionaryCorrection.h"
#include "Support/Graphemes.h"
#include "Support/Regex.h"
#include "Support/TextTrimming.h"
#include "Sql/Record.h"
#include "TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <random>
#include <unicode/uchar.h>

namespace {

using storage::DictionaryTerm;
using storage::FillerFilter;
using support::Regex;

// ---- The oracle: the filter and the correction without any shortcut ----

Regex oracleSounds(const std::optional<QString>& language) {
    // Each alternative fixes which letters a sound needs: "äh" and "ähhmm" fit the first, but "eh"
    // stays because e+h+ must be followed by at least one m.
    const QString german = QStringLiteral("ä+h+m*|ö+h+m*|e+h+m+");
    const QString common = QStringLiteral("h+m+|m+h+m+");
    // "um" is also an ordinary German word, and these alternatives also run when the language is
    // unknown. So it counts as a sound only before a comma or an ellipsis: "um, ja" loses it, "um
    // acht" keeps it. The lookahead consumes nothing, which leaves the comma to the tail of the
    // full pattern.
    const QString english = QStringLiteral(R"(u+h+m*|e+r+m+|um(?=[ \t]*[,…]))");
    // Two letters decide, so "de-DE" is treated as "de". No language, or another one such as "fr",
    // gets all three lists.
    const QString code = language ? language->left(2).toLower() : QString();
    const QStringList alternatives = code == u"de"   ? QStringList{german, common}
                                     : code == u"en" ? QStringList{english, common}
                                                     : QStringList{german, common, english};
    // The lookarounds keep "mehr" and "Uhr" whole, as a letter or digit may touch neither end of a
    // sound. A combining mark is in neither class and does not block a match. The tail takes
    // punctuation and blanks along, so "äh, ja" becomes "ja" and not ", ja".
    return *Regex::make(QStringLiteral(R"((?<![\p{L}\p{N}])(?:)") + alternatives.join(u'|') +
                            QStringLiteral(R"()(?![\p{L}\p{N}])[,.…]*[ \t]*)"),
                        Regex::Option::caseInsensitive);
}

// Expects one grapheme, which may hold several code points; an empty one counts as not uppercase.
bool oracleUppercase(const QString& character) {
    if (character.isEmpty()) return false;
    // A character beyond the BMP takes two UTF-16 units, which must be joined before its Unicode
    // properties can be asked for.
    const char32_t first = character.at(0).isHighSurrogate() && character.size() > 1
                               ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                               : character.at(0).unicode();
    // The Uppercase property describes a single code point, so it is asked only when the grapheme
    // is exactly one. "A" plus a combining diaeresis falls through to the comparison below.
    const bool single = character.size() == (QChar::requiresSurrogates(first) ? 2 : 1);
    if (single && u_isUUppercase(UChar32(first))) return true;
    // The second half rejects characters without case: "9" equals its own uppercase but also its
    // own lowercase. The titlecase "ǅ" fails the first half, because its uppercase is another
    // character.
    return character.toUpper() == character && character.toLower() != character;
}

QString oracleFilter(const QString& text, const QStringList& words, const std::optional<QString>& language = {}) {
    QString result = oracleSounds(language).replaceAll(text, QString());
    QStringList escaped;
    // Words are trimmed before they are escaped, so " quasi " works as "quasi". A blank word is
    // dropped, since an empty alternative would match without any word being there.
    for (const QString& word : words)
        if (!support::trimmedSpacesAndTabs(word).isEmpty())
            escaped.append(Regex::escapedPattern(support::trimmedSpacesAndTabs(word)));
    // Unlike a sound, a word takes the comma and blanks in front of it along, so one space has to
    // go back in or its neighbours would join: "ja, sozusagen, gut" becomes "ja gut". With no
    // words left the step is skipped, as an empty group would match between other characters.
    if (!escaped.isEmpty())
        result = Regex::make(QStringLiteral(R"((?:[ \t]*,)?[ \t]*(?<![\p{L}\p{N}])(?:)") + escaped.join(u'|') +
                                 QStringLiteral(R"()(?![\p{L}\p{N}])[ \t]*[,…]*[ \t]*)"),
                             Regex::Option::caseInsensitive)
                     ->replaceAll(result, QStringLiteral(" "));
    // Tidying is only for texts that lost something. A line without fillers keeps its double
    // blanks and its leading punctuation.
    if (result == text) return text;
    // The order matters, as each rule works on what the one before left. "a, hm, , b" loses "hm, "
    // and becomes "a, , b"; the first rule closes the gap to "a,, b", and the second makes it "a,
    // b". Blanks are merged last because earlier steps can leave runs of them.
    const std::pair<const char*, const char*> tidy[] = {
        {R"([ \t]+([,.!?;:]))", "$1"}, {R"(,(\s*,)+)", ","}, {R"(^[\s,.;:]+)", ""},
        {R"(([.!?])\s*,)", "$1"},      {R"([ \t]{2,})", " "},
    };
    for (const auto& [pattern, templ] : tidy)
        result = Regex::make(QString::fromUtf8(pattern))->replaceAll(result, QString::fromUtf8(templ));
    result = support::trimmedSpacesAndTabs(result);
    // A capital at the start of the line is handed on when the opening filler goes: "Äh, das"
    // becomes "das" and then "Das". The original text is asked, not the result, so a line that
    // began in lower case stays that way.
    if (!result.isEmpty() && oracleUppercase(text.left(support::firstGraphemeLength(text)))) {
        const qsizetype first = support::firstGraphemeLength(result);
        // Only the first grapheme is raised, together with its combining marks. The result may
        // grow, since the uppercase of "ß" is "SS".
        result = result.left(first).toUpper() + result.sliced(first);
    }
    return result;
}

QString oracleCorrect(const QList<DictionaryTerm>& terms, const QString& text, bool removingFillers,
                      const QStringList& words = {}) {
    // Fillers go first, so an alias is matched against the filtered and tidied text, and a sound
    // that a correction inserts is not removed again.
    QString result = removingFillers ? oracleFilter(text, words) : text;
    // Terms and aliases run in list order, each over the result of the last. With "Muller" for
    // "Müller" and then "müller" for "Meier", the text "Muller" ends as "Meier"; the reverse order
    // would give "Müller".
    for (const DictionaryTerm& term : terms) {
        for (const QString& alias : term.aliases) {
            // Blank aliases are skipped, but the others keep their outer blanks, unlike the filler
            // words. For " netis" the lookbehind sits before the blank, so "Kuber netis" does not
            // match while ", netis" does.
            if (support::trimmedSpacesAndTabs(alias).isEmpty()) continue;
            const auto pattern = Regex::make(QStringLiteral(R"((?<![\p{L}\p{N}]))") + Regex::escapedPattern(alias) +
                                                 QStringLiteral(R"((?![\p{L}\p{N}]))"),
                                             Regex::Option::caseInsensitive);
            // The term is escaped as a template, so "$1 \x" is inserted literally and not read as
            // a reference to a group.
            if (pattern) result = pattern->replaceAll(result, Regex::escapedTemplate(term.term));
        }
    }
    return result;
}

// ---- Generated lines ----

const QStringList oraclePieces{
    // sounds, alone and in words, in both cases
    "äh", "Äh", "ÄHM", "ähmm", "öh", "Öhm", "ehm", "EHMM", "hm", "Hmm", "mhm", "MHM", "uh", "UHM", "um", "Um",
    "erm", "ERMM", "er", "mehr", "Uhr", "rum", "Ehe", "her", "ähnlich", "Umbau", "hmh", "mh", "eh", "uhr", "äm",
    "a\u0308hm", "A\u0308h", "h\u0308m", "\u0308", "hm\u0301",
    // words the terms and the user's words are about
    "Kuber", "kuber", "netis", "Netis", "Kubernetis", "KUBERNETIS", "kubernetisch", "xKubernetis",
    "Müller", "Muller", "MÜLLER", "mu\u0308ller", "Straße", "STRASSE", "strasse", "Strasse", "straẞe",
    "sozusagen", "SOZUSAGEN", "ſozuſagen", "quasi", "Quasi", "\u212Aubernetis", "İstanbul", "istanbul", "ı",
    "ΣΊΣΥΦΟΣ", "σίσυφος", "\uFB01nal", "final", "K8s", "k8s", "x²", "½", "µ", "ª", "9", "42", "C++", "$1", "a.b",
    "(x)", "\\", "日本", "😀", "\uE000", "ß", "ẞ", "Ąż", "ǅ",
};
// The plain blank appears three times to make ordinary word gaps more frequent. The empty string
// glues two pieces together, which produces sounds and aliases inside longer words.
const QStringList oracleSeparators{" ", " ", " ", "  ", "\t", ", ", ",", ". ", "… ", "…", " – ", "-", "/", "„", "“",
                             "’", "'", "\n", "", "!", "?", ":", ";", "\u00A0", "\u2009", " ,", ",,", "€"};

// Makes the same sequence of lines for the same seed, so a failure can be repeated. The
// generator's raw output is reduced with a modulo because the standard fixes mt19937's numbers but
// not those of its distributions.
class OracleLines {
public:
    explicit OracleLines(unsigned seed) : random_(seed) {}
    QString next() {
        QString line;
        // One to nine pieces, so a line is never without a piece.
        const int count = int(random_() % 9) + 1;
        for (int i = 0; i < count; ++i) {
            // About every fifth piece gets a separator in front as well. This is how lines come to
            // begin with blanks or punctuation, and how separators pile up.
            if (random_() % 5 == 0) line += oracleSeparators[int(random_() % oracleSeparators.size())];
            line += oraclePieces[int(random_() % oraclePieces.size())];
            line += oracleSeparators[int(random_() % oracleSeparators.size())];
        }
        return line;
    }

private:
    std::mt19937 random_;
};

// The sets cover no words at all, a plain word, regex characters, a letter whose uppercase is
// longer, words with outer blanks next to a blank-only entry, and case pairs beyond Latin-1.
const QList<QStringList> oracleWordSets{
    {}, {"sozusagen"}, {"strasse", "a.b", "$1"}, {"ß"}, {" quasi ", "Kuber", "\t"}, {"istanbul", "σίσυφος"},
};

// The custom words are static state shared by all tests in the process. TearDown also runs after a
// failed ASSERT, so no test hands its words to the next.
class CorrectionOracle : public ::testing::Test {
protected:
    void TearDown() override { FillerFilter::setCustomWords({}); }
};

TEST_F(CorrectionOracle, TheFillerFilterAgreesWithEveryPatternRunOverEveryLine) {
    // "de-DE" checks that a region is ignored, and "fr" that a language without its own list is
    // treated like none.
    const std::optional<QString> languages[] = {std::nullopt, QStringLiteral("de-DE"), QStringLiteral("en"),
                                                QStringLiteral("fr")};
    OracleLines lines(7);
    int changed = 0;
    for (const QStringList& words : oracleWordSets) {
        FillerFilter::setCustomWords(words);
        // Six word sets, 4,000 lines and four languages make 96,000 comparisons. The generator
        // runs on between the sets, so each set sees new lines.
        for (int i = 0; i < 4'000; ++i) {
            const QString line = lines.next();
            for (const auto& language : languages) {
                const QString expected = oracleFilter(line, words, language);
                changed += expected != line;
                ASSERT_EQ(FillerFilter::apply(line, language), expected)
                    << line.toStdString() << " / " << language.value_or("none").toStdString() << " / "
                    << words.join('|').toStdString();
            }
        }
    }
    EXPECT_GT(changed, 10'000) << "the lines must hold fillers often enough to mean something";
}

DictionaryTerm oracleTerm(const QString& text, const QStringList& aliases) {
    return DictionaryTerm{QUuid::createUuid(), text, aliases, std::nullopt};
}

// The last set goes round in a circle: "Kuber" becomes "hm" through the second term and "Kuber"
// again through the third. Its first term turns "um" into "Äh", which must survive even when
// fillers are removed.
const QList<QList<DictionaryTerm>> oracleTermSets{
    {oracleTerm("Kubernetes", {"kuber netis", "Kubernetis"})},
    {oracleTerm("Müller", {"Muller"}), oracleTerm("Meier", {"müller"})}, // one term's result feeds the next
    {oracleTerm("Straße", {"strasse"}), oracleTerm("Gasse", {"STRAẞE"})},
    {oracleTerm("$1 \\x", {"a.b", "(x)", "C++"})},
    {oracleTerm("Sigma", {"σίσυφος"}), oracleTerm("Fin", {"\uFB01nal"}), oracleTerm("K", {"\u212Aubernetis"})},
    {oracleTerm("Umlaut", {"a\u0308hm", "mu\u0308ller"}), oracleTerm("Stadt", {"i̇stanbul", "İstanbul"})},
    {oracleTerm("leer", {"", " ", "\t"}), oracleTerm("Netz", {" netis", "netis "}), oracleTerm("Zahl", {"9", "x²", "½"})},
    {oracleTerm("Äh", {"um"}), oracleTerm("hm", {"Kuber"}), oracleTerm("Kuber", {"hm"})}, // terms that are fillers themselves
};

TEST_F(CorrectionOracle, TheCorrectionAgreesWithEveryAliasPatternRunOverEveryLine) {
    OracleLines lines(11);
    int changed = 0;
    // "strasse" is both a filler word here and an alias in the third term set. With filler removal
    // on, it has to vanish before the alias can turn it into "Straße".
    for (const QStringList& words : {QStringList{}, QStringList{"sozusagen", "strasse"}}) {
        FillerFilter::setCustomWords(words);
        for (const auto& terms : oracleTermSets) {
            // One corrector serves all 2,000 lines, so anything it kept from one line to the next
            // would show as a difference. The static call further down takes the terms anew for
            // each line and must give the same text.
            const storage::DictionaryCorrection::Corrector corrector(terms);
            for (int i = 0; i < 2'000; ++i) {
                const QString line = lines.next();
                for (const bool removingFillers : {false, true}) {
                    const QString expected = oracleCorrect(terms, line, removingFillers, words);
                    // Measured against the filtered line when fillers are removed, so that only
                    // changes made by aliases count.
                    changed += expected != (removingFillers ? oracleFilter(line, words) : line);
                    ASSERT_EQ(corrector.apply(line, removingFillers), expected)
                        << line.toStdString() << " / " << terms.first().term.toStdString();
                    ASSERT_EQ(storage::DictionaryCorrection::apply(terms, line, removingFillers), expected);
                }
            }
        }
    }
    EXPECT_GT(changed, 2'000) << "the lines must hold aliases often enough to mean something";
}

// ---- A generated library, corrected and re-filtered, against the oracle ----

class LibraryOracle : public CorrectionOracle {
protected:
    // Declared before the database because its path is needed to open it. Members are destroyed in
    // reverse order, so the fixture lets go of the database before the directory.
    testsupport::TempDir dir;
    std::shared_ptr<storage::AppDatabase> database =
        storage::AppDatabase::open(dir.file(QStringLiteral("veskara.sqlite")));
    QUuid area, project;

    // The maps are keyed by the row's id in hex. The keys of meetingOf put the table name directly
    // in front of that id, so one map can serve all tables.
    struct Texts {
        QMap<QString, QString> segments, tasks, decisions, titles, summaries;
        QMap<QString, QUuid> meetingOf; // "table/id" -> meeting
        bool operator==(const Texts&) const = default;
    };

    void SetUp() override {
        area = database->createArea(QStringLiteral("Arbeit")).id;
        project = database->createProject(QStringLiteral("Messe"), area).id;
        OracleLines lines(23);
        database->writer().write([&](sql::Connection& db) {
            for (int m = 0; m < 60; ++m) {
                storage::Meeting meeting;
                meeting.id = QUuid::createUuid();
                meeting.title = lines.next();
                meeting.startedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addDays(m);
                meeting.endedAt = meeting.startedAt.addSecs(1800);
                meeting.status = storage::Meeting::Status::finished;
                // A third of the meetings belongs to the area, a third to the project and a third
                // to neither, so a scoped term has meetings it must leave alone.
                if (m % 3 == 1) meeting.areaId = area;
                if (m % 3 == 2) meeting.projectId = project;
                if (m % 2 == 0) meeting.summaryMarkdown = lines.next() + QStringLiteral("\n\n- ") + lines.next();
                // Nine of the 60 meetings are marked as deleted. The oracle makes no exception for
                // them, so a term without scope must correct their texts too.
                if (m % 7 == 0) meeting.deletedAt = meeting.endedAt;
                sql::insert(db, meeting);
                for (int s = 0; s < 40; ++s) {
                    storage::Segment segment;
                    segment.id = QUuid::createUuid();
                    segment.meetingId = meeting.id;
                    segment.trackKind = QStringLiteral("mic");
                    segment.startMs = s * 1000;
                    segment.endMs = segment.startMs + 900;
                    segment.text = lines.next();
                    sql::insert(db, segment);
                }
                sql::insert(db, storage::ActionItem{QUuid::createUuid(), meeting.id, std::nullopt, lines.next(), std::nullopt, false,
                                                     storage::ActionItem::Source::summary});
                sql::insert(db, storage::Decision{QUuid::createUuid(), meeting.id, std::nullopt, lines.next()});
            }
        });
    }

    Texts texts() {
        Texts texts;
        database->writer().read([&](sql::Connection& db) {
            const std::pair<const char*, QMap<QString, QString>*> tables[] = {
                {"segment", &texts.segments}, {"actionItem", &texts.tasks}, {"decision", &texts.decisions}};
            for (const auto& [table, into] : tables)
                db.query(QStringLiteral("SELECT hex(id), text, meetingId FROM %1").arg(QString::fromUtf8(table)), {},
                         [&](const sql::Row& row) {
                             into->insert(row.get<QString>(0), row.get<QString>(1));
                             texts.meetingOf.insert(QString::fromUtf8(table) + row.get<QString>(0), row.get<QUuid>(2));
                         });
            db.query(QStringLiteral("SELECT hex(id), title, summaryMarkdown, id FROM meeting"), {}, [&](const sql::Row& row) {
                texts.titles.insert(row.get<QString>(0), row.get<QString>(1));
                // A meeting without a summary gets no entry, which keeps it apart from one whose
                // summary is empty.
                if (const auto summary = row.get<std::optional<QString>>(2)) texts.summaries.insert(row.get<QString>(0), *summary);
                // A meeting is recorded as its own meeting, so the scope check can treat titles
                // and summaries like rows of the other tables.
                texts.meetingOf.insert(QStringLiteral("meeting") + row.get<QString>(0), row.get<QUuid>(3));
            });
        });
        return texts;
    }

    // What the oracle makes of `before` for a term saved in `scope` (none: every meeting).
    Texts expected(const Texts& before, const DictionaryTerm& saved, const QSet<QUuid>* scope) {
        const QStringList words = FillerFilter::customWords();
        Texts after = before;
        const auto correct = [&](const QString& table, QMap<QString, QString>& texts, bool removingFillers) {
            // A null scope means every meeting, while an empty set would mean none.
            for (auto it = texts.begin(); it != texts.end(); ++it)
                if (!scope || scope->contains(before.meetingOf.value(table + it.key())))
                    it.value() = oracleCorrect({saved}, it.value(), removingFillers, words);
        };
        // Only transcripts lose their fillers, and they do so throughout the scope, even in
        // segments without any alias. The other texts have just the aliases replaced.
        correct(QStringLiteral("segment"), after.segments, true);
        correct(QStringLiteral("actionItem"), after.tasks, false);
        correct(QStringLiteral("decision"), after.decisions, false);
        correct(QStringLiteral("meeting"), after.titles, false);
        correct(QStringLiteral("meeting"), after.summaries, false);
        return after;
    }

    // Both full-text indexes against their content, and no index setting left behind, as the
    // sqlite3 program finds them in the committed file; empty when all is well.
    QString indexProblems() {
        // The value 1 for rank makes FTS5 compare the index with its content table as well, not
        // only with itself. The version row belongs to every FTS5 config table and is therefore
        // left out. The timeout lets the program wait for a lock instead of failing at once.
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {QStringLiteral("-cmd"), QStringLiteral(".timeout 20000"), dir.file(QStringLiteral("veskara.sqlite")),
                      QStringLiteral("INSERT INTO segmentSearch(segmentSearch, rank) VALUES ('integrity-check', 1);"
                                     "INSERT INTO meetingSearch(meetingSearch, rank) VALUES ('integrity-check', 1);"
                                     "SELECT k FROM segmentSearch_config WHERE k <> 'version' UNION ALL "
                                     "SELECT k FROM meetingSearch_config WHERE k <> 'version';")});
        // This is also the way out when the program cannot be started.
        if (!sqlite.waitForFinished(60000)) return QStringLiteral("sqlite3 did not finish");
        return QString::fromUtf8(sqlite.readAllStandardOutput() + sqlite.readAllStandardError()).trimmed() +
               (sqlite.exitCode() == 0 ? QString() : QStringLiteral(" (exit %1)").arg(sqlite.exitCode()));
    }

    QSet<QUuid> meetingsIn(const QUuid& scope) {
        return *database->writer().read([&](sql::Connection& db) { return storage::AppDatabase::meetingIds(scope, db); });
    }
};

TEST_F(LibraryOracle, SavingATermCorrectsTheLibraryAsTheOracleDoes) {
    FillerFilter::setCustomWords({QStringLiteral("sozusagen")});
    const struct {
        DictionaryTerm term;
        std::optional<QUuid> scope;
    } cases[] = {
        {oracleTerm("Kubernetes", {"kuber netis", "Kubernetis"}), std::nullopt},
        {oracleTerm("Straße", {"strasse"}), area},
        {oracleTerm("Müller", {"Muller", "mu\u0308ller"}), project},
        {oracleTerm("$1 \\x", {"a.b", "(x)"}), std::nullopt},
    };
    // The cases build on each other: each one finds the library as the last left it, so the texts
    // are read anew every time.
    for (const auto& c : cases) {
        DictionaryTerm saved = c.term;
        saved.scopeId = c.scope;
        const Texts before = texts();
        const QSet<QUuid> scope = c.scope ? meetingsIn(*c.scope) : QSet<QUuid>();
        // The expectation is computed before saving, as the save rewrites the rows it is based on.
        const Texts want = expected(before, saved, c.scope ? &scope : nullptr);
        ASSERT_NE(want, before) << "the case must change something";
        const qint64 versionsBefore = database->writer().read(
            [](sql::Connection& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM summaryVersion")); });

        const QSet<QUuid> changed = database->save(saved);

        const Texts after = texts();
        EXPECT_EQ(after.segments, want.segments) << saved.term.toStdString();
        EXPECT_EQ(after.tasks, want.tasks) << saved.term.toStdString();
        EXPECT_EQ(after.decisions, want.decisions) << saved.term.toStdString();
        EXPECT_EQ(after.titles, want.titles) << saved.term.toStdString();
        EXPECT_EQ(after.summaries, want.summaries) << saved.term.toStdString();
        qsizetype summariesChanged = 0;
        QSet<QString> meetingsChanged;
        // Every meeting has a title entry, so this loop visits each once. A missing summary reads
        // as an empty string on both sides and counts as unchanged.
        for (auto it = want.titles.cbegin(); it != want.titles.cend(); ++it) {
            const bool summary = want.summaries.value(it.key()) != before.summaries.value(it.key());
            summariesChanged += summary;
            if (summary || it.value() != before.titles.value(it.key())) meetingsChanged.insert(it.key());
        }
        const qint64 versionsAfter = database->writer().read(
            [](sql::Connection& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM summaryVersion")); });
        // Each summary that changes must add exactly one row to summaryVersion, and an unchanged
        // one must add none.
        EXPECT_EQ(versionsAfter - versionsBefore, summariesChanged) << saved.term.toStdString();
        // The set returned by save holds meetings whose title or summary changed; new text in
        // segments, tasks or decisions alone does not put a meeting there. Sizes are compared
        // because the test holds ids as hex strings.
        EXPECT_EQ(changed.size(), meetingsChanged.size()) << saved.term.toStdString();
        EXPECT_EQ(indexProblems(), QString()) << saved.term.toStdString();
    }
}

TEST_F(LibraryOracle, RefilteringRewritesEverySegmentAsTheOracleDoes) {
    const Texts before = texts();
    const QStringList words{QStringLiteral("sozusagen"), QStringLiteral("ß")};
    FillerFilter::setCustomWords(words);
    database->refilterTranscripts();
    const Texts after = texts();
    QMap<QString, QString> want = before.segments;
    // No language is passed, so the sounds of all three lists are removed from every segment.
    for (QString& text : want) text = oracleFilter(text, words);
    ASSERT_NE(want, before.segments);
    EXPECT_EQ(after.segments, want);
    EXPECT_EQ(after.tasks, before.tasks) << "only transcripts are re-filtered";
    EXPECT_EQ(indexProblems(), QString());
}

} // namespace
