/*
 * Turns a meeting payload into the JSON bytes of a Teams message that carries one Adaptive Card.
 * body() collects text blocks in reading order, then wraps them in the card and the card in a
 * message attachment. The date line comes from SlackMessage, while the markup here is Markdown and
 * needs none of Slack's entities. Long texts are cut in teamsListBody() and teamsParagraph(), not
 * in textBlock(), so a caller that uses textBlock() directly gets its text in full length.
 */
#include "TeamsMessage.h"

#include "DeliveryText.h"
#include "SlackMessage.h"
#include "Storage/Reports/MeetingExport.h"
#include "Support/SortedJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace delivery::TeamsMessage {

namespace {

// Turns "\r\n" into "\n", so "a\r\nb" becomes "a\nb". A lone carriage return vanishes without
// leaving a line break. The text is taken by value, so the payload stays unchanged.
QString withoutCR(QString text) {
    text.remove(QChar(u'\r'));
    return text;
}

QJsonObject textBlock(const QString& text, std::initializer_list<std::pair<QString, QJsonValue>> members) {
    QJsonObject block{{QStringLiteral("type"), QStringLiteral("TextBlock")}, {QStringLiteral("text"), text}};
    // insert() replaces an existing key, so a member named "type" or "text" would override the
    // value set above.
    for (const auto& [key, value] : members) block.insert(key, value);
    return block;
}

QJsonObject teamsHeading(const QString& text) {
    return textBlock(text, {{QStringLiteral("weight"), QStringLiteral("Bolder")},
                            {QStringLiteral("spacing"), QStringLiteral("Medium")},
                            {QStringLiteral("wrap"), true}});
}

// The small spacing keeps the text close to the heading block above it. The cut at 4000 counts the
// joined list, not each item.
QJsonObject teamsListBody(const QString& text) {
    return textBlock(cutGraphemes(text, 4000),
                     {{QStringLiteral("spacing"), QStringLiteral("Small")}, {QStringLiteral("wrap"), true}});
}

QJsonObject teamsParagraph(const QString& text) {
    return textBlock(cutGraphemes(text, 4000), {{QStringLiteral("wrap"), true}});
}

// Heading and list are two blocks, because weight applies to a whole text block. The heading
// therefore does not count towards the list's limit. Items "A" and "B" become "- A\n- B" under it,
// and an empty list adds neither block.
void teamsList(QJsonArray& blocks, const char* title, const QStringList& items) {
    if (items.isEmpty()) return;
    QStringList lines;
    for (const QString& item : items) lines << QStringLiteral("- ") + item;
    blocks.append(teamsHeading(deliveryText(title)));
    blocks.append(teamsListBody(lines.join(u'\n')));
}

} // namespace

