/*
 * Turns a meeting payload into the JSON bytes of a Slack message. body() appends blocks in reading
 * order, from header and context line through brief, lists, notes and attachments to the footer.
 * Lists pass through slackList() into section(), which limits the length of the text. escaped()
 * has to run before link markup is added, or the link's own angle brackets would become entities.
 * Nothing is kept between calls; the result depends on the payload and on the current locale and
 * time zone.
 */
#include "SlackMessage.h"

#include "DeliveryText.h"
#include "Storage/Reports/MeetingExport.h"
#include "Support/SortedJson.h"

#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>

namespace delivery::SlackMessage {

namespace {

// The locale's short date with two-digit day and month and the full year.
QString fullShortDate(const QDate& date) {
    // Walks the locale's pattern in runs of the same letter, so "M/d/yy" becomes "MM/dd/yyyy".
    // Runs of three or more d or M stand for day and month names and are copied unchanged, as are
    // the separators.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (c == u'd' && run <= 2) out += QStringLiteral("dd");
        else if (c == u'M' && run <= 2) out += QStringLiteral("MM");
        else if (c == u'y') out += QStringLiteral("yyyy");
        else out += format.mid(i, run);
        i += run;
    }
    return QLocale().toString(date, out);
}

QJsonObject slackContext(const QString& text) {
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("context")},
                       {QStringLiteral("elements"),
                        QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("mrkdwn")},
                                               {QStringLiteral("text"), text}}}}};
}

// Items must arrive escaped and marked up. Title and items share one section, so its limit covers
// both and an overlong list loses its end; an empty list leaves no bare heading.
void slackList(QJsonArray& blocks, const char* title, const QStringList& items) {
    if (items.isEmpty()) return;
    QStringList lines;
    for (const QString& item : items) lines << QStringLiteral("• ") + item;
    blocks.append(section(u'*' + deliveryText(title) + QStringLiteral("*\n") + lines.join(u'\n')));
}

} // namespace

QString escaped(QString text) {
    // The ampersand goes first: done last, it would turn the "&lt;" made from "<" into "&amp;lt;".
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

QString dateLine(const MeetingPayload::Meeting& meeting) {
    const QDateTime start = meeting.startedAt.toLocalTime();
    QString line = fullShortDate(start.date()) + QStringLiteral(", ") +
                   QLocale().toString(start.time(), QLocale::ShortFormat);
    // The end adds only its time of day, not a second date; without an end the line stops after
    // the start time.
    if (meeting.endedAt)
        line += QChar(0x2013) + QLocale().toString(meeting.endedAt->toLocalTime().time(), QLocale::ShortFormat);
    return line;
}

QJsonObject section(const QString& text) {
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("section")},
                       {QStringLiteral("text"), QJsonObject{{QStringLiteral("type"), QStringLiteral("mrkdwn")},
                                                            {QStringLiteral("text"), cutGraphemes(text, 3000)}}}};
}

QByteArray body(const MeetingPayload& payload) {
    const auto& m = payload.meeting;
    QString title = m.title;
    // The suffix is added before the cut, so the limit of 150 holds for title and suffix together.
    if (payload.event == MeetingPayload::Event::test) title += QStringLiteral(" (Test)");
    title = cutGraphemes(title, 150);

    QJsonArray blocks;
    blocks.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("header")},
                              {QStringLiteral("text"), QJsonObject{{QStringLiteral("type"), QStringLiteral("plain_text")},
                                                                   {QStringLiteral("text"), title},
                                                                   {QStringLiteral("emoji"), false}}}});
    QString context = dateLine(m);
    if (!m.participants.isEmpty()) {
        QStringList names;
        for (const auto& p : m.participants) names << p.name;
        context += QStringLiteral(" · ") + names.join(QStringLiteral(", "));
    }
    // Names are joined raw and escaped once here; escaping them earlier as well would turn "&"
    // into "&amp;amp;".
    blocks.append(slackContext(escaped(context)));
    if (m.brief && !m.brief->isEmpty()) blocks.append(section(escaped(*m.brief)));

    QStringList decisions;
    for (const auto& d : m.decisions)
        decisions << escaped(d.text) + (d.by ? QStringLiteral(" _(") + escaped(*d.by) + QStringLiteral(")_") : QString());
    slackList(blocks, "Entscheidungen", decisions);

    QStringList tasks;
    for (const auto& t : m.tasks) {
        QString line;
        if (t.assignee) line += u'*' + escaped(*t.assignee) + QStringLiteral("* – ");
        line += escaped(t.text);
        if (t.due) line += QStringLiteral(" – ") + *t.due;
        // The strike-through goes on last so that it covers assignee and due date too: "~*Ana* –
        // Plan senden – Freitag~".
        if (t.done) line = u'~' + line + u'~';
        tasks << line;
    }
    slackList(blocks, "Aufgaben", tasks);

    QStringList questions;
    for (const QString& q : m.openQuestions) questions << escaped(q);
    slackList(blocks, "Offene Fragen", questions);

    // The summary stands in only when there is no brief, decision or task; open questions alone do
    // not hold it back.
    if (!m.brief && m.decisions.isEmpty() && m.tasks.isEmpty() && !m.summaryMarkdown.isEmpty()) {
        QString summary = m.summaryMarkdown;
        // Markdown's double asterisk becomes the single one Slack reads as bold: "**Ziel**" turns
        // into "*Ziel*".
        summary.replace(QStringLiteral("**"), QStringLiteral("*"));
        blocks.append(section(escaped(summary)));
    }
    if (m.notes) blocks.append(section(u'*' + deliveryText("Notizen") + QStringLiteral("*\n") + escaped(*m.notes)));
    if (m.attachments && !m.attachments->isEmpty()) {
        QStringList items;
        for (const auto& a : *m.attachments) {
            const QString label = a.name + QStringLiteral(" (") + MeetingPayload::sizeText(a.size) + u')';
            // Slack's link form is "<url|label>", so only the label is escaped and the brackets
            // stay raw. The problem text appears only for an attachment without a URL.
            if (a.url)
                items << u'<' + a.url->toString(QUrl::FullyEncoded) + u'|' + escaped(label) + u'>';
            else
                items << escaped(label) + (a.problem ? QStringLiteral(" – ") + escaped(*a.problem) : QString());
        }
        slackList(blocks, "Anhänge", items);
    }
    if (payload.footer) {
        QString footer = escaped(*payload.footer);
        // Runs after the escaping, because the inserted link needs its angle brackets intact.
        footer.replace(QStringLiteral("veskara_"),
                       u'<' + storage::MeetingExport::homepage() + QStringLiteral("|veskara_>"));
        blocks.append(slackContext(footer));
    }
    while (blocks.size() > 50) blocks.removeLast();
    // With blocks present, Slack uses "text" as the fallback, for example in notifications, so the
    // cut title is repeated there.
    const QJsonObject message{{QStringLiteral("blocks"), blocks},
                              {QStringLiteral("text"), title},
                              {QStringLiteral("unfurl_links"), false}};
    return support::SortedJson::compact(message);
}

} // namespace delivery::SlackMessage
