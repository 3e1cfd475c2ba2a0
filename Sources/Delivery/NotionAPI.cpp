/*
 * Finds the place in Notion that a link stands for and builds the request that creates a meeting
 * page there. destination takes the id out of the link and asks for a database; depending on the
 * answer, resolveDatabase or resolvePage makes a second request and replies with a
 * NotionDestination. createPage later needs that result, because the parent and the name of the
 * title property depend on its kind. Lookups answer through callbacks, which hold copies of what
 * they still need. Errors travel as DeliveryError values, and message turns them into text for the
 * user.
 */
#include "NotionAPI.h"

#include "DeliveryText.h"
#include "SlackMessage.h"
#include "Storage/Reports/MeetingExport.h"
#include "Support/PeerText.h"
#include "Support/SortedJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace delivery {

namespace {

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// An empty text passes as well; the caller compares the length first.
bool allHex(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), isHexDigit);
}

// A JSON reader error or a value that is not an object.
std::optional<QJsonObject> notionObject(const QByteArray& body, std::optional<DeliveryError>& error) {
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    // Whenever this returns nullopt, error has been set, and callers rely on that when they
    // dereference it. Broken JSON gives the general unreadable error; valid JSON that is no
    // object, such as a list, gives the Notion one.
    if (parse.error != QJsonParseError::NoError) {
        error = DeliveryError::unreadableError(QStringLiteral("notion: answer is no JSON"));
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = NotionAPI::failure(NotionAPI::Failure::unreadable);
        return std::nullopt;
    }
    return document.object();
}

// All or nothing: one entry that is not an object makes the result empty. The callers then find no
// title property and go on with their default names instead of failing.
QJsonObject notionProperties(const QJsonObject& object) {
    const QJsonValue value = object.value(QStringLiteral("properties"));
    if (!value.isObject()) return {};
    const QJsonObject properties = value.toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (!it.value().isObject()) return {};
    return properties;
}

// Drops the fraction and does not carry into hours: 4.2 gives "00:04" and 3725 gives "62:05". Two
// digits are a minimum, so 6000 seconds become "100:00".
QString minutesSeconds(double start) {
    const qint64 whole = static_cast<qint64>(start);
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QChar(u'0')).arg(whole % 60, 2, 10, QChar(u'0'));
}

} // namespace

// Each hyphen is optional by itself, so both the 32-digit form and the dashed one with 36
// characters pass. The anchors keep slashes and other path characters out of an accepted id.
bool NotionAPI::isNotionId(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^[0-9a-fA-F]{8}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{12}$"));
    return form.match(text).hasMatch();
}

// The case is stored as a plain number in the shared error type, and message casts it back.
// Reordering Failure thus changes what a stored number means.
DeliveryError NotionAPI::failure(Failure which, int status) {
    DeliveryError error(DeliveryError::Kind::notion);
    error.notionCase = static_cast<int>(which);
    error.status = status;
    error.detail = QStringLiteral("notion failure %1 (%2)").arg(error.notionCase).arg(status);
    return error;
}

QString NotionAPI::message(const DeliveryError& error) {
    // Errors of other kinds, such as a failed connection, have no valid notionCase, so they are
    // handed on before the cast.
    if (error.kind != DeliveryError::Kind::notion) return DeliveryRequest::problem(error);
    switch (static_cast<Failure>(error.notionCase)) {
    case Failure::status:
        return QCoreApplication::translate("Delivery", "Notion antwortet mit HTTP %1.").arg(error.status);
    case Failure::noID:
        return deliveryText("Kein Notion-Link erkannt. Kopiere den Link der Seite oder Datenbank (••• › Link kopieren).");
    case Failure::unauthorized:
        return deliveryText("Notion kennt dieses Token nicht. Kopiere es neu aus deiner Integration.");
    case Failure::notShared:
        return deliveryText(
            "Seite nicht gefunden. Gib sie in Notion für deine Integration frei: ••• › Verbindungen › Integration wählen.");
    case Failure::unreadable: return deliveryText("Die Antwort von Notion war nicht lesbar.");
    case Failure::errorAnswer: return deliveryText("Notion meldet einen Fehler.");
    }
    // Reached only if notionCase holds a number that is not one of the cases.
    return DeliveryRequest::problem(error);
}

NotionAPI::NotionAPI(QString token, QUrl base, DeliveryTransport& transport)
    : token_(std::move(token)), base_(std::move(base)), transport_(transport) {}

