#pragma once

#include "MCPClient.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

// The configuration files of local AI applications as text: judging, merging and writing the one
// entry that starts our program. Only that entry ever changes. Pure functions but for `read` and
// `write`; any thread.
namespace mcpserver::MCPConfigFile {

// Nothing (or zero bytes) counts as missing: detected. Not a strict JSON object: unreadable.
MCPSetupStatus jsonStatus(const std::optional<QByteArray>& data, const QString& key, const QString& name,
                          const QString& command);
// The file with servers[name] carrying `command` (its other members and "args" kept), pretty with
// sorted keys. Throws MCPSetupError::unreadable with `path` when the data is no JSON object.
QByteArray mergedJSON(const std::optional<QByteArray>& data, const QString& key, const QString& name,
                      const QString& command, bool typeField, const QString& path);
// The JSON string literal of the text, quotes included, "/" plain.
QString jsonString(const QString& text);

// The command as a TOML basic string: backslash and double quote escaped, control characters as
// \uXXXX, quotes around it.
QString tomlQuoted(const QString& command);
// Where the table [mcp_servers.<name>] lies: from its "[" to just before the next line that
// begins with "[", or to the end. Only a header at the start of a line counts.
std::optional<std::pair<qsizetype, qsizetype>> tableRange(const QString& text, const QString& name);
MCPSetupStatus tomlStatus(const std::optional<QString>& text, const QString& name, const QString& command);
// The text with the table replaced by the two-line block, or the block appended after a blank line.
QString mergedTOML(const std::optional<QString>& text, const QString& name, const QString& command);
// Whether the text is a TOML document (by toml++).
bool isValidTOML(const QString& text);

// "~/" + rest becomes home + "/" + rest; anything else is taken as it is.
QString expand(const QString& path, const QString& home);

// The whole file; nothing when there is none. Throws MCPError (read) when it exists but cannot be
// read, so that nothing is written over a file we could not see.
std::optional<QByteArray> read(const QString& path);
// Replaces the file in one rename through a 0600 temporary file beside it, then gives it the old
// permission bits. A link is followed: its final target is replaced and the link stays. Missing
// folders are made. Throws MCPError (folder, write); the old file stays then.
void write(const QByteArray& bytes, const QString& path);

} // namespace mcpserver::MCPConfigFile
