#include "LocalAIAppsState.h"

#include "KeltoUI/Settings/CompanionApp.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

namespace app {

namespace {

using mcpserver::MCPClient;
using mcpserver::MCPSetupStatus;

QString localText(const char* text) {
    return QCoreApplication::translate("LocalAIAppsState", text);
}

} // namespace

bool LocalAIAppsState::installedOnDesktop(const MCPClient& client) {
    for (const QString& id : client.appIDs) {
        if (keltoui::CompanionApp{client.name, id, {}}.isInstalled()) return true;
        if (!QStandardPaths::findExecutable(id).isEmpty()) return true;
    }
    return false;
}

bool LocalAIAppsState::runningOnDesktop(const MCPClient& client) {
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        bool number = false;
        pid.toInt(&number);
        if (!number) continue;
        const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"))).fileName();
        QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
        for (const QString& id : client.appIDs)
            if (program == id || name == id) return true;
    }
    return false;
}

QString LocalAIAppsState::mcpProgram(const QString& programFolder) {
    const QString beside = QDir::cleanPath(programFolder + QStringLiteral("/veskara-mcp"));
    // The build puts each program into its own folder: build/App/veskara, build/veskara_mcp/veskara-mcp.
    const QString built = QDir::cleanPath(programFolder + QStringLiteral("/../veskara_mcp/veskara-mcp"));
    for (const QString& path : {beside, built}) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable()) return path;
    }
    return beside;
}

bool LocalAIAppsState::answersInitialize(const QString& command, int timeoutMs) {
    constexpr qsizetype maxAnswer = 1 << 20;
    const QFileInfo info(command);
    if (!info.isFile() || !info.isExecutable()) return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(command, {}, QIODevice::ReadWrite);
    if (!process.waitForStarted(timeoutMs)) return false;
    process.write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                  R"("capabilities":{},"clientInfo":{"name":"veskara","version":"1"}}})"
                  "\n");
    process.closeWriteChannel();
    // Whatever runs there is not trusted: one bounded line within the time, else no answer.
    QByteArray answer;
    const QDeadlineTimer deadline(timeoutMs);
    while (!answer.contains('\n') && answer.size() < maxAnswer && !deadline.hasExpired() &&
           process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
        answer += process.readAllStandardOutput();
    if (!answer.contains('\n')) answer.clear();
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(1000);
    }
    const QJsonObject reply = QJsonDocument::fromJson(answer.left(answer.indexOf('\n'))).object();
    return reply.value(QStringLiteral("id")).toInt() == 1 && reply.value(QStringLiteral("result")).isObject() &&
           reply.value(QStringLiteral("result")).toObject().contains(QStringLiteral("protocolVersion"));
}

LocalAIAppsState::Lookups LocalAIAppsState::desktop() {
    return {installedOnDesktop, runningOnDesktop,
            [](const QString& text) {
                if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
                QGuiApplication::clipboard()->clear();
                QGuiApplication::clipboard()->setText(text);
            },
            QDir::homePath(), mcpProgram(QCoreApplication::applicationDirPath()),
            [](const QString& command) {
                // Asked at every activation: a program that answered once stays good until it changes.
                static QMutex lock;
                static QHash<QString, QDateTime> answered;
                const QDateTime changed = QFileInfo(command).lastModified();
                {
                    const QMutexLocker locked(&lock);
                    if (answered.value(command) == changed && changed.isValid()) return true;
                }
                const bool works = answersInitialize(command);
                const QMutexLocker locked(&lock);
                if (works) answered.insert(command, changed);
                else answered.remove(command);
                return works;
            }};
}

LocalAIAppsState::LocalAIAppsState(QObject* parent) : LocalAIAppsState(desktop(), parent) {
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) refresh();
        });
}

LocalAIAppsState::LocalAIAppsState(Lookups lookups, QObject* parent)
    : QAbstractListModel(parent), lookups_(std::move(lookups)) {
    if (!lookups_.answers) commandWorks_ = true;
    connect(&watcher_, &QFutureWatcher<bool>::finished, this, [this] {
        const QFuture<bool> done = watcher_.future();
        if (done.resultCount() > 0) commandWorks_ = done.result();
        checking_ = false;
        if (checkAgain_) {
            checkAgain_ = false;
            check();
        } else {
            emit checkingChanged();
        }
        changed();
    });
}

// A check still running finishes on the pool and its answer goes nowhere.
LocalAIAppsState::~LocalAIAppsState() = default;

void LocalAIAppsState::check() {
    if (!lookups_.answers) return;
    if (checking_) {
        checkAgain_ = true;
        return;
    }
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    watcher_.setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, answers = lookups_.answers, command = lookups_.command] {
        promise->addResult(answers(command));
        promise->finish();
    });
    checking_ = true;
    emit checkingChanged();
}

mcpserver::MCPClientSetup LocalAIAppsState::setup() const {
    return {QStringLiteral("veskara"), lookups_.command, lookups_.home};
}

int LocalAIAppsState::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(MCPClient::all().size());
}

