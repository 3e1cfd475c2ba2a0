/*
 * Builds the delivered form of a meeting, writes it as sorted JSON and reads such JSON back. make
 * fills it from stored records and sample from fixed example text; both finish in the constructor,
 * which decides about the footer. encoded writes through meetingObject and decode reads the same
 * keys through readMeeting, so a key added or renamed on one side has to change on the other as
 * well. Reading is strict: a missing required key or a value of the wrong type ends in
 * payloadUnreadable, which throws, so a half-read payload is not returned.
 */
#include "MeetingPayload.h"

#include "DeliveryError.h"
#include "DeliveryText.h"
#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/People/Contact.h"
#include "Storage/People/TaskRecords.h"
#include "Storage/Reports/MeetingExport.h"
#include "Support/SortedJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace delivery {

namespace {

// An absent value leaves no key behind, not even a null one. readOptionalText accepts both forms
// and turns them into nullopt.
void putOptional(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}

QJsonArray textArray(const QStringList& list) {
    QJsonArray array;
    for (const QString& text : list) array.append(text);
    return array;
}

// Lists that a meeting always has (decisions, languages, openQuestions, participants, tags, tasks)
// are written even when empty, because readArray demands their keys. Attachments and transcript
// are optional lists: unset leaves the key out, while a list that is set but empty is written as
// [].
QJsonObject meetingObject(const MeetingPayload::Meeting& m) {
    QJsonObject o;
    putOptional(o, "area", m.area);
    if (m.attachments) {
        QJsonArray list;
        for (const auto& a : *m.attachments) {
            QJsonObject item;
            if (a.expiresAt) item.insert(QStringLiteral("expiresAt"), isoSeconds(*a.expiresAt));
            item.insert(QStringLiteral("name"), a.name);
            putOptional(item, "problem", a.problem);
            item.insert(QStringLiteral("size"), a.size);
            putOptional(item, "type", a.type);
            // The fully encoded form keeps the address plain ASCII, so spaces and umlauts in a
            // file name arrive percent-encoded.
            if (a.url) item.insert(QStringLiteral("url"), a.url->toString(QUrl::FullyEncoded));
            list.append(item);
        }
        o.insert(QStringLiteral("attachments"), list);
    }
    putOptional(o, "brief", m.brief);
    QJsonArray decisions;
    for (const auto& d : m.decisions) {
        QJsonObject item;
        putOptional(item, "by", d.by);
        item.insert(QStringLiteral("text"), d.text);
        decisions.append(item);
    }
    o.insert(QStringLiteral("decisions"), decisions);
    if (m.durationMinutes) o.insert(QStringLiteral("durationMinutes"), *m.durationMinutes);
    if (m.endedAt) o.insert(QStringLiteral("endedAt"), isoSeconds(*m.endedAt));
    o.insert(QStringLiteral("id"), uuidText(m.id));
    o.insert(QStringLiteral("languages"), textArray(m.languages));
    putOptional(o, "notes", m.notes);
    o.insert(QStringLiteral("openQuestions"), textArray(m.openQuestions));
    QJsonArray people;
    for (const auto& p : m.participants) {
        QJsonObject item;
        putOptional(item, "company", p.company);
        putOptional(item, "email", p.email);
        item.insert(QStringLiteral("isSelf"), p.isSelf);
        item.insert(QStringLiteral("name"), p.name);
        putOptional(item, "role", p.role);
        people.append(item);
    }
    o.insert(QStringLiteral("participants"), people);
    putOptional(o, "project", m.project);
    o.insert(QStringLiteral("startedAt"), isoSeconds(m.startedAt));
    o.insert(QStringLiteral("summaryMarkdown"), m.summaryMarkdown);
    o.insert(QStringLiteral("tags"), textArray(m.tags));
    QJsonArray tasks;
    for (const auto& t : m.tasks) {
        QJsonObject item;
        putOptional(item, "assignee", t.assignee);
        item.insert(QStringLiteral("done"), t.done);
        putOptional(item, "due", t.due);
        item.insert(QStringLiteral("text"), t.text);
        tasks.append(item);
    }
    o.insert(QStringLiteral("tasks"), tasks);
    // The key differs from the field name because "template" is a reserved word in C++.
    putOptional(o, "template", m.templateName);
    o.insert(QStringLiteral("title"), m.title);
    if (m.transcript) {
        QJsonArray lines;
        for (const auto& l : *m.transcript) {
            QJsonObject item;
            item.insert(QStringLiteral("end"), l.end);
            item.insert(QStringLiteral("speaker"), l.speaker);
            item.insert(QStringLiteral("start"), l.start);
            item.insert(QStringLiteral("text"), l.text);
            lines.append(item);
        }
        o.insert(QStringLiteral("transcript"), lines);
    }
    return o;
}

// ---- Strict reading ----

[[noreturn]] void payloadUnreadable(const char* what) {
    // Names the key that could not be read and leaves its value out of the error. Being
    // [[noreturn]], it lets callers dereference an optional directly after the check that calls
    // it.
    throw DeliveryError::unreadableError(QStringLiteral("payload: ") + QLatin1String(what));
}

// The value lookup returns a temporary, so the caller lends the storage and the returned reference
// points into holder; it is valid only as long as that variable lives. Only a missing key fails
// here. A JSON null passes and is turned down by the type check that follows in the caller.
const QJsonValue& requiredValue(const QJsonObject& o, const char* key, QJsonValue& holder) {
    holder = o.value(QLatin1String(key));
    if (holder.isUndefined()) payloadUnreadable(key);
    return holder;
}

QString readText(const QJsonObject& o, const char* key) {
    QJsonValue v;
    requiredValue(o, key, v);
    if (!v.isString()) payloadUnreadable(key);
    return v.toString();
}

// Absent and null mean the same, but a present value of another type still throws: 5 under "email"
// is an error, not a missing address.
std::optional<QString> readOptionalText(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) payloadUnreadable(key);
    return v.toString();
}

