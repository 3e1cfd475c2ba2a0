#pragma once

#include <QUrl>
#include <optional>

class QSettings;

namespace intelligence {

// Where the AI gateway lives: its chat completions for summaries and its public model list share
// one host. The application's settings may name another base under "AIGatewayBase", taken only
// when it is a loopback address and the account service's loopback switch
// ("HalvorexAPIAllowLoopback") is on, so that a stand-in on this machine can answer; anything else
// gives the gateway's own host. Read anew on every access; any thread.
namespace AIGateway {

inline constexpr QLatin1String baseKey{"AIGatewayBase"};

QUrl production(); // https://openrouter.ai
QUrl base();
QUrl base(const QSettings& settings);
// The accepted override of a settings value, or nothing.
std::optional<QUrl> allowedOverride(const QString& text, bool allowLoopback);
// base + "/api/v1/chat/completions"
QUrl chatEndpoint();
// base + "/api/v1/models"
QUrl modelsURL();

} // namespace AIGateway
} // namespace intelligence
