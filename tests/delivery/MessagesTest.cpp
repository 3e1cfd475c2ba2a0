/*
 * Checks the request bodies built for Slack, Teams and Notion by parsing the produced JSON back
 * and comparing single fields with literal expectations. The tests start from one minimal payload,
 * set just the optional fields they need, and then read the result through small helpers that
 * flatten a message into a list of its texts. Positions in that list matter: index 0 is the title,
 * and the sections follow in the order the builders emit them. Nothing is sent; the Notion test
 * uses a transport that ignores what it is given.
 */
#include "Delivery/NotionAPI.h"
#include "Delivery/SlackMessage.h"
#include "Delivery/TeamsMessage.h"
#include "Support/Graphemes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <gtest/gtest.h>

using namespace delivery;

namespace {

// Switches the stored footer setting off before building the payload, so block counts and checks
// on the last block do not depend on what QSettings held before. The start time is fixed while
// both ids are random, so no expectation may rest on an id.
MeetingPayload meeting(const QString& title) {
    QSettings().setValue(QStringLiteral("shareFooterEnabled"), false);
    MeetingPayload::Meeting m;
    m.id = QUuid::createUuid();
    m.title = title;
    m.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return MeetingPayload(MeetingPayload::Event::meetingSummarized, QUuid::createUuid(), m.startedAt, "app", m);
}

// Bytes that are no JSON object give an empty object, so a broken body shows up as a failed
// expectation in the caller, not here.
QJsonObject json(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

// Context blocks keep their text in an elements array, the others in a text object. A block of
// another kind without text still adds an empty string, so list positions match block positions.
QStringList blockTexts(const QJsonObject& slack) {
    QStringList texts;
    for (const QJsonValue& b : slack["blocks"].toArray()) {
        const QJsonObject block = b.toObject();
        if (block["type"] == "context") texts << block["elements"].toArray()[0].toObject()["text"].toString();
        else texts << block["text"].toObject()["text"].toString();
    }
    return texts;
}

// Reads only the top level of the first attachment's card. An element without text adds an empty
// string and so keeps its place in the list.
QStringList cardTexts(const QJsonObject& teams) {
    QStringList texts;
    for (const QJsonValue& b : teams["attachments"].toArray()[0].toObject()["content"].toObject()["body"].toArray())
        texts << b.toObject()["text"].toString();
    return texts;
}

} // namespace

TEST(SlackMessage, TitleCutAtUserPerceivedCharacters) {
    // 149 letters and a family emoji (one character of several code points) at the cut.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // The limit is 150 characters including the ellipsis. 148 letters and two families make 150
    // and stay whole; one more letter makes 151, so 149 characters and "…" remain, the second
    // family going as a whole. The test suffix counts too: 143 letters plus the 7 of " (Test)"
    // just fit, while 144 make 151 and lose the end of the suffix.
    struct Case {
        QString title;
        MeetingPayload::Event event;
        QString expected;
    } cases[] = {
        {QString(150, u'a'), MeetingPayload::Event::meetingSummarized, QString(150, u'a')},
        {QString(151, u'a'), MeetingPayload::Event::meetingSummarized, QString(149, u'a') + u'…'},
        {QString(148, u'a') + family + family, MeetingPayload::Event::meetingSummarized, QString(148, u'a') + family + family},
        {QString(148, u'a') + family + family + u'b', MeetingPayload::Event::meetingSummarized, QString(148, u'a') + family + u'…'},
        {QString(143, u'a'), MeetingPayload::Event::test, QString(143, u'a') + " (Test)"},
        {QString(144, u'a'), MeetingPayload::Event::test, QString(144, u'a') + " (Tes…"},
    };
    for (const auto& c : cases) {
        MeetingPayload p = meeting(c.title);
        p.event = c.event;
        const QJsonObject slack = json(SlackMessage::body(p));
        EXPECT_EQ(slack["text"].toString(), c.expected);
        EXPECT_EQ(slack["blocks"].toArray()[0].toObject()["text"].toObject()["text"].toString(), c.expected);
        // QJsonObject returns its keys sorted, so the expected list has to be alphabetical;
        // comparing it whole also catches an extra top-level key.
        EXPECT_EQ(slack.keys(), (QStringList{"blocks", "text", "unfurl_links"}));
    }
}

TEST(SlackMessage, EscapesAndSections) {
    MeetingPayload p = meeting(QStringLiteral("T"));
    p.meeting.participants = {{QStringLiteral("<!channel> & Co"), {}, {}, {}, false}};
    p.meeting.tasks = {{QStringLiteral("a <b> &amp;"), QStringLiteral("Ana"), QStringLiteral("2026-03-14"), true}};
    // An empty value is still a present one: the notes keep their heading with nothing below it,
    // whereas reset() further down removes the section. The empty attachment list on the next line
    // adds no block, which leaves title, context line, tasks and notes.
    p.meeting.notes = QString();
    p.meeting.attachments = QList<MeetingPayload::Attachment>{};
    p.meeting.summaryMarkdown = QStringLiteral("**Kopf**");
    const QByteArray bytes = SlackMessage::body(p);
    // Looked for in the raw bytes, because parsing would turn an escaped slash back into a plain
    // one.
    EXPECT_FALSE(bytes.contains("\\/"));
    const QStringList texts = blockTexts(json(bytes));
    ASSERT_EQ(texts.size(), 4) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[1].endsWith(QStringLiteral(" · &lt;!channel&gt; &amp; Co")));
    // Text that already looks like an entity is escaped again, "&amp;" becoming "&amp;amp;", so
    // the reader sees exactly what was typed. The strike-through marks enclose the whole line of a
    // finished task.
    EXPECT_EQ(texts[2], QStringLiteral("*Aufgaben*\n• ~*Ana* – a &lt;b&gt; &amp;amp; – 2026-03-14~"));
    EXPECT_EQ(texts[3], QStringLiteral("*Notizen*\n"));
    // Without brief, decisions and tasks the summary shows, its bold as Slack's.
    p.meeting.tasks.clear();
    EXPECT_EQ(blockTexts(json(SlackMessage::body(p)))[2], QStringLiteral("*Kopf*"));
    // A present but empty brief hides both.
    p.meeting.brief = QString();
    // With the notes gone too, only the title and the context line are left to count.
    p.meeting.notes.reset();
    EXPECT_EQ(blockTexts(json(SlackMessage::body(p))).size(), 2);
    // A long list ends in "…" at character 3000.
    p.meeting.openQuestions = QStringList(400, QStringLiteral("Frage Nummer x?"));
    // 400 questions of 15 characters are 6000 before any bullet or heading, well past the cut.
    const QString list = blockTexts(json(SlackMessage::body(p))).last();
    EXPECT_EQ(support::graphemeCount(list), 3000);
    EXPECT_TRUE(list.endsWith(u'…'));
}