// Takes a real JSON true or false only; 0, 1 or "true" throw, where toBool alone would quietly
// give false.
bool readBool(const QJsonObject& o, const char* key) {
    QJsonValue v;
    requiredValue(o, key, v);
    if (!v.isBool()) payloadUnreadable(key);
    return v.toBool();
}

double readNumber(const QJsonObject& o, const char* key) {
    QJsonValue v;
    requiredValue(o, key, v);
    if (!v.isDouble()) payloadUnreadable(key);
    return v.toDouble();
}

// The caller has to sort out absent values first. For an optional date, undefined and null are
// checked before the call, since here anything that is no readable date throws.
QDateTime readDate(const QJsonValue& v, const char* key) {
    const auto date = readIsoSeconds(v);
    if (!date) payloadUnreadable(key);
    return *date;
}

QJsonArray readArray(const QJsonObject& o, const char* key) {
    QJsonValue v;
    requiredValue(o, key, v);
    if (!v.isArray()) payloadUnreadable(key);
    return v.toArray();
}

// For list elements the key is that of the surrounding list, so a bad entry in "tasks" is reported
// as "tasks", without its position.
QJsonObject asObject(const QJsonValue& v, const char* key) {
    if (!v.isObject()) payloadUnreadable(key);
    return v.toObject();
}

// One element that is not a string fails the whole list; nothing is skipped or converted.
QStringList readTexts(const QJsonObject& o, const char* key) {
    QStringList list;
    for (const QJsonValue& v : readArray(o, key)) {
        if (!v.isString()) payloadUnreadable(key);
        list << v.toString();
    }
    return list;
}

