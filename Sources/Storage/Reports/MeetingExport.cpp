/*
 * Builds the Markdown export, the e-mail in plain and HTML form and the share footer, and splits a
 * summary into its known sections. The e-mail and the section parser both remove people links and
 * mention marks first and then go through the text line by line. The e-mail fills its two forms in
 * the same pass, so they keep the same order of content. The footer is added last, and just when
 * the stored switch allows it.
 */
#include "Storage/Reports/MeetingExport.h"

#include "Storage/Reports/MarkdownMirror.h"
#include "Storage/Reports/MeetingExportText.h"
#include "Support/Graphemes.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QSettings>

namespace storage {

namespace {

using support::trimmedSpacesAndTabs;

// The ampersand must come first: done last, it would turn the "&lt;" made from "<" into
// "&amp;lt;".
QString escaped(QString text) {
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

// Pairs of "**" become bold; an unpaired one disappears.
QString inlineHTML(const QString& text) {
    // Splitting puts the text between two markers at odd indexes: "a **b** c" gives "a ", "b", "
    // c", and "b" becomes bold. In "a **b" the piece "b" is odd but also last, so its marker had
    // no partner and it stays plain. Escaping comes before the tags are added, or they would be
    // escaped too.
    const QStringList pieces = escaped(text).split(QStringLiteral("**"));
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        out += (i % 2 == 1 && i != pieces.size() - 1)
                   ? QStringLiteral("<b>") + pieces[i] + QStringLiteral("</b>")
                   : pieces[i];
    return out;
}

// Trims line breaks at both ends but keeps spaces and tabs there.
QString withoutLineBreaksAround(const QString& text) {
    auto isBreak = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    qsizetype start = 0, end = text.size();
    while (start < end && isBreak(text[start]))
        ++start;
    while (end > start && isBreak(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Reduces a heading to a form that can be compared: "## 1. **Kurzfassung**" becomes "kurzfassung".
// Lines without "#" pass as well, so a bold line such as "**2. Aufgaben**" gives "aufgaben".
// Digits, dots and spaces inside the title stay.
QString headingTitle(const QString& line) {
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == QLatin1Char('#'))
        ++hashes;
    const QString title = MeetingExport::strip(trimmedSpacesAndTabs(line.mid(hashes)));
    const QString digits = QStringLiteral("0123456789. ");
    qsizetype start = 0, end = title.size();
    while (start < end && digits.contains(title[start]))
        ++start;
    while (end > start && digits.contains(title[end - 1]))
        --end;
    return title.mid(start, end - start).toLower();
}

bool isAddressChar(QChar c) {
    return c.isLetterOrNumber() || QStringLiteral("._%+-'").contains(c);
}

} // namespace

bool MeetingExport::footerEnabled() {
    // A missing value matches neither type below and so leaves the footer on.
    const QVariant value = QSettings().value(footerKey);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // The INI format gives a stored Boolean back as its text.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("false")) return false;
    }
    return true;
}

const QString& MeetingExport::homepage() {
    static const QString address = QStringLiteral("https://veskara.app");
    return address;
}

QString MeetingExport::footerText() {
    return QCoreApplication::translate("storage", "Erstellt mit veskara_");
}

QString MeetingExport::footerPlain() {
    // Shows the bare host, without the scheme.
    return footerText() + QStringLiteral(" · ") + QUrl(homepage()).host();
}

QString MeetingExport::footerMarkdown() {
    // The link replaces the name inside the translated text, so a translation has to keep that
    // name unchanged or the footer has no link.
    return footerText().replace(QStringLiteral("veskara_"),
                                QStringLiteral("[veskara_](") + homepage() + QLatin1Char(')'));
}

QString MeetingExport::strip(QString text) {
    text.remove(QStringLiteral("**"));
    text.remove(QStringLiteral("__"));
    return text;
}

QString MeetingExport::withoutMentionMarks(QString text) {
    // After a removal the index stays, because the next character has moved into its place; this
    // also handles "@@".
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != QLatin1Char('@')) {
            ++i;
            continue;
        }
        const bool inAddress =
            i > 0 && isAddressChar(text[i - 1]) && i + 1 < text.size() && text[i + 1].isLetterOrNumber();
        if (inAddress)
            ++i;
        else
            text.remove(i, 1);
    }
    return text;
}

QString MeetingExport::withoutPeopleLinks(const QString& text) {
    return withoutMentionMarks(MarkdownMirror::withoutLinks(text));
}

QString MeetingExport::markdown(const MeetingDocument& document,
                                const std::optional<MeetingConsent>& consent) {
    QString m = MarkdownMirror::render(document);
    // Trimming the breaks before each addition gives exactly one blank line between the parts,
    // however the previous part ended.
    if (consent)
        m = withoutLineBreaksAround(m) + QStringLiteral("\n\n") + consent->markdown() + QLatin1Char('\n');
    if (footerEnabled())
        m = withoutLineBreaksAround(m) + QStringLiteral("\n\n---\n\n*") + footerMarkdown() +
            QStringLiteral("*\n");
    return m;
}

QString MeetingExport::suggestedFileName(const MeetingDocument& document) {
    // The limit is lowered by three to leave room for ".md".
    return MarkdownMirror::safe(exporttext::title(document.meeting), 255 - 3) + QStringLiteral(".md");
}

MeetingExport::Email MeetingExport::email(const MeetingDocument& document) {
    Email mail;
    mail.subject =
        exporttext::title(document.meeting) + QStringLiteral(" – ") + exporttext::date(document.meeting);
    const QString body = withoutPeopleLinks(exporttext::summaryOrNotes(document.meeting));

    QStringList blocks{QStringLiteral("<p><b>") + escaped(mail.subject) + QStringLiteral("</b></p>")};
    QStringList plain;
    bool listOpen = false;
    // Has to run before any block that is not a list item, and once after the loop, so that each
    // "<ul>" gets its end tag. With no list open it adds nothing.
    auto closeList = [&] {
        if (listOpen) blocks << QStringLiteral("</ul>");
        listOpen = false;
    };
    for (const QString& line : exporttext::lines(body)) {
        const QString t = trimmedSpacesAndTabs(line);
        // Blank lines and rules end a list but leave no trace in either form; blank lines in the
        // plain text come from headings and the frame around the body.
        if (t.isEmpty() || t == QLatin1String("---") || t == QLatin1String("***")) {
            closeList();
        } else if (t.startsWith(QLatin1Char('#'))) {
            qsizetype hashes = 0;
            while (hashes < t.size() && t[hashes] == QLatin1Char('#'))
                ++hashes;
            const QString h = strip(trimmedSpacesAndTabs(t.mid(hashes)));
            // The empty entry sets the heading off from the text above; for a heading at the very
            // start it is removed after the loop.
            plain << QString() << h;
            closeList();
            blocks << QStringLiteral("<p><b>") + escaped(h) + QStringLiteral("</b></p>");
        } else if (t.startsWith(QLatin1String("- ")) || t.startsWith(QLatin1String("* "))) {
            const QString item = t.mid(2);
            // The indent is counted on the untrimmed line, two spaces to a level. Four spaces give
            // depth 2: four spaces and a dash in the plain text, a 36px margin in the HTML. None
            // or one is the top level with a round bullet. Tabs are not counted.
            qsizetype n = 0;
            while (n < line.size() && line[n] == QLatin1Char(' '))
                ++n;
            const qsizetype depth = n / 2;
            plain << QStringLiteral("  ").repeated(depth) +
                         (n <= 1 ? QStringLiteral("• ") : QStringLiteral("– ")) + strip(item);
            // Nested items go into the same "<ul>" and differ by margin alone, so one flag is
            // enough to track the list.
            if (!listOpen) blocks << QStringLiteral("<ul>");
            listOpen = true;
            const QString style =
                n <= 1 ? QString() : QStringLiteral(" style=\"margin-left:%1px\"").arg(depth * 18);
            blocks << QStringLiteral("<li") + style + QLatin1Char('>') + inlineHTML(item) +
                          QStringLiteral("</li>");
        } else {
            plain << strip(t);
            closeList();
            blocks << QStringLiteral("<p>") + inlineHTML(t) + QStringLiteral("</p>");
        }
    }
    closeList();

    // The subject is followed by its own blank line, so leading ones here would double it.
    while (!plain.isEmpty() && plain.first().isEmpty())
        plain.removeFirst();
    QStringList text{mail.subject, QString()};
    text << plain;
    if (footerEnabled()) {
        text << QString() << footerPlain();
        // Escaped before the link is put in; the other way round the anchor tag would show as
        // text.
        QString footer = escaped(footerText());
        footer.replace(QStringLiteral("veskara_"),
                       QStringLiteral("<a href=\"") + homepage() + QStringLiteral("\">veskara_</a>"));
        blocks << QStringLiteral("<p style=\"color:#66635B;font-size:smaller\">") + footer +
                      QStringLiteral("</p>");
    }
    mail.plain = text.join(QLatin1Char('\n'));
    mail.html = blocks.join(QLatin1Char('\n'));
    return mail;
}

MeetingExport::Sections MeetingExport::sections(const QString& markdown) {
    Sections result;
    // Points to the list that takes the following lines. It is null before the first known heading
    // and after an unknown one, and lines are dropped then.
    QStringList* open = nullptr;
    for (const QString& raw : exporttext::lines(withoutPeopleLinks(markdown))) {
        const QString line = trimmedSpacesAndTabs(raw);
        // Counted in user-perceived characters, as people read the line.
        const bool bold = line.startsWith(QStringLiteral("**")) && line.endsWith(QStringLiteral("**")) &&
                          support::graphemeBoundaries(line).size() - 1 < 60;
        if (line.startsWith(QLatin1Char('#')) || bold) {
            const QString title = headingTitle(line);
            // Comparing the beginning lets longer titles match too: "Entscheidungen" and
            // "Entscheidung" both open the decisions.
            if (title.startsWith(QStringLiteral("kurzfassung")))
                open = &result.brief;
            else if (title.startsWith(QStringLiteral("entscheidung")))
                open = &result.decisions;
            else if (title.startsWith(QStringLiteral("offene fragen")))
                open = &result.openQuestions;
            else if (title.startsWith(QStringLiteral("aufgaben")))
                open = &result.tasks;
            else
                open = nullptr;
            continue;
        }
        if (!open || line.isEmpty() || line == QStringLiteral("---") || line == QStringLiteral("***"))
            continue;
        // Each line left becomes an item of its own, with or without a bullet, and nesting is lost
        // through the trimming.
        QString item = line;
        if (item.startsWith(QStringLiteral("- ")) || item.startsWith(QStringLiteral("* ")))
            item = item.mid(2);
        item = trimmedSpacesAndTabs(strip(item));
        // Checked after bullet and markers are gone, so "- **Keine.**" is skipped as well. A
        // section with just this line stays empty and does not count for `found()`.
        if (item == QStringLiteral("Keine.")) continue;
        open->append(item);
    }
    return result;
}

} // namespace storage
