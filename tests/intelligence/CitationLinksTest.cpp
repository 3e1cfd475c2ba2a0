#include "Intelligence/MeetingChat.h"
#include "Intelligence/MeetingLink.h"
#include "TestSupport.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

using intelligence::MeetingChat;
using intelligence::MeetingLink;

namespace {

const QUuid x = QUuid::fromString(QStringLiteral("0b1e6a2c-4d5f-4a6b-9c7d-8e9f0a1b2c3d"));
const QUuid y = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
// Written out with the id in upper case because that is the form links() and toString() are
// expected to produce; QUuid::toString() would give lower case.
const QString xLink = QStringLiteral("veskara://meeting/0B1E6A2C-4D5F-4A6B-9C7D-8E9F0A1B2C3D");

// Fixes what the date labels depend on: in German format 5 March reads "05.03.", and UTC keeps a
// 9:00 start on the same day on every machine. TearDown puts the C locale back, since the default
// locale is global to the process.
class CitationLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(CitationLinksTest, CitationsBecomeMeetingLinks) {
    const QDateTime march5 = QDateTime(QDate(2025, 3, 5), QTime(9, 0), QTimeZone::utc());
    const QList<MeetingChat::Source> one{{1, x, march5}};
    // The first value of a source is the number a citation names, so meeting x is M1 in the first
    // list and M2 in the second. The one-day gap gives the two library meetings different labels,
    // "04.03." and "05.03.".
    const QList<MeetingChat::Source> library{{1, y, march5.addDays(-1)}, {2, x, march5}};
    const auto meeting = MeetingChat::Scope::meeting(x);
    const auto all = MeetingChat::Scope::all();

