/*
 * Words each failure for people. The tool cases are fixed German texts, which MCPServer passes on
 * as the text of an error result; the folder and file cases go through Qt's translation and name
 * the system's reason.
 */
#include "MCPError.h"

#include <QCoreApplication>
#include <cstring>

namespace mcpserver {

QString MCPError::description() const {
    switch (kind_) {
    case Kind::unknownTool:
        return QStringLiteral("Unbekanntes Tool: ") + text_;
    case Kind::missing:
        return QStringLiteral("Parameter fehlt: ") + text_;
    case Kind::notFound:
        return QStringLiteral("Nicht gefunden: ") + text_;
    case Kind::folder:
        // Both values go into one arg call, so a "%2" inside the path is not taken for a place.
        return QCoreApplication::translate("mcpserver", "Der Ordner „%1“ kann nicht angelegt werden (%2).")
            .arg(text_, QString::fromLocal8Bit(std::strerror(errno_)));
    case Kind::write:
        return QCoreApplication::translate("mcpserver", "Die Datei „%1“ kann nicht geschrieben werden (%2).")
            .arg(text_, QString::fromLocal8Bit(std::strerror(errno_)));
    case Kind::read:
        return QCoreApplication::translate("mcpserver", "Die Datei „%1“ kann nicht gelesen werden (%2).")
            .arg(text_, QString::fromLocal8Bit(std::strerror(errno_)));
    }
    return {};
}

} // namespace mcpserver
