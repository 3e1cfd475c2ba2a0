/*
 * Answers the tools with pretty JSON. call picks by name: the two meeting lists write their bytes
 * through summaries, the others return a JSON value that call prints. Lists get ids from
 * visibleIds or the text search, and listItems loads them until enough visible ones are found; a
 * single meeting goes through document, which checks the scope. Scope and time stay the same for
 * the whole life of a Tools object, so all filters of one call agree. Arguments are read leniently
 * by integer and string, and filter names are compared after foldCase.
 */
#include "Tools.h"

#include "MCPError.h"
#include "Support/SortedJson.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/SpeakerTalk.h"
#include "Support/Graphemes.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace mcpserver {

namespace {

using storage::Meeting;
using storage::MeetingListItem;

constexpr qsizetype maximumTextLength = 200; // user-perceived characters of a text argument
constexpr qint64 defaultMeetingLimit = 20;
constexpr qint64 maximumMeetingLimit = 200;
// search_meetings takes no limit argument, so this cap stands in for it. It counts visible
// meetings only.
constexpr qsizetype maximumSearchResults = 50;
// Counted after the filters of list_tasks, so a narrow filter can still reach tasks far down the
// list.
constexpr qsizetype maximumTasks = 200;

QJsonObject parameter(const char* type, const QString& description) {
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                       {QStringLiteral("description"), description}};
}

// The schema only informs the client. Nothing here checks a call against it, so a new argument
// must also be read in the method that serves the tool.
QJsonObject definition(const char* name, const QString& description, const QJsonObject& properties,
                       const QStringList& required) {
    return QJsonObject{
        {QStringLiteral("name"), QLatin1String(name)},
        {QStringLiteral("description"), description},
        {QStringLiteral("inputSchema"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                     {QStringLiteral("properties"), properties},
                     {QStringLiteral("required"), QJsonArray::fromStringList(required)}}},
        {QStringLiteral("annotations"), QJsonObject{{QStringLiteral("readOnlyHint"), true}}},
    };
}

// Full Unicode case folding ("ß" and "SS" meet) of the decomposed text, composed again, so that
// canonically equal texts ("ü" as one or as two code points) meet; diacritics stay significant.
QString foldCase(const QString& input) {
    const QString text = input.normalized(QString::NormalizationForm_D);
    // Folding can lengthen a text, so eight units are spare. Ten "ß" get 18 units but need 20: ICU
    // reports an overflow together with the length 20, and the second round fits exactly. The
    // missing terminator is then only a warning, not a failure.
    QString folded(text.size() + 8, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
                                             reinterpret_cast<const UChar*>(text.constData()),
                                             int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            folded.resize(length);
            continue;
        }
        // Qt's own folding serves as fallback. It works character by character, so "ß" and "SS"
        // may not meet then, but the filter still works.
        if (U_FAILURE(status)) return text.toCaseFolded().normalized(QString::NormalizationForm_C);
        folded.resize(length);
        return folded.normalized(QString::NormalizationForm_C);
    }
    return text.toCaseFolded().normalized(QString::NormalizationForm_C);
}

QString timestamp(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODate); // whole seconds, "Z"
}