// Tries three forms, from the strictest to the loosest, and returns the id dashed and in lower
// case. Anything after a question mark is cut off first, so that an id in the query, such as that
// of a view, is not taken for the page.
std::optional<QString> NotionAPI::id(const QString& link) {
    QString s = link.trimmed();
    const QStringList queryPieces = s.split(u'?', Qt::SkipEmptyParts);
    if (!queryPieces.isEmpty()) s = queryPieces.first();
    QString hex;
    for (QChar c : s.toLower())
        if (isHexDigit(c)) hex += c;
    // The digits alone are not enough, because a title contributes its own letters a to f.
    // Limiting the length to 36, which is 32 digits and four hyphens, means that the text is the
    // id itself and not a whole link.
    if (hex.size() == 32 && s.size() <= 36) return dashed(hex);
    static const QRegularExpression separators(QStringLiteral("[/#-]"));
    const QStringList pieces = s.split(separators, Qt::SkipEmptyParts);
    // Runs from the end because the id follows the title: "Team-Plan-" with 32 digits splits into
    // three pieces, and the last one fits at once.
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it)
        if (it->size() == 32 && allHex(*it)) return dashed(it->toLower());
    const QStringList parts = s.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return std::nullopt;
    const QString& last = parts.last();
    // Covers an id joined to the title without a separator. Walking back from the end collects the
    // hex digits, and a title ending in such letters makes the run too long: after "Cafe" it has
    // 36 digits, of which the last 32 are the id.
    qsizetype start = last.size();
    while (start > 0 && isHexDigit(last[start - 1])) --start;
    const QString run = last.mid(start).toLower();
    if (run.size() >= 32) return dashed(run.right(32));
    return std::nullopt;
}

// Expects exactly 32 digits, which each call in id ensures, and cuts them into groups of 8, 4, 4,
// 4 and 12.
QString NotionAPI::dashed(const QString& h) {
    return h.mid(0, 8) + u'-' + h.mid(8, 4) + u'-' + h.mid(12, 4) + u'-' + h.mid(16, 4) + u'-' + h.mid(20, 12);
}

// Joins the pieces of a rich text: "Team " and "Plan" give "Team Plan". For each piece plain_text
// is preferred and text.content is the substitute; a piece with neither is skipped, but one that
// is no object makes the whole title nullopt. An empty result is nullopt too, so callers need only
// one check before using their default.
std::optional<QString> NotionAPI::plainTitle(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QString text;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) return std::nullopt;
        const QJsonObject o = element.toObject();
        if (o.value(QStringLiteral("plain_text")).isString())
            text += o.value(QStringLiteral("plain_text")).toString();
        else if (const QJsonValue inner = o.value(QStringLiteral("text")).toObject().value(QStringLiteral("content"));
                 inner.isString())
            text += inner.toString();
    }
    // Bounded and without direction marks: it is stored with the target and shown as its name.
    text = support::withoutBidiControls(text, maxNameLength);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// A body that cannot be parsed gives a null document and so counts as no error answer; whether it
// is readable is decided elsewhere.
bool NotionAPI::isErrorAnswer(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() && document.object().value(QStringLiteral("object")) == QStringLiteral("error");
}

HttpRequest NotionAPI::request(const QString& path, const QByteArray& method) const {
    HttpRequest request;
    QUrl url = base_;
    QString basePath = url.path();
    // Without the slash, the last part of the base path and the first piece would run together:
    // "/v1" and "pages" must give "/v1/pages".
    if (!basePath.endsWith(u'/')) basePath += u'/';
    // Ids reach here only in a checked form; the encoding is a second guard against a piece
    // that would climb out of the API's path.
    QStringList encoded;
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts))
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(piece));
    // The pieces are already percent-encoded. Tolerant mode keeps those sequences, while the
    // default decoded mode would encode the percent sign again and turn "%20" into "%2520".
    url.setPath(basePath + encoded.join(u'/'), QUrl::TolerantMode);
    request.url = url;
    request.method = method;
    request.timeout = std::chrono::milliseconds(DeliveryRequest::requestTimeoutMs);
    request.headers << qMakePair(QByteArrayLiteral("Authorization"), QByteArray("Bearer ") + token_.toUtf8())
                    << qMakePair(QByteArrayLiteral("Notion-Version"), version.toLatin1())
                    << qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    return request;
}

