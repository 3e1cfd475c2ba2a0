#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/AppSettings.h"

#include <QCoreApplication>
#include <QTextStream>

// Until the application's windows exist: open the library and say where it is.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    storage::AppSettings::setUp();
    QTextStream out(stdout);
    QTextStream err(stderr);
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
