#include "Storage/Reports/MeetingExport.h"

#include "ExportFixtures.h"
#include "Storage/Reports/LocaleDates.h"
#include "Storage/Reports/MarkdownMirror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using storage::MeetingDocument;
using storage::MeetingExport;

namespace {

// The HTML fragment as Python's html.parser reads it: one line per top-level element,
// "tag attr=value(children)", text as JSON strings; fails on unbalanced tags.
const char* const htmlScript = R"(
import sys, json
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = []; self.stack = [self.root]; self.open = []
    def handle_starttag(self, tag, attrs):
        node = {'tag': tag, 'attrs': attrs, 'children': []}
        self.stack[-1].append(node); self.stack.append(node['children']); self.open.append(tag)
    def handle_endtag(self, tag):
        assert self.open and self.open[-1] == tag, (tag, self.open)
        self.open.pop(); self.stack.pop()
    def handle_data(self, data):
        if data != '\n': self.stack[-1].append(data)
p = P(); p.feed(sys.stdin.read()); p.close()
assert not p.open, p.open
def show(n):
    if isinstance(n, str): return json.dumps(n, ensure_ascii=False)
    attrs = ''.join(' %s=%s' % (k, v) for k, v in n['attrs'])
    return n['tag'] + attrs + '(' + ' '.join(show(c) for c in n['children']) + ')'
print('\n'.join(show(n) for n in p.root))
)";

QStringList html(const QString& fragment) {
    return QString::fromUtf8(fixtures::python(htmlScript, fragment.toUtf8()))
        .trimmed()
        .split(QLatin1Char('\n'));
}

// The mailto URL as Python's urllib reads it back.
const char* const mailtoScript = R"(
import sys, json, urllib.parse as u
p = u.urlsplit(sys.stdin.read())
q = u.parse_qs(p.query, keep_blank_values=True)
to = [u.unquote(a) for a in p.path.split(',')] if p.path else []
print(json.dumps({'scheme': p.scheme, 'to': to, 'keys': sorted(q), 'subject': q.get('subject'), 'body': q.get('body')}))
)";

QJsonObject mailto(const QUrl& url) {
    return QJsonDocument::fromJson(fixtures::python(mailtoScript, url.toEncoded())).object();
}

class MeetingExportTest : public fixtures::ExportTest {
protected:
    MeetingDocument withSummary(const char* summary) {
        MeetingDocument d = fixtures::sampleDocument();
        d.meeting.summaryMarkdown = QString::fromUtf8(summary);
        return d;
    }
};

} // namespace

TEST_F(MeetingExportTest, MarkdownExportIsTheMirrorPlusConsentAndFooter) {
    const MeetingDocument d = fixtures::sampleDocument();
    EXPECT_EQ(MeetingExport::markdown(d, std::nullopt), storage::MarkdownMirror::render(d));

    setFooter(true);
    const storage::MeetingConsent consent{.meetingId = d.meeting.id,
                                          .notedAt = fixtures::at(2025, 3, 14, 8, 6),
                                          .channel = storage::MeetingConsent::Channel::spoken,
                                          .text = QStringLiteral("Wir zeichnen auf."),
                                          .agreedAt = fixtures::at(2025, 3, 14, 8, 7)};
    const QString text = MeetingExport::markdown(d, consent);
    const QString tail = QString::fromUtf8("- **01:02:03 Ben:** Gut.\n\n"
                                           "## Einwilligung\n\n"
                                           "- Informiert: 14.03.2025, 09:06 Uhr (vorgelesen)\n"
                                           "- Alle einverstanden: 14.03.2025, 09:07 Uhr\n"
                                           "- Text: „Wir zeichnen auf.“\n\n"
                                           "---\n\n"
                                           "*Erstellt mit [veskara_](https://veskara.app)*\n");
    EXPECT_TRUE(text.endsWith(tail)) << text.right(300).toStdString();

    // cmark sees a rule and an emphasised line whose brand word links to the homepage.
    const QString xml = QString::fromUtf8(
        testsupport::run(QStringLiteral("cmark"), {QStringLiteral("-t"), QStringLiteral("xml")},
                         text.mid(text.indexOf(QStringLiteral("## Einwilligung"))).toUtf8())
            .out);
    EXPECT_TRUE(xml.contains(QStringLiteral("<thematic_break />"))) << xml.toStdString();
    EXPECT_TRUE(xml.simplified().contains(QStringLiteral(
        "<paragraph> <emph> <text xml:space=\"preserve\">Erstellt mit </text> <link "
        "destination=\"https://veskara.app\"> <text xml:space=\"preserve\">veskara_</text> </link> "
        "</emph> </paragraph> </document>")))
        << xml.toStdString();
}

