#pragma once

#include "Intelligence/AIFailure.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

namespace intelligence {

// The AI models the maker's relay offers for its completions, some announced but not yet
// available: the wire and stored form {"default": id, "models": [...]}, the request that fetches
// it, the built-in list used until a fetch succeeds, and the rule that turns a chosen id into the
// id sent. A plain value; compared by default and every model, in order.
struct ZenthLLMModels {
    struct Model {
        QString id;   // sent to the relay
        QString name; // shown
        std::optional<QString> vendor{};
        std::optional<QString> via{};    // the service that runs it
        std::optional<QString> region{}; // "eu", "global"
        bool available = false;
        std::optional<QString> reason{}; // why not available ("coming_soon")

        // Optional members without a value are left out.
        QJsonObject toJson() const;
        // Nothing when "id", "name" or "available" is missing or any member has another type.
        static std::optional<Model> fromJson(const QJsonValue& value);
        bool operator==(const Model&) const = default;
    };

    // The longest name, vendor, service, region or reason taken from a list, in characters.
    static constexpr qsizetype maxShownLength = 200;

    QString defaultId; // "default": the id used without a valid choice
    QList<Model> models;

    bool operator==(const ZenthLLMModels&) const = default;

    // Default "gemini"; Gemini available, Claude and GPT "coming_soon".
    static const ZenthLLMModels& fallback();

    QByteArray encode() const;
    // Nothing when the data is not the JSON form (a required member missing, a member of another
    // type); members not listed are ignored.
    static std::optional<ZenthLLMModels> decode(const QByteArray& data);

    // The given id when a model has exactly that id (case-sensitive) and is available; otherwise the
    // list's default, even when no model has that id.
    QString resolve(const std::optional<QString>& id) const;

    static constexpr std::chrono::seconds fetchTimeout{15};
    // The relay's model list: a few hundred entries.
    static constexpr qint64 maxAnswerBytes = 4ll << 20;
    // GET <base>/v1/llm/models with "Authorization: Token <license>", signed by the device (no usage
    // feature bound), sent once: no re-registration on an unknown device. Replies with the list for
    // status 200 and a readable body; UndecodableAnswer for an unreadable one, BadServerResponse for
    // any other status (the body unread), the device's problem (nothing sent) or the transport's
    // failure. Call on the application thread; the reply comes from its event loop.
    static void fetch(const QUrl& base, const QString& license,
                      std::shared_ptr<zenthaccess::ZenthDevice> device, zenthaccess::SendFunction http,
                      AIReply<ZenthLLMModels> reply);
};

} // namespace intelligence