// nullopt means that the answer may be used. A status of 200 is not enough, since the body may
// still be an error object. 400 is treated like 404, so both lead to the hint about sharing the
// page with the integration.
std::optional<DeliveryError> NotionAPI::check(const DeliveryResponse& answer) {
    if (answer.statusCode == 200) {
        if (isErrorAnswer(answer.body)) return failure(Failure::errorAnswer, answer.statusCode);
        return std::nullopt;
    }
    if (answer.statusCode == 400 || answer.statusCode == 404) return failure(Failure::notShared);
    if (answer.statusCode == 401) return failure(Failure::unauthorized);
    return failure(Failure::status, answer.statusCode);
}

// Tries the database first, as a link does not tell which kind it is; a page therefore costs two
// requests. Each path ends in one reply or hands reply on, and a new branch must do the same, or
// the caller waits forever.
void NotionAPI::destination(const QString& link, DestinationReply reply) const {
    const auto found = id(link);
    if (!found) {
        zenthaccess::post([reply] { reply(failure(Failure::noID)); });
        return;
    }
    const QString pageId = *found;
    transport_.send(request(QStringLiteral("databases/") + pageId, "GET"),
                    [self = *this, pageId, reply](DeliveryOutcome outcome) {
                        if (!outcome.ok()) return reply(outcome.problem());
                        const DeliveryResponse& answer = outcome.value();
                        // A rejected token would fail for the page as well, so it is reported at
                        // once. Any other status except 200 leads to the page lookup, whose answer
                        // then decides the error.
                        if (answer.statusCode == 401) return reply(failure(Failure::unauthorized));
                        if (answer.statusCode != 200) return self.resolvePage(pageId, reply);
                        std::optional<DeliveryError> error;
                        const auto database = notionObject(answer.body, error);
                        if (!database) return reply(*error);
                        self.resolveDatabase(pageId, *database, reply);
                    });
}

// Pages are created in a data source, not in the database itself, so the id passed on is that of
// the first data source and no longer the one from the link.
void NotionAPI::resolveDatabase(const QString&, const QJsonObject& database, DestinationReply reply) const {
    const QJsonValue sources = database.value(QStringLiteral("data_sources"));
    if (!sources.isArray() || sources.toArray().isEmpty() || !sources.toArray().first().isObject())
        return reply(failure(Failure::unreadable));
    const QJsonObject first = sources.toArray().first().toObject();
    const QJsonValue sourceId = first.value(QStringLiteral("id"));
    if (!sourceId.isString()) return reply(failure(Failure::unreadable));
    const QString dsid = sourceId.toString();
    // An id from an answer enters a path only in a checked id form.
    if (!isNotionId(dsid)) return reply(failure(Failure::unreadable));
    std::optional<QString> name = plainTitle(database.value(QStringLiteral("title")));
    // The title of the database comes first, then the name of its data source. That name may be
    // empty after the cleaning, so it is reset below and "Notion" steps in at the reply.
    if (!name && first.value(QStringLiteral("name")).isString())
        name = support::withoutBidiControls(first.value(QStringLiteral("name")).toString(), maxNameLength);
    if (name && name->isEmpty()) name.reset();
    transport_.send(request(QStringLiteral("data_sources/") + dsid, "GET"),
                    [dsid, name, reply](DeliveryOutcome outcome) {
                        if (!outcome.ok()) return reply(outcome.problem());
                        if (auto error = check(outcome.value())) return reply(*error);
                        std::optional<DeliveryError> error;
                        const auto source = notionObject(outcome.value().body, error);
                        if (!source) return reply(*error);
                        const QJsonObject properties = notionProperties(*source);
                        // The title column can be renamed by the user, so it is found by its type
                        // and not by its key. "Name" stays if none is found.
                        QString titleProperty = QStringLiteral("Name");
                        for (auto it = properties.begin(); it != properties.end(); ++it)
                            if (it.value().toObject().value(QStringLiteral("type")) == QStringLiteral("title")) {
                                titleProperty = it.key();
                                break;
                            }
                        // Kept with the target and sent with every page: it must be whole, and short.
                        if (titleProperty.size() > maxPropertyNameLength) return reply(failure(Failure::unreadable));
                        reply(NotionDestination{dsid, true, titleProperty, name.value_or(QStringLiteral("Notion"))});
                    });
}

