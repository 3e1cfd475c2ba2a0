/*
 * Checks that saving the settings also clears away the temporary files of saves that never
 * finished. The folder is filled with stale files, look-alikes and one temporary still in use,
 * then saved into once, and its listing shows what was removed and what was spared.
 */
#include "MCPServer/MCPScope.h"
#include "Support/TemporaryFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using mcpserver::MCPRemoteSettings;

TEST(RemoteSettingsTemporaries, SavingRemovesWhatKilledSavesLeftBesideTheFile) {
    testsupport::TempDir dir;
    const QString path = MCPRemoteSettings::url(dir.path());
    // Exactly 32 characters, the length of the random part of a temporary's name; left(31) below
    // falls one short and must survive.
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
    // What saves killed before their rename leave, names of the same look that are not ours, the
    // library's own files, and the file of a save still in flight elsewhere (it holds its lock).
    for (const QString& name :
         {QStringLiteral("mcp-remote.json.%1.tmp").arg(hex),
          QStringLiteral("mcp-remote.json.%1.tmp").arg(hex.toUpper()),
          QStringLiteral("mcp-remote.json.%1.tmp").arg(hex.left(31)),
          QStringLiteral("mcp-remote.json.%1.tmp.bak").arg(hex), QStringLiteral("mcp-remote.json.tmp"),
          QStringLiteral("veskara.sqlite"), QStringLiteral("delivery.json.%1.tmp").arg(hex)})
        testsupport::writeFile(dir.file(name), "{\"enabled\":");
    // Its name has the same shape as the stale ones, so the name alone cannot spare it. The object
    // has to live past the save, as it holds the lock.
    const std::optional<support::TemporaryFile> inFlight = support::TemporaryFile::create(
        dir.path(), {"mcp-remote.json.", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX.tmp"});
    ASSERT_TRUE(inFlight);

    const MCPRemoteSettings settings{.enabled = true};
    settings.save(path);
    // Only the two names with 32 characters before .tmp are gone, the lower-case and the
    // upper-case one.
    QStringList expected{QStringLiteral("delivery.json.%1.tmp").arg(hex),
                         QStringLiteral("mcp-remote.json"),
                         QStringLiteral("mcp-remote.json.%1.tmp").arg(hex.left(31)),
                         QStringLiteral("mcp-remote.json.%1.tmp.bak").arg(hex),
                         QStringLiteral("mcp-remote.json.tmp"),
                         QStringLiteral("veskara.sqlite"),
                         QFile::decodeName(inFlight->path()).section(QLatin1Char('/'), -1)};
    // The name of the file in flight is random, so its place in the order is not known beforehand.
    expected.sort();
    EXPECT_EQ(testsupport::entries(dir.path()), expected);
    EXPECT_EQ(MCPRemoteSettings::load(path), settings);
}
