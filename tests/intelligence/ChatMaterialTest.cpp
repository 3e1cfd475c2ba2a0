/*
 * Checks the steps by which MeetingChat turns stored meetings and a question into text: keywords()
 * picks search words, keywordLines() picks the transcript lines around them, render() writes one
 * meeting as a block within a size budget, and library() chooses, orders and numbers the meetings.
 * Apart from the keyword test, the tests fill the fixture's database with meeting() first, since
 * segments and other rows refer to its id, and then compare the German output. The current time is
 * passed to library() as start(n), so what counts as past or future does not depend on the clock.
 */
#include "ChatLibrary.h"
#include "Intelligence/MeetingChat.h"
#include "Support/Graphemes.h"

#include <gtest/gtest.h>

using intelligence::MeetingChat;
using storage::MeetingDocument;

TEST(ChatKeywordsTest, SearchWordsOfAQuestion) {
    // Words come back lower-cased, in question order and with repeats. Common words of both
    // languages drop out ("wurde", "letzten", "about"), and so do words under three characters:
    // "Öl" goes while "x2y" stays.
    const std::pair<QString, QStringList> cases[] = {
        {"Was wurde in der letzten Woche zum Budget für die Messe vereinbart?", {"budget", "messe"}},
        {"Was hat er mir gesagt, wo war es?", {}},
        {"Budget? BUDGET!", {"budget", "budget"}},
        // "_" and "-" separate; letters of other scripts and digits belong to words.
        {"Größe-Öl_über x2y Ωμέγα", {"größe", "x2y", "ωμέγα"}},
        // Characters as the user sees them: "ü" written with a combining mark is one.
        {QStringLiteral("u\u0308b e\u0301te"), {QStringLiteral("e\u0301te")}},
        {"What did Anna say about the roadmap last week?", {"anna", "say", "roadmap"}},
    };
    for (const auto& [question, words] : cases)
        EXPECT_EQ(MeetingChat::keywords(question), words) << question.toStdString();
}

// GoogleTest builds a new fixture, and with it a new database, for each test, so ids such as #100
// can be used again from test to test.
class ChatMaterialTest : public testsupport::ChatLibraryTest {};