// Counterpart of meetingObject, with the same keys in the same order. The first problem found
// throws and so decides which key the error names. Keys it does not ask for are passed over.
MeetingPayload::Meeting readMeeting(const QJsonObject& o) {
    MeetingPayload::Meeting m;
    m.area = readOptionalText(o, "area");
    // Undefined and null both leave the list unset, while [] gives a set, empty list. This keeps
    // the difference that meetingObject writes, and with it the equality of a payload before and
    // after the round trip.
    if (const QJsonValue v = o.value(QStringLiteral("attachments")); !v.isUndefined() && !v.isNull()) {
        if (!v.isArray()) payloadUnreadable("attachments");
        QList<MeetingPayload::Attachment> list;
        for (const QJsonValue& e : v.toArray()) {
            const QJsonObject a = asObject(e, "attachments");
            MeetingPayload::Attachment item;
            if (const QJsonValue x = a.value(QStringLiteral("expiresAt")); !x.isUndefined() && !x.isNull())
                item.expiresAt = readDate(x, "expiresAt");
            item.name = readText(a, "name");
            item.problem = readOptionalText(a, "problem");
            item.size = static_cast<qint64>(readNumber(a, "size"));
            item.type = readOptionalText(a, "type");
            if (const auto url = readOptionalText(a, "url")) item.url = QUrl(*url);
            list << item;
        }
        m.attachments = list;
    }
    m.brief = readOptionalText(o, "brief");
    for (const QJsonValue& e : readArray(o, "decisions")) {
        const QJsonObject d = asObject(e, "decisions");
        // The braces fill the fields by position, so their order follows the declaration of
        // Decision (text, then by) and not the alphabetical order of the keys.
        m.decisions << MeetingPayload::Decision{readText(d, "text"), readOptionalText(d, "by")};
    }
    if (const QJsonValue v = o.value(QStringLiteral("durationMinutes")); !v.isUndefined() && !v.isNull()) {
        if (!v.isDouble()) payloadUnreadable("durationMinutes");
        m.durationMinutes = static_cast<qint64>(v.toDouble());
    }
    if (const QJsonValue v = o.value(QStringLiteral("endedAt")); !v.isUndefined() && !v.isNull())
        m.endedAt = readDate(v, "endedAt");
    // Has to outlive the call below, because requiredValue returns a reference to it.
    QJsonValue idValue;
    const auto id = readUuid(requiredValue(o, "id", idValue));
    if (!id) payloadUnreadable("id");
    m.id = *id;
    m.languages = readTexts(o, "languages");
    m.notes = readOptionalText(o, "notes");
    m.openQuestions = readTexts(o, "openQuestions");
    for (const QJsonValue& e : readArray(o, "participants")) {
        const QJsonObject p = asObject(e, "participants");
        // Also filled by position. Email, company and role share one type, so swapping them here
        // or in the declaration of Person would still compile and would silently mix up the
        // values.
        m.participants << MeetingPayload::Person{readText(p, "name"), readOptionalText(p, "email"),
                                                 readOptionalText(p, "company"), readOptionalText(p, "role"),
                                                 readBool(p, "isSelf")};
    }
    m.project = readOptionalText(o, "project");
    QJsonValue started;
    m.startedAt = readDate(requiredValue(o, "startedAt", started), "startedAt");
    m.summaryMarkdown = readText(o, "summaryMarkdown");
    m.tags = readTexts(o, "tags");
    for (const QJsonValue& e : readArray(o, "tasks")) {
        const QJsonObject t = asObject(e, "tasks");
        m.tasks << MeetingPayload::Task{readText(t, "text"), readOptionalText(t, "assignee"),
                                        readOptionalText(t, "due"), readBool(t, "done")};
    }
    m.templateName = readOptionalText(o, "template");
    m.title = readText(o, "title");
    if (const QJsonValue v = o.value(QStringLiteral("transcript")); !v.isUndefined() && !v.isNull()) {
        if (!v.isArray()) payloadUnreadable("transcript");
        QList<MeetingPayload::Line> lines;
        for (const QJsonValue& e : v.toArray()) {
            const QJsonObject l = asObject(e, "transcript");
            lines << MeetingPayload::Line{readText(l, "speaker"), readNumber(l, "start"), readNumber(l, "end"),
                                          readText(l, "text")};
        }
        m.transcript = lines;
    }
    return m;
}

} // namespace

