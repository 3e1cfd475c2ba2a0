/*
 * Renders one meeting as German text for sharing: a mail draft with its mailto URL, a Slack
 * message and a Markdown page for Notion. The mail and Slack builders split the summary into
 * sections and can fall back to the whole summary or notes, while the Notion builder takes that
 * whole text directly. Builders collect lines in a list, where an empty string makes a blank line,
 * and join them at the end, with the footer last when it is enabled. The functions only return
 * values and send nothing.
 */
#include "Storage/Reports/MarkdownMirror.h"
#include "Storage/Reports/MeetingExport.h"
#include "Storage/Reports/MeetingExportText.h"
#include "Support/TextTrimming.h"

#include <QSet>
#include <algorithm>

namespace storage {

namespace {

using support::trimmedSpacesAndTabs;

// RFC 3986 unreserved characters stay, plus `keep`; every other UTF-8 byte is percent-encoded.
QByteArray percentEncoded(const QString& text, const char* keep = "") {
    return text.toUtf8().toPercentEncoding(QByteArray(keep));
}

// The summary or notes without links and mention marks, trimmed.
QString plainBody(const Meeting& meeting) {
    // Trimming comes last, so a body of nothing but white space ends up empty and the callers'
    // isEmpty() checks leave out its paragraph.
    return MeetingExport::withoutPeopleLinks(exporttext::summaryOrNotes(meeting)).trimmed();
}

// Adds a blank line, a heading and one bullet per item for each list that has items. Slack marks
// bold with single asterisks, so with `slack` an item "**Budget** steht" becomes "• *Budget*
// steht"; otherwise items go in unchanged.
void appendLists(QStringList& lines, const MeetingExport::Sections& s, bool slack) {
    // The pointers refer into `s`, which must outlive this list; the order here is the order in
    // the text.
    const QList<std::pair<QString, const QStringList*>> lists{
        {QStringLiteral("Entscheidungen"), &s.decisions},
        {QStringLiteral("Aufgaben"), &s.tasks},
        {QStringLiteral("Offene Fragen"), &s.openQuestions}};
    for (const auto& [heading, items] : lists) {
        if (items->isEmpty()) continue;
        lines << QString() << (slack ? QLatin1Char('*') + heading + QLatin1Char('*') : heading);
        for (const QString& item : *items) {
            QString text = item;
            if (slack) text.replace(QStringLiteral("**"), QStringLiteral("*"));
            lines << QStringLiteral("• ") + text;
        }
    }
}

// A line break or another control character would reach the mail client's header lines.
bool hasControlCharacter(const QString& address) {
    return std::any_of(address.cbegin(), address.cend(), [](QChar ch) {
        const QChar::Category category = ch.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph;
    });
}

} // namespace

// Participants come before invitees, so when both carry the same address, the participant's name
// and spelling win. The result keeps the address as entered apart from outer spaces and tabs;
// lower case serves only for comparing.
QList<MeetingExport::Addressee> MeetingExport::addressees(const MeetingDocument& document,
                                                          const QStringList& ownAddresses) {
    // Starts with the user's own addresses, so that one test below drops both these and repeats.
    // This also catches the user listed again as an invitee.
    QSet<QString> taken;
    for (const Contact& contact : document.participants)
        if (contact.isSelf && contact.email) taken.insert(trimmedSpacesAndTabs(*contact.email).toLower());
    for (const QString& address : ownAddresses)
        taken.insert(trimmedSpacesAndTabs(address).toLower());

    QList<std::pair<QString, std::optional<QString>>> candidates;
    for (const Contact& contact : document.participants)
        if (!contact.isSelf) candidates.append({contact.name, contact.email});
    for (const Invitee& invitee : document.invitees)
        candidates.append({invitee.name, invitee.email});

    QList<Addressee> result;
    for (const auto& [name, email] : candidates) {
        if (!email) continue;
        const QString address = trimmedSpacesAndTabs(*email);
        const QString key = address.toLower();
        // An empty address fails here too, as it has no "@". A refused candidate leaves no trace
        // in `taken`.
        if (!address.contains(QLatin1Char('@')) || hasControlCharacter(address) || taken.contains(key))
            continue;
        taken.insert(key);
        result.append({name, address});
    }
    return result;
}

QStringList MeetingExport::recipients(const MeetingDocument& document, const QStringList& ownAddresses) {
    QStringList result;
    for (const Addressee& addressee : addressees(document, ownAddresses))
        result << addressee.address;
    return result;
}

MeetingExport::MailDraft MeetingExport::mailDraft(const MeetingDocument& document, bool formal,
                                                  const std::optional<QString>& sender,
                                                  const QStringList& ownAddresses) {
    const Meeting& meeting = document.meeting;
    const QList<Addressee> people = addressees(document, ownAddresses);
    // Stays empty for a formal mail and for none or several addressees. Greeting and closing both
    // depend on it: for a single "Eva Muster" they read "Hallo Eva," and "sag", otherwise an
    // informal mail has "Hallo zusammen," and "sagt".
    QString firstName;
    if (!formal && people.size() == 1) {
        // Skipping empty parts keeps a leading or doubled space from yielding an empty first word.
        const QStringList words = people.first().name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty()) firstName = words.first();
    }
    QStringList lines;
    lines << (formal                ? QStringLiteral("Guten Tag,")
              : firstName.isEmpty() ? QStringLiteral("Hallo zusammen,")
                                    : QStringLiteral("Hallo ") + firstName + QLatin1Char(','));
    lines << QString();