TEST_F(ChatMaterialTest, OneMeetingAsABlock) {
    meeting(100, "  Planung \n", 4); // 2025-03-05 09:00 UTC, a Wednesday
    sql(R"(
UPDATE meeting SET projectId = #11, notes = '  Notiz eins
', summaryMarkdown = '
Kurz: alles gut.  ' WHERE id = #100;
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'manual'), (#100, #3, 'manual');
INSERT INTO attachment (id, meetingId, fileName, addedAt, text) VALUES
    (#200, #100, 'leer.pdf', '2025-03-05 10:00:00.000', ''),
    (#201, #100, 'ohne.pdf', '2025-03-05 10:01:00.000', NULL),
    (#202, #100, 'Bericht.pdf', '2025-03-05 10:02:00.000', 'Inhalt');
)");
    // Stored first but starting later, so the expected order shows that lines are sorted by start
    // time. 4523000 ms is 4523 s, or 75 min 23 s, and is printed as [75:23] because minutes do not
    // roll over into hours. The line break inside the text becomes a space, which keeps one
    // segment on one output line.
    segment(100, 300, 4523000, "Erste Zeile\nzweite Zeile");
    segment(100, 301, 5000, "Hallo");
    const auto document = database->meetingDocument(fixtures::id(100));
    ASSERT_TRUE(document);

    // Title, notes and summary lose their outer whitespace. The attachments with empty and NULL
    // text leave no heading behind, so only Bericht.pdf appears.
    EXPECT_EQ(MeetingChat::render(*document, 3, document->lines, 90000),
              "## M3: Planung (Mi., 5. März 2025, 09:00)\n"
              "Projekt: Messe\n"
              "Teilnehmende: Anna (Leitung), Ben, Gegenseite\n"
              "### Notizen\nNotiz eins\n"
              "### Zusammenfassung\nKurz: alles gut.\n"
              "### Unterlage Bericht.pdf\nInhalt\n"
              "### Transkript\n"
              "[00:05] Gegenseite: Hallo\n"
              "[75:23] Gegenseite: Erste Zeile zweite Zeile\n");

    // Without a number and without lines; a blank title.
    sql("UPDATE meeting SET title = ' ', projectId = NULL, notes = '', summaryMarkdown = NULL WHERE id = "
        "#100;"
        "DELETE FROM participant; DELETE FROM attachment;");
    const auto bare = database->meetingDocument(fixtures::id(100));
    // "Gegenseite" is still listed although no lines are passed and the participant rows are gone,
    // so the list of people does not depend on the lines argument.
    EXPECT_EQ(MeetingChat::render(*bare, std::nullopt, {}, 90000),
              "## Meeting (Mi., 5. März 2025, 09:00)\nTeilnehmende: Gegenseite\n");
}

TEST_F(ChatMaterialTest, BudgetsOfABlock) {
    meeting(100, "Lang", 0);
    // The emoji with its skin tone is one visible character but four UTF-16 units, so a budget
    // counted in visible characters would let the block grow past the limit checked below.
    for (int i = 0; i < 40; ++i)
        segment(100, 1000 + i, i * 1000, QStringLiteral("Satz %1 mit 👍🏽 und Text").arg(i));
    const auto document = database->meetingDocument(fixtures::id(100));
    const QString all = MeetingChat::render(*document, std::nullopt, document->lines, 90000);

    // Entries that fit, then the mark, and never more than the budget, in UTF-16 units as sent.
    const QString cut = MeetingChat::render(*document, std::nullopt, document->lines, 700);
    EXPECT_TRUE(cut.endsWith("…\n"));
    EXPECT_LE(cut.size(), 700);
    // Drops the two units of the closing mark and its line break, leaving only whole entries that
    // must match the start of the uncut text.
    const QString kept = cut.chopped(2);
    EXPECT_TRUE(all.startsWith(kept));
    EXPECT_TRUE(kept.endsWith("\n"));
    // 698 is the budget of 700 less the two units of the mark. The kept text plus the next line
    // and its line break must exceed that, which proves the cut did not come too early.
    EXPECT_GT(kept.size() + all.mid(kept.size()).section('\n', 0, 0).size() + 1, 698)
        << "the next entry would not have fitted";

    // The final cut can take off the heading's end.
    const QString tiny = MeetingChat::render(*document, std::nullopt, document->lines, 5);
    // Five units do not even hold the heading "## Lang", so the result is a plain prefix without
    // the mark.
    EXPECT_EQ(tiny, "## La");

    // An attachment of 10000 characters contributes its first 8000.
    sql(QStringLiteral("INSERT INTO attachment (id, meetingId, fileName, addedAt, text) VALUES "
                       "(#200, #100, 'a.txt', '2025-03-01 10:00:00.000', '%1');")
            .arg(QString(8000, QLatin1Char('a')) + QString(2000, QLatin1Char('b'))));
    const auto withFile = database->meetingDocument(fixtures::id(100));
    const QString block = MeetingChat::render(*withFile, std::nullopt, {}, 90000);
    EXPECT_TRUE(block.contains("### Unterlage a.txt\n" + QString(8000, QLatin1Char('a')) + "\n"));
    // The letter b occurs only in the last 2000 characters of the attachment. This works because
    // the title, the file name and the other labels have no b and no transcript lines are passed.
    EXPECT_FALSE(block.contains('b'));

    // One letter under a million accents (from a peer, or stored before the cut counted units)
    // is one character, yet carries only 8000 units.
    sql("DELETE FROM attachment;");
    storage::Attachment marks;
    marks.id = fixtures::id(201);
    marks.meetingId = fixtures::id(100);
    marks.fileName = QStringLiteral("b.txt");
    marks.addedAt = QDateTime::currentDateTimeUtc();
    marks.text = QStringLiteral("a") + QStringLiteral("\u0301").repeated(1'000'000);
    database->save(marks);
    const auto withMarks = database->meetingDocument(fixtures::id(100));
    const QString marked = MeetingChat::render(*withMarks, std::nullopt, {}, 90000);
    // The first 8000 units are the letter and 7999 accents. The limit of 8200 below leaves under
    // 200 units for the heading lines around them.
    EXPECT_TRUE(marked.contains("### Unterlage b.txt\n" + marks.text->left(8000) + "\n"));
    EXPECT_LT(marked.size(), 8200);
}

TEST_F(ChatMaterialTest, KeywordLinesWithNeighbours) {
    meeting(100, "Zeilen", 0);
    const char* texts[] = {"ÜBERGABE am Montag", "zwei", "drei", "vier", "Die Übergabe klappt", "sechs"};
    for (int i = 0; i < 6; ++i)
        segment(100, 300 + i, i * 1000, texts[i]);
    const auto document = database->meetingDocument(fixtures::id(100));
    QStringList found;
    for (const MeetingDocument::Line& line : MeetingChat::keywordLines(*document, {"ubergabe", "nichts"}))
        found.append(line.segment.text);
    EXPECT_EQ(found, (QStringList{"ÜBERGABE am Montag", "zwei", "vier", "Die Übergabe klappt", "sechs"}));
    EXPECT_TRUE(MeetingChat::keywordLines(*document, {"fehlt"}).isEmpty());

    meeting(101, "Eine", 1);
    segment(101, 400, 0, "Übergabe");
    const auto single = database->meetingDocument(fixtures::id(101));
    // A hit that is both first and last line has no neighbours, and the result is just that line.
    EXPECT_EQ(MeetingChat::keywordLines(*single, {"ubergabe"}).size(), 1);
}

TEST_F(ChatMaterialTest, WholeLibraryWithoutSearchWords) {
    const auto empty = MeetingChat::library("Was war?", *database, start(100), std::nullopt);
    EXPECT_EQ(empty.text, "Keine Meetings.");
    EXPECT_TRUE(empty.sources.isEmpty());

    for (int n = 0; n < 14; ++n) {
        meeting(100 + n, QStringLiteral("Treffen %1").arg(n), n);
        segment(100 + n, 300 + n, 0, "Budget und mehr");
    }
    meeting(200, "Zukunft", 30);
    // All words of this question are dropped by keywords(), so nothing is searched and only
    // recency decides. Of the 14 meetings before day 20 the newest 12 remain, 113 down to 102,
    // while the one on day 30 is still to come.
    const auto material = MeetingChat::library("Was war es?", *database, start(20), std::nullopt);
    ASSERT_EQ(material.sources.size(), 12);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(material.sources.at(k).number, k + 1);
        EXPECT_EQ(material.sources.at(k).meetingId, fixtures::id(113 - k)) << "newest first";
        EXPECT_EQ(material.sources.at(k).startedAt, start(13 - k));
    }
    EXPECT_FALSE(material.text.contains("Zukunft"));
    EXPECT_FALSE(material.text.contains("### Transkript")) << "no transcripts without a search hit";
    EXPECT_TRUE(material.text.startsWith("## M1: Treffen 13 ("));
}

TEST_F(ChatMaterialTest, SearchHitsComeFirstWithTheirLines) {
    // Meetings 100..129, one a day; the ten oldest talk about the fair ("Messestand").
    for (int n = 0; n < 30; ++n) {
        meeting(100 + n, QStringLiteral("Runde %1").arg(n), n);
        segment(100 + n, 1000 + 3 * n, 0, "Vorher");
        segment(100 + n, 1001 + 3 * n, 1000, n < 10 ? "Der Messestand ist gebucht" : "Etwas anderes");
        segment(100 + n, 1002 + 3 * n, 2000, "Nachher");
    }
    meeting(200, "Messestand in Zukunft", 40);
    // Eleven meetings match: 200 by its title and 109 down to 100 by their lines. The first eight
    // are 200 and 109 to 103; 102 to 100 are not among the 12 most recent either and so do not
    // appear at all.
    const auto material = MeetingChat::library("Messestand?", *database, start(35), std::nullopt);

    // The search finds the future meeting too (newest first), and takes its first 8 hits.
    QList<QUuid> ids;
    for (const auto& source : material.sources)
        ids.append(source.meetingId);
    // Stops the test here if there are fewer than eight sources, since at(k) below needs valid
    // indexes.
    ASSERT_GE(ids.size(), 8);
    EXPECT_EQ(ids.first(), fixtures::id(200));
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ(ids.at(k), fixtures::id(109 - (k - 1)));
    // Then the 12 most recent past meetings, none of them twice.
    EXPECT_EQ(ids.mid(8),
              (QList<QUuid>{fixtures::id(129), fixtures::id(128), fixtures::id(127), fixtures::id(126),
                            fixtures::id(125), fixtures::id(124), fixtures::id(123), fixtures::id(122),
                            fixtures::id(121), fixtures::id(120), fixtures::id(119), fixtures::id(118)}));
    EXPECT_TRUE(
        material.text.contains("## M2: Runde 9 (") &&
        material.text.contains(
            "### Transkript\n[00:00] Gegenseite: Vorher\n[00:01] Gegenseite: Der Messestand ist gebucht\n"
            "[00:02] Gegenseite: Nachher\n"));
    EXPECT_FALSE(material.text.contains("Etwas anderes")) << "recent meetings without a hit bring no lines";
}

TEST_F(ChatMaterialTest, RecentMeetingAmongTheLaterHitsKeepsItsLines) {
    // Twelve fair meetings: hits 1..8 are the newest, the older four (hits 9..12) are recent too.
    for (int n = 0; n < 12; ++n) {
        meeting(100 + n, QStringLiteral("Runde %1").arg(n), n);
        segment(100 + n, 1000 + n, 0, QStringLiteral("Messestand Punkt %1").arg(n));
    }
    // All twelve meetings match and all are among the 12 most recent. Hits 1 to 8 are 111 down to
    // 104, so 103 to 100 enter through the recent list, yet they must still be treated as hits.
    const auto material = MeetingChat::library("Messestand", *database, start(20), std::nullopt);
    EXPECT_EQ(material.sources.size(), 12);
    EXPECT_TRUE(material.text.contains("Messestand Punkt 0")) << "hit 12 is recent and gets its lines";
    // Each meeting once, with the number of its first place.
    EXPECT_EQ(material.text.count("## M"), 12);
}

TEST_F(ChatMaterialTest, ScopeTakesAllLinesWithinTheBudgets) {
    // Six long meetings with Anna: each is cut at 20000, and rendering stops below 2001 remaining.
    for (int n = 0; n < 6; ++n) {
        meeting(100 + n, QStringLiteral("Lang %1").arg(n), n);
        sql(QStringLiteral(
                "INSERT INTO participant (meetingId, contactId, source) VALUES (#%1, #2, 'manual');")
                .arg(100 + n));
        // Each line takes 111 characters: a 20-character prefix, 90 letters and the line break.
        // 300 of them make 33300, well over the 20000 allowed for one block.
        for (int i = 0; i < 300; ++i)
            segment(100 + n, 10000 + n * 1000 + i, i * 1000, QString(90, QLatin1Char('x')));
    }
    meeting(120, "Ohne Anna", 1);
    const QList<QUuid> ids = database->meetingIdsWithContact(fixtures::id(2));
    // With a scope given, transcripts are included even though the empty question has no search
    // words, unlike the unscoped case above.
    const auto material = MeetingChat::library("", *database, start(30), QSet<QUuid>(ids.begin(), ids.end()));
    EXPECT_EQ(material.sources.size(), 5)
        << "four blocks of ~20000 leave ~10000, then nothing: the sixth is skipped";
    // Each of the five blocks is followed by one extra line break that is not part of its budget,
    // hence the 5 here and the 1 below. The 4 below restores the "## M" that split() removed.
    EXPECT_LE(support::graphemeCount(material.text), 90000 + 5);
    for (const QString& block : material.text.split("## M", Qt::SkipEmptyParts)) {
        EXPECT_LE(support::graphemeCount(block) + 4, 20000 + 1);
        EXPECT_TRUE(block.endsWith("…\n\n")) << "every transcript is cut";
    }
    EXPECT_FALSE(material.text.contains("Ohne Anna"));
    // 04:59 is the last of the 300 lines, one per second; about 180 lines fit into a block.
    EXPECT_FALSE(material.text.contains("[04:59] Gegenseite: ")) << "the cut ends each transcript early";

    // A scope with no meetings, and an empty scope.
    EXPECT_EQ(MeetingChat::library("Lang", *database, start(30), QSet<QUuid>()).text, "Keine Meetings.");
}
