#include "MCPServer/MCPClient.h"
#include "MCPServer/MCPConfigFile.h"
#include "MCPServer/MCPError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using mcpserver::MCPClient;
using mcpserver::MCPClientSetup;
using mcpserver::MCPSetupError;
using mcpserver::MCPSetupStatus;
namespace config = mcpserver::MCPConfigFile;

namespace configentrytest {

const MCPClient& client(const QString& id) {
    for (const MCPClient& c : MCPClient::all())
        if (c.id == id) return c;
    throw std::runtime_error("no such client");
}

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(VESKARA_TEST_SOURCE_DIR "/mcp/config-fixtures/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// A fake home with our program's path; the command has a blank, a quote and a backslash to escape.
struct Home {
    testsupport::TempDir dir;
    MCPClientSetup setup{QStringLiteral("veskara"), QStringLiteral("/opt/ves kara/\"bin\\/veskara-mcp"), dir.path()};

    QString path(const QString& id) const { return *setup.configPath(client(id)); }
    void place(const QString& id, const QByteArray& bytes, mode_t mode = 0640) {
        QDir().mkpath(QFileInfo(path(id)).absolutePath());
        testsupport::writeFile(path(id), bytes);
        ::chmod(QFile::encodeName(path(id)).constData(), mode);
    }
    // Python's own reader agrees that only the entry changed.
    std::string oracle(const QString& kind, const QString& before, const QString& after) const {
        const auto result = testsupport::run(
            testsupport::python(),
            {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/mcp/config_oracle.py"), kind, before, after, setup.name,
             setup.command});
        return (result.out + result.err).trimmed().toStdString();
    }
};

enum class Outcome { written, unreadable, conflict };

struct FileCase {
    const char* fixture; // empty: no file at all
    const char* client;
    MCPSetupStatus before;
    Outcome outcome;
};

class ConfigFileTable : public ::testing::TestWithParam<FileCase> {};

TEST_P(ConfigFileTable, OnlyTheEntryChangesAndNothingElseIsEverDamaged) {
    const FileCase& c = GetParam();
    Home home;
    const QString id = QString::fromLatin1(c.client);
    const QString target = home.path(id);
    const QString before = home.dir.file(QStringLiteral("before"));
    QByteArray original;
    if (*c.fixture) {
        original = fixture(QString::fromLatin1(c.fixture));
        home.place(id, original);
        testsupport::writeFile(before, original);
    }
    EXPECT_EQ(home.setup.status(client(id), true), c.before);

    if (c.outcome == Outcome::written) {
        ASSERT_NO_THROW(home.setup.install(client(id)));
        EXPECT_EQ(home.oracle(QLatin1String(c.client) == QLatin1String("chatgpt") ? "toml" : "json", before, target),
                  "ok");
        EXPECT_EQ(home.setup.status(client(id), false), MCPSetupStatus::configured);
        EXPECT_EQ(modeOf(target), *c.fixture ? 0640u : 0600u);
    } else {
        const auto kind = c.outcome == Outcome::unreadable ? MCPSetupError::Kind::unreadable
                                                           : MCPSetupError::Kind::conflict;
        try {
            home.setup.install(client(id));
            ADD_FAILURE() << "installed";
        } catch (const MCPSetupError& error) {
            EXPECT_EQ(error, MCPSetupError(kind, target));
            EXPECT_TRUE(error.description().startsWith(target));
        }
        EXPECT_EQ(contents(target), original);
        EXPECT_EQ(modeOf(target), 0640u);
    }
    // No temporary file stays behind.
    EXPECT_EQ(testsupport::entries(QFileInfo(target).absolutePath()), QStringList{QFileInfo(target).fileName()});
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileTable,
    ::testing::Values(
        FileCase{"", "claude-desktop", MCPSetupStatus::detected, Outcome::written},
        FileCase{"claude-empty.json", "claude-desktop", MCPSetupStatus::detected, Outcome::written},
        FileCase{"claude-other-servers.json", "claude-desktop", MCPSetupStatus::detected, Outcome::written},
        FileCase{"claude-outdated.json", "claude-desktop", MCPSetupStatus::outdated, Outcome::written},
        FileCase{"claude-crlf.json", "claude-desktop", MCPSetupStatus::detected, Outcome::written},
        FileCase{"claude-servers-array.json", "claude-desktop", MCPSetupStatus::detected, Outcome::written},
        FileCase{"claude-comments.json", "claude-desktop", MCPSetupStatus::unreadable, Outcome::unreadable},
        FileCase{"claude-array.json", "claude-desktop", MCPSetupStatus::unreadable, Outcome::unreadable},
        FileCase{"claude-trailing.json", "claude-desktop", MCPSetupStatus::unreadable, Outcome::unreadable},
        FileCase{"", "chatgpt", MCPSetupStatus::detected, Outcome::written},
        FileCase{"codex-plain.toml", "chatgpt", MCPSetupStatus::detected, Outcome::written},
        FileCase{"codex-existing.toml", "chatgpt", MCPSetupStatus::outdated, Outcome::written},
        FileCase{"codex-crlf.toml", "chatgpt", MCPSetupStatus::outdated, Outcome::written},
        FileCase{"codex-commented.toml", "chatgpt", MCPSetupStatus::detected, Outcome::written},
        FileCase{"codex-dotted.toml", "chatgpt", MCPSetupStatus::detected, Outcome::conflict},
        FileCase{"codex-inline.toml", "chatgpt", MCPSetupStatus::detected, Outcome::conflict},
        FileCase{"codex-indented.toml", "chatgpt", MCPSetupStatus::detected, Outcome::conflict},
        FileCase{"codex-latin1.toml", "chatgpt", MCPSetupStatus::detected, Outcome::conflict}),
    [](const auto& info) {
        std::string name = std::string(info.param.client) + "_" +
                           (*info.param.fixture ? info.param.fixture : "missing");
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ConfigFile, AnEntryUnderAnotherNameStartingThisProgramCountsButTheOwnOneIsStillAdded) {
    Home home;
    const QByteArray other =
        "{\"mcpServers\": {\"mine\": {\"command\": " + config::jsonString(home.setup.command).toUtf8() + "}}}";
    home.place(QStringLiteral("claude-desktop"), other);
    EXPECT_EQ(home.setup.status(client(QStringLiteral("claude-desktop")), false), MCPSetupStatus::configured);
    home.setup.install(client(QStringLiteral("claude-desktop")));
    EXPECT_TRUE(contents(home.path(QStringLiteral("claude-desktop"))).contains("\"veskara\": {"));
}

TEST(ConfigFile, ALinkedFileIsReplacedAtItsTargetAndStaysALink) {
    Home home;
    const QString id = QStringLiteral("claude-desktop");
    const QString real = home.dir.file(QStringLiteral("dotfiles/claude.json"));
    QDir().mkpath(QFileInfo(real).absolutePath());
    testsupport::writeFile(real, "{\"keep\": 1}");
    ::chmod(QFile::encodeName(real).constData(), 0604);
    QDir().mkpath(QFileInfo(home.path(id)).absolutePath());
    ASSERT_EQ(::symlink("../../dotfiles/claude.json", QFile::encodeName(home.path(id)).constData()), 0);

    home.setup.install(client(id));
    EXPECT_TRUE(QFileInfo(home.path(id)).isSymLink());
    const QString before = home.dir.file(QStringLiteral("before"));
    testsupport::writeFile(before, "{\"keep\": 1}");
    EXPECT_EQ(home.oracle(QStringLiteral("json"), before, real), "ok");
    EXPECT_EQ(modeOf(real), 0604u);
}

TEST(ConfigFile, AControlCharacterInTheCommandIsEscapedSoTomlReadsItBack) {
    Home home;
    home.setup.command = QStringLiteral("/opt/a\tb\x01\x7f/veskara-mcp");
    const QString id = QStringLiteral("chatgpt");
    home.setup.install(client(id));
    EXPECT_EQ(home.oracle(QStringLiteral("toml"), QString(), home.path(id)), "ok");
    EXPECT_EQ(home.setup.status(client(id), false), MCPSetupStatus::configured);
    EXPECT_EQ(config::tomlQuoted(home.setup.command), QStringLiteral("\"/opt/a\\u0009b\\u0001\\u007F/veskara-mcp\""));
}

TEST(ConfigFile, AFileThatCannotBeReadIsNeitherJudgedNorWritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Home home;
    const QString id = QStringLiteral("claude-desktop");
    home.place(id, "{\"secret\": 1}", 0000);
    EXPECT_EQ(home.setup.status(client(id), false), MCPSetupStatus::notInstalled);
    EXPECT_EQ(home.setup.status(client(id), true), MCPSetupStatus::detected);
    EXPECT_THROW(home.setup.install(client(id)), mcpserver::MCPError);
    ::chmod(QFile::encodeName(home.path(id)).constData(), 0600);
    EXPECT_EQ(contents(home.path(id)), "{\"secret\": 1}");
}

struct TableCase {
    const char* text;
    const char* status; // of the server "veskara" with command "/v"
};

TEST(ConfigFile, OnlyAHeaderAtALineStartWithTheExactNameIsTheTable) {
    const TableCase cases[] = {
        {"[mcp_servers.veskara]\ncommand = \"/v\"\n", "configured"},
        {"x = 1\n[mcp_servers.veskara]\ncommand = \"/w\"\n", "outdated"},
        {"[mcp_servers.veskara]\ncommand=\"/v\"\n", "outdated"},
        {"[mcp_servers.veskara]\ncommand = '/v'\n", "outdated"},
        {"  [mcp_servers.veskara]\ncommand = \"/v\"\n", "detected"},
        {"#[mcp_servers.veskara]\ncommand = \"/v\"\n", "detected"},
        {"[mcp_servers.veskara2]\ncommand = \"/v\"\n", "detected"},
        {"[mcp_servers.veskara.env]\ncommand = \"/v\"\n", "detected"},
        // A sub-table bounds the server's own table.
        {"[mcp_servers.veskara]\nargs = []\n[mcp_servers.veskara.env]\ncommand = \"/v\"\n", "outdated"},
        {"[mcp_servers.veskara]", "outdated"},
    };
    for (const TableCase& c : cases) {
        const MCPSetupStatus status =
            config::tomlStatus(QString::fromUtf8(c.text), QStringLiteral("veskara"), QStringLiteral("/v"));
        const char* names[] = {"notInstalled", "detected", "configured", "outdated", "unreadable"};
        EXPECT_STREQ(names[static_cast<int>(status)], c.status) << c.text;
    }
}

TEST(ConfigFile, TheMergedTableReplacesHeaderKeysAndBlankLinesAndKeepsWhatFollows) {
    const QString block = QStringLiteral("[mcp_servers.veskara]\ncommand = \"/v\"\n");
    const struct {
        const char* before;
        QString after;
    } cases[] = {
        {"", block},
        {"a = 1", QStringLiteral("a = 1\n\n") + block},
        {"a = 1\n", QStringLiteral("a = 1\n\n") + block},
        {"[mcp_servers.veskara]\nargs = [\"x\"]\n\n[other]\nb = 2\n", block + QStringLiteral("[other]\nb = 2\n")},
        {"[mcp_servers.veskara]\nargs = []\n[mcp_servers.veskara.env]\nK = \"v\"\n",
         block + QStringLiteral("[mcp_servers.veskara.env]\nK = \"v\"\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config::mergedTOML(QString::fromUtf8(c.before), QStringLiteral("veskara"), QStringLiteral("/v")),
                  c.after)
            << c.before;
    EXPECT_EQ(config::mergedTOML(std::nullopt, QStringLiteral("veskara"), QStringLiteral("/v")), block);
}

TEST(ConfigFile, SnippetsAndStatusWithoutAFile) {
    const QString command = QStringLiteral("/opt/x\"y\\z/veskara-mcp");
    EXPECT_EQ(client(QStringLiteral("claude-desktop")).snippet(QStringLiteral("veskara"), command),
              QStringLiteral("\"mcpServers\": {\n  \"veskara\": { \"command\": \"/opt/x\\\"y\\\\z/veskara-mcp\", "
                             "\"args\": [] }\n}"));
    EXPECT_EQ(client(QStringLiteral("chatgpt")).snippet(QStringLiteral("veskara"), command),
              QStringLiteral("[mcp_servers.veskara]\ncommand = \"/opt/x\\\"y\\\\z/veskara-mcp\""));
    EXPECT_EQ(client(QStringLiteral("perplexity")).snippet(QStringLiteral("veskara"), command), command);

    Home home;
    const MCPClient& perplexity = client(QStringLiteral("perplexity"));
    EXPECT_EQ(home.setup.status(perplexity, true), MCPSetupStatus::detected);
    EXPECT_EQ(home.setup.status(perplexity, false), MCPSetupStatus::notInstalled);
    EXPECT_FALSE(MCPClientSetup::canWrite(perplexity));
    EXPECT_THROW(home.setup.install(perplexity), MCPSetupError);
    EXPECT_EQ(home.setup.status(client(QStringLiteral("chatgpt")), false), MCPSetupStatus::notInstalled);
}

} // namespace configentrytest