QString MeetingPayload::eventText(Event event) {
    // These texts are part of the delivered format and have to match those in eventFromText;
    // otherwise decode turns down what encoded has written.
    return event == Event::test ? QStringLiteral("test") : QStringLiteral("meeting.summarized");
}

// Compares exactly, including letter case. An unknown text gives nullopt, which decode turns into
// an error.
std::optional<MeetingPayload::Event> MeetingPayload::eventFromText(const QString& text) {
    if (text == u"meeting.summarized") return Event::meetingSummarized;
    if (text == u"test") return Event::test;
    return std::nullopt;
}

// The parameters hide the members of the same name, and the meeting parameter has been moved from
// once the body runs, so it must not be read there. Both footer fields are set together or stay
// unset together. decode starts from the default constructor instead and therefore keeps the
// footer found in the bytes, whatever the current setting says.
MeetingPayload::MeetingPayload(Event event, const QUuid& deliveryId, const QDateTime& sentAt, const QString& app,
                               Meeting meeting)
    : event(event), deliveryId(deliveryId), sentAt(sentAt), app(app), meeting(std::move(meeting)) {
    if (storage::MeetingExport::footerEnabled()) {
        footer = deliveryText("Erstellt mit veskara_");
        footerURL = storage::MeetingExport::homepage();
    }
}

// The order of the inserts has no effect on the result, since the keys are sorted. Dates lose
// their fraction of a second, so a payload whose sentAt carries milliseconds does not compare
// equal to its decoded copy.
QByteArray MeetingPayload::encoded() const {
    QJsonObject o;
    o.insert(QStringLiteral("app"), app);
    o.insert(QStringLiteral("deliveryId"), uuidText(deliveryId));
    o.insert(QStringLiteral("event"), eventText(event));
    putOptional(o, "footer", footer);
    putOptional(o, "footerURL", footerURL);
    o.insert(QStringLiteral("meeting"), meetingObject(meeting));
    o.insert(QStringLiteral("schema"), schema);
    o.insert(QStringLiteral("sentAt"), isoSeconds(sentAt));
    return support::SortedJson::compact(o);
}

// Throws at the first field that does not fit; the caller gets a complete payload or none.
MeetingPayload MeetingPayload::decode(const QByteArray& bytes) {
    const auto object = support::SortedJson::readObject(bytes);
    if (!object) payloadUnreadable("not a JSON object");
    const QJsonObject& o = *object;
    MeetingPayload p;
    p.app = readText(o, "app");
    QJsonValue idValue;
    const auto id = readUuid(requiredValue(o, "deliveryId", idValue));
    if (!id) payloadUnreadable("deliveryId");
    p.deliveryId = *id;
    const auto event = eventFromText(readText(o, "event"));
    if (!event) payloadUnreadable("event");
    p.event = *event;
    p.footer = readOptionalText(o, "footer");
    p.footerURL = readOptionalText(o, "footerURL");
    QJsonValue meetingValue;
    p.meeting = readMeeting(asObject(requiredValue(o, "meeting", meetingValue), "meeting"));
    p.schema = readText(o, "schema");
    QJsonValue sent;
    p.sentAt = readDate(requiredValue(o, "sentAt", sent), "sentAt");
    return p;
}

QString MeetingPayload::sizeText(qint64 bytes) {
    // Decimal units as the platform's file-size style shows them ("245 KB").
    QString text = QLocale().formattedDataSize(bytes, 0, QLocale::DataSizeSIFormat);
    // Qt writes the SI unit with a small k: 245000 bytes first give "245 kB" and end as "245 KB".
    // Larger units such as "MB" do not contain that text and stay as they are.
    text.replace(QStringLiteral("kB"), QStringLiteral("KB"));
    return text;
}

// The address wins over the problem: with both set, only the link is shown. The callback supplies
// the link syntax, so each message format can bring its own. With neither, 245000 bytes of
// "Plan.pdf" give "Plan.pdf (245 KB)".
QString MeetingPayload::attachmentLine(const Attachment& attachment,
                                       const std::function<QString(const QString&, const QUrl&)>& link) {
    const QString label = attachment.name + QStringLiteral(" (") + sizeText(attachment.size) + u')';
    if (attachment.url) return link(label, *attachment.url);
    if (attachment.problem) return label + QStringLiteral(" – ") + *attachment.problem;
    return label;
}

