// Writes the MCP test library to the path given as the first argument (replacing what is there)
// and its ids as JSON to the path given as the second.

#include "LibraryFixture.h"
#include "Storage/Database/AppDatabase.h"

#include <QFile>
#include <QJsonDocument>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIBRARY MANIFEST\n", argv[0]);
        return 2;
    }
    const QString library = QString::fromLocal8Bit(argv[1]);
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(library + QLatin1String(suffix));
    mcpfixture::Library ids;
    {
        auto database = storage::AppDatabase::open(library);
        ids = mcpfixture::fill(*database);
    } // closed: the log is checkpointed and the companions go
    QFile manifest(QString::fromLocal8Bit(argv[2]));
    if (!manifest.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    manifest.write(QJsonDocument(ids.manifest()).toJson());
    return 0;
}