    // The source list is held by reference, so the lists must outlive the table; both are locals
    // declared before it.
    struct Case {
        const QList<MeetingChat::Source>& sources;
        MeetingChat::Scope scope;
        QString text;
        QString linked;
    };
    // Within one meeting a bare time is enough: [12:05] is 12 * 60 + 5 = 725 s, hence t=725000.
    // Seconds above 59 are added up, so 12:75 gives 795000 while the label stays 12:75. Across the
    // library a time without a number stays text, because it names no meeting. Unknown or
    // overflowing numbers, one-digit seconds and four-digit minutes also stay as written. A short
    // remark after the citation is dropped from the label, but one of 81 characters leaves the
    // whole bracket untouched.
    const Case cases[] = {
        {one, meeting, "Ja [12:05].", "Ja [12:05](" + xLink + "?t=725000)."},
        {one, meeting, "[05:03]", "[5:03](" + xLink + "?t=303000)"},
        {one, meeting, "[M1]", "[Meeting](" + xLink + ")"},
        {one, meeting, "[M1, 12:05; aus den Notizen]", "[12:05](" + xLink + "?t=725000)"},
        {one, meeting, "[12:75]", "[12:75](" + xLink + "?t=795000)"},
        {library, all, "[M2 12:05]", "[05.03. · 12:05](" + xLink + "?t=725000)"},
        {library, all, "[M2]", "[05.03.](" + xLink + ")"},
        {library, all, "[12:05]", "[12:05]"},
        {library, all, "[M9 3:10]", "[M9 3:10]"},
        {library, all, "[M99999999999999999999]", "[M99999999999999999999]"},
        {library, all, "[5:3]", "[5:3]"},
        {library, all, "[M2][M1]",
         "[05.03.](" + xLink + ")[04.03.](veskara://meeting/11111111-2222-4333-8444-555555555555)"},
        {library, all, "[1234:05]", "[1234:05]"},
        {library, all, "[]", "[]"},
        {one, meeting, "[; nur eine Bemerkung]", "[; nur eine Bemerkung]"},
        {one, meeting, "[12:05, " + QString(81, QLatin1Char('r')) + "]",
         "[12:05, " + QString(81, QLatin1Char('r')) + "]"},
        {one, meeting, "Siehe [Plan](https://example.org) und [Wort]",
         "Siehe [Plan](https://example.org) und [Wort]"},
        {one, meeting, "Ohne Klammern.", "Ohne Klammern."},
        // Digits of other scripts match the pattern but are no number.
        {one, meeting, QStringLiteral("[M\u0661]"), QStringLiteral("[M\u0661]")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeetingChat::links(c.text, c.sources, c.scope), c.linked) << c.text.toStdString();

    // A one-meeting question whose meeting is gone: a time is still linked, a number is not.
    EXPECT_EQ(MeetingChat::links("[12:05] [M1]", {}, meeting), "[12:05](" + xLink + "?t=725000) [M1]");
}

// Parsing gives an empty optional for anything but the exact form. The id may be in either case,
// but the scheme must be lower case, as the VESKARA entry below shows.
TEST(MeetingLinkTest, OnlyExactMeetingLinks) {
    EXPECT_EQ(MeetingLink::parse(xLink), (MeetingLink{x, std::nullopt}));
    EXPECT_EQ(MeetingLink::parse(xLink + "?t=725000"), (MeetingLink{x, 725000}));
    EXPECT_EQ(MeetingLink::parse(xLink.toLower()), (MeetingLink{x, std::nullopt}));
    EXPECT_EQ((MeetingLink{x, 5000}).toString(), xLink + "?t=5000");
    // Each entry departs from the accepted form in one respect, among them a negative, empty or
    // 13-digit offset, a second query item, a fragment, surrounding whitespace, a user or port, a
    // percent-encoded or braced id, and a non-ASCII digit.
    const QString refused[] = {
        "veskara://meeting/not-a-uuid",
        xLink + "?t=-5",
        xLink + "?t=5&x=1",
        xLink + "?t=",
        xLink + "?t=1234567890123",
        xLink + "#t=5",
        xLink + "/mehr",
        xLink + "\n",
        " " + xLink,
        "VESKARA://meeting/0B1E6A2C-4D5F-4A6B-9C7D-8E9F0A1B2C3D",
        "veskara://evil.example/0B1E6A2C-4D5F-4A6B-9C7D-8E9F0A1B2C3D",
        "veskara://user@meeting/0B1E6A2C-4D5F-4A6B-9C7D-8E9F0A1B2C3D",
        "veskara://meeting:80/0B1E6A2C-4D5F-4A6B-9C7D-8E9F0A1B2C3D",
        "veskara://meeting/%30B1E6A2C-4D5F-4A6B-9C7D-8E9F0A1B2C3D",
        "veskara://meeting/{0B1E6A2C-4D5F-4A6B-9C7D-8E9F0A1B2C3D}",
        QStringLiteral("veskara://meeting/0B1E6A2C-4D5F-4A6B-9C7D-8E9F0A1B2C3D?t=\u0661"),
        "https://example.org/0B1E6A2C-4D5F-4A6B-9C7D-8E9F0A1B2C3D",
    };
    for (const QString& text : refused)
        EXPECT_FALSE(MeetingLink::parse(text)) << text.toStdString();
}

TEST(ForeignLinksTest, OnlyMeetingLinksStayLinks) {
    // A link with another target keeps only its label, and so does a veskara link that does not
    // parse. An image is reduced to its alternative text even when it points to a meeting.
    // Addresses in angle brackets lose the brackets and have their colon or at sign written as a
    // character reference. A reference definition line is removed, which leaves [Verweis][r]
    // without a target.
    const std::pair<QString, QString> cases[] = {
        {"Siehe [12:05](" + xLink + "?t=725000).", "Siehe [12:05](" + xLink + "?t=725000)."},
        {"[Klick](https://evil.example/x?a=1)", "Klick"},
        {"[Klick](<https://evil.example/a b> \"Titel\")", "Klick"},
        {"[falsch](veskara://meeting/kaputt)", "falsch"},
        {"[fast](" + xLink + "?t=5&x=1)", "fast"},
        {"![Bild](https://tracker.example/p.png)", "Bild"},
        {"![Bild](" + xLink + ")", "Bild"},
        // Shown as the same characters (see the rendering below), but no longer addresses.
        {"Mehr unter <https://evil.example> oder <mail@evil.example>.",
         "Mehr unter https&#58;//evil.example oder mail&#64;evil.example."},
        {"Frag @Anna um 12:05.", "Frag @Anna um 12:05."},
        {"Ein [Verweis][r] hier.\n[r]: https://evil.example\nWeiter.", "Ein [Verweis][r] hier.\nWeiter."},
        {"Eine [Klammer] und (Text) bleiben.", "Eine [Klammer] und (Text) bleiben."},
    };
    for (const auto& [markdown, safe] : cases)
        EXPECT_EQ(MeetingChat::withoutForeignLinks(markdown), safe) << markdown.toStdString();
}

// What Qt's Markdown reader (the one the text views use) makes of the cleaned answer: the only
// links left are meeting links, and nothing is loaded.
TEST(ForeignLinksTest, RenderedAnswerLinksOnlyMeetings) {
    const QString answer =
        "Gebucht [12:05](" + xLink +
        "?t=725000).\n\n"
        "Bare https://evil.example/a and http://evil.example and ftp://evil.example/f.\n\n"
        "Auch www.evil.example/pfad und mail@evil.example.\n\n"
        "Roh <a href=\"https://evil.example\">hier</a> und <img src=\"https://tracker.example/p.png\">.\n\n"
        "<a href='https://evil.example'>einfach</a> <A HREF=https://evil.example>gross</A>\n\n"
        "<div><a href=\"https://evil.example\">Block</a></div>\n\n"
        "- Liste mit https://evil.example/l\n\n"
        "| Spalte |\n|---|\n| https://evil.example/t |\n\n"
        "Klammern [x](https://evil.example/(a)) und [y](\nhttps://evil.example/n) und [z][r] [r].\n\n"
        "[r]:\n  https://evil.example/r\n\n"
        "Bild ![b](https://tracker.example/(p).png) und [<https://evil.example/i>](" +
        xLink + ")\n";
    const QString safe = MeetingChat::withoutForeignLinks(answer);
    const auto rendered =
        testsupport::run(QStringLiteral(MARKDOWN_LINKS), {"-platform", "offscreen"}, safe.toUtf8());
    const QString out = QString::fromUtf8(rendered.out);
    // The program prints one "link ..." line per link, then "---", then the visible text. The
    // position must be checked first, because left(-1) would return the whole output.
    const qsizetype rule = out.indexOf(QStringLiteral("---\n"));
    ASSERT_GE(rule, 0);
    const QStringList links = out.left(rule).split('\n', Qt::SkipEmptyParts);
    // Without this check the loop below would also pass if no link at all were left.
    EXPECT_TRUE(links.contains("link " + xLink + "?t=725000")) << "a meeting link stays a link";
    for (const QString& link : links)
        EXPECT_TRUE(link.startsWith("link ") && MeetingLink::parse(link.mid(5)))
            << link.toStdString() << " in " << safe.toStdString();
    // What was a link is still there to read; markup is shown as it was written.
    const QString seen = out.mid(rule + 4);
    for (const char* text :
         {"https://evil.example/a", "http://evil.example", "ftp://evil.example/f", "www.evil.example/pfad",
          "mail@evil.example", "https://evil.example/l", "https://evil.example/t",
          "Roh <a href=\"https://evil.example\">hier</a> und <img", "<A HREF=https://evil.example>gross</A>",
          "<div><a href=\"https://evil.example\">Block"})
        EXPECT_TRUE(seen.contains(QLatin1String(text))) << text << " in " << seen.toStdString();
}