TEST_F(MeetingExportTest, ConsentBlockHasTheAgreementLineOnlyOnceAgreed) {
    storage::MeetingConsent consent{.meetingId = fixtures::id(7),
                                    .notedAt = fixtures::at(2025, 3, 14, 8, 6),
                                    .channel = storage::MeetingConsent::Channel::chat,
                                    .text = QStringLiteral("Hinweis\nzweite Zeile")};
    EXPECT_EQ(consent.markdown(), QString::fromUtf8("## Einwilligung\n\n- Informiert: 14.03.2025, 09:06 Uhr "
                                                    "(im Meeting-Chat)\n- Text: „Hinweis\nzweite Zeile“"));
}

TEST_F(MeetingExportTest, SuggestsTheSafeTitleAsFileName) {
    MeetingDocument d = fixtures::sampleDocument();
    d.meeting.title = QStringLiteral(" Plan/Ist ");
    EXPECT_EQ(MeetingExport::suggestedFileName(d), QStringLiteral("Plan-Ist.md"));
    d.meeting.title = QString();
    EXPECT_EQ(MeetingExport::suggestedFileName(d), QStringLiteral("Meeting.md"));
}

TEST_F(MeetingExportTest, EmailFormHasPlainTextAndAnHtmlFragment) {
    const MeetingDocument d = withSummary("# Ergebnis\n"
                                          "Wir **planen** A < B & C mit @Ben, Mail an anna@firma.de\n"
                                          "- eins\n"
                                          "  - zwei\n"
                                          "    - drei\n"
                                          "Absatz __x__\n"
                                          "***\n"
                                          "* allein **offen\n");
    const MeetingExport::Email mail = MeetingExport::email(d);
    EXPECT_EQ(mail.subject, QString::fromUtf8("Planung Q1 – 14.03.2025"));
    EXPECT_EQ(mail.plain, QString::fromUtf8("Planung Q1 – 14.03.2025\n\n"
                                            "Ergebnis\n"
                                            "Wir planen A < B & C mit Ben, Mail an anna@firma.de\n"
                                            "• eins\n"
                                            "  – zwei\n"
                                            "    – drei\n"
                                            "Absatz x\n"
                                            "• allein offen"));
    EXPECT_TRUE(mail.html.contains(QStringLiteral("A &lt; B &amp; C")));
    EXPECT_EQ(
        html(mail.html),
        QStringList({QString::fromUtf8(R"(p(b("Planung Q1 – 14.03.2025")))"), R"(p(b("Ergebnis")))",
                     R"(p("Wir " b("planen") " A < B & C mit Ben, Mail an anna@firma.de"))",
                     R"(ul(li("eins") li style=margin-left:18px("zwei") li style=margin-left:36px("drei")))",
                     R"(p("Absatz __x__"))", R"(ul(li("allein offen")))"}));

    setFooter(true);
    const MeetingExport::Email withFooter = MeetingExport::email(d);
    EXPECT_TRUE(withFooter.plain.endsWith(QString::fromUtf8("offen\n\nErstellt mit veskara_ · veskara.app")));
    EXPECT_EQ(
        html(withFooter.html).last(),
        QStringLiteral(
            R"(p style=color:#66635B;font-size:smaller("Erstellt mit " a href=https://veskara.app("veskara_")))"));
}

TEST_F(MeetingExportTest, EmailUsesAnEmptySummaryRatherThanTheNotes) {
    const MeetingExport::Email mail = MeetingExport::email(withSummary(""));
    EXPECT_EQ(mail.html, QString::fromUtf8("<p><b>Planung Q1 – 14.03.2025</b></p>"));
    MeetingDocument d = fixtures::sampleDocument();
    d.meeting.summaryMarkdown.reset();
    EXPECT_TRUE(MeetingExport::email(d).plain.endsWith(QStringLiteral("Siehe Plan und https://x.de")));
}

