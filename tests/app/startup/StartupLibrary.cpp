// The library of the application's end-to-end test, read and written with the library's own code:
//   startup_library make <file> <own name>   a library past the first-run steps
//   startup_library consent <file>           a library at the first run's name step
//   startup_library self <file>              the own name, or nothing
//   startup_library show <file>              one line per meeting: status, then its track kinds
//   startup_library lengths <file>           one line per meeting: its tracks' stored lengths,
//                                            "<kind> <ms> ms" each
#include "Storage/Database/AppDatabase.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream out(stdout);
    try {
        if (arguments.size() == 4 && arguments[1] == QLatin1String("make")) {
            auto database = storage::AppDatabase::open(arguments[2]);
            database->acknowledgeConsent(QDateTime::currentDateTimeUtc());
            database->saveSelfContact(arguments[3]);
            return 0;
        }
        if (arguments.size() == 3 && arguments[1] == QLatin1String("consent")) {
            storage::AppDatabase::open(arguments[2])->acknowledgeConsent(QDateTime::currentDateTimeUtc());
            return 0;
        }
        if (arguments.size() == 3 && arguments[1] == QLatin1String("self")) {
            if (const auto self = storage::AppDatabase::openReadOnly(arguments[2])->selfContact())
                out << self->name << Qt::endl;
            return 0;
        }
        if (arguments.size() == 3 && arguments[1] == QLatin1String("show")) {
            auto database = storage::AppDatabase::openReadOnly(arguments[2]);
            for (const auto& item : database->meetingList()) {
                const auto document = database->meetingDocument(item.meeting->id);
                QStringList kinds;
                if (document)
                    for (const auto& track : document->tracks)
                        kinds << track.kind;
                const auto status = item.meeting->status;
                out << (status == storage::Meeting::Status::recording  ? "recording"
                        : status == storage::Meeting::Status::finished ? "finished"
                                                                       : "interrupted")
                    << ' ' << kinds.join(QLatin1Char(',')) << Qt::endl;
            }
            return 0;
        }
        if (arguments.size() == 3 && arguments[1] == QLatin1String("lengths")) {
            auto database = storage::AppDatabase::openReadOnly(arguments[2]);
            for (const auto& item : database->meetingList()) {
                const auto document = database->meetingDocument(item.meeting->id);
                QStringList lengths;
                if (document)
                    for (const auto& track : document->tracks)
                        lengths << track.kind + QLatin1Char(' ') +
                                       (track.durationMs ? QString::number(*track.durationMs) : QStringLiteral("-")) +
                                       QStringLiteral(" ms");
                out << lengths.join(QLatin1Char(' ')) << Qt::endl;
            }
            return 0;
        }
    } catch (const support::Error& error) {
        QTextStream(stderr) << error.description() << Qt::endl;
        return 1;
    }
    QTextStream(stderr) << "usage: startup_library make <file> <name> | consent <file> | self <file> | show <file> "
                           "| lengths <file>"
                        << Qt::endl;
    return 2;
}
