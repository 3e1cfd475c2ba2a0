#include "App/Sources/MCPSetup/LocalAIAppsState.h"
#include "MCPServer/MCPConfigFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include "Storage/Database/AppDatabase.h"
#include <gtest/gtest.h>

using app::LocalAIAppsState;

namespace localaiappstest {

// A fake desktop: which applications are installed and running, and what was copied.
struct Desktop {
    testsupport::TempDir home;
    QStringList installed;
    QStringList running;
    QString copied;

    LocalAIAppsState::Lookups lookups() {
        return {[this](const mcpserver::MCPClient& c) { return installed.contains(c.id); },
                [this](const mcpserver::MCPClient& c) { return running.contains(c.id); },
                [this](const QString& text) { copied = text; }, home.path(),
                QStringLiteral("/opt/veskara/veskara-mcp"), {}};
    }
    QString claudeFile() const { return home.file(QStringLiteral(".config/Claude/claude_desktop_config.json")); }
};

QVariant value(const LocalAIAppsState& state, int row, LocalAIAppsState::Role role) {
    return state.data(state.index(row), role);
}

constexpr int claude = 0, chatgpt = 1, perplexity = 2;

TEST(LocalAIApps, RowsFollowTheDesktopAndTheFiles) {
    Desktop desktop;
    desktop.installed = {"claude-desktop", "chatgpt", "perplexity"};
    desktop.running = {"claude-desktop"};
    LocalAIAppsState state(desktop.lookups());
    EXPECT_EQ(value(state, claude, LocalAIAppsState::TextRole).toString(), "nicht gefunden"); // before the refresh
    EXPECT_FALSE(value(state, claude, LocalAIAppsState::FoundRole).toBool());
    state.refresh();

    // Claude runs and has no entry: its button waits until it is quit.
    EXPECT_EQ(value(state, claude, LocalAIAppsState::TextRole).toString(), "erkannt · zum Einrichten beenden");
    EXPECT_TRUE(value(state, claude, LocalAIAppsState::CanInstallRole).toBool());
    EXPECT_TRUE(value(state, claude, LocalAIAppsState::BlockedRole).toBool());
    EXPECT_EQ(value(state, claude, LocalAIAppsState::InstallTipRole).toString(), "Zum Einrichten Claude beenden");
    EXPECT_EQ(value(state, chatgpt, LocalAIAppsState::TextRole).toString(), "erkannt");
    EXPECT_EQ(value(state, perplexity, LocalAIAppsState::TextRole).toString(),
              "erkannt · Befehl kopieren, in Perplexity unter Connectors einfügen");
    EXPECT_FALSE(value(state, perplexity, LocalAIAppsState::CanInstallRole).toBool());
    EXPECT_EQ(value(state, perplexity, LocalAIAppsState::CopyTipRole).toString(), "Befehl kopieren");

    // ChatGPT set up: the file is there, the note asks for a restart until the next refresh.
    state.install(chatgpt);
    EXPECT_EQ(value(state, chatgpt, LocalAIAppsState::TextRole).toString(), "eingerichtet · ChatGPT neu starten");
    EXPECT_TRUE(QFileInfo::exists(desktop.home.file(QStringLiteral(".codex/config.toml"))));
    state.refresh();
    EXPECT_EQ(value(state, chatgpt, LocalAIAppsState::TextRole).toString(), "eingerichtet");
    EXPECT_EQ(value(state, chatgpt, LocalAIAppsState::InstallTitleRole).toString(), "Erneut einrichten");
    EXPECT_EQ(value(state, chatgpt, LocalAIAppsState::InstallSymbolRole).toString(), "arrow.clockwise");

    // Claude quit: enabled; an entry for another copy says so and offers "Einrichten".
    desktop.running.clear();
    QDir().mkpath(QFileInfo(desktop.claudeFile()).absolutePath());
    testsupport::writeFile(desktop.claudeFile(), R"({"mcpServers":{"veskara":{"command":"/old/veskara-mcp"}}})");
    state.refresh();
    EXPECT_EQ(value(state, claude, LocalAIAppsState::TextRole).toString(), "zeigt auf eine andere Kopie von veskara_");
    EXPECT_EQ(value(state, claude, LocalAIAppsState::InstallTitleRole).toString(), "Einrichten");
    EXPECT_FALSE(value(state, claude, LocalAIAppsState::BlockedRole).toBool());

    // Comments in Claude's file: no button, the entry to copy.
    testsupport::writeFile(desktop.claudeFile(), "{ // mine\n}");
    state.refresh();
    EXPECT_EQ(value(state, claude, LocalAIAppsState::TextRole).toString(), "Datei mit Kommentaren · Eintrag kopieren");
    EXPECT_FALSE(value(state, claude, LocalAIAppsState::CanInstallRole).toBool());
    state.copy(claude);
    EXPECT_EQ(value(state, claude, LocalAIAppsState::TextRole).toString(), "Eintrag kopiert");
    EXPECT_TRUE(desktop.copied.startsWith("\"mcpServers\": {"));
    state.copy(perplexity);
    EXPECT_EQ(desktop.copied, "/opt/veskara/veskara-mcp");
    EXPECT_EQ(value(state, perplexity, LocalAIAppsState::TextRole).toString(), "Befehl kopiert");
}

TEST(LocalAIApps, AFailedInstallShowsItsReasonAndAnAppNotInstalledIsJudgedByItsFile) {
    Desktop desktop;
    LocalAIAppsState state(desktop.lookups());
    // The configuration folder's place is taken by a file: the write fails with the system's text.
    testsupport::writeFile(desktop.home.file(QStringLiteral(".codex")), "x");
    desktop.installed = {"chatgpt"};
    state.refresh();
    state.install(chatgpt);
    EXPECT_TRUE(value(state, chatgpt, LocalAIAppsState::TextRole).toString().contains(".codex")) <<
        value(state, chatgpt, LocalAIAppsState::TextRole).toString().toStdString();

    desktop.installed.clear();
    QDir().mkpath(QFileInfo(desktop.claudeFile()).absolutePath());
    testsupport::writeFile(desktop.claudeFile(), R"({"mcpServers":{"veskara":{"command":"/opt/veskara/veskara-mcp"}}})");
    state.refresh();
    EXPECT_EQ(value(state, claude, LocalAIAppsState::TextRole).toString(), "eingerichtet");
    EXPECT_TRUE(value(state, claude, LocalAIAppsState::FoundRole).toBool());
    EXPECT_EQ(value(state, perplexity, LocalAIAppsState::TextRole).toString(), "nicht gefunden");
}

// An entry that names a program which does not answer is not "eingerichtet", and nothing is
// written that points at it.
TEST(LocalAIApps, AnEntryWhoseProgramDoesNotAnswerIsNotSetUp) {
    Desktop desktop;
    bool answers = false;
    LocalAIAppsState::Lookups lookups = desktop.lookups();
    lookups.answers = [&answers](const QString& command) {
        EXPECT_EQ(command, "/opt/veskara/veskara-mcp");
        return answers;
    };
    LocalAIAppsState state(lookups);
    desktop.installed = {"chatgpt"};
    QDir().mkpath(QFileInfo(desktop.claudeFile()).absolutePath());
    testsupport::writeFile(desktop.claudeFile(), R"({"mcpServers":{"veskara":{"command":"/opt/veskara/veskara-mcp"}}})");
    state.refresh();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !state.checking(); }));
    EXPECT_EQ(value(state, claude, LocalAIAppsState::TextRole).toString(), "eingetragen · veskara-mcp antwortet nicht");
    EXPECT_EQ(value(state, chatgpt, LocalAIAppsState::TextRole).toString(), "erkannt · veskara-mcp antwortet nicht");
    EXPECT_FALSE(value(state, chatgpt, LocalAIAppsState::CanInstallRole).toBool());
    state.install(chatgpt);
    EXPECT_FALSE(QFileInfo::exists(desktop.home.file(".codex/config.toml")));
    EXPECT_EQ(value(state, perplexity, LocalAIAppsState::TextRole).toString(), "nicht gefunden");

    answers = true;
    state.refresh();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !state.checking(); }));
    EXPECT_EQ(value(state, claude, LocalAIAppsState::TextRole).toString(), "eingerichtet");
    EXPECT_TRUE(value(state, chatgpt, LocalAIAppsState::CanInstallRole).toBool());
}

