#pragma once

#include "MCPServer/MCPClient.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QHash>
#include <QQmlEngine>
#include <functional>

namespace app {

// The block "KI-Apps auf diesem Computer": one row per known local AI application with the state of
// the entry that starts veskara-mcp, set up with one click where its file may be written, copied
// for every application. Refreshed when the block is shown and whenever the application becomes
// active. Main thread; the file work is small and synchronous, while whether veskara-mcp answers is
// asked on the thread pool (a program that hangs takes seconds): until the first answer the rows
// cannot be set up, later checks keep the last answer until theirs arrives.
class LocalAIAppsState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // A check of veskara-mcp is under way.
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        FoundRole,       // drawn in ink: anything but "nicht gefunden"
        TextRole,        // the note, else the status text
        CanInstallRole,  // the set-up button is shown
        InstallTitleRole,
        InstallSymbolRole,
        InstallTipRole,  // why it is blocked, else the title
        BlockedRole,
        CopyTipRole,
    };

    // How the desktop is asked; replaceable in tests.
    struct Lookups {
        std::function<bool(const mcpserver::MCPClient&)> installed;
        std::function<bool(const mcpserver::MCPClient&)> running;
        std::function<void(const QString&)> copy;
        QString home;
        QString command;
        // Whether `command` starts and answers MCP `initialize`; absent: taken as working. Called
        // off the main thread and may block.
        std::function<bool(const QString&)> answers;
    };
    static Lookups desktop();

    // The desktop checks behind desktop(), open for tests against real files and processes.
    // A desktop entry under one of the ids, or one of them as a program on PATH.
    static bool installedOnDesktop(const mcpserver::MCPClient& client);
    // A process whose program is named like one of the ids.
    static bool runningOnDesktop(const mcpserver::MCPClient& client);
    // Where veskara-mcp lies for a veskara in `programFolder`: beside it once installed, in the
    // build tree's own folder when run from there; the first of them that is a program, else the
    // one beside veskara.
    static QString mcpProgram(const QString& programFolder);
    // Starts `command`, sends `initialize` and waits up to `timeoutMs` for its answer.
    static bool answersInitialize(const QString& command, int timeoutMs = 5000);

    explicit LocalAIAppsState(QObject* parent = nullptr);
    LocalAIAppsState(Lookups lookups, QObject* parent = nullptr);
    ~LocalAIAppsState() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void install(int row);
    Q_INVOKABLE void copy(int row);

    // The status text of a row without a note.
    static QString text(mcpserver::MCPSetupStatus status, const mcpserver::MCPClient& client);
    // Why setting up must wait: Claude running.
    std::optional<QString> blocked(const mcpserver::MCPClient& client) const;

    mcpserver::MCPClientSetup setup() const;
    bool checking() const { return checking_; }

signals:
    void checkingChanged();

private:
    mcpserver::MCPSetupStatus status(const mcpserver::MCPClient& client) const;
    void changed();
    void check();
    bool commandWorks() const { return commandWorks_.value_or(false); }

    Lookups lookups_;
    QHash<QString, mcpserver::MCPSetupStatus> statuses_;
    QHash<QString, QString> notes_;
    // Unknown until the first check has answered.
    std::optional<bool> commandWorks_;
    QFutureWatcher<bool> watcher_;
    bool checking_ = false;
    // A refresh came while a check ran: one more once it ends.
    bool checkAgain_ = false;
};

} // namespace app