// The id comes from id and thus already has the dashed form. The reply carries no title property,
// because createPage uses the fixed key "title" below a page.
void NotionAPI::resolvePage(const QString& pageId, DestinationReply reply) const {
    transport_.send(request(QStringLiteral("pages/") + pageId, "GET"), [pageId, reply](DeliveryOutcome outcome) {
        if (!outcome.ok()) return reply(outcome.problem());
        if (auto error = check(outcome.value())) return reply(*error);
        std::optional<DeliveryError> error;
        const auto page = notionObject(outcome.value().body, error);
        if (!page) return reply(*error);
        const QJsonObject properties = notionProperties(*page);
        QString name = QStringLiteral("Notion");
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            const QJsonObject property = it.value().toObject();
            if (property.value(QStringLiteral("type")) == QStringLiteral("title")) {
                name = plainTitle(property.value(QStringLiteral("title"))).value_or(QStringLiteral("Notion"));
                break;
            }
        }
        reply(NotionDestination{pageId, false, std::nullopt, name});
    });
}

// Leaves out the heading of each part that has no content, while a missing summary gets a
// substitute line so that the page is not bare. The empty strings in the list become the blank
// lines that Markdown needs between blocks.
QString NotionAPI::markdown(const MeetingPayload& payload) {
    const auto& m = payload.meeting;
    QStringList lines;
    QString head = SlackMessage::dateLine(m);
    if (!m.participants.isEmpty()) {
        QStringList names;
        for (const auto& p : m.participants) names << p.name;
        head += QStringLiteral(" · ") + names.join(QStringLiteral(", "));
    }
    lines << u'*' + head + u'*';
    lines << QString() << (m.summaryMarkdown.isEmpty() ? deliveryText("Noch keine Zusammenfassung.") : m.summaryMarkdown);
    if (m.notes) lines << QString() << QStringLiteral("## ") + deliveryText("Notizen") << QString() << *m.notes;
    if (m.attachments && !m.attachments->isEmpty()) {
        lines << QString() << QStringLiteral("## ") + deliveryText("Anhänge") << QString();
        for (const auto& a : *m.attachments)
            lines << QStringLiteral("- ") + MeetingPayload::attachmentLine(a, [](const QString& label, const QUrl& url) {
                         return u'[' + label + QStringLiteral("](") + url.toString(QUrl::FullyEncoded) + u')';
                     });
    }
    // The footer field only decides whether the line appears; its wording comes from the export
    // and not from the field.
    if (payload.footer) lines << QString() << u'*' + storage::MeetingExport::footerMarkdown() + u'*';
    if (m.transcript && !m.transcript->isEmpty()) {
        lines << QString() << QStringLiteral("## ") + deliveryText("Transkript") << QString();
        // The blank line after each entry makes it a paragraph of its own; without it, Markdown
        // would run the speakers together.
        for (const auto& line : *m.transcript)
            lines << minutesSeconds(line.start) + QStringLiteral(" **") + line.speaker + QStringLiteral(":** ") + line.text
                  << QString();
    }
    return lines.join(u'\n');
}

// Builds the request without sending it. The destination has to come from destination, since its
// id and its kind must belong together.
HttpRequest NotionAPI::createPage(const MeetingPayload& payload, const NotionDestination& destination) const {
    HttpRequest page = request(QStringLiteral("pages"), "POST");
    QString title = payload.meeting.title;
    if (payload.event == MeetingPayload::Event::test) title += QStringLiteral(" (Test)");
    // Cut after the suffix is added, so that the limit covers the title as it is sent.
    title = cutGraphemes(title, 2000);
    const QJsonObject titleValue{
        {QStringLiteral("title"),
         QJsonArray{QJsonObject{{QStringLiteral("text"), QJsonObject{{QStringLiteral("content"), title}}}}}}};
    QJsonObject parent;
    if (destination.isDataSource) {
        parent.insert(QStringLiteral("type"), QStringLiteral("data_source_id"));
        parent.insert(QStringLiteral("data_source_id"), destination.id);
    } else {
        parent.insert(QStringLiteral("page_id"), destination.id);
    }
    // Has to match the kind of parent chosen above: a data source wants the name of its own title
    // column, a plain page the fixed key "title".
    const QString property =
        destination.isDataSource ? destination.titleProperty.value_or(QStringLiteral("Name")) : QStringLiteral("title");
    const QJsonObject body{{QStringLiteral("parent"), parent},
                           {QStringLiteral("properties"), QJsonObject{{property, titleValue}}},
                           {QStringLiteral("markdown_version"), QStringLiteral("v2")},
                           {QStringLiteral("markdown"), markdown(payload)}};
    page.body = support::SortedJson::compact(body);
    return page;
}

} // namespace delivery