QHash<int, QByteArray> LocalAIAppsState::roleNames() const {
    return {{NameRole, "name"},           {FoundRole, "found"},
            {TextRole, "statusText"},     {CanInstallRole, "canInstall"},
            {InstallTitleRole, "installTitle"}, {InstallSymbolRole, "installSymbol"},
            {InstallTipRole, "installTip"}, {BlockedRole, "blocked"},
            {CopyTipRole, "copyTip"}};
}

MCPSetupStatus LocalAIAppsState::status(const MCPClient& client) const {
    return statuses_.value(client.id, MCPSetupStatus::notInstalled);
}

QVariant LocalAIAppsState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MCPClient& client = MCPClient::all().at(index.row());
    const MCPSetupStatus s = status(client);
    const bool configured = s == MCPSetupStatus::configured;
    const QString title = configured ? localText("Erneut einrichten") : localText("Einrichten");
    switch (role) {
    case NameRole:
        return client.name;
    case FoundRole:
        return s != MCPSetupStatus::notInstalled;
    case TextRole:
        if (notes_.contains(client.id)) return notes_.value(client.id);
        // An entry that points at a program that is not there or does not answer is not set up.
        if (!commandWorks_ && configured) return localText("eingetragen · veskara-mcp wird geprüft");
        if (commandWorks_ == false && s != MCPSetupStatus::notInstalled)
            return configured ? localText("eingetragen · veskara-mcp antwortet nicht")
                              : localText("erkannt · veskara-mcp antwortet nicht");
        return text(s, client);
    case CanInstallRole:
        return commandWorks() && mcpserver::MCPClientSetup::canWrite(client) &&
               (s == MCPSetupStatus::detected || configured || s == MCPSetupStatus::outdated);
    case InstallTitleRole:
        return title;
    case InstallSymbolRole:
        return configured ? QStringLiteral("arrow.clockwise") : QStringLiteral("plus");
    case InstallTipRole:
        return blocked(client).value_or(title);
    case BlockedRole:
        return blocked(client).has_value();
    case CopyTipRole:
        return client.id == QLatin1String("perplexity") ? localText("Befehl kopieren") : localText("Eintrag kopieren");
    }
    return {};
}

QString LocalAIAppsState::text(MCPSetupStatus status, const MCPClient& client) {
    switch (status) {
    case MCPSetupStatus::notInstalled:
        return localText("nicht gefunden");
    case MCPSetupStatus::detected:
        if (std::holds_alternative<MCPClient::Command>(client.setup)) return localText("erkannt · Befehl kopieren");
        if (std::holds_alternative<MCPClient::Snippet>(client.setup))
            return client.id == QLatin1String("perplexity")
                       ? localText("erkannt · Befehl kopieren, in Perplexity unter Connectors einfügen")
                       : localText("erkannt · Eintrag kopieren");
        return localText("erkannt");
    case MCPSetupStatus::configured:
        return localText("eingerichtet");
    case MCPSetupStatus::outdated:
        return localText("zeigt auf eine andere Kopie von veskara_");
    case MCPSetupStatus::unreadable:
        return localText("Datei mit Kommentaren · Eintrag kopieren");
    }
    return {};
}

std::optional<QString> LocalAIAppsState::blocked(const MCPClient& client) const {
    if (client.id == QLatin1String("claude-desktop") && lookups_.running && lookups_.running(client))
        return localText("Zum Einrichten Claude beenden");
    return std::nullopt;
}

void LocalAIAppsState::refresh() {
    check();
    for (const MCPClient& client : MCPClient::all()) {
        const bool installed = lookups_.installed && lookups_.installed(client);
        statuses_.insert(client.id, setup().status(client, installed));
        if (client.id == QLatin1String("claude-desktop") && lookups_.running && lookups_.running(client) &&
            statuses_.value(client.id) != MCPSetupStatus::configured)
            notes_.insert(client.id, localText("erkannt · zum Einrichten beenden"));
        else
            notes_.remove(client.id);
    }
    changed();
}

void LocalAIAppsState::install(int row) {
    if (row < 0 || row >= rowCount() || !commandWorks()) return;
    const MCPClient& client = MCPClient::all().at(row);
    try {
        setup().install(client);
    } catch (const support::Error& error) {
        notes_.insert(client.id, error.description());
        changed();
        return;
    }
    refresh();
    if (client.restartHint)
        notes_.insert(client.id, localText("eingerichtet · ") + client.name + localText(" neu starten"));
    changed();
}

void LocalAIAppsState::copy(int row) {
    if (row < 0 || row >= rowCount()) return;
    const MCPClient& client = MCPClient::all().at(row);
    const mcpserver::MCPClientSetup s = setup();
    if (lookups_.copy) lookups_.copy(client.snippet(s.name, s.command));
    notes_.insert(client.id,
                  client.id == QLatin1String("perplexity") ? localText("Befehl kopiert") : localText("Eintrag kopiert"));
    changed();
}

void LocalAIAppsState::changed() {
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

} // namespace app
