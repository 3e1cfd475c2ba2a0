/*
 * Plants people, meetings and decisions in a real database for the tests and installs the model
 * and clock as the people views' services. The methods that change rows write to the database and
 * then settle, so the model has caught up when the test goes on. Readers such as contact() and
 * task() query the database and not the model, which shows what was really stored. Ids go in and
 * out as text without braces, and failWrites makes later writes to a table fail on purpose.
 */
#include "PeopleLibrary.h"

#include "App/Sources/People/PeopleServices.h"
#include "Sql/Record.h"

#include <QCoreApplication>

namespace {
QString peopleFixtureId(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}
QStringList idTexts(const QSet<QUuid>& ids) {
    QStringList texts;
    for (const auto& id : ids)
        texts << peopleFixtureId(id);
    // A QSet has no fixed order, so sorting is what lets tests compare the lists.
    texts.sort();
    return texts;
}
} // namespace

PeopleLibrary::PeopleLibrary() {
    // The services receive addresses of members, which exist by now because members are built
    // before the constructor body runs.
    app::PeopleServices::install({&model, nullptr, &views.clock});
    settle();
}

PeopleLibrary::~PeopleLibrary() {
    // Replaces the services while the model and clock still exist; members are destroyed only
    // after this body. Without it the installed pointers would outlive what they point to.
    app::PeopleServices::install({});
}

void PeopleLibrary::settle() {
    // Handling one event may post another, so a delivery can need several passes. The loop does
    // not wait: work that is not due during these eight passes stays undone.
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

QString PeopleLibrary::addContact(const QString& name, bool isSelf, const QStringList& aliases, const QString& company,
                                  const QString& email, const QString& role) {
    storage::Contact contact;
    contact.id = QUuid::createUuid();
    contact.name = name;
    contact.isSelf = isSelf;
    contact.aliases = aliases;
    // Empty text leaves the field absent, but a blank is kept: a role of " " is stored as one
    // space.
    if (!company.isEmpty()) contact.company = company;
    if (!email.isEmpty()) contact.email = email;
    if (!role.isEmpty()) contact.role = role;
    // Uses the fixture's clock and not the system time, so dates do not depend on when the tests
    // run.
    contact.createdAt = views.clock.now();
    views.database->save(contact);
    settle();
    return peopleFixtureId(contact.id);
}

QString PeopleLibrary::addArea(const QString& name) {
    const QString id = peopleFixtureId(views.database->createArea(name).id);
    settle();
    return id;
}

QString PeopleLibrary::addProject(const QString& name, const QString& areaId) {
    const QString id = peopleFixtureId(views.database->createProject(name, QUuid(areaId)).id);
    settle();
    return id;
}

void PeopleLibrary::renameArea(const QString& areaId, const QString& name) {
    views.database->renameArea(QUuid(areaId), name);
    settle();
}

void PeopleLibrary::deleteArea(const QString& areaId) {
    views.database->deleteArea(QUuid(areaId));
    settle();
}

void PeopleLibrary::setInArea(const QString& contactId, const QString& areaId, bool member) {
    views.database->setContactInArea(QUuid(contactId), QUuid(areaId), member);
    settle();
}

void PeopleLibrary::setInProject(const QString& contactId, const QString& projectId, bool member) {
    views.database->setContactInProject(QUuid(contactId), QUuid(projectId), member);
    settle();
}

QStringList PeopleLibrary::areasOf(const QString& contactId) const {
    return idTexts(views.database->scopes(QUuid(contactId)).areaIds);
}

QStringList PeopleLibrary::projectsOf(const QString& contactId) const {
    return idTexts(views.database->scopes(QUuid(contactId)).projectIds);
}

// Status and length are fixed whatever the start: with minutesAgo 10 the meeting begins 600 s
// before the clock's time and ends 1200 s after it, yet counts as finished. An empty contactId
// gives a meeting without participants.
QString PeopleLibrary::addMeetingWith(const QString& contactId, const QString& title, double minutesAgo) {
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = title;
    meeting.startedAt = views.clock.now().addSecs(qint64(-minutesAgo * 60));
    meeting.endedAt = meeting.startedAt.addSecs(1800);
    meeting.status = storage::Meeting::Status::finished;
    views.database->writer().write([&](sql::Connection& db) { sql::insert(db, meeting); });
    if (!contactId.isEmpty()) views.database->addParticipant(QUuid(contactId), meeting.id);
    settle();
    return peopleFixtureId(meeting.id);
}

QString PeopleLibrary::selectedPerson() const {
    return model.selectedPerson() ? peopleFixtureId(*model.selectedPerson()) : QString();
}

void PeopleLibrary::selectPerson(const QString& contactId) {
    // Empty text must become "no selection"; converting it directly would select a null id.
    // Nothing is written to the database here, so there is no settling.
    model.setSelectedPerson(contactId.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid(contactId)));
}

