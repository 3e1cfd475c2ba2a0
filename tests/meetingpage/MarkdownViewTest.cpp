/*
 * Fixes the Markdown dialect that MarkdownView reads: how text splits into blocks, how a line is
 * edited and written back, and how inline marks, links, mentions and dates become runs. The block
 * tests compare complete lists of blocks. The inline tests use marked, which returns the displayed
 * text together with runs that point into it by start and length. The cmark program supplies a
 * second reading, used to show where the dialect agrees with CommonMark and where it departs from
 * it.
 */
#include "App/Sources/MeetingPage/MarkdownView.h"

#include "TestSupport.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using app::MarkdownView;
using Block = MarkdownView::Block;
using Heading = MarkdownView::Heading;
using Bullet = MarkdownView::Bullet;
using Paragraph = MarkdownView::Paragraph;
using Rule = MarkdownView::Rule;

namespace {

// The text is UTF-16 so that separators such as U+2028 can be written directly. An empty list
// means that the text yields no block at all.
struct BlockCase {
    const char16_t* text;
    QList<Block> blocks;
};

// A bullet's level is its indent divided by two, capped at 3, with a tab worth four spaces: four
// spaces or one tab give 2, six and ten both give 3. A heading's level is its number of hashes,
// with no limit at six and no space needed. A rule is exactly three characters, so "----" is a
// paragraph. A dash without text after it is a paragraph too.
TEST(MarkdownBlocks, LineGrammar) {
    const QList<BlockCase> cases = {
        {u"", {}},
        {u"\n  \n\t\n", {}},
        {u"\t- Wort", {Bullet{QStringLiteral("Wort"), 2}}},
        {u"    - Wort", {Bullet{QStringLiteral("Wort"), 2}}},
        {u"      - Wort", {Bullet{QStringLiteral("Wort"), 3}}},
        {u"          - Wort", {Bullet{QStringLiteral("Wort"), 3}}},
        {u"- Wort", {Bullet{QStringLiteral("Wort"), 0}}},
        {u"-  Wort", {Bullet{QStringLiteral(" Wort"), 0}}},
        {u"  ## Titel  ", {Heading{QStringLiteral("Titel"), 2}}},
        {u"####### Tief", {Heading{QStringLiteral("Tief"), 7}}},
        {u"#Wort", {Heading{QStringLiteral("Wort"), 1}}},
        {u"###", {Heading{QStringLiteral(""), 3}}},
        {u" *** ", {Rule{}}},
        {u"---", {Rule{}}},
        {u"**fett** am Anfang", {Paragraph{QStringLiteral("**fett** am Anfang")}}},
        {u"----", {Paragraph{QStringLiteral("----")}}},
        {u"- - -", {Bullet{QStringLiteral("- -"), 0}}},
        {u"-", {Paragraph{QStringLiteral("-")}}},
        {u"- ", {Paragraph{QStringLiteral("-")}}},
        {u"1. Punkt", {Paragraph{QStringLiteral("1. Punkt")}}},
        {u"> Zitat", {Paragraph{QStringLiteral("> Zitat")}}},
        {u"+ Plus", {Paragraph{QStringLiteral("+ Plus")}}},
        {u"eins\r\nzwei", {Paragraph{QStringLiteral("eins")}, Paragraph{QStringLiteral("zwei")}}},
        {u"a\u2028b\u0085c", {Paragraph{QStringLiteral("a")}, Paragraph{QStringLiteral("b")}, Paragraph{QStringLiteral("c")}}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(MarkdownView::blocks(text), c.blocks) << text.toStdString();
        // Blocks and source lines must match in number, so that the same index finds a block and
        // the line it came from.
        EXPECT_EQ(MarkdownView::sourceLines(text).size(), c.blocks.size()) << text.toStdString();
    }
}

// Of the six lines here the two blank ones vanish. The others lose their line ending, including
// the carriage return, but keep indent, marker and trailing blanks.
TEST(MarkdownBlocks, SourceLinesAreTheUnchangedPiecesOfTheBlocks) {
    const QString text = QStringLiteral("# Titel\r\n\n\t- eins\t\n  zwei  \n\n---");
    EXPECT_EQ(MarkdownView::sourceLines(text),
              QStringList({"# Titel", "\t- eins\t", "  zwei  ", "---"}));
}

// Bullets and paragraphs can be edited and are offered without marker and outer blanks; headings
// and rules give no text.
TEST(MarkdownBlocks, EditableTextAndCommittedLine) {
    EXPECT_EQ(MarkdownView::editableText(QStringLiteral("    - Wort und mehr")), QStringLiteral("Wort und mehr"));
    EXPECT_EQ(MarkdownView::editableText(QStringLiteral("## Titel")), std::nullopt);
    EXPECT_EQ(MarkdownView::editableText(QStringLiteral(" *** ")), std::nullopt);
    EXPECT_EQ(MarkdownView::editableText(QStringLiteral("  Text  ")), QStringLiteral("Text"));

    struct Commit {
        const char* line;
        const char* draft;
        // Empty when there is nothing to write back.
        std::optional<QString> result;
    };
    // Indent and marker come from the old line, the words from the draft, which is trimmed and has
    // its line breaks turned into spaces: "  zwei\nZeilen \n" on "    - alt" becomes "    - zwei
    // Zeilen". An unchanged draft, a blank draft and a heading line all produce no new line.
    const QList<Commit> commits = {
        {"\t  * alt", "neu", QStringLiteral("\t  * neu")},
        {"    - alt", "  zwei\nZeilen \n", QStringLiteral("    - zwei Zeilen")},
        {"Absatz", "Absatz", std::nullopt},
        {"- alt", "   \n ", std::nullopt},
        {"## Titel", "neu", std::nullopt},
        {"  Absatz", "Neu", QStringLiteral("  Neu")},
    };
    for (const auto& c : commits)
        EXPECT_EQ(MarkdownView::committedLine(QString::fromUtf8(c.line), QString::fromUtf8(c.draft)), c.result) << c.line;
}

// A web link shrinks to its label, while a link in the app's own scheme is kept whole. An image
// loses its target but keeps the exclamation mark. Angle brackets are removed around a web
// address, yet stay around a mail address.
TEST(MarkdownInline, ExternalLinksLoseTheirTarget) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Siehe [Docs](https://example.org/a) hier", "Siehe Docs hier"},
        {"[Anna](veskara://person/ABC)", "[Anna](veskara://person/ABC)"},
        {"![Bild](x.png)", "!Bild"},
        {"<https://example.org>", "https://example.org"},
        {"<mailto:a@b.de>", "<mailto:a@b.de>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownView::withoutExternalLinks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// What an independent CommonMark reader (Debian's cmark) sees in a text: its displayed characters
// and the targets of its links.
struct Reading {
    QString text;
    QStringList links;
    QStringList headings;
};

// Walks cmark's XML output and collects link targets, heading levels and text in document order.
// It returns a value, so a failing cmark is recorded with EXPECT and the caller carries on with
// whatever was read.
Reading readWithCmark(const QString& markdown) {
    const auto result = testsupport::run(QStringLiteral("cmark"), {QStringLiteral("-t"), QStringLiteral("xml")},
                                         markdown.toUtf8());
    EXPECT_EQ(result.exitCode, 0);
    Reading reading;
    QXmlStreamReader xml(result.out);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        // Takes just the target. The label follows as nested text elements, which later turns of
        // the loop add to the text.
        if (name == u"link") reading.links << xml.attributes().value(QStringLiteral("destination")).toString();
        else if (name == u"heading") reading.headings << xml.attributes().value(QStringLiteral("level")).toString();
        else if (name == u"text" || name == u"code") reading.text += xml.readElementText();
    }
    return reading;
}

// One link can span several runs, for instance when part of its label is bold, so neighbouring
// repeats are merged. Only the last target is compared: A, A, B, A gives A, B, A. Runs without a
// link do not reset the comparison.
QStringList ownLinks(const MarkdownView::MarkedText& marked) {
    QStringList links;
    for (const auto& run : marked.runs)
        if (!run.link.isEmpty() && (links.isEmpty() || links.last() != run.link)) links << run.link;
    return links;
}

TEST(MarkdownInline, LinksAndTextAgreeWithAnIndependentReader) {
    const char* cases[] = {
        "Ein *kursiver* und **fetter** Satz mit `Code`",
        "Frag [Anna](veskara://person/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0) dazu",
        "Im [Termin](veskara://meeting/1234) besprochen",
        "Nur [Text](https://example.org) und <https://example.org/x>",
        "[kein Ziel](relativ/pfad) bleibt Text",
    };
    for (const char* c : cases) {
        const QString text = QString::fromUtf8(c);
        // With no contacts and date links switched off, the links found can only be ones written
        // in the text itself.
        const auto marked = MarkdownView::marked(text, {}, false);
        // The reader sees the text after the external links are gone, as the renderer does.
        const Reading reading = readWithCmark(MarkdownView::withoutExternalLinks(text));
        // cmark knows nothing of the app's own scheme and reports whatever targets are left, so
        // they are filtered before comparing.
        QStringList own;
        for (const QString& link : reading.links)
            if (MarkdownView::isOwnLink(QUrl(link))) own << link;
        EXPECT_EQ(marked.text, reading.text) << c;
        EXPECT_EQ(ownLinks(marked), own) << c;
    }
}

TEST(MarkdownInline, BlockStartsStayText) {
    // cmark would read these as a list, quote or rule; as block text they stay plain characters.
    for (const char* c : {"1. Punkt", "> Zitat", "---", "- noch ein Strich", "```code"}) {
        const QString text = QString::fromUtf8(c);
        EXPECT_EQ(MarkdownView::marked(text, {}, false).text, text) << c;
    }
    // Leading and doubled blanks must survive, since a run's start and length count characters of
    // exactly this text.
    EXPECT_EQ(MarkdownView::marked(QStringLiteral(" Wort mit  zwei Leerzeichen"), {}, false).text,
              QStringLiteral(" Wort mit  zwei Leerzeichen"));
    // Keeping block starts literal must not go too far: an underscore at the very start still
    // opens emphasis.
    EXPECT_EQ(MarkdownView::marked(QStringLiteral("_kursiv_ vorn"), {}, false).runs.first().emphasis, true);
}

TEST(MarkdownInline, HeadingsDifferFromCommonMarkOnlyWhereOurGrammarSaysSo) {
    // "#Wort" is a heading here, but not in CommonMark; the other lines are read the same way.
    const struct {
        // Two lines differ: CommonMark wants a space after the hashes and allows at most six of
        // them, so "#Wort" and the seven-hash line are plain paragraphs there.
        const char* line;
        bool commonMarkHeading;
    } cases[] = {{"## Titel", true}, {"  ### Drei", true}, {"#Wort", false}, {"####### Sieben", false}};
    for (const auto& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_TRUE(std::holds_alternative<Heading>(MarkdownView::blocks(line).first())) << c.line;
        EXPECT_EQ(!readWithCmark(line).headings.isEmpty(), c.commonMarkHeading) << c.line;
    }
}

// The id is fixed so that the expected link can be written out. It is lower case here, while the
// link carries it in upper case.
storage::Contact anna() {
    storage::Contact c;
    c.id = QUuid(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"));
    c.name = QStringLiteral("Anna Berg");
    return c;
}

// A contact is found regardless of case and across the space in the name, and the text stays as
// typed. The unknown @Jörg becomes a link for a new person, with the ö percent-encoded as its
// UTF-8 bytes C3 B6. The equally unknown lower-case @max gets no link.
TEST(MarkdownInline, MentionsBecomePersonLinks) {
    const auto marked = MarkdownView::marked(QStringLiteral("Frag @anna berg und @Jörg, nicht @max"), {anna()}, false);
    EXPECT_EQ(marked.text, QStringLiteral("Frag @anna berg und @Jörg, nicht @max"));
    EXPECT_EQ(ownLinks(marked), QStringList({"veskara://person/0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
                                             "veskara://new-person?name=J%C3%B6rg"}));
    for (const auto& run : marked.runs) {
        // A run is identified by the text it covers; whatever is neither of the two mentions must
        // carry no link style.
        const QString shown = marked.text.mid(run.start, run.length);
        if (shown == u"@anna berg") EXPECT_EQ(run.style, MarkdownView::LinkStyle::person);
        else if (shown == u"@Jörg") EXPECT_EQ(run.style, MarkdownView::LinkStyle::newPerson);
        else EXPECT_EQ(run.style, MarkdownView::LinkStyle::none) << shown.toStdString();
    }
}

// Dates are numbered from 0 in order of appearance, and the link holds just that number.
TEST(MarkdownInline, DatesAreNumberedPerBlock) {
    const QString text = QStringLiteral("Bis 12.03.2025, sonst morgen");
    const auto linked = MarkdownView::marked(text, {}, true);
    EXPECT_EQ(ownLinks(linked), QStringList({"veskara-date://0", "veskara-date://1"}));
    // With links switched off, the dates are still marked on their runs.
    const auto plain = MarkdownView::marked(text, {}, false);
    EXPECT_TRUE(ownLinks(plain).isEmpty());
    QString dated;
    for (const auto& run : plain.runs)
        if (run.date) dated += plain.text.mid(run.start, run.length) + u'|';
    EXPECT_EQ(dated, QStringLiteral("12.03.2025|morgen|"));
    // Turns the number from a link back into the words it stands for, so it has to count in the
    // same order as marked. A number past the last date gives an empty string.
    EXPECT_EQ(MarkdownView::dateText(text, 1), QStringLiteral("morgen"));
    EXPECT_EQ(MarkdownView::dateText(text, 2), QString());
}

} // namespace
