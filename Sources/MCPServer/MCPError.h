#pragma once

#include "Support/Error.h"

#include <QString>

namespace mcpserver {

// The one error of this module: a tool that cannot answer (the three tool cases, whose German
// description the client sees as the text of an error result) and a settings file that cannot
// be written.
class MCPError : public support::Error {
public:
    enum class Kind {
        unknownTool, // carries the tool name as requested
        missing,     // carries the parameter name
        notFound,    // carries what was looked for
        folder,      // carries the folder that could not be created
        write,       // carries the file that could not be written
        read,        // carries the file that exists but could not be read
    };

    MCPError(Kind kind, QString text, int errorNumber = 0)
        : kind_(kind), text_(std::move(text)), errno_(errorNumber) {}

    static MCPError unknownTool(const QString& name) { return {Kind::unknownTool, name}; }
    static MCPError missing(const QString& parameter) { return {Kind::missing, parameter}; }
    static MCPError notFound(const QString& what) { return {Kind::notFound, what}; }

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    QString description() const override;

private:
    Kind kind_;
    QString text_;
    int errno_;
};

// The name the tools know their failures by.
using ToolError = MCPError;

} // namespace mcpserver