// timestamp() as a JSON string, counted from the milliseconds for the years of four digits (the
// date and time formatting cost more than all else of a summary).
void appendTimestamp(QByteArray& out, const QDateTime& at) {
    constexpr qint64 dayMs = 86'400'000;
    // An invalid time counts as 0 only to get through the arithmetic; the check further down hands
    // it to timestamp().
    const qint64 ms = at.isValid() ? at.toMSecsSinceEpoch() : 0;
    qint64 days = ms / dayMs, msOfDay = ms % dayMs;
    // Division cuts toward zero, which is wrong before 1970. For -1 ms it gives day 0 and -1 ms;
    // the correction makes this day -1 and 86,399,999 ms, that is 1969-12-31T23:59:59.
    if (msOfDay < 0) {
        msOfDay += dayMs;
        --days;
    }
    // The civil date of a day count (days from 1970-01-01), proleptic Gregorian.
    const qint64 z = days + 719'468;
    // Years are counted from 1 March here, so a leap day is the last day of its year. An era is
    // 400 years or 146,097 days. 2000-03-01 is day 11,017: z is 730,485, exactly 5 eras, and all
    // the rest is 0, which gives year 2000, month 3, day 1. For negative z the shift makes the
    // division round down.
    const qint64 era = (z >= 0 ? z : z - 146'096) / 146'097;
    const qint64 dayOfEra = z - era * 146'097;
    // The terms take out the leap days before the division by 365. The last day of an era,
    // 146,096, gives 145,999 / 365 = 399 and not 400.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on have 153 days, and the formula spreads them as 31, 30, 31, 30, 31.
    // Day 365 of such a year gives month index 11 and day 365 - 337 + 1 = 29, so 29 February.
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const qint64 month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February close the year that began in March, so they belong to the next calendar
    // year.
    const qint64 year = yearOfEra + era * 400 + (month <= 2);
    // The template below has four places for the year; other years take the slow way.
    if (!at.isValid() || year < 1 || year > 9999) {
        support::SortedJson::appendString(out, timestamp(at));
        return;
    }
    const int seconds = int(msOfDay / 1000);
    // The opening quote is part of the text, so the year starts at place 1 and the month at 6.
    char text[] = "\"0000-00-00T00:00:00Z\"";
    // Fills the digits from the last to the first, so leading zeros come by themselves: put(6, 3,
    // 2) writes 3 at place 7 and 0 at place 6.
    const auto put = [&text](int place, int value, int digits) {
        for (int i = place + digits - 1; i >= place; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    put(1, int(year), 4);
    put(6, int(month), 2);
    put(9, int(day), 2);
    put(12, seconds / 3600, 2);
    put(15, seconds / 60 % 60, 2);
    put(18, seconds % 60, 2);
    // Without the terminating zero of the literal, which would end up in the JSON.
    out.append(text, sizeof text - 1);
}

// uuidText() as a JSON string, from the id's ASCII form: hex digits and hyphens need no escape.
void appendUuid(QByteArray& out, const QUuid& id) {
    const QByteArray text = id.toByteArray(QUuid::WithoutBraces);
    out += '"';
    // QUuid writes its hex digits in lower case, while uuidText gives upper case; both must agree,
    // as clients pass these ids from one tool to another.
    for (const char c : text)
        out += c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c;
    out += '"';
}

// The date in UTC, in line with timestamp(). A time of 00:30 on 2 May in a zone one hour ahead
// gives 1 May.
QString day(const QDateTime& at) {
    return at.toUTC().date().toString(Qt::ISODate);
}

// Null instead of a left-out member, so that the client always finds the key.
QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue optionalDay(const std::optional<QDateTime>& at) {
    return at ? QJsonValue(day(*at)) : QJsonValue(QJsonValue::Null);
}

QStringList tagNames(const QList<storage::Tag>& tags) {
    QStringList names;
    for (const storage::Tag& tag : tags)
        names.append(tag.name);
    return names;
}

// Read once for a whole answer, so that each task and decision costs a hash lookup and no query of
// its own.
QHash<QUuid, QString> contactNames(storage::AppDatabase& database) {
    QHash<QUuid, QString> names;
    for (const storage::Contact& contact : database.allContacts())
        names.insert(contact.id, contact.name);
    return names;
}

// Null both when nobody is assigned and when the contact no longer exists.
QJsonValue nameOf(const std::optional<QUuid>& contactId, const QHash<QUuid, QString>& names) {
    if (!contactId) return QJsonValue::Null;
    const auto found = names.constFind(*contactId);
    return found == names.constEnd() ? QJsonValue(QJsonValue::Null) : QJsonValue(*found);
}

} // namespace

// The names must match those in call: a tool listed only here ends there as unknown.
const QJsonArray& Tools::definitions() {
    static const QJsonArray list{
        definition(
            "list_meetings",
            QStringLiteral("Meetings, neueste zuerst, mit Datum, Projekt, Tags und Teilnehmenden."),
            QJsonObject{
                {QStringLiteral("limit"),
                 parameter("integer", QStringLiteral("Höchstens so viele (Standard 20, max. 200)"))},
                {QStringLiteral("days"),
                 parameter("integer", QStringLiteral("Nur Meetings der letzten N Tage"))},
                {QStringLiteral("project"),
                 parameter("string", QStringLiteral("Nur dieses Projekt oder dieser Bereich (Name)"))},
                {QStringLiteral("tag"), parameter("string", QStringLiteral("Nur Meetings mit diesem Tag"))},
            },
            {}),
        definition(
            "search_meetings",
            QStringLiteral("Volltextsuche in Titel, Notizen, Zusammenfassung und Transkript."),
            QJsonObject{{QStringLiteral("query"), parameter("string", QStringLiteral("Suchbegriffe"))}},
            {QStringLiteral("query")}),
        definition(
            "get_meeting",
            QStringLiteral(
                "Ein Meeting mit Zusammenfassung, Notizen, Teilnehmenden, Aufgaben und Entscheidungen."),
            QJsonObject{
                {QStringLiteral("id"),
                 parameter("string", QStringLiteral("Meeting-ID aus list_meetings oder search_meetings"))}},
            {QStringLiteral("id")}),
        definition("get_transcript",
                   QStringLiteral("Transkript eines Meetings mit Zeit und Sprechername je Beitrag."),
                   QJsonObject{{QStringLiteral("id"), parameter("string", QStringLiteral("Meeting-ID"))}},
                   {QStringLiteral("id")}),
        definition(
            "list_tasks", QStringLiteral("Aufgaben über alle Meetings, mit Person, Frist und Meeting."),
            QJsonObject{
                {QStringLiteral("person"),
                 parameter("string", QStringLiteral("Nur Aufgaben dieser Person (Name oder Teil davon)"))},
                {QStringLiteral("open_only"),
                 parameter("boolean", QStringLiteral("Nur offene (Standard true)"))},
                {QStringLiteral("days"),
                 parameter("integer", QStringLiteral("Nur aus Meetings der letzten N Tage"))},
            },
            {}),
        definition("list_contacts", QStringLiteral("Kontakte mit Firma, Rolle und Anzahl der Meetings."),
                   QJsonObject{}, {}),
    };
    return list;
}

// list_meetings and search_meetings return finished bytes and skip the printing at the end. A new
// tool that returns a JSON value belongs in the chain below.
QByteArray Tools::call(const QString& name, const QJsonObject& arguments) const {
    if (name == QLatin1String("list_meetings")) return listMeetings(arguments);
    if (name == QLatin1String("search_meetings")) return searchMeetings(arguments);
    QJsonValue value;
    if (name == QLatin1String("get_meeting"))
        value = getMeeting(arguments);
    else if (name == QLatin1String("get_transcript"))
        value = getTranscript(arguments);
    else if (name == QLatin1String("list_tasks"))
        value = listTasks(arguments);
    else if (name == QLatin1String("list_contacts"))
        value = listContacts();
    else
        throw ToolError::unknownTool(name);
    return support::SortedJson::pretty(value);
}

std::optional<qint64> Tools::integer(const QJsonObject& arguments, const QString& key) {
    const QJsonValue value = arguments.value(key);
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The parser keeps whole numbers exactly; a fraction is cut toward zero.
        const qint64 whole = value.toInteger(0);
        // toInteger gives 0 for a fraction, so the comparison tells the cases apart: 20 passes,
        // 2.7 gives 0 and goes on to be cut to 2. A whole number beyond 2^53 keeps its exact
        // value, since both sides round to the same double.
        if (static_cast<double>(whole) == d) return whole;
        const double cut = std::trunc(d);
        // 2^63 is the first double outside the range.
        if (!std::isfinite(cut) || cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
            return std::nullopt;
        // Only after the range check: converting a double outside the range of qint64 is
        // undefined.
        return static_cast<qint64>(cut);
    }
    if (value.isString()) {
        // Stricter than toLongLong, which would ignore blanks around the number. "20" and "+20"
        // pass; "20 " and "2.5" give nothing.
        static const QRegularExpression digits(QStringLiteral("\\A[+-]?[0-9]+\\z"));
        const QString text = value.toString();
        if (!digits.match(text).hasMatch()) return std::nullopt;
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        // Digits alone do not mean that the number fits: one too large for qint64 gives nothing,
        // as if the argument were absent.
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    return std::nullopt;
}

// Missing, of another type, or blank: all give nothing. A filter is then off, and a required
// argument is reported as missing.
std::optional<QString> Tools::string(const QJsonObject& arguments, const QString& key) {
    const QJsonValue value = arguments.value(key);
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (text.size() <= maximumTextLength) return text; // never more clusters than UTF-16 units
    // The list holds the start of the text and the end of each cluster, so n clusters have n + 1
    // entries. Entry 200 is the end of the 200th cluster, and cutting there splits no character.
    const QList<qsizetype> boundaries = support::graphemeBoundaries(text);
    if (boundaries.size() - 1 <= maximumTextLength) return text;
    return text.left(boundaries.at(maximumTextLength));
}

// No scope shows every meeting, an empty scope none.
bool Tools::visible(const Meeting& meeting) const {
    return !scope_ || scope_->allows(meeting);
}

// Counts back from now_ to the millisecond, not by calendar days: 7 reaches back 604,800,000 ms.
// With 0 only meetings from this moment on remain, and a negative number moves the limit into the
// future.
bool Tools::within(const QDateTime& startedAt, qint64 days) const {
    constexpr qint64 dayMs = 86'400'000;
    // Keeps the multiplication below from overflowing. The bound is 53,375,995,583 days, so the
    // product uses at most half the range and leaves room for subtracting it from the current
    // time.
    constexpr qint64 bound = std::numeric_limits<qint64>::max() / dayMs / 2;
    if (days > bound) return true;   // further back than any date
    if (days < -bound) return false; // further ahead than any date
    return startedAt.toMSecsSinceEpoch() >= now_.toMSecsSinceEpoch() - days * dayMs;
}

// The head of get_meeting's answer. summaries writes the same members by hand, so a change here
// must be made there too.
QJsonObject Tools::meta(const Meeting& meeting, const std::optional<QString>& project,
                        const std::optional<QString>& area, const QStringList& tags) {
    QJsonObject head{
        {QStringLiteral("id"), uuidText(meeting.id)},
        {QStringLiteral("title"), meeting.displayTitle()},
        {QStringLiteral("started"), timestamp(meeting.startedAt)},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
    };
    // Whole minutes, the rest cut off: 119 seconds give 1. A meeting without an end has no such
    // member at all.
    if (meeting.endedAt)
        head.insert(QStringLiteral("duration_minutes"),
                    (meeting.endedAt->toMSecsSinceEpoch() - meeting.startedAt.toMSecsSinceEpoch()) / 60'000);
    // The area appears only in front of a project, as "Area › Project". A meeting that has just an
    // area gets no "project".
    if (project)
        head.insert(QStringLiteral("project"), area ? *area + QStringLiteral(" › ") + *project : *project);
    return head;
}

QByteArray Tools::summaries(const QList<MeetingListItem>& items) const {
    // What SortedJson::pretty writes for the list of summaries (meta() with the participants and
    // whether there is a summary), written directly in its members' sorted order: building the
    // JSON values first cost several times what reading the meetings does.
    if (items.isEmpty()) return QByteArrayLiteral("[]");
    // In the same order as items: entry i belongs to meeting i in the loop below.
    const QList<QStringList> participants = participantNames(items);
    QByteArray out;
    out.reserve(items.size() * 400);
    // Puts the comma before a member instead of after it, so that no member needs to know whether
    // another follows.
    const auto key = [&out](const char* name, bool first = false) {
        if (!first) out += ',';
        out += "\n    \"";
        out += name;
        out += "\": ";
    };
    // Writes a list of names, one per line. An empty list must be "[]" on one line, as the pretty
    // printer has it.
    const auto names = [&out](const auto& list, const auto& nameOf) {
        if (list.isEmpty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            out += i ? ",\n      " : "\n      ";
            support::SortedJson::appendString(out, nameOf(list[i]));
        }
        out += "\n    ]";
    };
    out += '[';
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MeetingListItem& item = items[i];
        const Meeting& meeting = item.meeting;
        out += i ? ",\n  {" : "\n  {";
        // duration_minutes sorts first but can be absent, so has_summary must know whether it
        // opens the object. Otherwise the object would start with a comma.
        bool first = true;
        if (meeting.endedAt) {
            key("duration_minutes", true);
            out += QByteArray::number(
                (meeting.endedAt->toMSecsSinceEpoch() - meeting.startedAt.toMSecsSinceEpoch()) / 60'000);
            first = false;
        }
        key("has_summary", first);
        // Tests only whether a text is present, not what it says: listItems sets an empty one for
        // a meeting that has a summary.
        out += meeting.summaryMarkdown ? "true" : "false";
        key("id");
        appendUuid(out, meeting.id);
        key("participants");
        names(participants[i], [](const QString& name) -> const QString& { return name; });
        if (item.projectName) {
            key("project");
            support::SortedJson::appendString(
                out, item.areaName ? *item.areaName + QStringLiteral(" › ") + *item.projectName : *item.projectName);
        }
        key("started");
        appendTimestamp(out, meeting.startedAt);
        key("tags");
        names(item.tags, [](const storage::Tag& tag) -> const QString& { return tag.name; });
        key("title");
        support::SortedJson::appendString(out, meeting.displayTitle());
        out += "\n  }";
    }
    out += "\n]";
    return out;
}

// Gives one list of names for each item, in the order of the items; those who talked most come
// first. An item without participants gets an empty list, so the places still match.
QList<QStringList> Tools::participantNames(const QList<MeetingListItem>& items) const {
    if (items.isEmpty()) return {};
    // The meeting document's participants and order without building whole documents: who they
    // are the list items already hold (participant rows and speakers' contacts), who talked most
    // comes from the stored count of each speaker's talk, not from the transcript. One read.
    QList<QUuid> meetingIds;
    meetingIds.reserve(items.size());
    for (const MeetingListItem& item : items)
        meetingIds.append(item.meeting->id);
    return database_.writer().read([&](sql::Connection& db) {
        struct Person {
            QUuid id;
            QString name;
            QByteArray order; // the name's UTF-8, whose byte order is code-point order
        };
        // Filled completely before pointers into it are taken further down; growing it later would
        // leave those pointers dangling.
        std::vector<Person> contacts;
        QMultiHash<QUuid, std::size_t> placesOf; // each id's places in `contacts`
        // The row order fixes each contact's place, which later settles ties between equal names.
        db.query(QStringLiteral("SELECT id, name FROM contact ORDER BY rowid"), {}, [&](const sql::Row& row) {
            QString name = row.get<QString>(1);
            QByteArray order = name.toUtf8();
            const QUuid id = row.get<QUuid>(0);
            placesOf.insert(id, contacts.size());
            contacts.push_back({id, std::move(name), std::move(order)});
        });
        const QHash<QUuid, QHash<QUuid, qint64>> talk = storage::SpeakerTalk::byContact(db, meetingIds);

        QList<QStringList> names;
        names.reserve(items.size());
        for (const MeetingListItem& item : items) {
            const QHash<QUuid, qint64> spoken = talk.value(item.meeting->id);
            // Each participant's contact looked up, then taken in the contacts' order: asking
            // every contact whether it takes part cost the contacts times the meetings.
            std::vector<std::size_t> places;
            places.reserve(std::size_t(item.participantIDs.size()));
            // Looks up by id, so a participant whose contact does not exist is skipped.
            for (const QUuid& participant : item.participantIDs)
                for (auto place = placesOf.constFind(participant); place != placesOf.cend() && place.key() == participant;
                     ++place)
                    places.push_back(*place);
            // Back to the contacts' row order. The stable sort below keeps it where talk and name
            // are equal, so the answer does not depend on the order of participantIDs.
            std::sort(places.begin(), places.end());
            std::vector<const Person*> people;
            people.reserve(places.size());
            for (const std::size_t place : places)
                people.push_back(&contacts[place]);
            // More talk first, then the name. With 300, 120, 0 and 0 the last two are ordered by
            // name; a contact without an entry counts as 0. Comparing bytes puts "Z" before "a",
            // whatever the language of the system.
            std::stable_sort(people.begin(), people.end(), [&spoken](const Person* a, const Person* b) {
                const qint64 ta = spoken.value(a->id), tb = spoken.value(b->id);
                if (ta != tb) return ta > tb;
                return a->order < b->order;
            });
            QStringList list;
            list.reserve(qsizetype(people.size()));
            for (const Person* contact : people)
                list.append(contact->name);
            names.append(list);
        }
        return names;
    });
}

// The one way to a single meeting for get_meeting and get_transcript. It throws unless the meeting
// may be shown, so its callers need no check of their own.
storage::MeetingDocument Tools::document(const QJsonObject& arguments) const {
    const std::optional<QString> text = string(arguments, QStringLiteral("id"));
    if (!text) throw ToolError::missing(QStringLiteral("id"));
    // Made once for all refusals: a malformed id, an unknown one and a meeting outside the scope
    // give the same text. A client thus cannot learn that a hidden meeting exists.
    const ToolError notFound = ToolError::notFound(QStringLiteral("Meeting ") + *text);
    const std::optional<QUuid> id = parseUuid(*text);
    if (!id) throw notFound;
    std::optional<storage::MeetingDocument> found = database_.meetingDocument(*id);
    if (!found) throw notFound;
    // What is shared stops being shared once it lies in the trash.
    if (scope_ && (!scope_->allows(found->meeting) || found->meeting.deletedAt)) throw notFound;
    return std::move(*found);
}

QByteArray Tools::listMeetings(const QJsonObject& arguments) const {
    // A missing or unreadable limit gives 20, 0 or less gives 1, and 500 gives 200. The lower
    // bound also keeps the chunk below at 1 or more, without which the loop would not advance.
    const qint64 limit = std::clamp(integer(arguments, QStringLiteral("limit")).value_or(defaultMeetingLimit),
                                    qint64(1), maximumMeetingLimit);
    const std::optional<qint64> days = integer(arguments, QStringLiteral("days"));
    const std::optional<QString> project = string(arguments, QStringLiteral("project"));
    const std::optional<QString> tag = string(arguments, QStringLiteral("tag"));
    // Folded once here, since the loop compares them with every candidate.
    const QString projectFolded = project ? foldCase(*project) : QString();
    const QString tagFolded = tag ? foldCase(*tag) : QString();

    // The list items (names, tags) are built only for candidates until enough are kept. The
    // whole list of a large library takes far longer to build. One read, then one per chunk.
    const QList<QUuid> candidates = visibleIds(days);
    // Without a name filter every item counts, so the first chunk is normally enough. With one,
    // many may be dropped, and larger chunks save reads. If a meeting disappears between two
    // reads, the loop goes on to the next chunk.
    const qsizetype chunk = project || tag ? 500 : limit;
    QList<MeetingListItem> shown;
    for (qsizetype start = 0; start < candidates.size() && shown.size() < limit; start += chunk) {
        for (const MeetingListItem& item : listItems(candidates.mid(start, chunk), chunk)) {
            if (shown.size() >= limit) break;
            // Part of the name is enough, in the project or in its area, while a tag must match as
            // a whole: "web" finds the project "Webseite" but not a tag of that name.
            if (project) {
                const bool inArea = item.areaName && foldCase(*item.areaName).contains(projectFolded);
                const bool inProject =
                    item.projectName && foldCase(*item.projectName).contains(projectFolded);
                if (!inArea && !inProject) continue;
            }
            if (tag && std::none_of(item.tags.begin(), item.tags.end(),
                                    [&](const storage::Tag& t) { return foldCase(t.name) == tagFolded; }))
                continue;
            shown.append(item);
        }
    }
    return summaries(shown);
}

QList<QUuid> Tools::visibleIds(std::optional<qint64> days) const {
    // The meeting list's order, read narrowly: the scope and the days need only these columns.
    // A scope names its meetings and templates, so only those rows are looked up (by their
    // indexes) instead of every meeting of the library. "+deletedAt": SQLite otherwise led with the
    // list index, whose first column that is, and read all of it.
    static const QString all = QStringLiteral(
        "SELECT id, startedAt, templateId FROM meeting WHERE deletedAt IS NULL ORDER BY startedAt DESC, rowid");
    // A meeting shared both by its id and by its template appears in both halves; UNION leaves it
    // in once. rowid is carried along for the final order, which must be the same as in the other
    // statement.
    static const QString scoped = QStringLiteral(
        "SELECT id, startedAt, templateId FROM ("
        "SELECT rowid, id, startedAt, templateId FROM meeting WHERE +deletedAt IS NULL "
        "AND id IN (SELECT uuid_blob(value) FROM json_each(?1)) "
        "UNION SELECT rowid, id, startedAt, templateId FROM meeting WHERE +deletedAt IS NULL "
        "AND templateId IN (SELECT uuid_blob(value) FROM json_each(?2))) "
        "ORDER BY startedAt DESC, rowid");
    std::vector<sql::Value> arguments;
    // The order matters: the meetings fill ?1 and the templates ?2. Without a scope the list stays
    // empty, as the other statement has no places.
    if (scope_)
        arguments = {sql::uuidList(QList<QUuid>(scope_->meetingIds.begin(), scope_->meetingIds.end())),
                     sql::uuidList(QList<QUuid>(scope_->templateIds.begin(), scope_->templateIds.end()))};
    return database_.writer().read([&](sql::Connection& db) {
        QList<QUuid> ids;
        db.query(scope_ ? scoped : all, arguments, [&](const sql::Row& row) {
                     // Only the three fields that visible and within look at are filled. If either
                     // rule needs another column, both statements must select it.
                     Meeting meeting;
                     meeting.id = row.get<QUuid>(0);
                     meeting.startedAt = row.get<QDateTime>(1);
                     meeting.templateId = row.get<std::optional<QUuid>>(2);
                     if (visible(meeting) && (!days || within(meeting.startedAt, *days)))
                         ids.append(meeting.id);
                 });
        return ids;
    });
}

// The order of the search is kept. Hidden meetings are dropped while loading and do not use up the
// 50 places.
QByteArray Tools::searchMeetings(const QJsonObject& arguments) const {
    const std::optional<QString> query = string(arguments, QStringLiteral("query"));
    if (!query) throw ToolError::missing(QStringLiteral("query"));
    const QList<QUuid> ids = database_.searchMeetings(*query);
    return summaries(listItems(ids, maximumSearchResults));
}

QList<MeetingListItem> Tools::listItems(const QList<QUuid>& ids, qsizetype maximum) const {
    if (ids.isEmpty() || maximum <= 0) return {};
    // Only the meetings shown, not all that were found: a common word finds nearly every meeting,
    // and reading them all costs what the library holds. The ids are taken in order, a chunk at
    // a time, until enough are visible: the first chunk is as many as are wanted, later ones grow
    // so that a scope that hides most meetings still takes few statements. One read.
    return database_.writer().read([&](sql::Connection& db) {
        QList<Meeting> meetings;
        qsizetype chunk = maximum;
        for (qsizetype start = 0; start < ids.size() && meetings.size() < maximum; start += chunk) {
            // The step to the next start has already used the old size. With a maximum of 50 the
            // chunks begin at 0, 50, 250 and 1,050 and hold 50, 200, 800 and 3,200 ids; after that
            // 4,096 is the limit.
            if (start > 0) chunk = std::min<qsizetype>(chunk * 4, 4096);
            const QList<QUuid> part = ids.mid(start, chunk);
            QHash<QUuid, Meeting> records;
            // Only what the summaries, the scope and the list items use: decoding every column
            // (dates, languages, the long texts) cost more than the statement. Whether there is a
            // summary stands for it as an empty one. The ids lead ("+deletedAt", as above).
            db.query(QStringLiteral("SELECT id, title, startedAt, endedAt, projectId, areaId, templateId, "
                                    "summaryMarkdown IS NOT NULL FROM meeting WHERE +deletedAt IS NULL "
                                    "AND id IN (SELECT uuid_blob(value) FROM json_each(?))"),
                     {sql::uuidList(part)}, [&records](const sql::Row& row) {
                         // A partial record, good for the list only. A new member in summaries may
                         // need its column added here, or it would show the default.
                         Meeting meeting;
                         meeting.id = row.get<QUuid>(0);
                         meeting.title = row.get<QString>(1);
                         meeting.startedAt = row.get<QDateTime>(2);
                         meeting.endedAt = row.get<std::optional<QDateTime>>(3);
                         meeting.projectId = row.get<std::optional<QUuid>>(4);
                         meeting.areaId = row.get<std::optional<QUuid>>(5);
                         meeting.templateId = row.get<std::optional<QUuid>>(6);
                         // An empty text is still a value, so the test for a summary holds without
                         // the long text being loaded.
                         if (row.get<qint64>(7)) meeting.summaryMarkdown = QString();
                         records.insert(meeting.id, std::move(meeting));
                     });
            // Walks the ids and not the records, since neither the statement nor the hash keeps
            // the order asked for. An id without a record is gone or in the trash and is skipped.
            for (const QUuid& id : part) {
                if (meetings.size() >= maximum) break;
                const auto meeting = records.constFind(id);
                if (meeting != records.constEnd() && visible(*meeting)) meetings.append(*meeting);
            }
        }
        return storage::AppDatabase::listItems(meetings, db, false); // nothing here asks whom to assign
    });
}

// document comes first and throws for a meeting that may not be shown, before tasks and decisions
// are read. The order of the inserts does not matter, as the keys are sorted when printed.
QJsonObject Tools::getMeeting(const QJsonObject& arguments) const {
    const storage::MeetingDocument found = document(arguments);
    const QHash<QUuid, QString> names = contactNames(database_);
    QJsonObject object =
        meta(found.meeting, found.project ? std::optional(found.project->name) : std::nullopt,
             found.area ? std::optional(found.area->name) : std::nullopt, tagNames(found.tags));
    QJsonArray participants;
    for (const storage::Contact& contact : found.participants)
        participants.append(contact.name);
    QJsonArray tasks;
    for (const storage::ActionItem& task : database_.tasks(found.meeting.id))
        tasks.append(QJsonObject{{QStringLiteral("text"), task.text},
                                 {QStringLiteral("person"), nameOf(task.assigneeContactId, names)},
                                 {QStringLiteral("due"), optionalDay(task.dueDate)},
                                 {QStringLiteral("done"), task.done}});
    QJsonArray decisions;
    for (const storage::Decision& decision : database_.decisions(found.meeting.id))
        decisions.append(QJsonObject{{QStringLiteral("text"), decision.text},
                                     {QStringLiteral("by"), nameOf(decision.contactId, names)}});
    object.insert(QStringLiteral("participants"), participants);
    object.insert(QStringLiteral("notes"), found.meeting.notes);
    // Null when there is no summary, while "notes" is always a text.
    object.insert(QStringLiteral("summary"), optionalText(found.meeting.summaryMarkdown));
    object.insert(QStringLiteral("tasks"), tasks);
    object.insert(QStringLiteral("decisions"), decisions);
    return object;
}

QJsonObject Tools::getTranscript(const QJsonObject& arguments) const {
    const storage::MeetingDocument found = document(arguments);
    QJsonArray lines;
    for (const storage::MeetingDocument::Line& line : found.lines) {
        const qint64 ms = line.segment.startMs;
        const qint64 minutes = ms / 60'000;
        // The minutes run past 59, as there is no place for hours: 3,725,000 ms give 62 minutes
        // and 3,725 - 3,720 = 5 seconds, so "62:05".
        const qint64 seconds = ms / 1000 - minutes * 60;
        lines.append(QJsonObject{
            {QStringLiteral("time"), QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes),
                                                       static_cast<long long>(seconds))},
            {QStringLiteral("speaker"), line.speakerName},
            {QStringLiteral("text"), line.segment.text},
        });
    }
    return QJsonObject{{QStringLiteral("id"), uuidText(found.meeting.id)},
                       {QStringLiteral("title"), found.meeting.displayTitle()},
                       {QStringLiteral("lines"), lines}};
}

QJsonArray Tools::listTasks(const QJsonObject& arguments) const {
    // Only the JSON value false turns the filter off. A missing argument, null or the text "false"
    // leaves it on.
    const bool openOnly = arguments.value(QStringLiteral("open_only")) != QJsonValue(false);
    const std::optional<QString> person = string(arguments, QStringLiteral("person"));
    const std::optional<qint64> days = integer(arguments, QStringLiteral("days"));
    const QString personFolded = person ? foldCase(*person) : QString();
    const QString personLower = person ? person->toLower() : QString();
    // These words stand for the contact marked as oneself. They are also searched as part of a
    // name, so other people whose names contain them are found as well.
    const bool meansMe =
        person && (personLower == QLatin1String("ich") || personLower == QLatin1String("me") ||
                   personLower == QLatin1String("mir"));

    QJsonArray list;
    for (const storage::TaskListItem& item : database_.allTasks()) {
        if (list.size() >= maximumTasks) break;
        // The scope is checked for every task through its meeting, as allTasks is asked without
        // one.
        if (!visible(item.meeting)) continue;
        if (openOnly && item.task->done) continue;
        if (person) {
            // A task without a person matches no name.
            if (!item.assignee) continue;
            const storage::Contact& contact = *item.assignee;
            // Part of the name or of any alias is enough.
            const bool named =
                foldCase(contact.name).contains(personFolded) ||
                std::any_of(contact.aliases.begin(), contact.aliases.end(),
                            [&](const QString& alias) { return foldCase(alias).contains(personFolded); });
            if (!named && !(contact.isSelf && meansMe)) continue;
        }
        if (days && !within(item.meeting->startedAt, *days)) continue;
        list.append(QJsonObject{
            {QStringLiteral("text"), item.task->text},
            {QStringLiteral("person"),
             item.assignee ? QJsonValue(item.assignee->name) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("due"), optionalDay(item.task->dueDate)},
            {QStringLiteral("done"), item.task->done},
            {QStringLiteral("meeting"), item.meeting->displayTitle()},
            {QStringLiteral("meeting_id"), uuidText(item.meeting->id)},
            {QStringLiteral("meeting_date"), day(item.meeting->startedAt)},
        });
    }
    return list;
}

// The contacts with the number of their meetings. Under a scope only the visible meetings count
// and only their participants are listed; without one every contact appears, also with 0 meetings.
QJsonArray Tools::listContacts() const {
    QHash<QUuid, qint64> counts;
    if (scope_) {
        // The list items of the visible meetings only: those of a whole large library cost what
        // it holds, however little is shared. A document's participants are its participant rows
        // and its speakers' contacts.
        const QList<QUuid> ids = visibleIds(std::nullopt);
        // The maximum is the number of ids, so nothing is cut off and one chunk holds them all.
        for (const MeetingListItem& item : listItems(ids, ids.size()))
            for (const QUuid& participant : item.participantIDs)
                ++counts[participant];
    } else {
        for (const storage::PersonListItem& person : database_.peopleList())
            counts.insert(person.contact.id, person.meetingCount);
    }
    const QList<storage::Contact> contacts = database_.allContacts();
    QJsonArray list;
    for (const storage::Contact& contact : contacts) {
        // A contact in no visible meeting is left out altogether, not shown with 0: its name and
        // company would otherwise tell of people from meetings that are not shared.
        if (scope_ && !counts.contains(contact.id)) continue;
        QJsonArray aliases = QJsonArray::fromStringList(contact.aliases);
        list.append(QJsonObject{
            {QStringLiteral("id"), uuidText(contact.id)},
            {QStringLiteral("name"), contact.name},
            {QStringLiteral("aliases"), aliases},
            {QStringLiteral("company"), optionalText(contact.company)},
            {QStringLiteral("role"), optionalText(contact.role)},
            {QStringLiteral("is_me"), contact.isSelf},
            {QStringLiteral("meetings"), counts.value(contact.id, 0)},
        });
    }
    return list;
}

} // namespace mcpserver
