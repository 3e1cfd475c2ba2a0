/*
 * Saves, loads and compares the stored sharing settings in a temporary folder, and checks the
 * scope derived from them. url() turns a folder into the file's path, save() writes there, and
 * load() reads it back for comparison as a whole value. Reading reports no failure but falls back
 * to the default settings, while saving throws an MCPError when its folder cannot be made. scope()
 * reduces the settings to id sets, and allows() tests a meeting against those.
 */
#include "MCPServer/MCPError.h"
#include "MCPServer/MCPScope.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using mcpserver::MCPRemoteSettings;
using mcpserver::MCPScope;

namespace {

const QUuid a = QUuid::fromString(QStringLiteral("0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b"));
const QUuid b = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));

// WriteOnly truncates, so a second call replaces the old content. ASSERT_TRUE returns from this
// helper only, so a failed open is reported but the calling test runs on. The file is flushed and
// closed when QFile goes out of scope, before the caller reads it.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // The mask drops the file-type bits, leaving the permissions to compare with values such as
    // 0600.
    return info.st_mode & 0777;
}

TEST(MCPScope, AllowsSharedMeetingsAndMeetingsOfSharedTemplates) {
    const MCPScope scope{.meetingIds = {a}, .templateIds = {b}};
    const auto meeting = [](QUuid id, std::optional<QUuid> templateId) {
        return storage::Meeting{.id = id, .templateId = templateId};
    };
    EXPECT_TRUE(scope.allows(meeting(a, std::nullopt)));
    // One match is enough: the random id is not shared, but the template is.
    EXPECT_TRUE(scope.allows(meeting(QUuid::createUuid(), b)));
    EXPECT_FALSE(scope.allows(meeting(QUuid::createUuid(), std::nullopt)));
    EXPECT_FALSE(scope.allows(meeting(QUuid::createUuid(), a))); // a meeting id is no template id
    EXPECT_TRUE(MCPScope{}.isEmpty());
    // An empty scope shares nothing; it must not be read as "no limit".
    EXPECT_FALSE(MCPScope{}.allows(meeting(a, b)));
}

TEST(MCPRemoteSettings, ListsKeepTheirOrderTheScopeDoesNot) {
    const MCPRemoteSettings twice{.enabled = true, .meetingIds = {a, b, a}};
    // The list {a, b, a} becomes a set of two, so a duplicate id in the settings does no harm in
    // the scope.
    EXPECT_EQ(twice.scope().meetingIds, (QSet<QUuid>{a, b}));
    EXPECT_NE((MCPRemoteSettings{.meetingIds = {a, b}}), (MCPRemoteSettings{.meetingIds = {b, a}}));
    EXPECT_EQ((MCPRemoteSettings{.meetingIds = {a, b}}.scope()),
              (MCPRemoteSettings{.meetingIds = {b, a}}.scope()));
}

TEST(MCPRemoteSettings, ADamagedOrMissingFileLoadsAsTheDefault) {
    testsupport::TempDir dir;
    const QString path = MCPRemoteSettings::url(dir.path());
    EXPECT_EQ(path, dir.path() + QStringLiteral("/mcp-remote.json"));
    EXPECT_EQ(MCPRemoteSettings::load(path), MCPRemoteSettings{});
    EXPECT_TRUE(MCPRemoteSettings::load(path).scope().isEmpty());
    // Each text must be thrown away whole, not repaired in part. In the second, dropping only the
    // bad id would leave enabled settings, which differ from the default and fail the check. Ids
    // in braces count as damage too.
    const char* damaged[] = {
        R"({"meetingIds":["0F1E2D3C-4B5A-4978-8A6B-5C4D3E2F1A0B"],"templateIds":[]})",
        R"({"enabled":true,"meetingIds":["kein-uuid"],"templateIds":[]})",
        R"({"enabled":"true","meetingIds":[],"templateIds":[]})",
        R"({"enabled":true,"meetingIds":[1],"templateIds":[]})",
        R"({"enabled":true,"meetingIds":["{0F1E2D3C-4B5A-4978-8A6B-5C4D3E2F1A0B}"],"templateIds":[]})",
        R"([true])",
        R"({"enabled":true,"meetingIds":[],"templateIds":[],"x":.5})", // no JSON, though Qt reads it
        "nicht json",
    };
    for (const char* text : damaged) {
        write(path, text);
        EXPECT_EQ(MCPRemoteSettings::load(path), MCPRemoteSettings{}) << text;
    }
    // Ids are read in either case, and an unknown key such as "x" is passed over as long as the
    // rest is valid.
    write(path,
          R"({"enabled":true,"meetingIds":["0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b"],"templateIds":[],"x":1})");
    EXPECT_EQ(MCPRemoteSettings::load(path), (MCPRemoteSettings{.enabled = true, .meetingIds = {a}}));
}

TEST(MCPRemoteSettings, SavesAtomicallyOwnerOnlyIntoNewFolders) {
    testsupport::TempDir dir;
    // Two levels are missing, so save() has to create the parent as well.
    const QString folder = dir.file(QStringLiteral("neu/tiefer"));
    const QString path = MCPRemoteSettings::url(folder);
    const MCPRemoteSettings settings{.enabled = true, .meetingIds = {b, a}, .templateIds = {a}};
    settings.save(path);
    EXPECT_EQ(MCPRemoteSettings::load(path), settings);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              QStringList{QStringLiteral("mcp-remote.json")}); // no leftovers

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The literal pins the format on disk: upper-case ids without braces, two spaces of
    // indentation, a final newline, and b before a as in the list that was saved.
    EXPECT_EQ(file.readAll(), QByteArray("{\n"
                                         "  \"enabled\": true,\n"
                                         "  \"meetingIds\": [\n"
                                         "    \"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\",\n"
                                         "    \"0F1E2D3C-4B5A-4978-8A6B-5C4D3E2F1A0B\"\n"
                                         "  ],\n"
                                         "  \"templateIds\": [\n"
                                         "    \"0F1E2D3C-4B5A-4978-8A6B-5C4D3E2F1A0B\"\n"
                                         "  ]\n"
                                         "}\n"));

    MCPRemoteSettings{}.save(path); // replaces
    EXPECT_EQ(MCPRemoteSettings::load(path), MCPRemoteSettings{});
}

TEST(MCPRemoteSettings, AFolderThatCannotBeMadeFailsWithoutWriting) {
    testsupport::TempDir dir;
    // A plain file stands where a parent folder would be needed, so creating "datei/unter" has to
    // fail whatever the user's rights are.
    write(dir.file(QStringLiteral("datei")), "x");
    const QString path = MCPRemoteSettings::url(dir.file(QStringLiteral("datei/unter")));
    try {
        MCPRemoteSettings{.enabled = true}.save(path);
        // Reached only if save() does not throw; without it the test would pass when no error
        // comes at all.
        ADD_FAILURE() << "saved";
    } catch (const mcpserver::MCPError& error) {
        EXPECT_EQ(error.kind(), mcpserver::MCPError::Kind::folder);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Der Ordner „"))) << error.what();
    }
}

} // namespace