QByteArray body(const MeetingPayload& payload) {
    const auto& m = payload.meeting;
    QString title = m.title;
    if (payload.event == MeetingPayload::Event::test) title += QStringLiteral(" (Test)");

    QJsonArray blocks;
    blocks.append(textBlock(withoutCR(title), {{QStringLiteral("size"), QStringLiteral("Large")},
                                               {QStringLiteral("weight"), QStringLiteral("Bolder")},
                                               {QStringLiteral("wrap"), true}}));
    // Shares Slack's date line, which is returned without Slack escaping and so can be used here
    // as it is.
    QString context = SlackMessage::dateLine(m);
    if (!m.participants.isEmpty()) {
        QStringList names;
        for (const auto& p : m.participants) names << p.name;
        context += QStringLiteral(" · ") + names.join(QStringLiteral(", "));
    }
    blocks.append(textBlock(withoutCR(context), {{QStringLiteral("isSubtle"), true},
                                                 {QStringLiteral("spacing"), QStringLiteral("None")},
                                                 {QStringLiteral("wrap"), true}}));
    if (m.brief && !m.brief->isEmpty()) blocks.append(teamsParagraph(withoutCR(*m.brief)));

    // A decision with a name reads "Budget steht (Ana)"; without one the text stands alone.
    QStringList decisions;
    for (const auto& d : m.decisions)
        decisions << withoutCR(d.text) + (d.by ? QStringLiteral(" (") + withoutCR(*d.by) + u')' : QString());
    teamsList(blocks, "Entscheidungen", decisions);

    QStringList tasks;
    for (const auto& t : m.tasks) {
        QString line;
        // Markdown needs two asterisks for bold, where Slack takes one. A finished task with all
        // its parts reads "**Ana** – Plan senden – Freitag ✓".
        if (t.assignee) line += QStringLiteral("**") + withoutCR(*t.assignee) + QStringLiteral("** – ");
        line += withoutCR(t.text);
        if (t.due) line += QStringLiteral(" – ") + *t.due;
        if (t.done) line += QStringLiteral(" ✓");
        tasks << line;
    }
    teamsList(blocks, "Aufgaben", tasks);

    QStringList questions;
    for (const QString& q : m.openQuestions) questions << withoutCR(q);
    teamsList(blocks, "Offene Fragen", questions);

    // Follows the same rule as the Slack message, so both channels fall back to the summary for
    // the same meetings. Its "**" stays as it is, since a text block reads Markdown bold.
    if (!m.brief && m.decisions.isEmpty() && m.tasks.isEmpty() && !m.summaryMarkdown.isEmpty())
        blocks.append(teamsParagraph(m.summaryMarkdown));
    if (m.notes) {
        blocks.append(teamsHeading(deliveryText("Notizen")));
        // Notes use the list body rather than teamsParagraph() to get the same small gap below
        // their heading as the lists.
        blocks.append(teamsListBody(withoutCR(*m.notes)));
    }
    if (m.attachments && !m.attachments->isEmpty()) {
        QStringList items;
        for (const auto& a : *m.attachments)
            items << MeetingPayload::attachmentLine(a, [](const QString& label, const QUrl& url) {
                // The callback supplies only the Markdown link, "[label](url)"; the rest of the
                // line is up to attachmentLine(). Full encoding turns a space in the URL into
                // "%20", as a raw one would break the link.
                return u'[' + label + QStringLiteral("](") + url.toString(QUrl::FullyEncoded) + u')';
            });
        teamsList(blocks, "Anhänge", items);
    }
    if (payload.footer) {
        QString footer = *payload.footer;
        // Each occurrence of the name becomes a Markdown link to the homepage; a footer without it
        // passes through unchanged.
        footer.replace(QStringLiteral("veskara_"),
                       QStringLiteral("[veskara_](") + storage::MeetingExport::homepage() + u')');
        blocks.append(textBlock(footer, {{QStringLiteral("isSubtle"), true},
                                         {QStringLiteral("size"), QStringLiteral("Small")},
                                         {QStringLiteral("spacing"), QStringLiteral("Medium")}}));
    }
    // "msteams" is a Teams extension of the card format; width "Full" lets the card use the whole
    // message width.
    const QJsonObject card{{QStringLiteral("$schema"), QLatin1String(cardSchema)},
                           {QStringLiteral("type"), QStringLiteral("AdaptiveCard")},
                           {QStringLiteral("version"), QStringLiteral("1.4")},
                           {QStringLiteral("body"), blocks},
                           {QStringLiteral("msteams"), QJsonObject{{QStringLiteral("width"), QStringLiteral("Full")}}}};
    // Teams recognises the card by its content type. The card travels inline under "content", so
    // "contentUrl" is null.
    const QJsonObject message{
        {QStringLiteral("type"), QStringLiteral("message")},
        {QStringLiteral("attachments"),
         QJsonArray{QJsonObject{{QStringLiteral("contentType"), QStringLiteral("application/vnd.microsoft.card.adaptive")},
                                {QStringLiteral("contentUrl"), QJsonValue::Null},
                                {QStringLiteral("content"), card}}}}};
    return support::SortedJson::compact(message);
}

} // namespace delivery::TeamsMessage
