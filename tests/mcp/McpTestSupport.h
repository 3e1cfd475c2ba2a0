/*
 * Gives the server and tool tests a filled in-memory library, a server over it, and a short way
 * from a tool name to its parsed result. call() builds the request, passes it through
 * MCPServer::handle() and unwraps first the JSON-RPC answer and then the JSON text inside; list()
 * and pluck() narrow that to an array and to one field of its objects. The servers share the
 * fixture's database, so rows a test inserts are visible to its later calls. GoogleTest builds a
 * new fixture for each test, so nothing carries over.
 */
#pragma once

#include "LibraryFixture.h"
#include "MCPServer/MCPServer.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace mcptest {

// One JSON-RPC request line.
inline QByteArray request(const QJsonValue& id, const QString& method, const QJsonObject& params = {}) {
    // An empty params object is still written as {}, so a request that lacks the member has to be
    // spelled out by hand.
    return QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("method"), method},
                                     {QStringLiteral("params"), params}})
        .toJson(QJsonDocument::Compact);
}

inline QByteArray toolCall(const QJsonValue& id, const QString& name, const QJsonObject& arguments = {}) {
    return request(id, QStringLiteral("tools/call"),
                   QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}});
}

// The fixture library in memory with a server over it, its clock fixed at the fixture's moment.
class ServerTest : public ::testing::Test {
protected:
    // Has to stay above ids, which is filled from it: members are initialised in the order they
    // are declared.
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    mcpfixture::Library ids = mcpfixture::fill(*database);

    // Builds a new server on each call. Without a scope the provider stays empty, which means
    // unrestricted; an empty MCPScope instead installs a provider that shares nothing. The lambda
    // copies the scope because it outlives this function's parameter.
    mcpserver::MCPServer server(std::optional<mcpserver::MCPScope> scope = std::nullopt) {
        mcpserver::MCPServer::ScopeProvider provider;
        if (scope) provider = [scope] { return *scope; };
        return mcpserver::MCPServer(database, provider, [] { return mcpfixture::now(); });
    }

    // The result of a tool call: its text parsed, or the error text (with `isError`).
    struct Outcome {
        QJsonValue value;
        QString error;
    };
    Outcome call(const QString& name, const QJsonObject& arguments = {},
                 std::optional<mcpserver::MCPScope> scope = std::nullopt) {
        const auto answer = server(scope).handle(toolCall(1, name, arguments));
        // Reports and returns instead of using ASSERT_TRUE, which cannot stand in a function that
        // returns a value.
        if (!answer) {
            ADD_FAILURE() << "no answer";
            return {};
        }
        const QJsonObject result =
            QJsonDocument::fromJson(*answer).object().value(QStringLiteral("result")).toObject();
        const QString text = result.value(QStringLiteral("content"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("text"))
                                 .toString();
        // Error texts are plain sentences, not JSON, so they have to leave before the parse below.
        if (result.value(QStringLiteral("isError")).toBool()) return {QJsonValue(), text};
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
        return {document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), QString()};
    }
    QJsonArray list(const QString& name, const QJsonObject& arguments = {},
                    std::optional<mcpserver::MCPScope> scope = std::nullopt) {
        // On an error the value is null and toArray() gives an empty array, so the expectation
        // reports the cause and the caller goes on with no rows.
        const Outcome outcome = call(name, arguments, scope);
        EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        return outcome.value.toArray();
    }
    // The values of `key` of every object of a list.
    static QStringList pluck(const QJsonArray& array, const char* key) {
        QStringList values;
        // An object without the key, or with a value that is not a string, adds an empty string,
        // so positions still match the list.
        for (const QJsonValue& v : array)
            values.append(v.toObject().value(QLatin1String(key)).toString());
        return values;
    }
    // Upper case without braces is how the tools write ids, so the result can be compared with
    // theirs directly.
    static QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
};

} // namespace mcptest
