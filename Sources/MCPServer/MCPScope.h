#pragma once

#include "Storage/Meetings/MeetingRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace mcpserver {

// What a scoped server may see: meetings shared one by one and templates whose meetings are all
// shared, present and future. An empty scope allows nothing. A plain value; any thread.
struct MCPScope {
    QSet<QUuid> meetingIds{};
    QSet<QUuid> templateIds{};

    // The meeting's id is shared, or its template is. Nothing else of the meeting counts.
    bool allows(const storage::Meeting& meeting) const;
    bool isEmpty() const { return meetingIds.isEmpty() && templateIds.isEmpty(); }
    bool operator==(const MCPScope&) const = default;
};

// The stored remote-access setting, kept in "mcp-remote.json" beside the library database.
// Equal only when the lists are equal in order too.
struct MCPRemoteSettings {
    bool enabled = false;
    QList<QUuid> meetingIds{};
    QList<QUuid> templateIds{};

    // The two lists as sets (a duplicate counts once).
    MCPScope scope() const;

    // "mcp-remote.json" in `databaseFolder`.
    static QString url(const QString& databaseFolder);
    // The settings in the file; the default (off, nothing shared) when the file cannot be read,
    // is no JSON object, lacks a member, has a member of the wrong type or an id that is no UUID.
    // Never throws.
    static MCPRemoteSettings load(const QString& path);
    // Creates the missing folders (0700), then replaces the file atomically with the pretty JSON
    // (sorted keys), owner read and write only from the moment it exists; temporary files that
    // killed saves left beside it are removed. Throws MCPError (folder or write); a failing
    // permission change afterwards is ignored.
    void save(const QString& path) const;

    bool operator==(const MCPRemoteSettings&) const = default;
};

// A UUID in the canonical form the tools and the settings file write: 36 characters, hyphenated,
// upper-case hex digits.
QString uuidText(const QUuid& id);

// Parses the canonical hyphenated form (either letter case); nothing for any other text.
std::optional<QUuid> parseUuid(const QString& text);

} // namespace mcpserver
