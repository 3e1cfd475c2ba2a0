#include "App/Sources/DesktopEntry.h"
#include "App/Sources/LinkChannel.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/AppSettings.h"

#include <QCoreApplication>
#include <QTextStream>

// Until the application's windows exist: register the link scheme, hand links to a running
// instance, open the library and say where it is.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    storage::AppSettings::setUp();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The desktop starts this program with the links of its scheme (sign-in links among them).
    app::DesktopEntry::install(QCoreApplication::applicationFilePath());
    const QList<QUrl> links = app::LinkChannel::links(app.arguments().mid(1));
    if (!links.isEmpty()) {
        if (app::LinkChannel::forward(QDBusConnection::sessionBus(), links)) return 0;
        err << "Der Link kann nur an ein laufendes veskara übergeben werden." << Qt::endl;
        return 1;
    }
    const QString path = storage::AppDatabase::defaultURL();
    try {
        auto db = storage::AppDatabase::open(path);
        out << "Bibliothek geöffnet: " << path << Qt::endl;
    } catch (const support::Error& error) {
        err << "Die Bibliothek kann nicht geöffnet werden: " << error.description() << Qt::endl;
        return 1;
    }
    return 0;
}