TEST(TeamsMessage, CardShapeCarriageReturnsAndCuts) {
    MeetingPayload p = meeting(QStringLiteral("Titel\r\nzwei"));
    p.meeting.brief = QStringLiteral("kurz\r\nso");
    p.meeting.tasks = {{QStringLiteral("t"), QStringLiteral("Ana"), QStringLiteral("2026-03-14"), true}};
    p.meeting.notes = QString(4001, u'n');
    p.meeting.attachments = QList<MeetingPayload::Attachment>{{QStringLiteral("a.pdf"), 1000, {}, {}, {}, QStringLiteral("weg")}};
    p.meeting.openQuestions = {QStringLiteral("<b> & c")};
    const QJsonObject teams = json(TeamsMessage::body(p));
    const QJsonObject attachment = teams["attachments"].toArray()[0].toObject();
    // The key has to be there with an explicit null; a missing key reads as undefined, for which
    // isNull() is false.
    EXPECT_TRUE(attachment.contains("contentUrl") && attachment["contentUrl"].isNull());
    EXPECT_EQ(attachment["content"].toObject()["msteams"].toObject(), QJsonObject({{"width", "Full"}}));
    const QStringList texts = cardTexts(teams);
    EXPECT_EQ(texts[0], QStringLiteral("Titel\nzwei"));
    EXPECT_EQ(texts[2], QStringLiteral("kurz\nso"));
    EXPECT_TRUE(texts.contains(QStringLiteral("- **Ana** – t – 2026-03-14 ✓")));
    // Unlike in the Slack body, angle brackets and ampersands reach the card unescaped.
    EXPECT_TRUE(texts.contains(QStringLiteral("- <b> & c")));
    // 4001 characters are one too many for the limit of 4000, so 3999 stay and the ellipsis takes
    // the last place.
    EXPECT_TRUE(texts.contains(QString(3999, u'n') + u'…'));
    EXPECT_TRUE(texts.last().endsWith(QStringLiteral(") – weg")));
}

