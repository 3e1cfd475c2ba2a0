// Makes a library for looking at the people views in the running application:
//   people_demo_library <file> [empty]
// Prints the id of "Hans Müller", the person with projects, open tasks, decisions and history.
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Inserts a finished meeting of 30 minutes and returns its id. Days may be fractions because they
// are turned into whole seconds: 0.3 gives 25920 s, a start 7 hours 12 minutes before now. Leaving
// out the summary stores the meeting without one.
QUuid demoPeopleMeeting(storage::AppDatabase& db, const QString& title, double daysAgo,
                        std::optional<QString> summary = std::nullopt) {
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = title;
    meeting.startedAt = QDateTime::currentDateTimeUtc().addSecs(qint64(-daysAgo * 86400));
    meeting.endedAt = meeting.startedAt.addSecs(1800);
    meeting.status = storage::Meeting::Status::finished;
    meeting.summaryMarkdown = summary;
    db.writer().write([&](sql::Connection& connection) { sql::insert(connection, meeting); });
    return meeting.id;
}

QUuid demoContact(storage::AppDatabase& db, const QString& name, const QStringList& aliases = {},
                  const QString& company = {}, const QString& role = {}, const QString& email = {}) {
    storage::Contact contact;
    contact.id = QUuid::createUuid();
    contact.name = name;
    contact.aliases = aliases;
    // Empty arguments leave the optional fields unset, so the views see a missing company, role or
    // address and not an empty one.
    if (!company.isEmpty()) contact.company = company;
    if (!role.isEmpty()) contact.role = role;
    if (!email.isEmpty()) contact.email = email;
    contact.createdAt = QDateTime::currentDateTimeUtc();
    db.save(contact);
    return contact.id;
}

// Due days count from the present moment: 2 lies ahead, -2 is past, and nullopt leaves the task
// without a date.
void demoTask(storage::AppDatabase& db, const QUuid& meeting, const QUuid& assignee, const QString& text,
              std::optional<int> dueDays, bool done) {
    storage::ActionItem task;
    task.id = QUuid::createUuid();
    task.meetingId = meeting;
    task.assigneeContactId = assignee;
    task.text = text;
    if (dueDays) task.dueDate = QDateTime::currentDateTimeUtc().addDays(*dueDays);
    task.done = done;
    task.source = storage::ActionItem::Source::summary;
    db.writer().write([&](sql::Connection& connection) { sql::insert(connection, task); });
}

// The person is optional here, unlike in demoTask, because a decision can stand without somebody
// who made it.
void demoDecision(storage::AppDatabase& db, const QUuid& meeting, const std::optional<QUuid>& by, const QString& text) {
    storage::Decision decision;
    decision.id = QUuid::createUuid();
    decision.meetingId = meeting;
    decision.contactId = by;
    decision.text = text;
    db.writer().write([&](sql::Connection& connection) { sql::insert(connection, decision); });
}

} // namespace

// Exit codes are 2 for a missing file argument, 1 for an exception while opening or filling the
// library, and 0 otherwise.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        QTextStream(stderr) << "usage: people_demo_library <file> [empty]" << Qt::endl;
        return 2;
    }
    try {
        auto db = storage::AppDatabase::open(arguments[1]);
        // The own contact and the consent are written in both modes, so an empty library also has
        // them.
        db->saveSelfContact(QStringLiteral("Ada Lovelace"));
        db->acknowledgeConsent(QDateTime::currentDateTimeUtc());
        // The presence of a further argument is enough to stop here; its text is not compared.
        if (arguments.size() > 2) return 0;
        const auto kunden = db->createArea(QStringLiteral("Kunden"));
        const auto nord = db->createProject(QStringLiteral("Nordwind GmbH"), kunden.id);
        const auto intern = db->createArea(QStringLiteral("Intern"));
        db->createProject(QStringLiteral("Recruiting"), intern.id);

        const QUuid hans = demoContact(*db, QStringLiteral("Hans Müller"), {QStringLiteral("Hansi"), QStringLiteral("H. Müller")},
                                       QStringLiteral("Nordwind GmbH"), QStringLiteral("Einkauf"),
                                       QStringLiteral("hans.mueller@nordwind.example"));
        const QUuid clara = demoContact(*db, QStringLiteral("Clara Öztürk"), {}, QStringLiteral("Südhafen AG"));
        // Both take part in the same meeting below and so tie on their last meeting, which leaves
        // the order to their names. By number Team 2 comes first, as plain text Team 10 would.
        const QUuid team2 = demoContact(*db, QStringLiteral("Team 2"));
        const QUuid team10 = demoContact(*db, QStringLiteral("Team 10"));
        demoContact(*db, QStringLiteral("Bodo Berger"));
        demoContact(*db, QStringLiteral("Anton Adler"), {}, QStringLiteral("Adler & Söhne"));

        // The summary mentions the person once as "Mueller", which is neither the stored name nor
        // one of the aliases, and once by the full name.
        const QUuid kickoff = demoPeopleMeeting(*db, QStringLiteral("Kick-off Nordwind"), 0.3,
                                            QStringLiteral("Besprochen mit @Mueller und @Hans Müller.\n"));
        const QUuid budget = demoPeopleMeeting(*db, QStringLiteral("Budgetrunde Q2"), 3.2);
        // A blank title together with a summary that is passed but empty, which differs from the
        // missing summary of the meeting above.
        const QUuid review = demoPeopleMeeting(*db, QStringLiteral("  "), 9, QString());
        const QUuid both = demoPeopleMeeting(*db, QStringLiteral("Teamrunde"), 5, QStringLiteral("x"));
        for (const QUuid& meeting : {kickoff, budget, review})
            db->addParticipant(hans, meeting);
        db->addParticipant(clara, budget);
        db->addParticipant(team2, both);
        db->addParticipant(team10, both);
        // The four tasks cover the states a row can show: due in two days, overdue by two, done
        // although its date has passed, and open without a date.
        demoTask(*db, kickoff, hans, QStringLiteral("Angebot an Nordwind schicken"), 2, false);
        demoTask(*db, budget, hans, QStringLiteral("Budgetzahlen prüfen"), -2, false);
        demoTask(*db, budget, hans, QStringLiteral("Protokoll verteilen"), -5, true);
        demoTask(*db, kickoff, hans, QStringLiteral("Termin für die Abnahme finden"), std::nullopt, false);
        demoDecision(*db, kickoff, hans, QStringLiteral("Start der Pilotphase im Mai"));
        // Clara's decision falls in a meeting Hans also attended, so his history includes a
        // decision made by somebody else.
        demoDecision(*db, budget, clara, QStringLiteral("Budget bleibt bei 40 000 €"));
        db->setContactInArea(hans, kunden.id, true);
        db->setContactInProject(hans, nord.id, true);
        db->setContactInProject(clara, nord.id, true);
        db->learnVoice(clara, QList<float>(192, 0.1f), QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc());
        // Standard output carries the id alone, while the usage text and errors go to standard
        // error, so a script can capture the id directly. Ids are random and differ from run to
        // run.
        QTextStream(stdout) << hans.toString(QUuid::WithoutBraces) << Qt::endl;
    } catch (const std::exception& error) {
        QTextStream(stderr) << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
