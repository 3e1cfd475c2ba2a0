#include "MCPClient.h"

#include "MCPConfigFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace mcpserver {

namespace {

bool validUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

const QList<MCPClient>& MCPClient::all() {
    static const QList<MCPClient> clients{
        {QStringLiteral("claude-desktop"), QStringLiteral("Claude"), {QStringLiteral("claude-desktop")},
         Json{{QStringLiteral("~/.config/Claude/claude_desktop_config.json")}, QStringLiteral("mcpServers"), false},
         true},
        {QStringLiteral("chatgpt"), QStringLiteral("ChatGPT"), {QStringLiteral("chatgpt"), QStringLiteral("codex")},
         CodexTOML{QStringLiteral("~/.codex/config.toml")}, true},
        {QStringLiteral("perplexity"), QStringLiteral("Perplexity"), {QStringLiteral("perplexity")}, Snippet{}, false},
    };
    return clients;
}

QString MCPClient::snippet(const QString& serverName, const QString& command) const {
    if (std::holds_alternative<CodexTOML>(setup))
        return QStringLiteral("[mcp_servers.") + serverName + QStringLiteral("]\ncommand = ") +
               MCPConfigFile::tomlQuoted(command);
    if (id == QLatin1String("perplexity")) return command;
    if (const auto* json = std::get_if<Json>(&setup)) {
        QString out = QLatin1Char('"') + json->key + QStringLiteral("\": {\n  \"") + serverName +
                      QStringLiteral("\": { ");
        if (json->typeField) out += QStringLiteral("\"type\": \"stdio\", ");
        out += QStringLiteral("\"command\": ") + MCPConfigFile::jsonString(command) +
               QStringLiteral(", \"args\": [] }\n}");
        return out;
    }
    return command;
}

QString MCPSetupError::description() const {
    switch (kind_) {
    case Kind::unreadable:
        return path_ + QStringLiteral(" ist kein reines JSON (z. B. mit Kommentaren). Bitte den Eintrag von Hand "
                                      "einfügen.");
    case Kind::notWritable:
        return QStringLiteral("Für diesen Client gibt es nur einen Eintrag zum Kopieren.");
    case Kind::conflict:
        return path_ + QStringLiteral(" führt den Eintrag schon in anderer Form. Bitte den Eintrag von Hand "
                                      "einfügen.");
    }
    return {};
}

std::optional<QString> MCPClientSetup::configPath(const MCPClient& client) const {
    if (const auto* json = std::get_if<MCPClient::Json>(&client.setup)) {
        if (json->paths.isEmpty()) return std::nullopt;
        for (const QString& path : json->paths) {
            const QString expanded = MCPConfigFile::expand(path, home);
            if (QFileInfo(QFileInfo(expanded).absolutePath()).isDir()) return expanded;
        }
        return MCPConfigFile::expand(json->paths.first(), home);
    }
    if (const auto* toml = std::get_if<MCPClient::CodexTOML>(&client.setup))
        return MCPConfigFile::expand(toml->path, home);
    if (const auto* command = std::get_if<MCPClient::Command>(&client.setup))
        return MCPConfigFile::expand(command->statusPath, home);
    return std::nullopt;
}

MCPSetupStatus MCPClientSetup::status(const MCPClient& client, bool installed) const {
    const std::optional<QString> path = configPath(client);
    if (!path) return installed ? MCPSetupStatus::detected : MCPSetupStatus::notInstalled;
    std::optional<QByteArray> data;
    try {
        data = MCPConfigFile::read(*path);
    } catch (const support::Error&) {
        // A file we cannot read counts as missing.
    }
    if (!data && !installed) return MCPSetupStatus::notInstalled;
    if (const auto* json = std::get_if<MCPClient::Json>(&client.setup))
        return MCPConfigFile::jsonStatus(data, json->key, name, command);
    if (const auto* statusFile = std::get_if<MCPClient::Command>(&client.setup))
        return MCPConfigFile::jsonStatus(data, statusFile->key, name, command);
    if (std::holds_alternative<MCPClient::CodexTOML>(client.setup))
        return MCPConfigFile::tomlStatus(data ? std::optional(QString::fromUtf8(*data)) : std::nullopt, name,
                                         command);
    return MCPSetupStatus::detected;
}

bool MCPClientSetup::canWrite(const MCPClient& client) {
    return std::holds_alternative<MCPClient::Json>(client.setup) ||
           std::holds_alternative<MCPClient::CodexTOML>(client.setup);
}

void MCPClientSetup::install(const MCPClient& client) const {
    const std::optional<QString> path = configPath(client);
    if (!path || !canWrite(client)) throw MCPSetupError(MCPSetupError::Kind::notWritable);
    const std::optional<QByteArray> data = MCPConfigFile::read(*path);
    if (const auto* json = std::get_if<MCPClient::Json>(&client.setup)) {
        MCPConfigFile::write(MCPConfigFile::mergedJSON(data, json->key, name, command, json->typeField, *path), *path);
        return;
    }
    // Bytes that are no UTF-8 would not survive the round trip through text.
    if (data && !validUtf8(*data)) throw MCPSetupError(MCPSetupError::Kind::conflict, *path);
    const std::optional<QString> text = data ? std::optional(QString::fromUtf8(*data)) : std::nullopt;
    const QString merged = MCPConfigFile::mergedTOML(text, name, command);
    // The server written as a dotted key or an inline table would now be there twice.
    if ((!text || MCPConfigFile::isValidTOML(*text)) && !MCPConfigFile::isValidTOML(merged))
        throw MCPSetupError(MCPSetupError::Kind::conflict, *path);
    MCPConfigFile::write(merged.toUtf8(), *path);
}

} // namespace mcpserver