TEST(NotionAPI, IdsFromLinks) {
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString dashed = QStringLiteral("01234567-89ab-cdef-0123-456789abcdef");
    // An id is 32 hex digits, with or without dashes and in either case, and comes out dashed and
    // in lower case. The one in the query must not win over the one in the path. In "Notesabc"
    // plus id the hex run is 35 digits long, and its last 32 count. With 31 digits there is no id.
    struct Case {
        QString link;
        std::optional<QString> expected;
    } cases[] = {
        {"https://www.notion.so/team/Meeting-Notes-" + id, dashed},
        {"https://www.notion.so/team/" + id + "?v=fedcba9876543210fedcba9876543210", dashed},
        {"  " + id.toUpper() + " ", dashed},
        {dashed.toUpper(), dashed},
        {"https://www.notion.so/Notesabc" + id, dashed},
        {"https://www.notion.so/Meeting-Notes", std::nullopt},
        {"https://www.notion.so/x/../../" + id.left(31), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NotionAPI::id(c.link), c.expected) << c.link.toStdString();
}

TEST(NotionAPI, PageContentAndRequest) {
    MeetingPayload p = meeting(QString(2500, u'x'));
    p.event = MeetingPayload::Event::test;
    // A meeting without content still gives a page: a first line, a blank one and the placeholder
    // sentence.
    const QStringList three = NotionAPI::markdown(p).split(u'\n');
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[1], QString());
    EXPECT_EQ(three[2], QStringLiteral("Noch keine Zusammenfassung."));
    // Times are cut to whole seconds, not rounded, so 65.9 gives 01:05. Minutes run on past the
    // hour: 4500 seconds are 75:00.
    p.meeting.transcript = QList<MeetingPayload::Line>{{QStringLiteral("Ana"), 65.9, 70, QStringLiteral("a")},
                                                       {QStringLiteral("Bo"), 4500, 4501, QStringLiteral("b")}};
    const QString md = NotionAPI::markdown(p);
    EXPECT_TRUE(md.contains(QStringLiteral("\n01:05 **Ana:** a\n\n75:00 **Bo:** b\n")));

    // The constructor wants a transport, but createPage() only builds the request. This one drops
    // the callback without calling it, so a test waiting for an outcome would wait in vain.
    struct NoTransport : DeliveryTransport {
        void send(const HttpRequest&, std::function<void(DeliveryOutcome)>) override {}
    } none;
    const NotionAPI api(QStringLiteral("secret_token"), NotionAPI::defaultBase(), none);
    const HttpRequest request = api.createPage(p, NotionDestination{"ds-1", true, std::nullopt, "DB"});
    EXPECT_EQ(request.url.toString(), QStringLiteral("https://api.notion.com/v1/pages"));
    const QJsonObject body = json(*request.body);
    EXPECT_EQ(body["parent"].toObject(), QJsonObject({{"type", "data_source_id"}, {"data_source_id", "ds-1"}}));
    const QString title =
        body["properties"].toObject()["Name"].toObject()["title"].toArray()[0].toObject()["text"].toObject()["content"].toString();
    // The title of 2500 letters is cut to 2000 UTF-16 units, ellipsis included.
    EXPECT_EQ(title.size(), 2000);
    EXPECT_TRUE(title.endsWith(u'…'));
    EXPECT_EQ(body["markdown_version"].toString(), QStringLiteral("v2"));
    EXPECT_EQ(request.header("Notion-Version"), QByteArray("2026-03-11"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer secret_token"));
}