// Stored tasks and decisions take precedence over those in the summary text. Each kind is chosen
// by itself and as a whole: a single stored task is enough to ignore the task section, while
// decisions may still come from the text. Attachments stay unset here.
MeetingPayload MeetingPayload::make(const storage::MeetingDocument& document, const QList<storage::ActionItem>& tasks,
                                    const QList<storage::Decision>& decisions,
                                    const QList<storage::Contact>& contacts,
                                    const std::optional<QString>& templateName, bool includeTranscript, Event event,
                                    const QUuid& deliveryId, const QString& app, const QDateTime& now) {
    using storage::MeetingExport;
    // If two contacts share an id, the first one in the list gives the name.
    QHash<QUuid, QString> names;
    for (const auto& contact : contacts)
        if (!names.contains(contact.id)) names.insert(contact.id, contact.name);
    // No id and an id without a contact both give nullopt, so a task whose contact is gone is
    // delivered without an assignee instead of failing. The lambda refers to the local map and
    // must not leave this method.
    auto nameOf = [&names](const std::optional<QUuid>& id) -> std::optional<QString> {
        if (!id) return std::nullopt;
        const auto found = names.constFind(*id);
        if (found == names.cend()) return std::nullopt;
        return *found;
    };

    const storage::Meeting& stored = document.meeting;
    const QString summary = stored.summaryMarkdown.value_or(QString());
    // Cut from the summary as stored, not from the cleaned text in m.summaryMarkdown; the lines
    // taken from it are stripped one by one below.
    const MeetingExport::Sections sections = MeetingExport::sections(summary);

    Meeting m;
    m.summaryMarkdown = MeetingExport::withoutPeopleLinks(summary).trimmed();
    m.title = stored.title.trimmed();
    // Checked after trimming, so a title of nothing but spaces gets the substitute too.
    if (m.title.isEmpty()) m.title = QStringLiteral("Meeting");
    m.id = stored.id;
    m.startedAt = stored.startedAt;
    m.endedAt = stored.endedAt;
    m.languages = stored.languages;
    if (stored.endedAt) {
        const double seconds = static_cast<double>(stored.startedAt.msecsTo(*stored.endedAt)) / 1000.0;
        // Rounds to the nearest minute, halves upwards: 2729 seconds are 45.48 and give 45, 2730
        // are 45.5 and give 46. A meeting of 20 seconds gets 0, which is still a set value; only a
        // missing end leaves the duration out.
        m.durationMinutes = static_cast<qint64>(std::round(seconds / 60.0));
    }
    if (document.area) m.area = document.area->name;
    if (document.project) m.project = document.project->name;
    for (const auto& tag : document.tags) m.tags << tag.name;
    m.templateName = templateName;
    for (const auto& c : document.participants)
        m.participants << Person{c.name, c.email, c.company, c.role, c.isSelf};

    if (!tasks.isEmpty()) {
        for (const auto& task : tasks) {
            Task t;
            t.text = MeetingExport::withoutPeopleLinks(task.text);
            t.assignee = nameOf(task.assigneeContactId);
            // A due date is stored as a point in time, so the calendar day depends on the zone. It
            // is converted first: 22:30 UTC is already the next day at UTC+2, and taking the date
            // without the conversion would deliver one day too early.
            if (task.dueDate)
                t.due = task.dueDate->toTimeZone(QTimeZone::systemTimeZone()).date().toString(QStringLiteral("yyyy-MM-dd"));
            t.done = task.done;
            m.tasks << t;
        }
    } else {
        // Lines from the text carry no contact, due date or state, so these tasks count as open
        // and unassigned.
        for (const QString& line : sections.tasks) m.tasks << Task{MeetingExport::strip(line), {}, {}, false};
    }
    if (!decisions.isEmpty()) {
        for (const auto& decision : decisions)
            m.decisions << Decision{MeetingExport::withoutPeopleLinks(decision.text), nameOf(decision.contactId)};
    } else {
        for (const QString& line : sections.decisions) m.decisions << Decision{MeetingExport::strip(line), {}};
    }
    QStringList brief;
    for (const QString& line : sections.brief) brief << MeetingExport::strip(line);
    // Left unset when nothing remains, so the key is missing from the JSON instead of holding an
    // empty text.
    if (const QString joined = brief.join(u' '); !joined.isEmpty()) m.brief = joined;
    for (const QString& line : sections.openQuestions) m.openQuestions << MeetingExport::strip(line);
    // With the flag on, a meeting without lines gets a set, empty transcript; with it off, the key
    // is left out. Times change from milliseconds to seconds, for example 4200 to 4.2.
    if (includeTranscript) {
        QList<Line> lines;
        for (const auto& line : document.lines)
            lines << Line{line.speakerName, static_cast<double>(line.segment.startMs) / 1000.0,
                          static_cast<double>(line.segment.endMs) / 1000.0, line.segment.text};
        m.transcript = lines;
    }
    if (const QString notes = MeetingExport::withoutPeopleLinks(stored.notes).trimmed(); !notes.isEmpty())
        m.notes = notes;
    // Has to stay the last use of m, which is moved from here.
    return MeetingPayload(event, deliveryId, now, app, std::move(m));
}

