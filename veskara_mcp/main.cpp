// veskara-mcp: serves the meeting library read-only to an AI application over MCP, one JSON-RPC
// message per line on standard input and output. Standard output carries nothing but answers.

#include "LineLoop.h"
#include "MCPServer/MCPServer.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/AppSettings.h"
#include "Support/Error.h"

#include <QDir>
#include <QString>
#include <csignal>
#include <unistd.h>

namespace {

QString databasePath(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--database") == 0) {
            if (i + 1 < argc) return QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[i + 1]));
            break;
        }
    return storage::AppDatabase::defaultURL();
}

void failOpen(const QString& path, const QString& description) {
    const QByteArray line =
        (QStringLiteral("veskara-mcp: Datenbank nicht lesbar (") + path + QStringLiteral("): ") + description)
            .toUtf8() +
        '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
}

} // namespace

int main(int argc, char** argv) {
    // A client that goes away must end us through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Settings are the application's; this program only reads them.
    storage::AppSettings::setNames();

    const QString path = databasePath(argc, argv);
    std::shared_ptr<storage::AppDatabase> database;
    try {
        database = storage::AppDatabase::openReadOnly(path);
    } catch (const support::Error& error) {
        failOpen(path, error.description());
        return 1;
    } catch (const std::exception& error) {
        failOpen(path, QString::fromUtf8(error.what()));
        return 1;
    }
    const mcpserver::MCPServer server(database);
    return LineLoop::run(
        STDIN_FILENO, STDOUT_FILENO, [&server](const QByteArray& line) { return server.handle(line); },
        mcpserver::MCPServer::parseError());
}
