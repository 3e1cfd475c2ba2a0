#pragma once

#include "MCPScope.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace storage {
class AppDatabase;
}

namespace mcpserver {

// The MCP protocol core: one JSON-RPC 2.0 message in, the text of its answer (one line of compact
// JSON, keys sorted, "/" plain) or nothing out. It knows no transport and keeps no per-client
// state; whoever owns a channel feeds it one message at a time. Always built over a read-only
// library. `handle` never throws and touches no mutable state of its own, so it may be called
// from any thread, also from several at once; the tools' reads run on the caller's thread.
class MCPServer {
public:
    // The version answered when the client names none, or one we do not speak.
    static constexpr const char* protocolVersion = "2025-06-18";
    // The versions whose messages this server answers correctly, newest first.
    static const QStringList& supportedProtocolVersions();

    using ScopeProvider = std::function<MCPScope()>;
    using Now = std::function<QDateTime()>;

    // Without `scope` the whole library is visible; a provider is asked at every tool call and
    // must be callable from any thread. Without `now` the system clock is read.
    explicit MCPServer(std::shared_ptr<storage::AppDatabase> database, ScopeProvider scope = {},
                       Now now = {});

    // The answer to one message; nothing for an object without "id" (a notification).
    std::optional<QByteArray> handle(const QByteArray& message) const;

    // The answer to a message that is no JSON object: JSON-RPC's parse error, without an id.
    static QByteArray parseError();

private:
    std::shared_ptr<storage::AppDatabase> database_;
    Now now_;
    ScopeProvider scope_;
};

} // namespace mcpserver
