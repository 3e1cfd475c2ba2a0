// Makes a library for looking at the sidebar in the running application:
//   sidebar_demo_library <file> [empty | future <count>]
// Areas with projects, tags, pinned items, meetings over the last weeks and one older one; with
// "future" also <count> meetings dated after today, one an hour from tomorrow on.
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Fills a library file with sample content through the application's own database layer. main
// opens the file, sets up the user's contact and consent, and then either stops or goes on to
// areas, projects, tags and meetings. This helper inserts one half-hour meeting in its own write
// and returns its id, which main needs afterwards to assign, tag and pin it. Start times are
// relative to now, so the sidebar's date groups look the same whenever the tool is run.
QUuid demoMeeting(storage::AppDatabase& db, const QString& title, double daysAgo,
                  storage::Meeting::Status status = storage::Meeting::Status::finished) {
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = title;
    // Fractions of a day are allowed: 0.05 gives 4320 seconds, a start 72 minutes ago and, with
    // the half hour added, an end 42 minutes ago.
    meeting.startedAt = QDateTime::currentDateTimeUtc().addSecs(qint64(-daysAgo * 86400));
    meeting.endedAt = meeting.startedAt.addSecs(1800);
    meeting.status = status;
    db.writer().write([&](sql::Connection& connection) { sql::insert(connection, meeting); });
    return meeting.id;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        QTextStream(stderr) << "usage: sidebar_demo_library <file> [empty | future <count>]" << Qt::endl;
        return 2;
    }
    try {
        auto db = storage::AppDatabase::open(arguments[1]);
        // Done for every mode, so even an "empty" library has its own contact and the consent on
        // record.
        db->saveSelfContact(QStringLiteral("Ada Lovelace"));
        db->acknowledgeConsent(QDateTime::currentDateTimeUtc());
        if (arguments.size() > 2 && arguments[2] == QLatin1String("future")) {
            // A missing or non-numeric count becomes 0, so no future meetings are added and the
            // normal sample content still follows.
            const int count = arguments.value(3).toInt();
            const QDateTime tomorrow = QDateTime::currentDateTimeUtc().addDays(1);
            // All future meetings go into one write, so a large count does not cost one write
            // each.
            db->writer().write([&](sql::Connection& connection) {
                for (int i = 0; i < count; ++i) {
                    storage::Meeting meeting;
                    meeting.id = QUuid::createUuid();
                    meeting.title = QStringLiteral("Geplant %1").arg(i + 1);
                    // The first starts 24 hours from now and the third 26 hours from now. The long
                    // long factor keeps the product from overflowing int for large counts.
                    meeting.startedAt = tomorrow.addSecs(3600LL * i);
                    meeting.endedAt = meeting.startedAt.addSecs(1800);
                    meeting.status = storage::Meeting::Status::finished;
                    sql::insert(connection, meeting);
                }
            });
        } else if (arguments.size() > 2) {
            // Any third argument other than "future" ends here, not just "empty". "future" falls
            // through to the sample content below.
            return 0;
        }
        const auto kunden = db->createArea(QStringLiteral("Kunden"));
        db->setColorOfArea(kunden.id, 2);
        const auto nord = db->createProject(QStringLiteral("Nordwind GmbH"), kunden.id);
        const auto sued = db->createProject(QStringLiteral("Südhafen"), kunden.id);
        const auto intern = db->createArea(QStringLiteral("Intern"));
        db->setColorOfArea(intern.id, 5);
        db->createProject(QStringLiteral("Recruiting"), intern.id);
        db->createArea(QStringLiteral("Privat"));
        // The list keeps the order of the names, and the code further down picks tags by position,
        // so a name inserted in the middle would shift them.
        QList<storage::Tag> tags;
        for (const char* name : {"Angebot", "Budget", "Design", "Entscheidung", "Follow-up", "Kick-off",
                                 "Planung", "Retro", "Review", "Strategie", "Vertrieb", "Wichtig"})
            tags << db->tag(QString::fromUtf8(name));
        const QUuid standup = demoMeeting(*db, QStringLiteral("Stand-up"), 0.05);
        const QUuid kickoff = demoMeeting(*db, QStringLiteral("Kick-off Nordwind"), 0.2);
        const QUuid budget = demoMeeting(*db, QStringLiteral("Budgetrunde Q2"), 1.1);
        const QUuid retro = demoMeeting(*db, QStringLiteral("Retro Sprint 14"), 2.3,
                                        storage::Meeting::Status::interrupted);
        // A meeting without a title, to see how the sidebar shows one. Its id is not needed, so it
        // is dropped.
        demoMeeting(*db, QString(), 3.4);
        const QUuid longOne = demoMeeting(
            *db, QStringLiteral("Sehr langer Titel eines Meetings, das kein Ende nehmen will und weitergeht"), 9);
        demoMeeting(*db, QStringLiteral("Interview Frontend"), 12);
        demoMeeting(*db, QStringLiteral("Jahresplanung"), 45);
        db->assignToProject(kickoff, nord.id);
        db->assignToProject(budget, sued.id);
        db->assignToArea(retro, intern.id);
        // Gives the kick-off the first five tags, "Angebot" to "Follow-up". Below, 1 is "Budget",
        // 7 is "Retro" and 11 is "Wichtig".
        for (int i = 0; i < 5; ++i)
            db->addTag(tags[i].id, kickoff);
        db->addTag(tags[1].id, budget);
        db->addTag(tags[7].id, retro);
        db->addTag(tags[11].id, longOne);
        db->setPinnedOfMeeting(true, standup);
        db->setPinnedOfProject(true, nord.id);
    } catch (const std::exception& error) {
        // Whatever was written before the failure stays in the file. The exit code 1 sets this
        // apart from wrong usage, which returns 2.
        QTextStream(stderr) << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
