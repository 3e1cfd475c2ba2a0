#pragma once

#include "Support/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace mcpserver {

// A local AI application that can start `veskara-mcp` from an entry in a configuration file of
// its own. `appIDs` are what this desktop knows the application by: desktop-entry ids and the
// names of its executables; any one found counts.
struct MCPClient {
    // A JSON file; `paths` in order of preference, absolute or beginning with "~/"; the servers
    // are the members of the top-level object `key`; `typeField` adds "type": "stdio".
    struct Json {
        QStringList paths;
        QString key;
        bool typeField = false;
        bool operator==(const Json&) const = default;
    };
    // A TOML file in which each server is the table [mcp_servers.<name>].
    struct CodexTOML {
        QString path;
        bool operator==(const CodexTOML&) const = default;
    };
    // Only a command typed in by the user; the JSON file at `statusPath` is read, never written.
    struct Command {
        QString statusPath;
        QString key;
        bool operator==(const Command&) const = default;
    };
    // Nothing is read or written; the user copies the entry.
    struct Snippet {
        bool operator==(const Snippet&) const = default;
    };
    using Setup = std::variant<Json, CodexTOML, Command, Snippet>;

    QString id;
    QString name;
    QStringList appIDs;
    Setup setup;
    bool restartHint = false;

    // Claude, ChatGPT (its Codex configuration), Perplexity, in that order.
    static const QList<MCPClient>& all();

    // The entry for the pasteboard: the TOML table, the bare command (Perplexity and the
    // command-only forms) or the JSON member to paste into the file's outer object.
    QString snippet(const QString& serverName, const QString& command) const;

    bool operator==(const MCPClient&) const = default;
};

enum class MCPSetupStatus { notInstalled, detected, configured, outdated, unreadable };

// Why an entry was not written. Every case leaves the file as it was.
class MCPSetupError : public support::Error {
public:
    enum class Kind {
        unreadable,  // JSON that is not a plain object (comments, an array, a syntax error); carries the path
        notWritable, // the application takes no file we may write
        conflict,    // the merged TOML would not be valid although the file was; carries the path
    };
    MCPSetupError(Kind kind, QString path = {}) : kind_(kind), path_(std::move(path)) {}

    Kind kind() const { return kind_; }
    const QString& path() const { return path_; }
    QString description() const override;
    bool operator==(const MCPSetupError& other) const { return kind_ == other.kind_ && path_ == other.path_; }

private:
    Kind kind_;
    QString path_;
};

// What the entry must hold on this computer: the server's name, the absolute path of the
// command-line program, and the home folder "~/" stands for. Synchronous; any thread.
struct MCPClientSetup {
    QString name;
    QString command;
    QString home;

    // The file read and written for the application; nothing for a snippet.
    std::optional<QString> configPath(const MCPClient& client) const;
    MCPSetupStatus status(const MCPClient& client, bool installed) const;
    static bool canWrite(const MCPClient& client);
    // Merges the entry into the file. Throws MCPSetupError, or MCPError for the file system.
    void install(const MCPClient& client) const;
};

} // namespace mcpserver