// Sets an environment variable for one test and puts the old value back.
class Environment {
public:
    void set(const char* name, const QByteArray& value) {
        if (!saved_.contains(name)) saved_.insert(name, qgetenv(name));
        qputenv(name, value);
    }
    ~Environment() {
        for (auto it = saved_.cbegin(); it != saved_.cend(); ++it)
            if (it.value().isNull()) qunsetenv(it.key().constData());
            else qputenv(it.key().constData(), it.value());
    }

private:
    QHash<QByteArray, QByteArray> saved_;
};

void makeProgram(const QString& path, const QByteArray& script) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    testsupport::writeFile(path, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

const mcpserver::MCPClient& client(int row) { return mcpserver::MCPClient::all().at(row); }

// Installed means a live desktop entry under one of the ids, or one of them as a program on PATH;
// running means a process whose program bears one of the ids.
TEST(LocalAIAppsDesktop, InstalledAndRunningAreReadFromTheDesktopsFilesAndProcesses) {
    testsupport::TempDir root;
    Environment environment;
    environment.set("XDG_DATA_HOME", root.file("share").toUtf8());
    environment.set("XDG_DATA_DIRS", root.file("system").toUtf8());
    environment.set("PATH", root.file("bin").toUtf8());
    EXPECT_FALSE(LocalAIAppsState::installedOnDesktop(client(claude)));
    const QString entry = root.file("share/applications/claude-desktop.desktop");
    QDir().mkpath(QFileInfo(entry).absolutePath());
    testsupport::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Claude\nExec=claude-desktop\n");
    EXPECT_TRUE(LocalAIAppsState::installedOnDesktop(client(claude)));
    testsupport::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Claude\nHidden=true\n");
    EXPECT_FALSE(LocalAIAppsState::installedOnDesktop(client(claude))) << "a hidden entry is a removed one";

    // ChatGPT's Codex as a command on PATH; a file that cannot be run does not count.
    QDir().mkpath(root.file("bin"));
    testsupport::writeFile(root.file("bin/codex"), "#!/bin/sh\n");
    EXPECT_FALSE(LocalAIAppsState::installedOnDesktop(client(chatgpt)));
    makeProgram(root.file("bin/codex"), "#!/bin/sh\n");
    EXPECT_TRUE(LocalAIAppsState::installedOnDesktop(client(chatgpt)));

    // A real process whose program is called claude-desktop.
    EXPECT_FALSE(LocalAIAppsState::runningOnDesktop(client(claude)));
    const QString program = root.file("run/claude-desktop");
    QDir().mkpath(root.file("run"));
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    QProcess process;
    process.start(program, {"30"});
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_TRUE(LocalAIAppsState::runningOnDesktop(client(claude)));
    EXPECT_FALSE(LocalAIAppsState::runningOnDesktop(client(perplexity)));
    process.kill();
    process.waitForFinished();
    EXPECT_FALSE(LocalAIAppsState::runningOnDesktop(client(claude)));
}

// Installed, veskara-mcp lies beside veskara; run from the build tree, in the build's own folder
// for it. The entry is only as good as the program's answer to `initialize`.
TEST(LocalAIAppsDesktop, TheCommandIsTheProgramBesideVeskaraOrInTheBuildTreeAndMustAnswer) {
    testsupport::TempDir root;
    Environment environment;
    environment.set("XDG_DATA_HOME", root.file("data").toUtf8());
    const QString installed = root.file("usr/bin/veskara-mcp");
    QDir().mkpath(root.file("usr/bin"));
    ASSERT_TRUE(QFile::copy(VESKARA_MCP_PROGRAM, installed));
    makeProgram(root.file("usr/bin/veskara"), "#!/bin/sh\n");
    const QString built = root.file("build/veskara_mcp/veskara-mcp");
    QDir().mkpath(root.file("build/veskara_mcp"));
    QDir().mkpath(root.file("build/App"));
    ASSERT_TRUE(QFile::copy(VESKARA_MCP_PROGRAM, built));

    EXPECT_EQ(LocalAIAppsState::mcpProgram(root.file("usr/bin")), installed);
    EXPECT_EQ(LocalAIAppsState::mcpProgram(root.file("build/App")), built);
    EXPECT_EQ(LocalAIAppsState::mcpProgram(root.file("elsewhere")), root.file("elsewhere/veskara-mcp"));
    EXPECT_FALSE(LocalAIAppsState::answersInitialize(root.file("elsewhere/veskara-mcp")));

    // Without a library the program refuses to serve; with one it answers.
    EXPECT_FALSE(LocalAIAppsState::answersInitialize(installed));
    QDir().mkpath(root.file("data/veskara"));
    storage::AppDatabase::open(root.file("data/veskara/veskara.sqlite"));
    EXPECT_TRUE(LocalAIAppsState::answersInitialize(installed));
    EXPECT_TRUE(LocalAIAppsState::answersInitialize(built));

    // Programs that are not veskara-mcp: one that says something else, one that never answers,
    // a file that cannot be run.
    makeProgram(root.file("other/veskara-mcp"), "#!/bin/sh\nread line\necho '{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{}}'\n");
    EXPECT_FALSE(LocalAIAppsState::answersInitialize(root.file("other/veskara-mcp")));
    makeProgram(root.file("endless/veskara-mcp"), "#!/bin/sh\nexec tr -c x x </dev/zero\n");
    EXPECT_FALSE(LocalAIAppsState::answersInitialize(root.file("endless/veskara-mcp"), 2000)) << "a line without end";
    makeProgram(root.file("silent/veskara-mcp"), "#!/bin/sh\nexec sleep 30\n");
    EXPECT_FALSE(LocalAIAppsState::answersInitialize(root.file("silent/veskara-mcp"), 300));
    QDir().mkpath(root.file("plain"));
    testsupport::writeFile(root.file("plain/veskara-mcp"), "#!/bin/sh\n");
    EXPECT_EQ(LocalAIAppsState::mcpProgram(root.file("plain")), root.file("plain/veskara-mcp"));
    EXPECT_FALSE(LocalAIAppsState::answersInitialize(root.file("plain/veskara-mcp")));
}

// Whether veskara-mcp answers is asked off the main thread: with a program that takes 3 s the
// model answers at once, the rows change when the answer comes, and a later check keeps the last
// answer until its own arrives. An answer for a program file that has not changed is kept.
TEST(LocalAIAppsDesktop, ASlowProgramDoesNotHoldUpTheRows) {
    Desktop desktop;
    desktop.installed = {"chatgpt"};
    const QString program = desktop.home.file("bin/veskara-mcp");
    // Each start is counted; the answer comes only once the test has looked at the rows (or after
    // a minute, should the rows wait for it), three seconds later.
    const QString runs = desktop.home.file("runs"), looked = desktop.home.file("looked");
    makeProgram(program, "#!/bin/sh\necho run >>'" + runs.toUtf8() + "'\nread line\n"
                         "i=0; while [ ! -e '" + looked.toUtf8() + "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
                         "sleep 3\n"
                         "echo '{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"protocolVersion\":\"2025-06-18\"}}'\n");
    const auto started = [&] {
        QFile file(runs);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    LocalAIAppsState::Lookups lookups = desktop.lookups();
    lookups.command = program;
    lookups.answers = LocalAIAppsState::desktop().answers;
    QDir().mkpath(QFileInfo(desktop.claudeFile()).absolutePath());
    testsupport::writeFile(desktop.claudeFile(),
                           QStringLiteral(R"({"mcpServers":{"veskara":{"command":"%1"}}})").arg(program).toUtf8());
    LocalAIAppsState state(lookups);
    const auto text = [&](int row) { return value(state, row, LocalAIAppsState::TextRole).toString(); };

    QElapsedTimer clock;
    clock.start();
    state.refresh();
    EXPECT_LT(clock.elapsed(), 30'000) << "the refresh waited for the program";
    EXPECT_TRUE(state.checking());
    EXPECT_EQ(text(claude), "eingetragen · veskara-mcp wird geprüft");
    EXPECT_EQ(text(chatgpt), "erkannt");
    EXPECT_FALSE(value(state, chatgpt, LocalAIAppsState::CanInstallRole).toBool()) << "not before it answered";
    state.install(chatgpt);
    EXPECT_FALSE(QFileInfo::exists(desktop.home.file(".codex/config.toml")));

    int rows = 0;
    QObject::connect(&state, &QAbstractItemModel::dataChanged, [&rows] { ++rows; });
    testsupport::writeFile(looked, "");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !state.checking(); }, 120'000));
    EXPECT_GE(clock.elapsed(), 2900);
    const int checks = started();
    EXPECT_GE(checks, 1);
    EXPECT_GE(rows, 1);
    EXPECT_EQ(text(claude), "eingerichtet");
    EXPECT_TRUE(value(state, chatgpt, LocalAIAppsState::CanInstallRole).toBool());

    // The same file again: its answer is kept, no new wait.
    clock.restart();
    state.refresh();
    EXPECT_EQ(text(claude), "eingerichtet");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !state.checking(); }));
    EXPECT_EQ(started(), checks) << "the unchanged program was started again";
    EXPECT_LT(clock.elapsed(), 30'000);
    EXPECT_EQ(text(claude), "eingerichtet");

    // A changed file is asked anew; until it has answered the rows keep the last answer.
    makeProgram(program, "#!/bin/sh\nread line\nsleep 1\necho nein\n");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    state.refresh();
    EXPECT_EQ(text(claude), "eingerichtet");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !state.checking(); }));
    EXPECT_EQ(text(claude), "eingetragen · veskara-mcp antwortet nicht");
    EXPECT_FALSE(value(state, chatgpt, LocalAIAppsState::CanInstallRole).toBool());
}

// Refreshes while a check runs start no second program at once; one more check follows, and a
// model closed during a check takes no answer.
TEST(LocalAIApps, RefreshesDuringACheckAreGathered) {
    Desktop desktop;
    std::atomic<int> running = 0, most = 0, calls = 0;
    LocalAIAppsState::Lookups lookups = desktop.lookups();
    lookups.answers = [&](const QString&) {
        most = std::max(most.load(), ++running);
        ++calls;
        QThread::msleep(300);
        --running;
        return true;
    };
    {
        LocalAIAppsState state(lookups);
        for (int i = 0; i < 5; ++i) state.refresh();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !state.checking(); }));
        EXPECT_EQ(calls.load(), 2);
        EXPECT_EQ(most.load(), 1);
        state.refresh();
    }
    // The model is gone while its check runs; the check ends on its own.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return running.load() == 0 && calls.load() == 3; }));
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace localaiappstest