TEST(MeetingExportText, RemovesMentionMarksButNotTheAtOfAddresses) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"@Ben und (@Cleo), **@Dora**", "Ben und (Cleo), **Dora**"},
        {"anna@firma.de, a.b+c@x.org, o'neil@y.ie", "anna@firma.de, a.b+c@x.org, o'neil@y.ie"},
        {"<mailto:ben@firma.de> [@Anna](veskara://person/1)", "mailto:ben@firma.de Anna"},
        {"x@ y, @@z, am @", "x y, z, am "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeetingExport::withoutPeopleLinks(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    EXPECT_EQ(MeetingExport::strip(QStringLiteral("**a** __b__ *c* _d_")), QStringLiteral("a b *c* _d_"));
}

TEST(MeetingExportSections, FindsTheFourSectionsByTheirHeadings) {
    using S = MeetingExport::Sections;
    const struct {
        const char* summary;
        S expected;
    } cases[] = {
        {"", S{}},
        {"nur Text\n- ohne Überschrift", S{}},
        {"# Sonstiges\n- x", S{}},
        {"## Kurzfassung\nerste Zeile\nzweite Zeile", S{.brief = {"erste Zeile", "zweite Zeile"}}},
        {"### Entscheidungen\n- Keine.\n- **Keine.**", S{}},
        {"**Entscheidungen:**\n- A\n**Eine fett gesetzte Zeile mit sechzig Zeichen oder noch mehr!!**",
         S{.decisions = {"A", "Eine fett gesetzte Zeile mit sechzig Zeichen oder noch mehr!!"}}},
        {"**Offene Fragen / Blocker**\n1. Wann?\n**Fett**\nweg", S{.openQuestions = {"1. Wann?"}}},
        {"## 2. Aufgaben\n- **Angebot** an anna@firma.de für @Ben\n---\n",
         S{.tasks = {"Angebot an anna@firma.de für Ben"}}},
        // 34 characters (64 UTF-16 units): short enough to count as a heading, so it closes.
        {"## Aufgaben\n- a\n**😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀**\n- b", S{.tasks = {"a"}}},
    };
    for (const auto& c : cases) {
        const S found = MeetingExport::sections(QString::fromUtf8(c.summary));
        EXPECT_EQ(found, c.expected) << c.summary;
        EXPECT_EQ(found.found(), c.expected != S{}) << c.summary;
    }
}

TEST_F(MeetingExportTest, AddresseesLeaveOutTheUserAndRepeatedAddresses) {
    MeetingDocument d = fixtures::sampleDocument();
    d.participants = {fixtures::person(1, "Ich", QStringLiteral(" ME@x.de\t"), true),
                      fixtures::person(2, "Anna Berg", QStringLiteral(" Anna@Firma.de ")),
                      fixtures::person(3, "Ohne Mail")};
    d.invitees = {storage::Invitee{.name = QStringLiteral("Ich"), .email = QStringLiteral("me@x.de")},
                  storage::Invitee{.name = QStringLiteral("Anna"), .email = QStringLiteral("anna@firma.de")},
                  storage::Invitee{.name = QStringLiteral("Cleo"), .email = QStringLiteral("Cleo@x.de")},
                  storage::Invitee{.name = QStringLiteral("Cleo 2"), .email = QStringLiteral("cleo@X.de")},
                  storage::Invitee{.name = QStringLiteral("Kein"), .email = QStringLiteral("kein-at")}};
    EXPECT_EQ(MeetingExport::addressees(d),
              QList<MeetingExport::Addressee>({{QStringLiteral("Anna Berg"), QStringLiteral("Anna@Firma.de")},
                                               {QStringLiteral("Cleo"), QStringLiteral("Cleo@x.de")}}));
    EXPECT_EQ(MeetingExport::recipients(d), QStringList({"Anna@Firma.de", "Cleo@x.de"}));
}

TEST_F(MeetingExportTest, TheUserWhoIsOnlyAnInviteeIsNoRecipientWhenTheOwnAddressIsGiven) {
    MeetingDocument d = fixtures::sampleDocument();
    d.participants = {fixtures::person(2, "Anna Berg", QStringLiteral("anna@firma.de"))};
    d.invitees = {storage::Invitee{.name = QStringLiteral("Max"), .email = QStringLiteral("Max@X.de")},
                  storage::Invitee{.name = QStringLiteral("Cleo"), .email = QStringLiteral("cleo@x.de")}};
    const QStringList own{QStringLiteral(" max@x.de\t")};
    EXPECT_EQ(MeetingExport::recipients(d, own), QStringList({"anna@firma.de", "cleo@x.de"}));
    const MeetingExport::MailDraft draft = MeetingExport::mailDraft(d, false, std::nullopt, own);
    EXPECT_EQ(draft.recipients, QStringList({"anna@firma.de", "cleo@x.de"}));
    EXPECT_TRUE(draft.body.startsWith(QStringLiteral("Hallo zusammen,")));
    // Without it, the invitee entry is all that is known of the user.
    EXPECT_EQ(MeetingExport::recipients(d), QStringList({"anna@firma.de", "Max@X.de", "cleo@x.de"}));
}

TEST_F(MeetingExportTest, InformalDraftWithSectionsGreetsTheOnePersonByFirstName) {
    MeetingDocument d = withSummary("## Kurzfassung\nWir planen.\nMit Budget.\n## Offene Fragen\n- Wann?\n"
                                    "## Entscheidungen\n- A\n## Aufgaben\n- B\n- C\n");
    d.participants = {fixtures::person(2, " Anna  Berg", QStringLiteral("anna@firma.de"))};
    const MeetingExport::MailDraft draft =
        MeetingExport::mailDraft(d, false, QStringLiteral("  Max Muster \t"));
    EXPECT_EQ(draft.recipients, QStringList({"anna@firma.de"}));
    EXPECT_EQ(draft.subject, QStringLiteral("Zusammenfassung: Planung Q1 (14.03.2025)"));
    EXPECT_EQ(draft.body,
              QString::fromUtf8("Hallo Anna,\n\n"
                                "hier die wichtigsten Punkte aus unserem Meeting vom 14.03.2025.\n\n"
                                "Wir planen. Mit Budget.\n\n"
                                "Entscheidungen\n• A\n\n"
                                "Aufgaben\n• B\n• C\n\n"
                                "Offene Fragen\n• Wann?\n\n"
                                "Wenn etwas fehlt oder nicht stimmt, sag gern Bescheid.\n\n"
                                "Viele Grüße\nMax Muster"));
}

TEST_F(MeetingExportTest, DraftsWithoutSectionsUseTheNotesAndTheRegister) {
    MeetingDocument d = fixtures::sampleDocument();
    d.meeting.summaryMarkdown.reset();
    d.meeting.notes = QStringLiteral("**Wichtig:** mit @Ben an ben@firma.de\n");
    d.participants.clear();
    const MeetingExport::MailDraft formal = MeetingExport::mailDraft(d, true, QStringLiteral("   "));
    EXPECT_EQ(formal.body, QString::fromUtf8("Guten Tag,\n\n"
                                             "anbei meine Notizen aus unserem Termin vom 14.03.2025.\n\n"
                                             "Wichtig: mit Ben an ben@firma.de\n\n"
                                             "Bei Fragen melden Sie sich gern.\n\n"
                                             "Freundliche Grüße"));
    setFooter(true);
    const QString informal = MeetingExport::mailDraft(d, false, std::nullopt).body;
    EXPECT_TRUE(
        informal.startsWith(QStringLiteral("Hallo zusammen,\n\nhier meine Notizen aus unserem Meeting")));
    EXPECT_TRUE(informal.endsWith(QString::fromUtf8("sagt gern Bescheid.\n\nViele Grüße\n\n"
                                                    "Erstellt mit veskara_ · veskara.app")));
}

TEST_F(MeetingExportTest, MailtoUrlCarriesRecipientsSubjectAndBodyIntact) {
    const MeetingExport::MailDraft draft{
        .recipients = {QStringLiteral("anna@firma.de"), QStringLiteral("x@y.de?cc=evil@z.de&body=hi,z@q.de"),
                       QString::fromUtf8("jürgen+a%b@müller.de")},
        .subject = QString::fromUtf8("Zusammenfassung: A&B = 100% (14.03.2025) #1"),
        .body = QString::fromUtf8("Hallo,\n\nZeile mit ? & = + und „Umlauten“ äö\nEnde"),
    };
    const std::optional<QUrl> url = draft.url();
    ASSERT_TRUE(url);
    const QJsonObject parsed = mailto(*url);
    EXPECT_EQ(parsed[QStringLiteral("scheme")].toString(), QStringLiteral("mailto"));
    EXPECT_EQ(parsed[QStringLiteral("to")].toArray(),
              QJsonArray({"anna@firma.de", "x@y.de?cc=evil@z.de&body=hi,z@q.de",
                          QString::fromUtf8("jürgen+a%b@müller.de")}));
    EXPECT_EQ(parsed[QStringLiteral("keys")].toArray(), QJsonArray({"body", "subject"}));
    EXPECT_EQ(parsed[QStringLiteral("subject")].toArray(), QJsonArray({draft.subject}));
    // RFC 6068: line breaks in the body travel as CR LF.
    EXPECT_EQ(parsed[QStringLiteral("body")].toArray(),
              QJsonArray({QString(draft.body).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))}));

    const MeetingExport::MailDraft nobody{.subject = QStringLiteral("S"), .body = QStringLiteral("B")};
    EXPECT_EQ(nobody.url()->toEncoded(), QByteArray("mailto:?subject=S&body=B"));
}

