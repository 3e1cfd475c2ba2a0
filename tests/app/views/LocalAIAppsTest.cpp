#include "App/Views/LocalAIAppsState.h"
#include "MCPServer/MCPConfigFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
                QStringLiteral("/opt/veskara/veskara-mcp")};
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

} // namespace localaiappstest
