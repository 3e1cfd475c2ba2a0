#include "LibraryFixtures.h"
#include "MeetingFixtures.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/MeetingListItem.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <unicode/uchar.h>

using namespace storage;
using fixtures::id;
using fixtures::utc;

namespace {

// Area #10 with project #11, area #12, tags #20 (on #100, #102, #104) and #21 (on none).
//   #100 03-01 "Budgetplanung Q3", notes "Zahlen prüfen", project #11 / area #10, speakers confirmed
//   #105 03-01 at the same time, inserted later, filed nowhere
//   #101 03-02 "Kundentermin", area #10 only, summary "Über das Budget gesprochen"
//   #102 03-03 "Rückblick", project #11 without an area of its own
//   #103 01-15 "Jahresstart", area #12
//   #104 03-04 "Budget", in the trash
// Segments: "alpha" and "beta" in two segments of #101; the only "Geheimwort" is an echo.
const char* const historyLibrary = R"(
INSERT INTO area (id, name) VALUES (#10, 'Arbeit'), (#12, 'Privat');
INSERT INTO project (id, areaId, name) VALUES (#11, #10, 'Messe');
INSERT INTO tag (id, name) VALUES (#20, 'Kunde'), (#21, 'Leer');
INSERT INTO meeting (id, title, notes, startedAt, status, projectId, areaId, speakersConfirmedAt, summaryMarkdown,
    deletedAt) VALUES
    (#100, 'Budgetplanung Q3', 'Zahlen prüfen', '2026-03-01 09:00:00.000', 'finished', #11, #10,
        '2026-03-01 10:00:00.000', NULL, NULL),
    (#101, 'Kundentermin', '', '2026-03-02 09:00:00.000', 'finished', NULL, #10, NULL,
        'Über das Budget gesprochen', NULL),
    (#102, 'Rückblick', '', '2026-03-03 09:00:00.000', 'finished', #11, NULL, NULL, NULL, NULL),
    (#103, 'Jahresstart', 'Ein langer Text über sehr viele Dinge, die niemand liest, bis endlich das Stichwort ' ||
        'kommt und danach noch viele weitere Wörter folgen, damit FTS5 kürzen muss.',
        '2026-01-15 09:00:00.000', 'finished', NULL, #12, NULL, NULL, NULL),
    (#104, 'Budget', '', '2026-03-04 09:00:00.000', 'finished', NULL, #10, NULL, NULL, '2026-03-05 00:00:00.000'),
    (#105, 'Gleichzeitig', '', '2026-03-01 09:00:00.000', 'recording', NULL, NULL, NULL, NULL, NULL);
INSERT INTO meetingTag (meetingId, tagId) VALUES (#100, #20), (#102, #20), (#104, #20);
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source, isEcho) VALUES
    (#200, #100, 'mic', 1000, 2000, 'wir reden über die Messe und Budgets', 'live', 0),
    (#201, #102, 'system', 5000, 6000, 'das Budget für den Stand', 'live', 0),
    (#202, #102, 'system', 2000, 3000, 'Budget Entwurf zuerst', 'live', 0),
    (#203, #103, 'mic', 0, 1000, 'Geheimwort', 'live', 1),
    (#204, #104, 'system', 0, 1000, 'Papierkorbwort Budget', 'live', 0),
    (#205, #101, 'system', 0, 1000, 'alpha', 'live', 0),
    (#206, #101, 'system', 100, 1000, 'beta', 'live', 0);
)";

QList<int> numbers(const QList<QUuid>& ids) {
    QList<int> result;
    for (const QUuid& uuid : ids)
        result << static_cast<int>(uuid.data1);
    return result;
}

using fixtures::numbers;

// The snippet with its marks shown as [ and ].
QString shown(QString snippet) {
    return snippet.replace(AppDatabase::snippetMarkStart, QStringLiteral("["))
        .replace(AppDatabase::snippetMarkEnd, QStringLiteral("]"));
}

class HistorySearchTest : public ::testing::Test {
protected:
    void SetUp() override { script(historyLibrary); }
    void script(const char* text) {
        database->writer().write([&](sql::Connection& c) { fixtures::script(c, QString::fromUtf8(text)); });
    }
    // FTS5's own check that both indexes match their content tables.
    void expectSearchIndexesIntact() {
        for (const char* table : {"meetingSearch", "segmentSearch"}) {
            SCOPED_TRACE(table);
            EXPECT_NO_THROW(database->writer().write([&](sql::Connection& c) {
                c.execute(QStringLiteral("INSERT INTO %1(%1, rank) VALUES('integrity-check', 1)").arg(table));
            }));
        }
    }
    QMap<int, QString> snippets(const QString& text) {
        QMap<int, QString> result;
        const QHash<QUuid, QString> found = database->searchSnippets(text);
        for (auto it = found.begin(); it != found.end(); ++it)
            result.insert(static_cast<int>(it.key().data1), shown(it.value()));
        return result;
    }
    // The snippets of the listed meetings alone; each must be the one every match gets.
    QMap<int, QString> listedSnippets(const QString& text, const QList<int>& listed) {
        QList<QUuid> ids;
        for (const int n : listed)
            ids << id(n);
        QMap<int, QString> result;
        const QHash<QUuid, QString> found = database->searchSnippets(text, ids);
        for (auto it = found.begin(); it != found.end(); ++it)
            result.insert(static_cast<int>(it.key().data1), shown(it.value()));
        return result;
    }

    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
};

TEST(SearchPatternTest, SplitsWithTheAsciiTokenizer) {
    struct Case {
        const char* text;
        std::optional<QString> allPrefixes;
    };
    const Case cases[] = {
        {"Budget Q3-Plan", "budget* q3* plan*"},
        {"  ÜBER\tdie\nMesse! ", "Über* die* messe*"}, // only ASCII capitals are folded
        {"café's", "café* s*"},
        {"", std::nullopt},
        {" \t\r\n", std::nullopt},
        {"!?-- ,.", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchPattern::allPrefixes(QString::fromUtf8(c.text)), c.allPrefixes) << c.text;

    EXPECT_EQ(SearchPattern::anyToken({"Budget", "Q3-Plan über"}), "budget OR q3 OR plan OR über");
    EXPECT_EQ(SearchPattern::anyToken({}), std::nullopt);
    EXPECT_EQ(SearchPattern::anyToken({"--", " ; "}), std::nullopt);
}

// FTS5's own "ascii" tokenizer and query parser in an in-memory database, as the oracle of the
// patterns' terms and of their syntax.
class Fts5Oracle {
public:
    Fts5Oracle() {
        EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "CREATE VIRTUAL TABLE t USING fts5(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        fts5_api* api = nullptr;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "SELECT fts5(?1)", -1, &statement, nullptr);
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
        void* context = nullptr;
        EXPECT_TRUE(api && api->xFindTokenizer(api, "ascii", &context, &methods_) == SQLITE_OK &&
                    methods_.xCreate(context, nullptr, 0, &tokenizer_) == SQLITE_OK);
    }
    ~Fts5Oracle() {
        if (tokenizer_) methods_.xDelete(tokenizer_);
        sqlite3_close(db_);
    }
    // The terms of `text` with each white space character a plain space.
    QStringList terms(QString text) {
        for (QChar& ch : text)
            if (ch.isSpace()) ch = u' ';
        const QByteArray utf8 = text.toUtf8();
        QStringList found;
        methods_.xTokenize(tokenizer_, &found, FTS5_TOKENIZE_QUERY, utf8.constData(), int(utf8.size()),
                           [](void* into, int flags, const char* token, int length, int, int) {
                               if (!(flags & FTS5_TOKEN_COLOCATED))
                                   static_cast<QStringList*>(into)->append(QString::fromUtf8(token, length));
                               return SQLITE_OK;
                           });
        return found;
    }
    bool accepts(const QString& pattern) {
        const QByteArray utf8 = pattern.toUtf8();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, "SELECT 1 FROM t WHERE t MATCH ?", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

private:
    sqlite3* db_ = nullptr;
    fts5_tokenizer methods_{};
    Fts5Tokenizer* tokenizer_ = nullptr;
};

// Texts of pieces that FTS5's tokenizer and query syntax treat specially (its operators and
// keywords, quotes, NUL, DEL, capitals inside and outside ASCII, several bytes per character,
// white space that is no ASCII): the terms are the tokenizer's and FTS5 takes every pattern.
TEST(SearchPatternTest, TermsAreFts5sAndEveryPatternIsAccepted) {
    const char16_t* const pieces[] = {
        u"a", u"Z", u"q3", u"0", u" ", u"-", u"_", u"*", u"\"", u"'", u"(", u")", u":", u"^", u"+", u"{",
        u"AND", u"OR", u"NOT", u"NEAR", u"near(", u"\u0000", u"\u007F", u"\u00C4", u"\u00DF", u"\u20AC",
        u"\u00A0", u"\u2009", u"\u200B", u"\u0130", u"\u01C5", u"\U0001F600", u"\t", u"\n", u"\r",
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), length(0, 9);
    Fts5Oracle fts5;
    for (int n = 0; n < 3000; ++n) {
        QString text;
        for (std::size_t i = length(random); i > 0; --i) {
            const char16_t* p = pieces[piece(random)];
            text += p[0] ? QString::fromUtf16(p) : QString(QChar(0));
        }
        SCOPED_TRACE(text.toStdString());
        ASSERT_EQ(SearchPattern::terms(text), fts5.terms(text));
        for (const std::optional<QString>& pattern : {SearchPattern::allPrefixes(text), SearchPattern::anyToken({text})}) {
            if (pattern) {
                ASSERT_TRUE(fts5.accepts(*pattern)) << pattern->toStdString();
            }
        }
    }
}

// Pasted text brings other spaces than U+0020 between its words. Each character that Unicode
// counts as white space (ICU's White_Space property, not Qt's classification) separates terms
// like a plain space; U+200B is no white space and stays inside its term.
TEST(SearchPatternTest, EveryUnicodeWhiteSpaceSeparatesTerms) {
    int spaces = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE)) continue;
        ++spaces;
        const QString between = QString::fromUcs4(&c, 1);
        SCOPED_TRACE(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toStdString());
        EXPECT_EQ(SearchPattern::allPrefixes(QStringLiteral("Budget") + between + QStringLiteral("Roadmap")),
                  "budget* roadmap*");
        EXPECT_EQ(SearchPattern::allPrefixes(between + QStringLiteral("Q3") + between + between), "q3*");
        EXPECT_EQ(SearchPattern::allPrefixes(between), std::nullopt);
        EXPECT_EQ(SearchPattern::anyToken({QStringLiteral("Budget") + between + QStringLiteral("Plan")}),
                  "budget OR plan");
    }
    EXPECT_GE(spaces, 25);
    EXPECT_EQ(SearchPattern::allPrefixes(QString::fromUtf8("budget\u200Broadmap")),
              QString::fromUtf8("budget\u200Broadmap*"));
}

TEST_F(HistorySearchTest, AUnicodeSpaceBetweenWordsSearchesEachWord) {
    // The two words far apart, in the other order: only a search for both words finds it.
    script("UPDATE meeting SET notes = 'Roadmap für das nächste Jahr, danach das Budget' WHERE id = #103;");
    for (const char* text : {"budget roadmap", "budget\u00a0roadmap", "budget\u2009roadmap",
                             "budget\u202froadmap", "budget\u3000roadmap", "budget\u2028roadmap"}) {
        SCOPED_TRACE(text);
        const QString query = QString::fromUtf8(text);
        EXPECT_EQ(numbers(database->searchMeetings(query)), QList<int>{103});
        EXPECT_EQ(database->historyCount({.search = query}), 1);
        EXPECT_EQ(numbers(database->history({.search = query}, 10, 0)), QList<int>{103});
        EXPECT_EQ(snippets(query).keys(), QList<int>{103});
    }
}

TEST_F(HistorySearchTest, FindsEveryTermAsAPrefixWithinOneRowOfOneTable) {
    struct Case {
        const char* text;
        QList<int> found; // newest start first
    };
    const Case cases[] = {
        {"budg", {102, 101, 100}},  // title, summary, segments; never the trashed #104
        {"BUDGET q3", {100}},       // both in the title
        {"zahlen budgetpl", {100}}, // title and notes of one meeting together
        {"alpha beta", {}},         // two different segments
        {"alpha", {101}},
        {"geheimwort", {}},        // only in an echo
        {"papierkorbwort", {}},    // only in the trash
        {"ÜBER", {101, 100, 103}}, // case and diacritics are ignored when matching
        {"uber messe", {100}},
        {"Rück-blick", {}}, // two terms; "blick" starts no word
        {"", {}},
        {"  ,;  ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbers(database->searchMeetings(QString::fromUtf8(c.text))), c.found) << c.text;
}

TEST_F(HistorySearchTest, AnyOfFindsWholeWordsUpToTheLimit) {
    struct Case {
        QStringList texts;
        qint64 limit;
        QList<int> found;
    };
    const Case cases[] = {
        {{"alpha", "Rückblick"}, 10, {102, 101}},
        {{"Budget"}, 10, {102, 101}}, // "Budgetplanung" is another word
        {{"Budget"}, 1, {102}},
        {{"Budget"}, 0, {}},
        {{"budg"}, 10, {}},
        {{}, 10, {}},
        {{"!!", "--"}, 10, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbers(database->searchMeetings(c.texts, c.limit)), c.found)
            << c.texts.join('|').toStdString();
}

TEST_F(HistorySearchTest, SnippetsPreferTheMeetingTextThenTheEarliestSegment) {
    EXPECT_EQ(snippets("budg"), (QMap<int, QString>{
                                    {100, "[Budgetplanung] Q3"},           // title beats its segment
                                    {101, "Über das [Budget] gesprochen"}, // the best column: summary
                                    {102, "[Budget] Entwurf zuerst"},      // startMs 2000 beats 5000
                                }));
    EXPECT_TRUE(snippets("geheimwort").isEmpty());     // echo
    EXPECT_TRUE(snippets("papierkorbwort").isEmpty()); // trash: its transcript does not leak either
    EXPECT_TRUE(snippets(" - ").isEmpty());

    // For listed meetings only: the same snippets, none for a meeting in the trash, one not found
    // or one unknown.
    EXPECT_EQ(listedSnippets("budg", {102, 104, 103, 999, 101}),
              (QMap<int, QString>{{101, "Über das [Budget] gesprochen"}, {102, "[Budget] Entwurf zuerst"}}));
    EXPECT_TRUE(listedSnippets("budg", {}).isEmpty());
    EXPECT_TRUE(listedSnippets("geheimwort", {103}).isEmpty());
    EXPECT_TRUE(listedSnippets("papierkorbwort", {104}).isEmpty());
    EXPECT_TRUE(listedSnippets(" - ", {100}).isEmpty());

    // A long text is cut after 14 tokens.
    EXPECT_EQ(snippets("stichw").value(103),
              "Ein langer Text über sehr viele Dinge, die niemand liest, bis endlich das [Stichwort]\u2026");
}

TEST_F(HistorySearchTest, ResultsFollowEditsAndDeletes) {
    expectSearchIndexesIntact();

    script("UPDATE meeting SET summaryMarkdown = NULL WHERE id = #101;"
           "DELETE FROM segment WHERE id = #202;"
           "UPDATE meeting SET deletedAt = NULL WHERE id = #104;"
           "UPDATE meeting SET title = 'Planung' WHERE id = #100;");
    EXPECT_EQ(numbers(database->searchMeetings("budg")), (QList<int>{104, 102, 100})); // #100 by its segment
    EXPECT_EQ(snippets("budg"), (QMap<int, QString>{
                                    {100, "wir reden über die Messe und [Budgets]"},
                                    {102, "das [Budget] für den Stand"},
                                    {104, "[Budget]"},
                                }));
    expectSearchIndexesIntact();

    // Organisation writes rewrite meeting rows through the index triggers.
    database->moveProject(id(11), id(12), std::nullopt);
    database->deleteArea(id(10));
    script("DELETE FROM meeting WHERE id = #102;"); // its segments go with it
    EXPECT_EQ(numbers(database->searchMeetings("budg")), (QList<int>{104, 100}));
    EXPECT_EQ(numbers(database->searchMeetings({"Stand"}, 10)), QList<int>{});
    expectSearchIndexesIntact();
}

TEST_F(HistorySearchTest, TextsWithoutTermsReadNothing) {
    // Without its index every search that reaches the database fails.
    script("DROP TABLE meetingSearch;");
    EXPECT_TRUE(database->searchMeetings(" !? ").isEmpty());
    EXPECT_TRUE(database->searchMeetings(QStringList{"--"}, 5).isEmpty());
    EXPECT_TRUE(database->searchSnippets("").isEmpty());
    EXPECT_EQ(database->historyCount({.search = "..."}), 0);
    EXPECT_THROW(database->searchMeetings("budget"), sql::DatabaseError);
}

TEST_F(HistorySearchTest, HistoryFiltersCombine) {
    const QDateTime march1 = utc(2026, 3, 1, 9);
    struct Case {
        const char* name;
        HistoryQuery query;
        QList<int> listed;
    };
    const Case cases[] = {
        {"everything live, equal starts by last insert", {}, {102, 101, 105, 100, 103}},
        {"from is inclusive", {.from = march1}, {102, 101, 105, 100}},
        {"to is exclusive", {.to = march1}, {103}},
        {"from equal to to", {.from = march1, .to = march1}, {}},
        {"project wins over area", {.areaId = id(12), .projectId = id(11)}, {102, 100}},
        {"area by the meeting's own area", {.areaId = id(10)}, {101, 100}},
        {"tag", {.tagId = id(20)}, {102, 100}},
        {"tag without links", {.tagId = id(21)}, {}},
        {"speakers assigned", {.speakersAssigned = true}, {101, 100}},
        {"speakers not assigned", {.speakersAssigned = false}, {102, 105, 103}},
        {"blank search is no search", {.search = " \t "}, {102, 101, 105, 100, 103}},
        {"punctuation finds nothing", {.search = "?!"}, {}},
        {"a line break is no blank", {.search = "\n"}, {}},
        {"search and area", {.areaId = id(10), .search = "\tbudg "}, {101, 100}},
        {"search in the trash", {.search = "papierkorbwort"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbers(database->history(c.query, 100, 0)), c.listed);
        EXPECT_EQ(database->historyCount(c.query), c.listed.size());
    }
}

TEST_F(HistorySearchTest, PagesCoverTheListOnceAndCarryListItems) {
    script("INSERT INTO meeting (id, startedAt, status) VALUES (#106, '2026-03-01 09:00:00.000', 'finished'),"
           "(#107, '2026-03-01 09:00:00.000', 'finished');");
    const QList<int> all = numbers(database->history({}, -1, 0));
    ASSERT_EQ(all.size(), 7);
    QList<int> paged;
    for (qint64 offset = 0; offset < 8; offset += 2)
        paged += numbers(database->history({}, 2, offset));
    EXPECT_EQ(paged, all);
    EXPECT_TRUE(database->history({}, 2, 7).isEmpty());

    const QList<MeetingListItem> page = database->history({.tagId = id(20)}, 1, 1);
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0].meeting->id, id(100));
    EXPECT_EQ(page[0].projectName, "Messe");
    EXPECT_EQ(page[0].areaName, "Arbeit");
}

TEST_F(HistorySearchTest, MonthsAreCountedInTheCalendarsTimeZone) {
    script(
        "INSERT INTO meeting (id, startedAt, status) VALUES (#106, '2026-01-31 23:30:00.000', 'finished');");
    using M = HistoryMonth;
    EXPECT_EQ(database->historyMonths(QCalendar(), QTimeZone::utc()),
              (QList<M>{{2026, 3, 4}, {2026, 1, 2}})); // the trashed March meeting is left out
    EXPECT_EQ(database->historyMonths(QCalendar(), QTimeZone("Europe/Berlin")),
              (QList<M>{{2026, 3, 4}, {2026, 2, 1}, {2026, 1, 1}}));
    EXPECT_EQ(database->historyMonths(QCalendar(QCalendar::System::Julian), QTimeZone::utc()),
              (QList<M>{{2026, 2, 4}, {2026, 1, 2}})); // 1 March 2026 is 16 February in Julian
    EXPECT_EQ((M{2026, 3, 4}.id()), 202603);

    EXPECT_TRUE(AppDatabase::inMemory()->historyMonths(QCalendar(), QTimeZone::utc()).isEmpty());
}

// A python brute force over a random library: tokens as FTS5's unicode61 makes them (letters and
// digits, lower case, diacritics removed), query terms as the "ascii" tokenizer splits them, every
// term a prefix of some token in one meeting row or one segment.
const char* const oracle = R"PY(
import json, random, unicodedata
rng = random.Random(7)
words = ["Budget", "Budgetplanung", "Über", "über", "Übersicht", "Messe", "messen", "Straße", "café", "Café",
         "Zahlen", "zahl", "Q3", "q4", "Plan", "Planung", "Rückblick", "rück", "Ärger", "arg", "Kunde", "Team"]
seps = [" ", ", ", "-", ". ", "\n", " (", ") "]
def text(n):
    return "".join(rng.choice(words) + rng.choice(seps) for _ in range(n)).strip()
def fold(t):
    return "".join(c for c in unicodedata.normalize("NFD", t.lower()) if unicodedata.category(c) != "Mn")
def tokens(t):
    out, cur = [], ""
    for c in t:
        if unicodedata.category(c)[0] in "LN" or unicodedata.category(c) == "Co":
            cur += c
        else:
            if cur: out.append(fold(cur))
            cur = ""
    if cur: out.append(fold(cur))
    return out
def ascii_terms(q):
    out, cur = [], ""
    for c in q:
        if ord(c) >= 128 or c.isalnum():
            cur += c.lower() if ord(c) < 128 else c
        else:
            if cur: out.append(cur)
            cur = ""
    if cur: out.append(cur)
    return out
meetings = []
for n in range(40):
    segs = [{"text": text(rng.randint(1, 4)), "echo": rng.random() < 0.25, "startMs": rng.randint(0, 9999)}
            for _ in range(rng.randint(0, 3))]
    meetings.append({"n": 300 + n, "startedAt": "2026-%02d-%02d 09:00:00.000" % (rng.randint(1, 12), rng.randint(1, 28)),
                     "title": text(rng.randint(0, 2)), "notes": text(rng.randint(0, 3)),
                     "summary": text(rng.randint(1, 3)) if rng.random() < 0.5 else None,
                     "deleted": rng.random() < 0.2, "segments": segs})
def matches(row_tokens, terms):
    return all(any(t.startswith(term) for t in row_tokens) for term in terms)
queries = []
for _ in range(80):
    parts = []
    for w in rng.sample(words, rng.randint(1, 2)):
        w = w[:rng.randint(1, len(w))]
        parts.append("".join(c.upper() if ord(c) < 128 and rng.random() < 0.5 else c for c in w))
    q = rng.choice([" ", "-", ", ", "  "]).join(parts)
    terms = [fold(t) for t in ascii_terms(q)]
    found = [m for m in meetings if not m["deleted"] and (
        matches(tokens(m["title"]) + tokens(m["notes"]) + tokens(m["summary"] or ""), terms) or
        any(not s["echo"] and matches(tokens(s["text"]), terms) for s in m["segments"]))]
    found.sort(key=lambda m: (m["startedAt"], m["n"]), reverse=True)
    queries.append({"text": q, "found": [m["n"] for m in found]})
print(json.dumps({"meetings": meetings, "queries": queries}))
)PY";

TEST_F(HistorySearchTest, SearchAgreesWithABruteForceOverARandomLibrary) {
    const testsupport::ProcessResult result =
        testsupport::run(testsupport::python(), {QStringLiteral("-c"), QString::fromUtf8(oracle)});
    const QJsonObject corpus = QJsonDocument::fromJson(result.out).object();
    ASSERT_FALSE(corpus.isEmpty()) << result.err.toStdString();

    script("DELETE FROM meeting;");
    database->writer().write([&](sql::Connection& c) {
        int segment = 1000;
        for (const QJsonValue& value : corpus["meetings"].toArray()) {
            const QJsonObject m = value.toObject();
            const QUuid meetingId = id(m["n"].toInt());
            const std::optional<QString> summary =
                m["summary"].isNull() ? std::nullopt : std::optional(m["summary"].toString());
            const std::optional<QString> deletedAt =
                m["deleted"].toBool() ? std::optional(QStringLiteral("2026-12-31 00:00:00.000"))
                                      : std::nullopt;
            c.execute("INSERT INTO meeting (id, title, notes, summaryMarkdown, startedAt, status, deletedAt) "
                      "VALUES (?, ?, ?, ?, ?, 'finished', ?)",
                      sql::args(meetingId, m["title"].toString(), m["notes"].toString(), summary,
                                m["startedAt"].toString(), deletedAt));
            for (const QJsonValue& s : m["segments"].toArray())
                c.execute(
                    "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source, isEcho) "
                    "VALUES (?, ?, 'system', ?, ?, ?, 'live', ?)",
                    sql::args(id(segment++), meetingId, s["startMs"].toInt(), s["startMs"].toInt() + 1,
                              s["text"].toString(), s["echo"].toBool()));
        }
    });

    int nonEmpty = 0;
    for (const QJsonValue& value : corpus["queries"].toArray()) {
        const QString text = value["text"].toString();
        QList<int> expected;
        for (const QJsonValue& n : value["found"].toArray())
            expected << n.toInt();
        nonEmpty += !expected.isEmpty();
        EXPECT_EQ(numbers(database->searchMeetings(text)), expected) << text.toStdString();
        // Snippets exist for exactly the meetings found.
        QList<int> snippetKeys = snippets(text).keys();
        QList<int> sortedExpected = expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(snippetKeys, sortedExpected) << text.toStdString();
        // Asked for every other meeting found, and for one not found, the same snippets for those.
        QList<int> asked;
        for (qsizetype i = 0; i < expected.size(); i += 2)
            asked << expected[i];
        asked << 299;
        QMap<int, QString> alone;
        const QMap<int, QString> all = snippets(text);
        for (qsizetype i = 0; i < expected.size(); i += 2)
            alone.insert(expected[i], all.value(expected[i]));
        EXPECT_EQ(listedSnippets(text, asked), alone) << text.toStdString();
        EXPECT_EQ(database->historyCount({.search = text}), expected.size()) << text.toStdString();
    }
    EXPECT_GT(nonEmpty, 20); // the corpus exercises matches, not only misses
    expectSearchIndexesIntact();
}

} // namespace
