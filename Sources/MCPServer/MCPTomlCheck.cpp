/*
 * Judges a text by letting toml++ parse it, with exceptions switched on before the include so that
 * failure arrives as parse_error.
 */
#include "MCPConfigFile.h"

#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

namespace mcpserver::MCPConfigFile {

bool isValidTOML(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    try {
        (void)toml::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return true;
    } catch (const toml::parse_error&) {
        return false;
    }
}

} // namespace mcpserver::MCPConfigFile
