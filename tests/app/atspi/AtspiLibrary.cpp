// The library of the screen-reader test, written with the library's own code:
//   atspi_library make <file> <own name> [trash]
// a library past the first-run steps holding one finished meeting "Planung" of an hour ago, after a speaker
// separation: an open speaker, a named one (Anna), the user's own line, one marked unknown; the
// people Anna, Ben and Carla; a summary with a task. With "trash", also the meeting "Alter Entwurf"
// in the trash.
#include "Storage/Database/AppDatabase.h"
#include "storage/LibraryFixtures.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

const char* const meeting = R"(
INSERT INTO meeting (id, title, startedAt, endedAt, status, summaryMarkdown) VALUES
    (#1, 'Planung', '%1', '%2', 'finished',
     '## Ergebnisse' || char(10) || '- Angebot bis Freitag' || char(10) || char(10) ||
     '## Aufgaben' || char(10) || '- [ ] @Anna schickt das Angebot');
INSERT INTO contact (id, name, role, company, isSelf, createdAt) VALUES
    (#2, 'Anna', 'Produkt', 'Acme', 0, '2025-01-01 00:00:00.000'),
    (#3, 'Ben', NULL, 'Beta', 0, '2025-01-01 00:00:00.000'),
    (#4, 'Carla', NULL, NULL, 0, '2025-01-01 00:00:00.000');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#10, #1, 'system', '1', NULL, 0),
    (#11, #1, 'system', '2', #2, 0),
    (#12, #1, 'mic', '', NULL, 0),
    (#13, #1, 'system', '3', NULL, 1);
INSERT INTO participant (meetingId, contactId, source) VALUES (#1, #2, 'speaker');
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#100, #1, 'system', #10, 0, 1000, 'Hallo zusammen', 'batch'),
    (#101, #1, 'system', #10, 1000, 2000, 'Wie geht es', 'batch'),
    (#102, #1, 'system', #11, 3000, 4000, 'Gut, danke', 'batch'),
    (#103, #1, 'mic', #12, 5000, 6000, 'Dann fangen wir an', 'live'),
    (#104, #1, 'system', #13, 6000, 7000, 'Bis Freitag', 'batch');
)";

const char* const trashed = R"(
INSERT INTO meeting (id, title, startedAt, endedAt, status, deletedAt) VALUES
    (#5, 'Alter Entwurf', '%1', '%2', 'finished', '%3');
)";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool withTrash = arguments.size() == 5 && arguments[4] == QLatin1String("trash");
    if ((arguments.size() != 4 && !withTrash) || arguments[1] != QLatin1String("make")) {
        QTextStream(stderr) << "usage: atspi_library make <file> <own name> [trash]" << Qt::endl;
        return 2;
    }
    try {
        auto database = storage::AppDatabase::open(arguments[2]);
        database->acknowledgeConsent(QDateTime::currentDateTimeUtc());
        database->saveSelfContact(arguments[3]);
        // An hour ago, so that the sidebar lists it.
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-3600);
        const auto stored = [](const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); };
        QString script = QString::fromUtf8(meeting).arg(stored(started), stored(started.addSecs(1800)));
        // The trashed one a week before, put in the trash when the other ended.
        const QDateTime draft = started.addDays(-7);
        if (withTrash)
            script += QString::fromUtf8(trashed).arg(stored(draft), stored(draft.addSecs(900)), stored(started.addSecs(1800)));
        database->writer().write([&](sql::Connection& c) { fixtures::script(c, script); });
        return 0;
    } catch (const support::Error& error) {
        QTextStream(stderr) << error.description() << Qt::endl;
        return 1;
    }
}