// Touches no stored data. The event is test, by which receivers and createPage can tell it from a
// real meeting. Each call draws a new meeting id, so two samples never compare equal.
MeetingPayload MeetingPayload::sample(const QUuid& deliveryId, const QString& app, bool includeTranscript,
                                      const QDateTime& now) {
    const QString person = QStringLiteral("Lena Albrecht");
    Meeting m;
    m.id = QUuid::createUuid();
    m.title = QStringLiteral("Testmeeting von veskara");
    // 2700 seconds are the 45 minutes given below as the duration. The two are set separately here
    // and have to be changed together.
    m.startedAt = now.addSecs(-2700);
    m.endedAt = now;
    m.durationMinutes = 45;
    m.languages = {QStringLiteral("de")};
    m.area = QStringLiteral("Beispiel GmbH");
    m.project = QStringLiteral("Intern");
    m.tags = {QStringLiteral("Test")};
    m.templateName = QStringLiteral("Meeting-Zusammenfassung");
    m.participants = {Person{QStringLiteral("Du"), {}, {}, {}, true},
                      Person{person, QStringLiteral("lena.albrecht@example.com"), {},
                             QStringLiteral("Projektleitung"), false}};
    const QString second =
        QStringLiteral("Dies ist eine Testsendung von veskara. Sie zeigt, wie ein fertiges Meeting ankommt.");
    m.summaryMarkdown = QStringLiteral("**Kurzfassung**\n") + second;
    m.brief = second;
    m.decisions = {Decision{QStringLiteral("Die Integration wird eingerichtet."), person}};
    m.openQuestions = {QStringLiteral("Welcher Kanal bekommt die Zusammenfassungen?")};
    m.tasks = {Task{QStringLiteral("Zap prüfen"), person, {}, false}};
    if (includeTranscript) m.transcript = QList<Line>{Line{person, 0, 4.2, QStringLiteral("Hallo, das ist ein Test.")}};
    m.notes = QStringLiteral("Beispielnotiz: Budget im Blick behalten.");
    // Filled by position: name, size, type, url, expiresAt and an empty problem. The expiry lies
    // 604800 seconds, or seven days, after now.
    m.attachments = QList<Attachment>{Attachment{QStringLiteral("Beispiel-Angebot.pdf"), 245000,
                                                 QStringLiteral("application/pdf"),
                                                 QUrl(QStringLiteral("https://example.com/files/Beispiel-Angebot.pdf")),
                                                 now.addSecs(604800), {}}};
    return MeetingPayload(Event::test, deliveryId, now, app, std::move(m));
}

} // namespace delivery