TEST_F(MeetingExportTest, SlackTextUsesSectionsOrTheNotes) {
    const MeetingDocument tasksOnly = withSummary("## Aufgaben\n- **Angebot** schicken\n");
    EXPECT_EQ(MeetingExport::slack(tasksOnly),
              QString::fromUtf8("*Planung Q1* · 14.03.2025\n\n*Aufgaben*\n• Angebot schicken"));

    const MeetingDocument brief = withSummary("# Kurzfassung\nKurz.\n# Entscheidungen\n- A\n");
    EXPECT_EQ(MeetingExport::slack(brief),
              QString::fromUtf8("*Planung Q1* · 14.03.2025\n\nKurz.\n\n*Entscheidungen*\n• A"));

    MeetingDocument notes = fixtures::sampleDocument();
    notes.meeting.summaryMarkdown.reset();
    notes.meeting.notes = QStringLiteral("  **Wichtig** für @Ben  \n");
    setFooter(true);
    EXPECT_EQ(MeetingExport::slack(notes),
              QString::fromUtf8("*Planung Q1* · 14.03.2025\n\n*Wichtig* für Ben\n\n"
                                "Erstellt mit veskara_ · veskara.app"));
}

TEST_F(MeetingExportTest, NotionTextNamesEachPersonOnce) {
    MeetingDocument d = withSummary("## Kurzfassung\n- **Budget** mit [Anna](veskara://person/2)\n");
    d.invitees = {
        storage::Invitee{.name = QStringLiteral("Ben")}, storage::Invitee{.name = QStringLiteral("ben")},
        storage::Invitee{.name = QStringLiteral("Cleo")}, storage::Invitee{.name = QStringLiteral("Cleo")}};
    EXPECT_EQ(MeetingExport::notion(d), QString::fromUtf8("# Planung Q1\n\n14.03.2025, 09:05\n"
                                                          "Teilnehmende: Anna Berg, Ben, ben, Cleo, Cleo\n\n"
                                                          "## Kurzfassung\n- **Budget** mit Anna"));
    setFooter(true);
    EXPECT_TRUE(MeetingExport::notion(d).endsWith(
        QStringLiteral("\n\n*Erstellt mit [veskara_](https://veskara.app)*")));
}

