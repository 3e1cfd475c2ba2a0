#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// A web AI application that reaches the library through the relay, with the German steps that
// connect it and what the user needs on its side.
struct MCPRemoteApp {
    QString id;
    QString name;   // not translated
    QString symbol; // the icon shown with it
    QStringList steps;
    std::optional<QString> requirement;

    // The six applications, in the order the settings list them; translated once, at first use.
    static const QList<MCPRemoteApp>& all();

    bool operator==(const MCPRemoteApp&) const = default;
};

} // namespace app