    const Sections s = sections(meeting.summaryMarkdown.value_or(QString()));
    const QString intro =
        s.found() ? (formal ? QStringLiteral("anbei die wichtigsten Punkte aus unserem Termin vom ")
                            : QStringLiteral("hier die wichtigsten Punkte aus unserem Meeting vom "))
                  : (formal ? QStringLiteral("anbei meine Notizen aus unserem Termin vom ")
                            : QStringLiteral("hier meine Notizen aus unserem Meeting vom "));
    lines << intro + exporttext::date(meeting) + QLatin1Char('.');
    if (s.found()) {
        if (!s.brief.isEmpty()) lines << QString() << s.brief.join(QLatin1Char(' '));
        appendLists(lines, s, false);
    } else {
        const QString body = plainBody(meeting);
        if (!body.isEmpty()) lines << QString() << strip(body);
    }
    lines << QString();
    if (formal) {
        lines << QStringLiteral("Bei Fragen melden Sie sich gern.") << QString()
              << QStringLiteral("Freundliche Grüße");
    } else {
        lines << QStringLiteral("Wenn etwas fehlt oder nicht stimmt, ") +
                     (firstName.isEmpty() ? QStringLiteral("sagt") : QStringLiteral("sag")) +
                     QStringLiteral(" gern Bescheid.")
              << QString() << QStringLiteral("Viele Grüße");
    }
    if (sender) {
        const QString name = trimmedSpacesAndTabs(*sender);
        if (!name.isEmpty()) lines << name;
    }
    if (footerEnabled()) lines << QString() << footerPlain();

    // The recipients come from the same inputs as `people` above, so the greeting matches the
    // address list. The body keeps plain "\n" breaks; url() converts them.
    return MailDraft{
        .recipients = recipients(document, ownAddresses),
        .subject = QStringLiteral("Zusammenfassung: ") + exporttext::title(meeting) + QStringLiteral(" (") +
                   exporttext::date(meeting) + QLatin1Char(')'),
        .body = lines.join(QLatin1Char('\n')),
    };
}

std::optional<QUrl> MeetingExport::MailDraft::url() const {
    // Each address is encoded on its own, so that "?", "&", "," or "%" inside one can never
    // start the query or add a recipient; only the separating commas stay literal.
    QByteArrayList to;
    for (const QString& address : recipients)
        to << percentEncoded(address, "@");
    QString lineBroken = body;
    // Breaks are first reduced to "\n", then widened to the CRLF that mailto bodies use. "\r\n"
    // must go before the lone "\r", or it would count as two breaks: "a\r\nb\rc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc".
    lineBroken.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lineBroken.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Without recipients this starts "mailto:?subject=", a draft with no addressee.
    const QByteArray encoded = "mailto:" + to.join(',') + "?subject=" + percentEncoded(subject) +
                               "&body=" + percentEncoded(lineBroken);
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

QString MeetingExport::slack(const MeetingDocument& document) {
    const Meeting& meeting = document.meeting;
    QStringList lines{QLatin1Char('*') + exporttext::title(meeting) + QStringLiteral("* · ") +
                      exporttext::date(meeting)};
    const Sections s = sections(meeting.summaryMarkdown.value_or(QString()));
    if (!s.brief.isEmpty()) {
        lines << QString() << s.brief.join(QLatin1Char(' '));
        // Lists follow the brief when there is one and stand alone in the last branch; the whole
        // body is used only when the brief and all three lists are empty.
        appendLists(lines, s, true);
    } else if (s.decisions.isEmpty() && s.tasks.isEmpty() && s.openQuestions.isEmpty()) {
        QString body = plainBody(meeting);
        if (!body.isEmpty()) lines << QString() << body.replace(QStringLiteral("**"), QStringLiteral("*"));
    } else {
        appendLists(lines, s, true);
    }
    if (footerEnabled()) lines << QString() << footerPlain();
    return lines.join(QLatin1Char('\n'));
}

QString MeetingExport::notion(const MeetingDocument& document) {
    const Meeting& meeting = document.meeting;
    QStringList lines{QStringLiteral("# ") + exporttext::title(meeting), QString(),
                      LocaleDates::numericDateTime(meeting.startedAt)};
    QStringList names;
    for (const Contact& contact : document.participants)
        names << contact.name;
    // A snapshot taken before invitees are added: they are compared with participants only, by
    // exact name. Two invitees of the same name who match no participant therefore both appear.
    const QStringList participantNames = names;
    for (const Invitee& invitee : document.invitees)
        if (!participantNames.contains(invitee.name)) names << invitee.name;
    if (!names.isEmpty()) lines << QStringLiteral("Teilnehmende: ") + names.join(QStringLiteral(", "));
    // The body goes in whole, with its Markdown bold marks kept, unlike in the Slack text.
    const QString body = plainBody(meeting);
    if (!body.isEmpty()) lines << QString() << body;
    if (footerEnabled()) lines << QString() << QLatin1Char('*') + footerMarkdown() + QLatin1Char('*');
    return lines.join(QLatin1Char('\n'));
}

} // namespace storage