QString PeopleLibrary::addDecision(const QString& meetingId, const QString& text, const QString& contactId) {
    storage::Decision decision;
    decision.id = QUuid::createUuid();
    decision.meetingId = QUuid(meetingId);
    // Without a contact the decision is stored as made by nobody in particular.
    if (!contactId.isEmpty()) decision.contactId = QUuid(contactId);
    decision.text = text;
    views.database->writer().write([&](sql::Connection& db) { sql::insert(db, decision); });
    settle();
    return peopleFixtureId(decision.id);
}

void PeopleLibrary::setTitle(const QString& meetingId, const QString& title) {
    // Changes the title column alone and bypasses the views, as if the meeting had been renamed
    // elsewhere.
    views.database->writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET title = ? WHERE id = ?"), sql::args(title, QUuid(meetingId)));
    });
    settle();
}

void PeopleLibrary::setTaskDone(const QString& taskId, bool done) {
    views.database->setTaskDone(QUuid(taskId), done);
    settle();
}

QVariantMap PeopleLibrary::task(const QString& taskId) const {
    return views.database->writer().read([&](sql::Connection& db) {
        QVariantMap map;
        const auto task = sql::fetchOne<storage::ActionItem>(db, QStringLiteral("SELECT * FROM actionItem WHERE id = ?"),
                                                             sql::args(QUuid(taskId)));
        // An unknown id gives an empty map, so tests can check for a missing row with isEmpty().
        if (!task) return map;
        map["text"] = task->text;
        map["done"] = task->done;
        map["source"] = task->source == storage::ActionItem::Source::manual    ? "manual"
                        : task->source == storage::ActionItem::Source::summary ? "summary"
                                                                               : "notes";
        return map;
    });
}

QVariantMap PeopleLibrary::contact(const QString& contactId) const {
    return views.database->writer().read([&](sql::Connection& db) {
        QVariantMap map;
        const auto contact = sql::fetchOne<storage::Contact>(db, QStringLiteral("SELECT * FROM contact WHERE id = ?"),
                                                             sql::args(QUuid(contactId)));
        if (!contact) return map;
        map["name"] = contact->name;
        map["aliases"] = contact->aliases;
        // An absent value becomes an invalid QVariant, so isValid() tells it apart from stored
        // empty text.
        map["company"] = contact->company ? QVariant(*contact->company) : QVariant();
        map["role"] = contact->role ? QVariant(*contact->role) : QVariant();
        map["email"] = contact->email ? QVariant(*contact->email) : QVariant();
        map["isSelf"] = contact->isSelf;
        return map;
    });
}

void PeopleLibrary::setCompany(const QString& contactId, const QString& company) {
    // Touches this one column, so a test can change the company while a form with the old value is
    // open.
    views.database->writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE contact SET company = ? WHERE id = ?"), sql::args(company, QUuid(contactId)));
    });
    settle();
}

// Installs one trigger per kind of write, for example fail_contact_insert, that aborts the
// statement before it changes a row. Reads keep working, and other tables are affected only where
// a write to them also writes to this one.
void PeopleLibrary::failWrites(const QString& table, bool fail) {
    views.database->writer().write([&](sql::Connection& db) {
        for (const char* when : {"insert", "update", "delete"}) {
            const QString trigger = QStringLiteral("fail_%1_%2").arg(table, QLatin1String(when));
            // Dropping first allows repeated calls with the same table, and with fail set to false
            // it is the whole job of lifting the failure.
            db.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
            if (fail)
                db.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                               .arg(trigger, QString::fromLatin1(when).toUpper(), table));
        }
    });
}

QStringList PeopleLibrary::corrections() const {
    QStringList pairs;
    for (const auto& term : views.database->dictionary())
    {
        const QString scope = term.scopeId ? " @" + peopleFixtureId(*term.scopeId) : QString();
        // A term with two misspellings gives two lines, one without any still gives one, so no
        // entry goes unnoticed. The scope is added only where the term has one.
        if (term.aliases.isEmpty()) pairs << "(none) -> " + term.term + scope;
        for (const auto& wrong : term.aliases)
            pairs << wrong + " -> " + term.term + scope;
    }
    // Makes the result independent of the order in which the dictionary returns its terms.
    pairs.sort();
    return pairs;
}