TEST_F(MeetingExportTest, ShareDatesFollowALocalTimeGivenAsRule) {
    // A TZ rule rather than a zone name: the share texts must show the same local time as libc.
    const char* rule = "CET-1CEST,M3.5.0,M10.5.0/3";
    qputenv("TZ", rule);
    ::tzset();
    const QDateTime when = fixtures::at(2025, 7, 14, 8, 5);
    const QByteArray expected =
        testsupport::run(QStringLiteral("env"),
                         {QStringLiteral("TZ=") + QString::fromLatin1(rule), testsupport::python(),
                          QStringLiteral("-c"),
                          QStringLiteral("import time; print(time.strftime('%d.%m.%Y, %H:%M', "
                                         "time.localtime(%1)), end='')")
                              .arg(when.toSecsSinceEpoch())})
            .out;
    ASSERT_EQ(expected, QByteArray("14.07.2025, 10:05"));
    EXPECT_EQ(storage::LocaleDates::numericDateTime(when).toUtf8(), expected);
    EXPECT_EQ(storage::LocaleDates::numericDate(when), QStringLiteral("14.07.2025"));
    EXPECT_TRUE(
        MeetingExport::notion(fixtures::sampleDocument()).contains(QStringLiteral("\n14.03.2025, 09:05\n")));
}

TEST_F(MeetingExportTest, EachDateIsWrittenInItsOwnLocaleZoneAndFields) {
    // One after another on one thread, so that a formatter kept for one of them and taken for the
    // next would show: the zone changes with summer time, the locale and the fields between rows.
    const QDateTime winter = fixtures::at(2025, 3, 14, 8, 5);
    const QDateTime summer = fixtures::at(2025, 7, 14, 8, 5);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const struct {
        QDateTime date;
        const char* skeleton;
        QLocale locale;
        const char* expected;
    } cases[] = {
        {winter, "ddMMyjm", german, "14.03.2025, 09:05"},
        {summer, "ddMMyjm", german, "14.07.2025, 10:05"},
        {winter, "ddMMyjm", german, "14.03.2025, 09:05"},
        {summer, "ddMMy", american, "07/14/2025"},
        {summer, "ddMMy", german, "14.07.2025"},
        {summer, "HHmm", german, "10:05"},
        {winter, "HHmm", german, "09:05"},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases)
            EXPECT_EQ(storage::LocaleDates::withSkeleton(c.date, QString::fromLatin1(c.skeleton), c.locale).toUtf8(),
                      QByteArray(c.expected))
                << c.skeleton << " " << qPrintable(c.locale.name()) << " " << qPrintable(c.date.toString(Qt::ISODate));
}
